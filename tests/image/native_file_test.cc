/*
 * Writes images to the native file format, reads them back, and checks the bytes in between. A
 * file is a 420-byte header, an optional stamp, then for each channel a 132-byte header with a
 * jump table, and after these the lines, raw or coded. Headers must be written before lines,
 * because a line is found through its channel's jump table. Many tests write a good file, change
 * single bytes in memory, store it again and look at the result and the message on standard error.
 */
#include "image/native_file.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "capture_stderr.h"
#include "support/temp_folder.h"

namespace orvane {
namespace {

using Bytes = std::vector<uint8_t>;
using test::stderrOf;

ImageBounds box(int w, int h) { return ImageBounds{0, static_cast<int16_t>(w), 0, static_cast<int16_t>(h)}; }

struct ImageDeleter {
  void operator()(ImageObject* i) const { destroyImageObject(i); }
};
using ImagePtr = std::unique_ptr<ImageObject, ImageDeleter>;

class NativeFile : public testing::Test {
 protected:
  void SetUp() override {
    dir_ = orvane::support::make_temp_folder("native");
    ASSERT_FALSE(dir_.empty());
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }
  std::string path(const char* name) const { return (dir_ / name).string(); }

  // A missing file gives an empty vector, so callers that index into the result check the size or
  // rely on a write that succeeded.
  static Bytes slurp(const std::string& p) {
    std::FILE* f = std::fopen(p.c_str(), "rb");
    Bytes b;
    if (!f) return b;
    int c;
    while ((c = std::fgetc(f)) != EOF) b.push_back(static_cast<uint8_t>(c));
    std::fclose(f);
    return b;
  }
  static void spit(const std::string& p, const Bytes& b) {
    std::FILE* f = std::fopen(p.c_str(), "wb");
    if (!b.empty()) std::fwrite(b.data(), 1, b.size(), f);
    std::fclose(f);
  }
  // The native writer's sequence: headers, then every line.
  static bool writeFile(ImageObject* image, const std::string& p, bool lines = true) {
    std::FILE* f = std::fopen(p.c_str(), "w+b");
    if (!f) return false;
    bool ok = image->methods->Write(image, f) == 1;
    for (int y = 0; ok && lines && y < image->bounds.height; ++y)
      ok = image->methods->WriteLines(image, y, f) == 1;
    std::fclose(f);
    return ok;
  }
  // Reads header and every line; null when the header fails.
  static ImagePtr readFile(const std::string& p, int* failed_lines = nullptr) {
    std::FILE* f = std::fopen(p.c_str(), "rb");
    if (!f) return nullptr;
    ImagePtr image(ReadImageHeader(f, p.c_str(), nullptr));
    int failures = 0;
    for (int y = 0; image && y < image->bounds.height; ++y)
      if (!image->methods->ReadLines(image.get(), y, f)) ++failures;
    std::fclose(f);
    if (failed_lines) *failed_lines = failures;
    return image;
  }

