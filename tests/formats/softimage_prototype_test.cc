/*
 * Builds the token lists of a Prototype, writes them as a chunk, reads them back and disposes of
 * them, then checks the header and string helpers on the same kind of stream. The lists depend on
 * the globals VERSION and NORMAL, and the message for unknown ids on option, so the fixture resets
 * these after each test. In a chunk, each list is an id, a count and that many tokens, as
 * big-endian 16-bit words, and an id of 0 ends it. prototypeWrite puts "PROT" in front, which the
 * caller must consume before prototypeRead.
 */
#include "formats/softimage_prototype.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "test_images.h"

namespace orvane {
namespace {

using testimages::StderrOf;

// A stream over the bytes, read from the start.
FILE* StreamOf(const std::vector<uint8_t>& bytes) {
  // The caller must close the stream, which also removes the temporary file.
  FILE* f = std::tmpfile();
  if (!bytes.empty()) std::fwrite(bytes.data(), 1, bytes.size(), f);
  std::rewind(f);
  return f;
}

// Rewinds first, so the result is the whole file wherever the position was. It leaves the position
// at the end, and callers that read on must rewind.
std::vector<uint8_t> BytesOf(FILE* f) {
  std::rewind(f);
  std::vector<uint8_t> out;
  // c is an int so that a byte of 0xFF stays distinct from EOF.
  for (int c; (c = std::fgetc(f)) != EOF;) out.push_back(uint8_t(c));
  return out;
}

// The count includes the 0 token that closes a list, so that 0 shows up in the expected values.
std::vector<int16_t> ListOf(const Prototype* p, int index) {
  return std::vector<int16_t>(p->lists[index], p->lists[index] + p->counts[index]);
}

// Restores the module settings a test changes.
class PrototypeTest : public ::testing::Test {
 protected:
  // Runs after a failed assertion too, so a test that stops early can't pass its settings on to
  // the next.
  void TearDown() override {
    VERSION = 2;
    NORMAL = 1;
    option = 1;
  }
};

TEST_F(PrototypeTest, VersionTwoListsInChunkOrder) {
  Prototype* p = nullptr;
  ASSERT_EQ(prototypeInitModel(&p, 1), 1);
  int built = 0;
  for (int i = 0; i < kProtoListCount; ++i) built += p->counts[i] != 0;
  EXPECT_EQ(built, 17);
  EXPECT_EQ(ListOf(p, kProtoModel), (std::vector<int16_t>{1, 2, 3, 12, 4, 5, 6, 7, 8, 9, 14, 16, 17, 18, 19, 20, 10, 11, 0}));
  EXPECT_EQ(ListOf(p, kProtoMeshB), (std::vector<int16_t>{3, 2, 0}));
  EXPECT_EQ(p->counts[kProtoTexture], 30);
  EXPECT_EQ(p->counts[kProtoTexture3D], 28);
  EXPECT_EQ(p->counts[kProtoMaterial], 14);
  EXPECT_EQ(p->counts[kProtoPatch], 17);
  EXPECT_EQ(p->counts[kProtoEnvelopeData], 18);
  FILE* f = std::tmpfile();
  ASSERT_EQ(prototypeWrite(f, p), 1);
  auto bytes = BytesOf(f);
  std::fclose(f);
  ASSERT_EQ(std::string(bytes.begin(), bytes.begin() + 4), "PROT");
  // Walk the chunk: ids in the fixed order, then a 0 id.
  std::vector<int> ids;
  size_t at = 4;
  for (;;) {
    int id = int16_t(bytes[at] << 8 | bytes[at + 1]);
    at += 2;
    if (id == 0) break;
    int count = int16_t(bytes[at] << 8 | bytes[at + 1]);
    // Skips the count itself and two bytes a token: the list {3, 2, 0} has count 3 and moves on by
    // 2 + 6 = 8 bytes.
    at += 2 + 2 * size_t(count);
    ids.push_back(id);
  }
  EXPECT_EQ(at, bytes.size());
  EXPECT_EQ(ids, (std::vector<int>{5, 3, 18, 6, 7, 8, 12, 10, 11, 9, 13, 14, 15, 19, 20, 21, 22}));
  // Read back: the same lists.
  f = StreamOf(std::vector<uint8_t>(bytes.begin() + 4, bytes.end()));
  Prototype* back = prototypeRead(f);
  std::fclose(f);
  ASSERT_NE(back, nullptr);
  for (int i = 0; i < kProtoListCount; ++i) {
    ASSERT_EQ(back->counts[i], p->counts[i]) << i;
    // The pointer is followed only for lists that have tokens.
    if (p->counts[i]) {
      EXPECT_EQ(ListOf(back, i), ListOf(p, i)) << i;
    }
  }
  prototypeDispose(&back);
  prototypeDispose(&p);
  // Disposal takes the pointer's address and clears it.
  EXPECT_EQ(p, nullptr);
}

TEST_F(PrototypeTest, OlderVersionsAndNormals) {
  struct Case {
    int version, normal;
    std::vector<int16_t> spline, mesh_b, material;
    bool spline2, physical;
  };
  const Case cases[] = {
      {0, 1, {1, 2, 3, 4, 5, 6, 0}, {1, 2, 0}, {1, 2, 3, 4, 5, 6, 7, 13, 11, 0}, false, false},
      {1, 0, {8, 1, 7, 3, 4, 5, 6, 0}, {1, 0}, {1, 2, 3, 4, 5, 6, 7, 13, 11, 16, 17, 0}, true, false},
  };
  for (const auto& c : cases) {
    VERSION = c.version;
    NORMAL = c.normal;
    Prototype* p = nullptr;
    ASSERT_EQ(prototypeInitModel(&p, 1), 1);
    EXPECT_EQ(ListOf(p, kProtoSpline), c.spline);
    EXPECT_EQ(ListOf(p, kProtoMeshB), c.mesh_b);
    EXPECT_EQ(ListOf(p, kProtoMaterial), c.material);
    EXPECT_EQ(p->counts[kProtoSpline2] != 0, c.spline2);
    EXPECT_EQ(p->counts[kProtoPhysical] != 0, c.physical);
    // Both older versions give 12 model tokens, closing 0 included, against 19 for version 2.
    EXPECT_EQ(p->counts[kProtoModel], 12);
    prototypeDispose(&p);
  }
}

std::vector<uint8_t> Chunk(std::initializer_list<int> words) {
  std::vector<uint8_t> b;
  // High byte first, so -1 becomes FF FF and reads back as a negative count.
  for (int w : words) b.insert(b.end(), {uint8_t(w >> 8), uint8_t(w)});
  return b;
}

TEST_F(PrototypeTest, ReadingHostileChunks) {
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
    bool reads;
    std::string error;
  };
  // The unknown id 99 has a count of 3, so its three 7s are skipped and the next id, 3, is still
  // found. A chunk that stops before its 0 id gives a null result, even if complete lists came
  // before.
  const Case cases[] = {
      {"an unknown id between known ones", Chunk({5, 2, 1, 0, 99, 3, 7, 7, 7, 3, 1, 0, 0}), true,
       "Error: tinyFile 865): illegal token: 99\n"},
      {"no end", Chunk({5, 2, 1, 0}), false, ""},
      {"cut in the tokens", Chunk({5, 4, 1, 0}), false, ""},
      {"a negative count", Chunk({5, -1, 0}), false, ""},
      {"a repeated id replaces its list", Chunk({5, 2, 1, 0, 5, 3, 4, 5, 0, 0}), true, ""},
      {"empty", {}, false, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FILE* f = StreamOf(c.bytes);
    Prototype* p = nullptr;
    EXPECT_EQ(StderrOf([&] { p = prototypeRead(f); }), c.error);
    std::fclose(f);
    ASSERT_EQ(p != nullptr, c.reads);
    if (!p) continue;
    if (std::string(c.name) == "a repeated id replaces its list") {
      EXPECT_EQ(ListOf(p, kProtoModel), (std::vector<int16_t>{4, 5, 0}));
    } else {
      EXPECT_EQ(ListOf(p, kProtoModel), (std::vector<int16_t>{1, 0}));
      EXPECT_EQ(ListOf(p, kProtoSpline), (std::vector<int16_t>{0}));
    }
    prototypeDispose(&p);
  }
  // With option at 0 the unknown id is still skipped, but without a message.
  option = 0;
  FILE* f = StreamOf(Chunk({99, 1, 7, 0}));
  Prototype* p = nullptr;
  EXPECT_EQ(StderrOf([&] { p = prototypeRead(f); }), "");
  std::fclose(f);
  prototypeDispose(&p);
}

TEST_F(PrototypeTest, HeaderAndStrings) {
  FILE* f = std::tmpfile();
  ASSERT_EQ(headerWriteAscii(f, "model"), 1);
  auto text = BytesOf(f);
  EXPECT_EQ(std::string(text.begin(), text.end()), "model: Softimage 4D Creative Environment v2.50\n\n");
  std::rewind(f);
  int32_t out = 7;
  // The first four characters are packed into the result with the first one highest, so "model"
  // yields "mode".
  EXPECT_EQ(headerReadAscii(f, &out), int32_t('m' << 24 | 'o' << 16 | 'd' << 8 | 'e'));
  EXPECT_EQ(out, 0);
  EXPECT_EQ(std::fgetc(f), '\n');  // the rest of the first line was read past
  std::fclose(f);

  f = std::tmpfile();
  EXPECT_EQ(stringWriteBinary(f, ""), 1);
  // Null is reported as a failure yet still leaves a terminator in the file. This explains the
  // second single byte in the size below and the second empty string read back.
  EXPECT_EQ(stringWriteBinary(f, nullptr), 0);
  std::string long_text(1000, 'q');
  EXPECT_EQ(stringWriteBinary(f, long_text.c_str()), 1);
  EXPECT_EQ(BytesOf(f).size(), 1u + 1u + 1001u);
  std::rewind(f);
  for (const std::string& expect : {std::string(), std::string(), long_text}) {
    char* s = stringReadBinary(f);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(std::string(s), expect);
    // Each string is the caller's to free, even an empty one.
    std::free(s);
  }
  char* end = stringReadBinary(f);  // at the end of the file: an empty copy
  EXPECT_STREQ(end, "");
  std::free(end);
  std::fclose(f);

  // Text outside quotes is skipped. The second call passes over " and ", takes the opening quote
  // and accepts the end of the file in place of the closing one; after that the result is null,
  // not an empty string.
  const std::string quoted = "junk \"" + long_text + "\" and \"cut";
  f = StreamOf(std::vector<uint8_t>(quoted.begin(), quoted.end()));
  char* a = stringReadAscii(f);
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(std::string(a), long_text);
  char* b = stringReadAscii(f);
  ASSERT_NE(b, nullptr);
  EXPECT_STREQ(b, "cut");
  EXPECT_EQ(stringReadAscii(f), nullptr);
  std::free(a);
  std::free(b);
  std::fclose(f);
}

}  // namespace
}  // namespace orvane
