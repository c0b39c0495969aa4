/*
 * Tests the Softimage picture code from single coded lines up to whole files. Coded runs a line
 * writer on a plane in memory and returns its bytes, while PicFile assembles files from a header,
 * packet descriptors and ready-made line data for the probe and the readers. A descriptor pairs a
 * coding type (0 raw, 1 pure runs, 2 mixed runs) with a mask of channels, and each line of the
 * file holds the data of its packets in descriptor order. The last tests turn to refused input,
 * failing output and the ownership of pictures.
 */
#include "formats/softimage.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>

#include "formats/dispatch.h"
#include "image/byte_order.h"
#include "outside_tools.h"
#include "test_images.h"

namespace orvane {
namespace {

using testimages::StderrOf;
using testtools::FindTool;
using testtools::Picture;
using testtools::RunTool;
using testtools::ScratchDir;

// The bytes a codec writes for one line of single-channel values.
std::vector<uint8_t> Coded(bool (*codec)(FILE*, uint8_t**, int, int), std::vector<uint8_t> line) {
  // line is a by-value copy, so the codec can be given a writable pointer to it. The stream must
  // be rewound before the coded bytes are read.
  FILE* f = std::tmpfile();
  uint8_t* planes[1] = {line.data()};
  EXPECT_TRUE(codec(f, planes, 1, int(line.size())));
  std::rewind(f);
  std::vector<uint8_t> out;
  for (int c; (c = std::fgetc(f)) != EOF;) out.push_back(uint8_t(c));
  std::fclose(f);
  return out;
}

std::vector<uint8_t> Repeat(int n, uint8_t v) { return std::vector<uint8_t>(size_t(n), v); }

std::vector<uint8_t> Cat(std::initializer_list<std::vector<uint8_t>> parts) {
  std::vector<uint8_t> out;
  for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

// No two neighbours are equal, so a run coder can find nothing to repeat.
std::vector<uint8_t> Distinct(int n) {
  std::vector<uint8_t> v;
  for (int i = 0; i < n; ++i) v.push_back(uint8_t(i));
  return v;
}

TEST(SoftimagePictures, WriterRunSequences) {
  struct Case {
    const char* name;
    std::vector<uint8_t> line, mixed;
  };
  // The first byte of a mixed packet picks its form. 0 to 127 means that many plus one literal
  // pixels; 129 and up means a repeat of the byte minus 127, so 130 is 3; 128 means a 16-bit count
  // follows, high byte first. The writer changes to the long form at 128 repeats, and 65536 equal
  // pixels need a run of 65535 plus a literal of one.
  const Case cases[] = {
      {"one pixel", {7}, {0, 7}},
      {"a b b", {1, 2, 2}, {0, 1, 129, 2}},
      {"repeat of 2", {4, 4}, {129, 4}},
      {"repeat of 127", Repeat(127, 4), {254, 4}},
      {"repeat of 128", Repeat(128, 4), {128, 0, 128, 4}},
      {"repeat of 65535 and one more", Repeat(65536, 4), {128, 0xFF, 0xFF, 4, 0, 4}},
      {"literal of 130", Distinct(130), Cat({{127}, Distinct(128), {1, 128, 129}})},
      {"literal then repeat", {1, 2, 3, 3, 3, 9}, {1, 1, 2, 130, 3, 0, 9}},
      {"repeat then literal", {5, 5, 5, 1, 2}, {130, 5, 1, 1, 2}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto coded = Coded(pictureWriteMixedRunPacket, c.line);
    EXPECT_EQ(coded, c.mixed);
    // The reader gives the line back.
    FILE* f = std::tmpfile();
    std::fwrite(coded.data(), 1, coded.size(), f);
    std::rewind(f);
    std::vector<uint8_t> back(c.line.size());
    uint8_t* planes[1] = {back.data()};
    EXPECT_TRUE(pictureReadMixedRunPacket(f, planes, 1, int(back.size())));
    std::fclose(f);
    EXPECT_EQ(back, c.line);
  }
  // Pure runs are count and value pairs with a count of at most 255, so 300 splits into 255 and
  // 45. Even a single pixel costs a pair.
  EXPECT_EQ(Coded(pictureWritePureRunPacket, Repeat(300, 6)), (std::vector<uint8_t>{255, 6, 45, 6}));
  EXPECT_EQ(Coded(pictureWritePureRunPacket, {1, 1, 2, 3, 3}), (std::vector<uint8_t>{2, 1, 1, 2, 2, 3}));
  EXPECT_EQ(Coded(pictureWritePureRunPacket, Cat({Repeat(255, 6), {6}})), (std::vector<uint8_t>{255, 6, 1, 6}));
  EXPECT_EQ(Coded(pictureWriteRawPacket, {1, 2, 3}), (std::vector<uint8_t>{1, 2, 3}));
}

// Repeats are found eight bytes a compare in every plane: random lines of
// one and of four planes, with runs that end in one plane only, long runs
// past the 65535 count and literal stretches, come back as they went.
TEST(SoftimagePictures, MixedRunsOfRandomLinesComeBack) {
  // The fixed seed makes a failing line come up again on the next run with the same library.
  std::srand(9);
  for (int k : {1, 3, 4})
    for (int r = 0; r < 30; ++r) {
      // The first line of each plane count is wider than the 65535 a single run can hold; made
      // solid below, it has to be split, leaving 4465 pixels after a full run.
      const int width = r == 0 ? 70000 : std::rand() % 900 + 1;
      std::vector<std::vector<uint8_t>> lines(static_cast<size_t>(k), std::vector<uint8_t>(static_cast<size_t>(width)));
      for (int x = 0; x < width;) {
        // One time in four a run may be up to 299 long, otherwise 1 to 3, which mixes long repeats
        // with stretches of literals. A length of 0 just causes another draw.
        const int run = std::rand() % 4 == 0 ? std::rand() % 300 : std::rand() % 3 + 1;
        // With only two values, neighbouring runs often join into longer ones.
        const uint8_t v = uint8_t(std::rand() % 2);
        // Kept so that the flip below lands inside the run and not on its first pixel: with start
        // = 10 and x = 15 it hits one of 11 to 14. Pixels repeat only when all their planes do, so
        // one flipped byte must end the run.
        const int start = x;
        for (int j = 0; j < run && x < width; ++j, ++x)
          for (int i = 0; i < k; ++i) lines[size_t(i)][size_t(x)] = v;
        // Now and then one plane alone breaks the run inside it.
        if (x - start > 2 && std::rand() % 2 == 0)
          lines[size_t(std::rand() % k)][size_t(start + 1 + std::rand() % (x - start - 1))] ^= 1;
      }
      if (r == 0)
        for (auto& line : lines) std::fill(line.begin(), line.end(), uint8_t(3));
      // Only the first k pointers are set; the codecs must stay within the plane count they are
      // given.
      uint8_t* planes[4] = {};
      for (int i = 0; i < k; ++i) planes[i] = lines[size_t(i)].data();
      FILE* f = std::tmpfile();
      ASSERT_TRUE(pictureWriteMixedRunPacket(f, planes, k, width));
      std::rewind(f);
      std::vector<std::vector<uint8_t>> back(static_cast<size_t>(k), std::vector<uint8_t>(static_cast<size_t>(width)));
      uint8_t* into[4] = {};
      for (int i = 0; i < k; ++i) into[i] = back[size_t(i)].data();
      EXPECT_TRUE(pictureReadMixedRunPacket(f, into, k, width));
      std::fclose(f);
      ASSERT_EQ(back, lines) << k << " planes, a line of " << width;
    }
}

// Test-side writer: a picture file with the given descriptors {type, mask}
// and, per line, the packets' bytes as given.
std::vector<uint8_t> PicFile(int w, int h, const std::vector<std::pair<int, int>>& packets,
                             const std::vector<uint8_t>& scanlines) {
  // The header is 104 bytes: magic, version, 80 bytes of comment from offset 8, "PICT" at 88, then
  // width, height, pixel ratio and field code. Descriptors follow at once.
  std::vector<uint8_t> b(104, 0);
  putBig32(b.data(), kPictureMagic);
  putBigFloat(&b[4], 2.5f);
  std::memcpy(&b[88], "PICT", 4);
  putBig16(&b[92], w);
  putBig16(&b[94], h);
  putBigFloat(&b[96], 1.0f);
  putBig16(&b[100], 3);
  // Each descriptor has four bytes: a flag that another follows, the bits a channel, the type and
  // the channel mask. The flag is 0 on the last one only.
  for (size_t i = 0; i < packets.size(); ++i)
    b.insert(b.end(), {uint8_t(i + 1 < packets.size()), 8, uint8_t(packets[i].first), uint8_t(packets[i].second)});
  b.insert(b.end(), scanlines.begin(), scanlines.end());
  return b;
}

TEST(SoftimagePictures, WrittenFilesReadBackAndByOpenImageIO) {
  ScratchDir dir;
  Picture p = testtools::TestPicture(140, 5);
  // Makes pixels 4 to 139 of row 2 alike. That run of 136 is past the 127 of the short form, so
  // the written file needs a 16-bit count.
  for (int x = 0; x < 140; ++x)
    if (x > 3) std::memcpy(&p.rgba[size_t(2 * 140 + x) * 4], "\x40\x50\x60\x70", 4);  // a long repeat
  ImageObject* image = testimages::MakeImage(p);
  std::string path = dir / "f.pic";
  // 15 is the number of this format in the dispatcher, and the probe below must return the same
  // one.
  ASSERT_EQ(writeAlienImage(path.c_str(), 15, image), 1);
  destroyImageObject(image);
  auto bytes = testtools::ReadBytes(path);
  EXPECT_EQ(getBig32(bytes.data()), kPictureMagic);
  EXPECT_EQ(getBigFloat(&bytes[4]), 2.5f);
  EXPECT_STREQ(reinterpret_cast<const char*>(&bytes[8]), "No comment...");
  EXPECT_EQ(std::string(&bytes[88], &bytes[92]), "PICT");
  EXPECT_EQ(getBig16(&bytes[92]), 140);
  EXPECT_EQ(getBig16(&bytes[94]), 5);
  EXPECT_EQ(getBigFloat(&bytes[96]), 1.0f);
  EXPECT_EQ(getBig16(&bytes[100]), 3);
  // Two chained descriptors, both for mixed runs: red, green and blue under mask 0xE0, then alpha
  // under 0x10.
  EXPECT_EQ(std::vector<uint8_t>(&bytes[104], &bytes[112]), (std::vector<uint8_t>{1, 8, 2, 0xE0, 0, 8, 2, 0x10}));
  EXPECT_EQ(queryImageType(path.c_str()), 15);
  ImageObject* back = readAlienImage(path.c_str(), 0, nullptr, 0, nullptr);  // the pixels come anyway
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(testimages::PictureOf(back).rgba, p.rgba);
  destroyImageObject(back);
  if (FindTool("oiiotool").empty()) GTEST_SKIP() << "OpenImageIO not installed";
  EXPECT_EQ(testtools::OiioRgba(path, dir), p.rgba);
  EXPECT_EQ(testtools::IinfoSummary(path, dir), "140x5,4");
}

TEST(SoftimagePictures, FixturesOfEveryPacketType) {
  ScratchDir dir;
  // Two-row pictures; rgb (0xE0) and alpha (0x10) packets.
  struct Case {
    const char* name;
    int width;
    std::vector<std::pair<int, int>> packets;
    std::vector<uint8_t> scanlines;
    std::vector<uint8_t> rgba;  // top row first
    bool oiio;                   // OpenImageIO reads it right
    bool refused = false;        // a line that cannot be read fails the read
  };
  // The top row is two pixels of (1, 2, 3, 9) and one of (7, 8, 9, 9); the bottom row is three of
  // (4, 5, 6, 8). Several codings below must all decode to this.
  const std::vector<uint8_t> two_rows = {1, 2, 3, 9, 1, 2, 3, 9, 7, 8, 9, 9, 4, 5, 6, 8, 4, 5, 6, 8, 4, 5, 6, 8};
  // A colour packet covers the whole line before the alpha packet starts: 129, 1, 2, 3 is two
  // pixels, 0, 7, 8, 9 is one, and then 130, 9 sets alpha for all three. A pure run that is too
  // long, such as 200 on a line of 3, is cut to the line, while a mixed run that is too long, such
  // as 131 for 4 pixels, fails the read.
  const Case cases[] = {
      {"mixed, with a 16-bit count",
       3,
       {{2, 0xE0}, {2, 0x10}},
       {129, 1, 2, 3, 0, 7, 8, 9, 130, 9, 128, 0, 3, 4, 5, 6, 130, 8},
       two_rows,
       true},
      {"mixed, a count of 255 is 128 repeats", 128, {{2, 0xE0}, {2, 0x10}},
       {128, 0, 128, 1, 2, 3, 255, 9, 128, 0, 128, 4, 5, 6, 128, 0, 128, 8}, {}, true},
      {"raw", 3, {{0, 0xF0}}, {1, 2, 3, 9, 1, 2, 3, 9, 7, 8, 9, 9, 4, 5, 6, 8, 4, 5, 6, 8, 4, 5, 6, 8}, two_rows, false},
      {"pure runs, one cut to the line",
       3,
       {{1, 0xE0}, {1, 0x10}},
       {2, 1, 2, 3, 1, 7, 8, 9, 3, 9, 200, 4, 5, 6, 3, 8},
       two_rows,
       false},
      {"no alpha packet: alpha 0",
       3,
       {{2, 0xE0}},
       {129, 1, 2, 3, 0, 7, 8, 9, 130, 4, 5, 6},
       {1, 2, 3, 0, 1, 2, 3, 0, 7, 8, 9, 0, 4, 5, 6, 0, 4, 5, 6, 0, 4, 5, 6, 0},
       false},
      {"a run past the line: refused",
       3,
       {{2, 0xE0}, {2, 0x10}},
       {131, 1, 2, 3, 130, 9, 130, 4, 5, 6, 130, 8},
       {},
       false,
       true},
      {"the file ends before the last row: refused",
       3,
       {{2, 0xE0}, {2, 0x10}},
       {129, 1, 2, 3, 0, 7, 8, 9, 130, 9},
       {},
       false,
       true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string path = dir / "fixture.pic";
    testtools::WriteBytes(path, PicFile(c.width, 2, c.packets, c.scanlines));
    auto expect = c.rgba;
    if (expect.empty())  // the wide case: every pixel of a row alike
      for (std::vector<uint8_t> px : {std::vector<uint8_t>{1, 2, 3, 9}, std::vector<uint8_t>{4, 5, 6, 8}})
        for (int i = 0; i < c.width; ++i) expect.insert(expect.end(), px.begin(), px.end());
    ImageObject* image = nullptr;
    // The image comes out through the captured reference, as StderrOf returns only the text.
    const std::string err = StderrOf([&] { image = readSoftImage(path.c_str(), 1); });
    if (c.refused) {
      EXPECT_EQ(image, nullptr);
      EXPECT_EQ(err, "Unable to read line " + std::string(c.scanlines.size() < 12 ? "1" : "0") + " of '" + path + "'.\n");
      continue;
    }
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(testimages::PictureOf(image).rgba, expect);
    destroyImageObject(image);
    if (c.oiio && !FindTool("oiiotool").empty()) {
      EXPECT_EQ(testtools::OiioRgba(path, dir), expect);
    }
  }
}

TEST(SoftimagePictures, ProbeNamesAndRefusals) {
  ScratchDir dir;
  std::string path = dir / "p.pic";
  // A raw 3 x 2 picture needs 3 * 2 * 4 = 24 bytes of data, all present, so each probe below
  // differs from a good file in one respect.
  const auto good = PicFile(3, 2, {{0, 0xF0}}, std::vector<uint8_t>(24, 1));
  struct Probe {
    const char* name;
    std::vector<uint8_t> bytes;
    int result;
  };
  auto with = [&](size_t at, uint8_t v) {
    auto b = good;
    b[at] = v;
    return b;
  };
  // Width 3 is stored as 00 03 at offset 92, so clearing byte 93 makes it 0; 0x80 in byte 94 sets
  // the sign bit of the height. A header with wrong contents gives -1, one that is too short gives
  // 0.
  const Probe probes[] = {
      {"good", good, 1},
      {"width 0", with(93, 0), -1},
      {"negative height", with(94, 0x80), -1},
      {"wrong magic", with(0, 0), -1},
      {"not PICT", with(91, 'X'), -1},
      {"short", std::vector<uint8_t>(good.begin(), good.begin() + 95), 0},
  };
  for (const auto& p : probes) {
    testtools::WriteBytes(path, p.bytes);
    EXPECT_EQ(queryIsSoftImage(path.c_str()), p.result) << p.name;
  }
  // A channel named twice would overrun the one-line planes; a packet naming none is empty.
  for (const auto& packets : {std::vector<std::pair<int, int>>{{2, 0xE0}, {2, 0x90}},
                              std::vector<std::pair<int, int>>{{2, 0xE0}, {0, 0x0F}}}) {
    // Masks 0xE0 and 0x90 share the bit 0x80, and 0x0F has none of the four channel bits in 0xF0.
    testtools::WriteBytes(path, PicFile(3, 2, packets, std::vector<uint8_t>(40, 0)));
    EXPECT_EQ(readSoftImage(path.c_str(), 1), nullptr);
  }
  // Huge frames in small files: of mixed runs, and of packets of a type that is skipped.
  for (int type : {2, 15}) {
    testtools::WriteBytes(path, PicFile(32767, 32767, {{type, 0xF0}}, {255, 1, 2, 3, 4}));
    // The probe looks at the header, which is well formed, so it says yes; the two readers have to
    // turn the file down themselves.
    EXPECT_EQ(queryIsSoftImage(path.c_str()), 1);
    EXPECT_EQ(readSoftImage(path.c_str(), 1), nullptr) << type;
    EXPECT_EQ(pictureReadFile(path.c_str()), nullptr) << type;
  }
  // The reader opens "<path>.pic" for a path without the suffix.
  std::string bare = dir / "bare";
  testtools::WriteBytes(bare, good);
  EXPECT_EQ(queryIsSoftImage(bare.c_str()), 1);
  // The probe opens the path exactly as given, but the reader adds the suffix, so the same name
  // fails until the file is renamed.
  EXPECT_EQ(readSoftImage(bare.c_str(), 1), nullptr);
  std::filesystem::rename(bare, bare + ".pic");
  ImageObject* image = readSoftImage(bare.c_str(), 1);
  EXPECT_NE(image, nullptr);
  destroyImageObject(image);
  // A name that does not fit in 256 bytes with ".pic" is refused, not cut.
  char name[256];
  std::string long_path(252, 'a');
  // 251 characters, the suffix and the closing zero fill the 256 bytes exactly; with 252 they
  // would take 257. A name that already ends in ".pic" is held to the same limit.
  EXPECT_TRUE(pictureFileName(std::string(251, 'a').c_str(), name));
  EXPECT_EQ(std::string(name), std::string(251, 'a') + ".pic");
  EXPECT_FALSE(pictureFileName(long_path.c_str(), name));
  EXPECT_FALSE(pictureFileName((std::string(256, 'a') + ".pic").c_str(), name));
  Picture p = testtools::TestPicture(3, 2);
  image = testimages::MakeImage(p);
  EXPECT_EQ(writeSoftImage(image, (dir.path() + "/" + std::string(300, 'b')).c_str()), 0);
  // Linux's /dev/full opens for writing but fails each write for lack of space. Buffered output
  // may show that error only when flushed or closed, so the writer has to check there too. The
  // link is named ".pic" to keep the writer from adding a suffix.
  if (access("/dev/full", W_OK) == 0) {
    std::filesystem::create_symlink("/dev/full", dir / "full.pic");
    EXPECT_EQ(writeSoftImage(image, (dir / "full.pic").c_str()), 0);
  }
  destroyImageObject(image);
}

// Rows that run out part way.
class MissingRow : public RowSource {
 public:
  explicit MissingRow(PixelFrame& frame, int missing) : frame_(frame), missing_(missing) {}
  // A null row tells the writer that the source has failed. All other rows pass straight through
  // from the frame.
  const uint8_t* get(int y) override { return y == missing_ ? nullptr : frame_.get(y); }

 private:
  // Held by reference, so the frame must outlive this source.
  PixelFrame& frame_;
  int missing_;
};

TEST(SoftimagePictures, AMissingRowFailsTheWriterAndWholePicturesRoundTrip) {
  ScratchDir dir;
  PixelFrame frame(4, 3);
  frame.pixels() = testtools::ToProgramRows(testtools::TestPicture(4, 3));
  MissingRow source(frame, 1);
  EXPECT_EQ(soft_write((dir / "m.pic").c_str(), 4, 3, source), 0);
  EXPECT_EQ(soft_write((dir / "ok.pic").c_str(), 4, 3, frame), 1);
  // A picture without rows gets a result of its own, 255, distinct from the 0 of a failed write.
  EXPECT_EQ(soft_write((dir / "none.pic").c_str(), 4, 0, frame), 255);

  // Whole pictures with packets of types 0 and 1.
  orvane::Picture* pic = pictureAllocate();
  pic->width = 5;
  pic->height = 3;
  // 0xF0 asks for all four channels, and 15 is the size of each plane, 5 * 3 samples.
  ASSERT_TRUE(pictureAllocatePlanes(pic, 0xF0, 15));
  // Samples come in equal pairs to give the run coder something to join. The first line of plane 3
  // is 120, 120, 123, 123, 126, which makes pure runs of 2, 2 and 1.
  for (int c = 0; c < 4; ++c)
    for (int i = 0; i < 15; ++i) pic->planes[c][i] = uint8_t(c * 40 + (i / 2) * 3);
  // alpha has to be declared first because colour points to it. The chain then writes raw colour
  // followed by alpha in pure runs, so one file covers both types.
  ChannelPacket alpha{8, 1, kPicAlpha, nullptr}, colour{8, 0, kPicRed | kPicGreen | kPicBlue, &alpha};
  std::string path = dir / "whole";
  ASSERT_EQ(pictureWriteFile(path.c_str(), pic, &colour), 1);
  orvane::Picture* back = pictureReadFile(path.c_str());
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->width, 5);
  for (int c = 0; c < 4; ++c) EXPECT_EQ(std::memcmp(back->planes[c], pic->planes[c], 15), 0) << c;
  pictureDispose(&back);
  pictureDispose(&pic);
  EXPECT_EQ(pic, nullptr);
  // Disposing of a pointer that is already null counts as success.
  EXPECT_EQ(pictureDispose(&pic), 1);
}

}  // namespace
}  // namespace orvane