  std::filesystem::path dir_;
};

// A 6 x 5 image with a red "F" on blue and an alpha channel with a ramp.
ImagePtr testImage(bool raw) {
  ImageBounds b = box(6, 5);
  ImagePtr image(CreateImageObject("test", &b));
  ChannelObject* rgba = CreateGenericChannelObject(kSubtypeRGBA, &b, nullptr);
  ChannelObject* alpha = CreateGenericChannelObject(kSubtypeAlpha, &b, nullptr);
  image->methods->AddChannel(image.get(), rgba);
  image->methods->AddChannel(image.get(), alpha);
  // The F looks different when mirrored or turned, so swapped lines or columns show up.
  const char* f_shape[5] = {"X.....", "X.....", "XXX...", "X.....", "XXXX.."};  // bottom line first
  for (int y = 0; y < 5; ++y) {
    Bytes line(24), a(6);
    for (int x = 0; x < 6; ++x) {
      bool red = f_shape[y][x] == 'X';
      line[x * 4 + 0] = 255;
      line[x * 4 + 1] = red ? 0 : 200;  // blue
      line[x * 4 + 2] = static_cast<uint8_t>(x + y);
      line[x * 4 + 3] = red ? 230 : 0;  // red
      // At most 40 x 5 + 4 = 204, so the ramp doesn't wrap and no two lines are alike.
      a[x] = static_cast<uint8_t>(40 * x + y);
    }
    // Each line goes straight to its channel. A line put through the image would go to the primary
    // channel, and that needn't be RGBA here.
    rgba->methods->PutLine(rgba, y, line.data(), box(6, 1));
    alpha->methods->PutLine(alpha, y, a.data(), box(6, 1));
  }
  // The flag selects raw or coded lines for each channel on its own, so both have to be set.
  if (raw) {
    rgba->raw_lines |= kChannelRawLines;
    alpha->raw_lines |= kChannelRawLines;
  }
  return image;
}

Bytes channelLine(ImageObject* image, int subtype, int y) {
  ChannelObject* c = getImageChannel(image, subtype);
  // The line is copied out of the channel, so the result can be compared after the channel has
  // changed. The channel must exist, since c is not checked.
  uint8_t* p = getChannelLine(c, y, box(c->bounds.width, 1));
  return Bytes(p, p + channelLineBytes(c));
}

TEST_F(NativeFile, ProbeAnswers) {
  Bytes header(420, 0);
  // The width is a big-endian 16-bit number at bytes 10 and 11. The answers below are 1 for a
  // match, -1 for a whole header with wrong values, and 0 for a file that is too short or missing.
  header[11] = 1;  // width 1
  spit(path("one.im2"), header);
  EXPECT_EQ(queryIsVORNImage(path("one.im2").c_str()), 1);
  header[11] = 0;
  spit(path("zero.im2"), header);
  EXPECT_EQ(queryIsVORNImage(path("zero.im2").c_str()), -1);
  header[11] = 1;
  header[3] = 3;  // type 3
  spit(path("type3.im2"), header);
  EXPECT_EQ(queryIsVORNImage(path("type3.im2").c_str()), -1);
  spit(path("short.im2"), Bytes(100, 0));
  EXPECT_EQ(queryIsVORNImage(path("short.im2").c_str()), 0);
  EXPECT_EQ(queryIsVORNImage(path("missing.im2").c_str()), 0);
}

TEST_F(NativeFile, MinimalHeaderReadsAsAnImageWithoutChannels) {
  Bytes header(420, 0);
  header[11] = 1;
  header[15] = 1;
  // The dot in the folder's name checks that the image name is taken after the last slash,
  // whatever comes before it.
  std::filesystem::create_directories(dir_ / "dir.x");
  spit(path("dir.x/min.im2"), header);
  ImagePtr image = readFile(path("dir.x/min.im2"));
  ASSERT_NE(image, nullptr);
  EXPECT_STREQ(image->name, "min.im2");
  EXPECT_EQ(image->channelCount, 0);
  EXPECT_EQ(image->bounds.width, 1);
}

TEST_F(NativeFile, CodedRoundTripKeepsEveryChannel) {
  ImagePtr image = testImage(false);
  ASSERT_TRUE(writeFile(image.get(), path("coded.im2")));
  ImagePtr back = readFile(path("coded.im2"));
  ASSERT_NE(back, nullptr);
  ASSERT_EQ(back->channelCount, 2);
  // The alpha channel keeps its stored subtype and depth: its lines were
  // written one byte per pixel.
  ChannelObject* alpha = getImageChannel(back.get(), kSubtypeAlpha);
  ASSERT_NE(alpha, nullptr);
  EXPECT_EQ(alpha->depth, 1);
  // Both channels are compared line by line, because coded lines are found one at a time through
  // the jump table.
  for (int y = 0; y < 5; ++y) {
    EXPECT_EQ(channelLine(back.get(), kSubtypeRGBA, y), channelLine(image.get(), kSubtypeRGBA, y));
    EXPECT_EQ(channelLine(back.get(), kSubtypeAlpha, y), channelLine(image.get(), kSubtypeAlpha, y));
  }
  EXPECT_EQ(back->bounds.height, 5);
  EXPECT_FALSE(back->flags & kImageStampValid);
}

// Reads the raw-line file from its byte layout alone.
struct SimpleChannel {
  int subtype, depth, width, height;
  long table;
  bool raw;
  std::vector<Bytes> lines;
};

// The bytes are widened before the shift, so a high bit in the first one doesn't overflow an int.
// at() throws when the file is shorter than the layout says.
uint32_t be32(const Bytes& f, size_t at) {
  return (uint32_t(f.at(at)) << 24) | (uint32_t(f.at(at + 1)) << 16) | (uint32_t(f.at(at + 2)) << 8) |
         uint32_t(f.at(at + 3));
}
// The cast back to 16 bits restores the sign: 0xFF 0xF0 becomes -16.
int be16(const Bytes& f, size_t at) { return int16_t((f.at(at) << 8) | f.at(at + 1)); }

std::vector<SimpleChannel> simpleRead(const Bytes& f) {
  std::vector<SimpleChannel> out;
  size_t at = 420;
  // The stamp block is there only when the word at 92 is set and byte 28 has its top bit. Its size
  // is words 96 and 100 times 4 bytes, so 64 x 48 x 4 = 12288.
  if (be32(f, 92) != 0 && (f.at(28) & 0x80)) at += be32(f, 96) * be32(f, 100) * 4;
  for (uint32_t i = 0; i < be32(f, 68); ++i) {
    SimpleChannel c{};
    c.subtype = int(be32(f, at + 4));
    c.depth = int(be32(f, at + 12));
    c.width = be16(f, at + 18);
    c.height = be16(f, at + 22);
    // This is the file offset of the channel's jump table, which holds one big-endian offset for
    // each line.
    c.table = long(be32(f, at + 40));
    c.raw = f.at(at + 116) & 0x80;
    for (int y = 0; y < c.height; ++y) {
      size_t line_at = be32(f, size_t(c.table) + 4 * y);
      // A raw line is width x depth bytes without any framing; for RGBA here 6 x 4 = 24.
      Bytes line(f.begin() + long(line_at), f.begin() + long(line_at) + c.width * c.depth);
      c.lines.push_back(line);
    }
    out.push_back(c);
    // The next channel header follows this one's jump table: with 5 lines, 132 + 20 = 152 bytes
    // on.
    at += 132 + 4 * size_t(c.height);
  }
  return out;
}

TEST_F(NativeFile, RawLinesMatchAnIndependentReader) {
  ImagePtr image = testImage(true);
  ASSERT_TRUE(writeFile(image.get(), path("raw.im2")));
  Bytes f = slurp(path("raw.im2"));
  ASSERT_GE(f.size(), 420u);
  EXPECT_EQ(be16(f, 10), 6);
  EXPECT_EQ(be16(f, 14), 5);
  EXPECT_EQ(be32(f, 16), 1u);
  EXPECT_EQ(be32(f, 20), 2u);
  EXPECT_EQ(f[28], 0x40);  // readable, no stamp
  EXPECT_EQ(be32(f, 72), 0x3F800000u);  // float 1.0
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&f[36])), "test");
  // No run-time references reach the file.
  for (size_t at : {84u, 92u, 104u, 152u, 168u}) EXPECT_EQ(be32(f, at), 0u) << at;
  for (size_t at = 112; at < 152; at += 4) EXPECT_EQ(be32(f, at), 0u) << at;
  for (size_t at = 172; at < 420; ++at) ASSERT_EQ(f[at], 0) << at;

  std::vector<SimpleChannel> channels = simpleRead(f);
  ASSERT_EQ(channels.size(), 2u);
  EXPECT_EQ(channels[0].table, 420 + 132);
  // The first table starts at 552 and takes 20 bytes; the second header then takes 132, so its
  // table starts at 704. Lines come only after the last table.
  EXPECT_EQ(channels[1].table, 420 + 132 + 5 * 4 + 132);
  EXPECT_EQ(channels[0].subtype, 1);
  EXPECT_EQ(channels[1].subtype, 3);
  EXPECT_EQ(channels[1].depth, 1);
  for (const SimpleChannel& c : channels) {
    EXPECT_TRUE(c.raw);
    // The table directly follows its header, so the header is 132 bytes before it.
    size_t header = size_t(c.table) - 132;
    for (size_t at : {28u, 32u, 36u, 80u, 88u, 92u, 104u, 112u}) EXPECT_EQ(be32(f, header + at), 0u);
    EXPECT_EQ(std::memcmp(&f[header + 44], "channel\0", 8), 0);
    EXPECT_EQ(be32(f, header + 76), 8u);
  }
  // The expected lines come from the image in memory and the others from simpleRead, so the code
  // that reads native files has no part in this comparison.
  for (int y = 0; y < 5; ++y) {
    EXPECT_EQ(channels[0].lines[size_t(y)], channelLine(image.get(), kSubtypeRGBA, y)) << y;
    EXPECT_EQ(channels[1].lines[size_t(y)], channelLine(image.get(), kSubtypeAlpha, y)) << y;
  }
  // Bottom line, column 0 is red (byte 3) and opaque (byte 0): A, B, G, R.
  EXPECT_EQ(channels[0].lines[0][0], 255);
  EXPECT_EQ(channels[0].lines[0][3], 230);
  EXPECT_EQ(channels[0].lines[0][4 + 1], 200);
}

TEST_F(NativeFile, StampIsWrittenOnlyWhileValid) {
  ImagePtr image = testImage(false);
  // Computes the stamp and sets its valid flag; without this call the file would be written
  // without a stamp, as in the raw test.
  ASSERT_NE(getImageStamp(image.get()), nullptr);
  ASSERT_TRUE(writeFile(image.get(), path("stamp.im2")));
  Bytes f = slurp(path("stamp.im2"));
  EXPECT_EQ(f[28], 0xC0);
  EXPECT_EQ(be32(f, 92), 1u);
  // The stamp moves the first channel header from 420 to 420 + 12288 = 12708, and its jump table
  // to 12840.
  EXPECT_EQ(be32(f, 420 + 64 * 48 * 4 + 40), 420u + 64 * 48 * 4 + 132);  // header after the stamp
  ImagePtr back = readFile(path("stamp.im2"));
  ASSERT_NE(back, nullptr);
  ASSERT_NE(back->stamp, nullptr);
  EXPECT_EQ(std::memcmp(back->stamp, image->stamp, 64 * 48 * 4), 0);
  EXPECT_FALSE(back->flags & kImageStampValid);  // recomputed on first use
  EXPECT_EQ(channelLine(back.get(), 1, 4), channelLine(image.get(), 1, 4));

  // A line write invalidates the stamp: no stamp block, and it still reads.
  Bytes line(24, 7);
  image->primary_channel = getImageChannel(image.get(), 1);  // lines go to RGBA
  putRgbaLine(image.get(), 2, line.data(), box(6, 1));
  ASSERT_FALSE(image->flags & kImageStampValid);
  ASSERT_TRUE(writeFile(image.get(), path("nostamp.im2")));
  f = slurp(path("nostamp.im2"));
  EXPECT_EQ(f[28], 0x40);
  // So this word alone doesn't tell that a stamp block follows; the top bit of byte 28 has to be
  // set as well. A reader that went by the word alone would skip 12288 bytes of channel data.
  EXPECT_EQ(be32(f, 92), 1u);  // the image has a stamp buffer
  EXPECT_EQ(be32(f, 420 + 40), 420u + 132);
  back = readFile(path("nostamp.im2"));
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->stamp, nullptr);
  EXPECT_EQ(channelLine(back.get(), 1, 2), line);
}

TEST_F(NativeFile, UnwrittenLinesReadAsZeros) {
  ImagePtr image = testImage(false);
  ASSERT_TRUE(writeFile(image.get(), path("empty.im2"), /*lines=*/false));
  // Starts at -1 so that a count that was never stored can't pass for 0.
  int failures = -1;
  ImagePtr back = readFile(path("empty.im2"), &failures);
  ASSERT_NE(back, nullptr);
  // A line that was never written is not a failure; it reads as zeros in the channel's own depth,
  // 24 bytes for RGBA and 6 for alpha.
  EXPECT_EQ(failures, 0);
  EXPECT_EQ(channelLine(back.get(), 1, 3), Bytes(24, 0));
  EXPECT_EQ(channelLine(back.get(), 3, 3), Bytes(6, 0));
}

TEST_F(NativeFile, StoredSubtypeIsKeptOnlyWhenItsDepthMatches) {
  ImagePtr image = testImage(true);
  ASSERT_TRUE(writeFile(image.get(), path("s.im2")));
  Bytes f = slurp(path("s.im2"));
  // These are the low bytes of big-endian words: the channel count at 68, and the subtype at
  // offset 4 of the first channel header.
  f[68 + 3] = 1;   // the first channel only
  f[420 + 7] = 3;  // it claims subtype 3 (alpha) with depth 4: inconsistent
  spit(path("s1.im2"), f);
  ImagePtr back = readFile(path("s1.im2"));
  ASSERT_NE(back, nullptr);
  ChannelObject* c = back->channels[0];
  EXPECT_EQ(c->subtype, kSubtypeRGBA);  // falls back to RGBA with the stored bounds
  EXPECT_EQ(c->depth, 4);
  EXPECT_EQ(c->bounds.width, 6);
  EXPECT_EQ(c->bounds.height, 5);
  // Only the subtype is replaced; the jump table is still used, so the pixels are the ones that
  // were stored.
  EXPECT_EQ(channelLine(back.get(), 1, 2), channelLine(image.get(), 1, 2));
}

TEST_F(NativeFile, RawRewriteGoesInPlaceAndCodedRewriteAppends) {
  for (bool raw : {true, false}) {
    ImagePtr image = testImage(raw);
    ChannelObject* rgba = getImageChannel(image.get(), 1);
    std::string p = path(raw ? "rw_raw.im2" : "rw_coded.im2");
    ASSERT_TRUE(writeFile(image.get(), p, false));
    // One entry for each of the 5 lines, all zero, so that the offsets chosen by WriteLine can be
    // read from the channel afterwards.
    rgba->jump_table = static_cast<int32_t*>(std::calloc(5, sizeof(int32_t)));
    std::FILE* f = std::fopen(p.c_str(), "r+b");
    ASSERT_EQ(rgba->methods->WriteLine(rgba, 2, f), 1);
    int32_t first = rgba->jump_table[2];
    long size_after_first = fileSize(f);
    Bytes line(24, 0x31);
    rgba->methods->PutLine(rgba, 2, line.data(), box(6, 1));
    ASSERT_EQ(rgba->methods->WriteLine(rgba, 2, f), 1);
    std::fclose(f);
    if (raw) {
      // A raw line has a fixed length, so the second write fits over the first: same offset, same
      // file size.
      EXPECT_EQ(rgba->jump_table[2], first);
      EXPECT_EQ(long(slurp(p).size()), size_after_first);
    } else {
      // The length of a coded line depends on its pixels, so the new one is put at the old end of
      // the file and the table entry moves there. The earlier bytes stay behind unused.
      EXPECT_EQ(rgba->jump_table[2], size_after_first);
    }
    ImagePtr back = readFile(p);
    ASSERT_NE(back, nullptr);
    // Either way the table in the file must lead to the second version of the line.
    EXPECT_EQ(channelLine(back.get(), 1, 2), line) << raw;
  }
}

TEST_F(NativeFile, HeaderWriteClearsAStaleJumpTable) {
  ImagePtr image = testImage(true);
  ChannelObject* rgba = getImageChannel(image.get(), 1);
  rgba->jump_table = static_cast<int32_t*>(std::calloc(5, sizeof(int32_t)));
  for (int y = 0; y < 5; ++y) rgba->jump_table[y] = 100000 + y;  // offsets of some older file
  ASSERT_TRUE(writeFile(image.get(), path("fresh.im2")));
  // The whole file needs 420 + 2 x 152 + 5 x 30 = 874 bytes. Had the old offsets been kept, raw
  // lines would have gone to 100000 and beyond, and the file would have grown past that.
  EXPECT_LT(slurp(path("fresh.im2")).size(), 2000u);
  ImagePtr back = readFile(path("fresh.im2"));
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(channelLine(back.get(), 1, 4), channelLine(image.get(), 1, 4));
}

// Hostile files fail cleanly, with their message.
struct HostileCase {
  const char* name;
  // A plain function pointer will do, since the lambdas in the table capture nothing.
  void (*spoil)(Bytes&);
  const char* message;  // expected in standard error
};

// Overwrites four bytes in place and doesn't grow the vector, so at + 3 must lie inside it.
void putBE32(Bytes& f, size_t at, uint32_t v) {
  f[at] = uint8_t(v >> 24);
  f[at + 1] = uint8_t(v >> 16);
  f[at + 2] = uint8_t(v >> 8);
  f[at + 3] = uint8_t(v);
}

TEST_F(NativeFile, HostileHeadersFailCleanly) {
  ImagePtr image = testImage(true);
  ASSERT_TRUE(writeFile(image.get(), path("good.im2")));
  const Bytes good = slurp(path("good.im2"));
  // Each case changes one thing in a file of 874 bytes. An empty message matches any output, so
  // the first case asks only for a null image. Height 0xFFF0 is -16, a count of 11 is one more
  // than the table of ten, and a cut at 420 + 132 + 8 leaves 8 of the 20 bytes of the jump table.
  // A stamp of 1000 x 1000 x 4 bytes is a possible size but far larger than the file.
  const HostileCase cases[] = {
      {"truncated header", [](Bytes& f) { f.resize(300); }, ""},
      {"negative height", [](Bytes& f) { f[14] = 0xFF; f[15] = 0xF0; }, "ERROR: Bad image size"},
      {"zero height", [](Bytes& f) { f[14] = 0; f[15] = 0; }, "ERROR: Bad image size"},
      {"channel count 11", [](Bytes& f) { putBE32(f, 68, 11); }, "ERROR: Bad channel count"},
      {"negative channel count", [](Bytes& f) { putBE32(f, 68, 0xFFFFFFFF); }, "ERROR: Bad channel count"},
      {"truncated channel header", [](Bytes& f) { f.resize(420 + 60); }, "ERROR: Could only read 60 of 132"},
      {"negative channel height", [](Bytes& f) { f[420 + 22] = 0x80; }, "ERROR: Bad channel size"},
      {"jump table past the end", [](Bytes& f) { putBE32(f, 420 + 40, 0x7FFFFF00); }, "lies outside the file"},
      {"negative jump table", [](Bytes& f) { putBE32(f, 420 + 40, 0xFFFFFF00); }, "lies outside the file"},
      {"cut inside the jump table", [](Bytes& f) { f.resize(420 + 132 + 8); }, "lies outside the file"},
      {"huge stamp", [](Bytes& f) { f[28] |= 0x80; putBE32(f, 92, 1); putBE32(f, 96, 0x7FFFFFFF); }, "ERROR: Bad stamp size"},
      {"stamp past the end", [](Bytes& f) { f[28] |= 0x80; putBE32(f, 92, 1); putBE32(f, 96, 1000); putBE32(f, 100, 1000); }, "ERROR: Bad stamp size"},
  };
  for (const HostileCase& c : cases) {
    // Every case starts from a fresh copy, so the changes don't add up.
    Bytes f = good;
    c.spoil(f);
    spit(path("bad.im2"), f);
    ImagePtr back;
    std::string err = stderrOf([&] { back = readFile(path("bad.im2")); });
    EXPECT_EQ(back, nullptr) << c.name;
    EXPECT_NE(err.find(c.message), std::string::npos) << c.name << ": " << err;
  }
}

// Found by fuzzing: a channel header of 32767 x 32767 without a jump table
// made the first pixel access (the stamp) allocate 4 GiB for a 600-byte file.
TEST_F(NativeFile, ChannelLargerThanTheFileIsRefused) {
  ImagePtr image = testImage(true);
  ASSERT_TRUE(writeFile(image.get(), path("good.im2")));
  Bytes f = slurp(path("good.im2"));
  f[420 + 18] = 0x7F, f[420 + 19] = 0xFF;  // width 32767
  f[420 + 22] = 0x7F, f[420 + 23] = 0xFF;  // height 32767
  // Read as a signed number this is -1, the value for a channel without a table.
  putBE32(f, 420 + 40, 0xFFFFFFFF);        // no jump table
  spit(path("huge.im2"), f);
  ImagePtr back;
  std::string err = stderrOf([&] { back = readFile(path("huge.im2")); });
  EXPECT_EQ(back, nullptr);
  EXPECT_NE(err.find("ERROR: Channel of 32767 x 32767 is larger than the file"), std::string::npos)
      << err;

  // A large channel whose lines were never written still reads, as zeros.
  ImageBounds b = box(2048, 2048);
  ImagePtr blank(CreateImageObject("blank", &b));
  blank->methods->AddChannel(blank.get(), CreateGenericChannelObject(kSubtypeRGBA, &b, nullptr));
  ASSERT_TRUE(writeFile(blank.get(), path("blank.im2"), false));
  int failures = -1;
  back = readFile(path("blank.im2"), &failures);
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(failures, 0);
  EXPECT_EQ(channelLine(back.get(), kSubtypeRGBA, 2047), Bytes(2048 * 4, 0));
}

TEST_F(NativeFile, HostileLinesFailOneByOne) {
  for (bool raw : {true, false}) {
    ImagePtr image = testImage(raw);
    ASSERT_TRUE(writeFile(image.get(), path("lines.im2")));
    Bytes f = slurp(path("lines.im2"));
    // The jump table of the first channel, RGBA; its entry for line y is 4 x y bytes further on.
    size_t table = 420 + 132;
    putBE32(f, table + 4 * 1, 0x7FFFFFF0);  // line 1 past the end
    // As a signed 32-bit offset this is the smallest negative number, so a check against the end
    // of the file alone would let it through.
    putBE32(f, table + 4 * 2, 0x80000000);  // line 2 negative
    // The last line of the last channel is cut short.
    f.resize(f.size() - 2);
    spit(path("lines.im2"), f);
    int failures = 0;
    ImagePtr back;
    std::string err = stderrOf([&] { back = readFile(path("lines.im2"), &failures); });
    ASSERT_NE(back, nullptr) << raw;
    EXPECT_EQ(failures, 3) << raw << err;
    EXPECT_NE(err.find("ERROR: Line 1 at 2147483632 lies outside the file"), std::string::npos) << err;
    EXPECT_NE(err.find(raw ? "ERROR: Could only read 4 of 6 bytes" : "unexpected EOF"),
              std::string::npos)
        << err;
    EXPECT_EQ(channelLine(back.get(), 1, 3), channelLine(image.get(), 1, 3));
  }
}

TEST_F(NativeFile, ReadLineLoadsAMissingJumpTableAndRefusesBadLines) {
  ImagePtr image = testImage(true);
  ASSERT_TRUE(writeFile(image.get(), path("j.im2")));
  std::FILE* f = std::fopen(path("j.im2").c_str(), "rb");
  ImageBounds b = box(6, 5);
  // This channel belongs to no image and has not been through a header, so it starts without a
  // jump table. The raw flag has to be set by hand to match how the file was written.
  ChannelObject* c = CreateGenericChannelObject(kSubtypeRGBA, &b, nullptr);
  c->raw_lines |= kChannelRawLines;
  std::string err = stderrOf([&] { EXPECT_EQ(c->methods->ReadLine(c, 0, f), 0); });
  EXPECT_EQ(err, "ERROR: No jump table in channel or on disk in channel:ReadLine\n");
  // The offset is enough: the next ReadLine loads the table from the file itself.
  c->jump_table_offset = 420 + 132;
  EXPECT_EQ(c->methods->ReadLine(c, 4, f), 1);
  EXPECT_EQ(Bytes(c->channel_cache + 4 * 24, c->channel_cache + 5 * 24),
            channelLine(image.get(), 1, 4));
  // With a height of 5 the valid lines are 0 to 4; both neighbours of the range are refused.
  EXPECT_EQ(c->methods->ReadLine(c, 5, f), 0);
  EXPECT_EQ(c->methods->ReadLine(c, -1, f), 0);
  std::fclose(f);
  destroyChannelObject(c);
}

TEST_F(NativeFile, WriteErrorsAreFailures) {
  ImagePtr image = testImage(true);
  std::FILE* full = std::fopen("/dev/full", "w");
  ASSERT_NE(full, nullptr);
  // Unbuffered, so the error shows up in the call that writes and not later at fclose.
  std::setvbuf(full, nullptr, _IONBF, 0);
  std::string err = stderrOf([&] { EXPECT_EQ(image->methods->Write(image.get(), full), 0); });
  EXPECT_NE(err.find("ERROR: "), std::string::npos);
  ChannelObject* rgba = getImageChannel(image.get(), 1);
  // 420 + 132, a believable place for the table, so that WriteLine doesn't stop for want of one
  // and gets as far as the stream that can't be written.
  rgba->jump_table_offset = 552;
  err = stderrOf([&] { EXPECT_EQ(rgba->methods->WriteLine(rgba, 0, full), 0); });
  EXPECT_NE(err.find("ERROR: "), std::string::npos);
  std::fclose(full);
  rgba->jump_table_offset = -1;
  // This file can be written, so what is left to fail is the missing table.
  std::FILE* f = std::fopen(path("nojump.im2").c_str(), "w+b");
  err = stderrOf([&] { EXPECT_EQ(rgba->methods->WriteLine(rgba, 0, f), 0); });
  EXPECT_NE(err.find("ERROR: No jump table"), std::string::npos);
  std::fclose(f);
}

TEST(ParsePathName, SplitsAndScansWithinItsBuffers) {
  std::string dir, name;
  int number = -1;
  ParsePathName("frames/f.0015.im2", &dir, &number, &name, nullptr);
  EXPECT_EQ(dir, "frames");
  EXPECT_EQ(name, "f.0015.im2");
  // Without a format the digits in the name are not looked at, and the number is set to 0.
  EXPECT_EQ(number, 0);
  ParsePathName("plain", &dir, &number, &name, nullptr);
  EXPECT_EQ(dir, "");
  EXPECT_EQ(name, "plain");
  // The format is scanned like scanf: %d takes 17, and %s takes the rest as the name.
  ParsePathName("brel17.im2", &dir, &number, &name, "brel%d%s");
  EXPECT_EQ(number, 17);
  EXPECT_EQ(name, ".im2");
  // Outputs that aren't wanted may be null.
  ParsePathName("a/b/c", nullptr, nullptr, &name, nullptr);
  EXPECT_EQ(name, "c");

  std::string long_dir(3000, 'd');
  // The path has 3000 + 1 + 5000 = 8001 characters. The folder is cut to 1023, but the name is not
  // cut.
  std::string long_path = long_dir + "/" + std::string(5000, 'n');
  ParsePathName(long_path.c_str(), &dir, &number, &name, "%s");
  EXPECT_EQ(dir.size(), 1023u);
  EXPECT_EQ(name, long_path);  // the scanned string is the whole path

  // A value other than 0, to show that the refused format resets the number. The name then falls
  // back to the last part of the path, as without a format.
  number = 5;
  ParsePathName("x12y", &dir, &number, &name, "x%d%d");  // not a scannable format
  EXPECT_EQ(number, 0);
  EXPECT_EQ(name, "x12y");
  // A null path leaves the outputs alone, so the name is still the one from the call before.
  ParsePathName(nullptr, &dir, &number, &name, nullptr);  // nothing happens
  EXPECT_EQ(name, "x12y");
}

}  // namespace
}  // namespace orvane
