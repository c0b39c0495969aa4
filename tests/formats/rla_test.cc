/*
 * Checks the run coder for RLA channels and the reading, writing and probing of whole files.
 * Channel lines are coded and compared with bytes worked out by hand and with PlainRlaCode, a
 * byte-by-byte coder. Whole files come from the library's writer, from OpenImageIO, or from File,
 * which builds a header, an offset table and lines out of given records so that single fields can
 * be wrong or unusual. Results are judged by pixels, return values and the exact text on stderr.
 * Tests that need outside tools skip when those are missing.
 */
#include "formats/rla.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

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

TEST(RlaFiles, ChannelRuns) {
  struct Case {
    const char* name;
    std::vector<uint8_t> plane, coded;
  };
  std::vector<uint8_t> alternating(300);
  for (size_t i = 0; i < alternating.size(); ++i) alternating[i] = uint8_t(i & 1);
  std::vector<uint8_t> alternating_coded;
  // 300 pixels without two equal neighbours split into literals of 127, 127 and 46. The count byte
  // of a literal is its negated length, so the last one starts with 0xD2.
  for (size_t start : {size_t(0), size_t(127), size_t(254)}) {
    size_t n = std::min<size_t>(127, 300 - start);
    alternating_coded.push_back(uint8_t(-int(n)));
    alternating_coded.insert(alternating_coded.end(), alternating.begin() + long(start), alternating.begin() + long(start + n));
  }
  // A count byte of 0 or more repeats the next byte count + 1 times; a negative one announces that
  // many plain bytes. So 126, 9, 72, 9 is 127 + 73 = 200 nines, and 0xFF, 1, 1, 2 is a single 1
  // followed by two 2s.
  const Case cases[] = {
      {"200 equal bytes", std::vector<uint8_t>(200, 9), {126, 9, 72, 9}},
      {"1 2 2", {1, 2, 2}, {0xFF, 1, 1, 2}},
      {"one byte", {5}, {0xFF, 5}},
      {"a literal ending in a single byte", {1, 2, 3}, {0xFD, 1, 2, 3}},
      {"literals split at 127", alternating, alternating_coded},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Coding can grow a line: a lone pixel takes two bytes, a count and a value. Twice the width
    // plus a margin covers that.
    std::vector<uint8_t> out(c.plane.size() * 2 + 4);
    int n = RLB_EncodeChannel(c.plane.data(), out.data(), int(c.plane.size()));
    EXPECT_EQ(std::vector<uint8_t>(out.begin(), out.begin() + n), c.coded);
    std::vector<uint8_t> back(c.plane.size());
    // The decoder gets both the coded length and the pixel count, so it can stop at whichever end
    // comes first.
    EXPECT_TRUE(RLB_DecodeChannel(c.coded.data(), back.data(), n, int(back.size())));
    EXPECT_EQ(back, c.plane);
    // Runs past the end of a shorter line are cut at its end, never written past it.
    if (c.plane.size() > 1) {
      // With one pixel less room, the last packet no longer fits. That is still a success, and the
      // pixels before the cut must be right.
      std::vector<uint8_t> small(c.plane.size() - 1);
      EXPECT_TRUE(RLB_DecodeChannel(c.coded.data(), small.data(), n, int(small.size())));
      EXPECT_EQ(small, std::vector<uint8_t>(c.plane.begin(), c.plane.end() - 1));
    }
  }
  // 0xFC announces four plain bytes and two follow. Unlike a run that is too long for the line,
  // missing input is a failure.
  const uint8_t cut_literal[] = {0xFC, 1, 2};
  uint8_t plane[8];
  EXPECT_FALSE(RLB_DecodeChannel(cut_literal, plane, 3, 8));
}

// The coder compares eight bytes at a time; a plain coder of one byte a
// step gives the same bytes: runs of one to ten at every offset, runs and
// literals across the 127-byte packet limit, random lines.
std::vector<uint8_t> PlainRlaCode(const std::vector<uint8_t>& plane) {
  std::vector<uint8_t> out;
  const int width = int(plane.size());
  int p = 0;
  while (p < width) {
    // Two equal neighbours are enough to start a run. For 1, 2, 2 the first pixel fails this test
    // and becomes a literal, and the pair then becomes a run.
    if (width - p >= 2 && plane[p] == plane[p + 1]) {
      // A run stops at 127 pixels, so the count byte goes no higher than 126. A 128th equal pixel
      // at the end of the line is left over as a literal of one.
      int n = 2;
      while (n < 127 && p + n < width && plane[p + n] == plane[p + n - 1]) ++n;
      out.push_back(uint8_t(n - 1));
      out.push_back(plane[p]);
      p += n;
    } else {
      // The first pixel needs no test, since the branch above has already ruled out a run there.
      // The literal grows until the line ends, 127 pixels are taken, or the next two pixels are
      // equal and would start a run.
      int n = 1;
      while (n < 127 && p + n < width && !(p + n + 1 < width && plane[p + n] == plane[p + n + 1])) ++n;
      out.push_back(uint8_t(-n));
      out.insert(out.end(), plane.begin() + p, plane.begin() + p + n);
      p += n;
    }
  }
  return out;
}

TEST(RlaFiles, ChannelRunsAsAPlainCoderCodesThem) {
  std::vector<std::vector<uint8_t>> planes;
  for (int length = 1; length <= 10; ++length)
    for (int at = 0; at < 20; ++at) {
      std::vector<uint8_t> plane(29);
      // The background climbs from 1 to 197 in steps of 7, so it has no equal neighbours and never
      // meets the value 200. The inserted stretch is therefore the one possible run in the line.
      for (size_t x = 0; x < plane.size(); ++x) plane[x] = uint8_t(x * 7 + 1);
      for (int x = at; x < std::min(int(plane.size()), at + length); ++x) plane[x] = 200;
      planes.push_back(plane);
    }
  // The lengths sit on both sides of one and two full packets, 127 and 254, where an error in
  // splitting would show.
  for (int length : {126, 127, 128, 129, 254, 255, 300}) {
    planes.push_back(std::vector<uint8_t>(size_t(length), 4));
    std::vector<uint8_t> literal(static_cast<size_t>(length));
    // Neighbours always differ, even where the values wrap from 249 to 0, so this line codes as
    // literals alone.
    for (int x = 0; x < length; ++x) literal[size_t(x)] = uint8_t(x % 250);
    planes.push_back(literal);
  }
  // A fixed seed gives the same lines on each run with the same C library.
  std::srand(11);
  for (int r = 0; r < 60; ++r) {
    std::vector<uint8_t> plane(size_t(std::rand() % 800 + 1));
    for (size_t x = 0; x < plane.size();) {
      // About a quarter of the stretches may be long, up to 199 pixels, and the rest are 1 to 3. A
      // length of 0 adds nothing and the loop draws again.
      const int run = std::rand() % 4 == 0 ? std::rand() % 200 : std::rand() % 3 + 1;
      // Two draws in three give just 0 or 1, so neighbouring stretches often share a value and
      // merge into longer runs.
      const uint8_t v = uint8_t(std::rand() % 3 == 0 ? std::rand() : std::rand() % 2);
      for (int k = 0; k < run && x < plane.size(); ++k) plane[x++] = v;
    }
    planes.push_back(plane);
  }
  for (const auto& plane : planes) {
    std::vector<uint8_t> out(plane.size() * 2 + 4);
    out.resize(size_t(RLB_EncodeChannel(plane.data(), out.data(), int(plane.size()))));
    // The comparison is of coded bytes, not of decoded pixels, so a valid but different choice of
    // packets fails too.
    ASSERT_EQ(out, PlainRlaCode(plane)) << "a line of " << plane.size();
  }
}

TEST(RlaFiles, WrittenFilesReadBackAndByOpenImageIO) {
  ScratchDir dir;
  Picture p = testtools::TestPicture(6, 5);
  ImageObject* image = testimages::MakeImage(p);
  std::string path = dir / "f.rla";
  // The writer reports success as 255, not as 0 or 1.
  ASSERT_EQ(writeAlienImage(path.c_str(), 3, image), 255);
  destroyImageObject(image);
  auto bytes = testtools::ReadBytes(path);
  // The header takes 740 bytes and the table 4 bytes for each of the 5 lines, so the file must be
  // longer than 760.
  ASSERT_GT(bytes.size(), 740u + 20);
  // The first two groups of four 16-bit values are the window and the active window, which are
  // equal for a picture without a border.
  EXPECT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.begin() + 8), std::vector<uint8_t>(bytes.begin() + 8, bytes.begin() + 16));
  // Bounds are inclusive: the right edge of a picture 6 wide is 5, and the top line of one 5 high
  // is 4.
  EXPECT_EQ(getBig16(&bytes[2]), 5);
  EXPECT_EQ(getBig16(&bytes[6]), 4);
  EXPECT_EQ(getBig16(&bytes[26]), -2);
  EXPECT_STREQ(reinterpret_cast<const char*>(&bytes[144]), "f.rla");
  EXPECT_STREQ(reinterpret_cast<const char*>(&bytes[572]), "1.20");
  EXPECT_STREQ(reinterpret_cast<const char*>(&bytes[580]), "rgb");
  // The table at 740 points at the lines, bottom line first, right after it.
  EXPECT_EQ(getBigInt32(&bytes[740]), 740 + 4 * 5);
  EXPECT_EQ(queryImageType(path.c_str()), 3);
  // The type is passed as 0 here instead of 3, so the format has to be found from the file itself.
  ImageObject* back = readAlienImage(path.c_str(), 0, nullptr, 1, nullptr);
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(testimages::PictureOf(back).rgba, p.rgba);
  EXPECT_STREQ(back->name, "f.rla");
  destroyImageObject(back);
  // The checks above need no outside tool, so they have already run when this skips the rest.
  if (FindTool("oiiotool").empty()) GTEST_SKIP() << "OpenImageIO not installed";
  EXPECT_EQ(testtools::OiioRgba(path, dir), p.rgba);
  EXPECT_EQ(testtools::IinfoSummary(path, dir), "6x5,4");
}

TEST(RlaFiles, FilesFromOpenImageIO) {
  ScratchDir dir;
  std::string oiio = FindTool("oiiotool"), convert = FindTool("convert");
  if (oiio.empty() || convert.empty()) GTEST_SKIP() << "OpenImageIO or ImageMagick not installed";
  Picture p = testtools::TestPicture(6, 5);
  testtools::WritePam(dir / "in.pam", p);
  ASSERT_EQ(RunTool({convert, dir / "in.pam", dir / "in.png"}), 0);
  std::string plain = dir / "plain.rla", framed = dir / "framed.rla";
  // The unassociated alpha setting keeps OpenImageIO from multiplying the colours by alpha when it
  // loads the PNG.
  ASSERT_EQ(RunTool({oiio, "--iconfig", "oiio:UnassociatedAlpha", "1", dir / "in.png", "-d", "uint8", "-o", plain}), 0);
  // An active window inside a larger window: columns 2..7, lines 0..4 of 10 x 9.
  ASSERT_EQ(RunTool({oiio, "--iconfig", "oiio:UnassociatedAlpha", "1", dir / "in.png", "--origin", "+2+0", "--fullsize", "10x9+0+0", "-d", "uint8", "-o", framed}), 0);
  EXPECT_EQ(queryImageType(plain.c_str()), 3);
  EXPECT_EQ(queryImageType(framed.c_str()), 3);
  // OpenImageIO 2.4 codes some runs at a line's end one pixel too long, so its
  // own reading of its files is the reference, not the source picture.
  auto theirs = testtools::OiioRgba(plain, dir);
  ASSERT_EQ(theirs.size(), p.rgba.size());
  ImageObject* image = readAlienImage(plain.c_str(), 0, nullptr, 1, nullptr);
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(testimages::PictureOf(image).rgba, theirs);
  destroyImageObject(image);
  theirs = testtools::OiioRgba(framed, dir);
  // OpenImageIO's result covers the 6 x 5 active window alone, while the image read below has the
  // full 10 x 9 window. The size is checked first because the loop indexes into this buffer.
  ASSERT_EQ(theirs.size(), p.rgba.size());
  image = readAlienImage(framed.c_str(), 0, nullptr, 1, nullptr);
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(image->bounds.width, 10);
  EXPECT_EQ(image->bounds.height, 9);
  // The active lines land where the header puts them: bottom-up lines 0..4.
  Picture got = testimages::PictureOf(image);
  destroyImageObject(image);
  for (int y = 0; y < 9; ++y)
    for (int x = 0; x < 10; ++x) {
      const uint8_t* px = &got.rgba[size_t((y * 10 + x) * 4)];
      bool inside = x >= 2 && x < 8 && y >= 4;
      // Pixels outside the active window must be zero in all four channels, alpha included.
      std::vector<uint8_t> expect(4, 0);
      if (inside) expect.assign(&theirs[size_t(((y - 4) * 6 + x - 2) * 4)], &theirs[size_t(((y - 4) * 6 + x - 2) * 4 + 4)]);
      EXPECT_EQ(std::vector<uint8_t>(px, px + 4), expect) << x << "," << y;
    }
}

// A file with that header and lines whose records are given.
std::vector<uint8_t> File(const int16_t window[4], const int16_t active[4], int colour, int matte, const char* names,
                          const std::vector<std::vector<uint8_t>>& lines, bool share = false) {
  // Fields that are not set below stay 0, which gives 0 for the channel types and bit counts.
  // Callers patch the returned bytes when they need other values.
  std::vector<uint8_t> b(kRlbHeaderSize, 0);
  for (int i = 0; i < 4; ++i) {
    putBig16(&b[size_t(2 * i)], window[i]);
    putBig16(&b[size_t(8 + 2 * i)], active[i]);
  }
  putBig16(&b[20], colour);
  putBig16(&b[22], matte);
  // The terminating zero is not copied; the zeroed header supplies it.
  std::memcpy(&b[580], names, std::strlen(names));
  const int count = active[3] - active[2] + 1;
  // Space for the offset table is reserved before any line is added, so the size of b at each pass
  // is the position where the next line will start.
  size_t at = b.size() + size_t(count) * 4;
  b.resize(at);
  for (int i = 0; i < count; ++i) {
    putBigInt32(&b[kRlbHeaderSize + size_t(4 * i)], int32_t(share ? kRlbHeaderSize + count * 4 : int(b.size())));
    // When lines are shared, each table entry points at the first line and its bytes are stored
    // once, so a frame of very many lines stays small on disk.
    if (share && i) continue;
    // The given lines are used in turn, so a single one can fill a frame of any height.
    const auto& line = lines[size_t(i) % lines.size()];
    b.insert(b.end(), line.begin(), line.end());
  }
  return b;
}

// Four records of one line of width w: a run of value v in each channel.
std::vector<uint8_t> Line(int w, uint8_t v, int extra = 0) {
  std::vector<uint8_t> l;
  for (int c = 0; c < 4; ++c) {
    // The record starts with its length, 2, as a 16-bit value, then a count and a value. Line(4,
    // 10) begins 0, 2, 3, 10, which is four pixels of 10. A positive extra makes the run longer
    // than the line.
    l.insert(l.end(), {0, 2, uint8_t(w - 1 + extra), uint8_t(v + c)});
  }
  return l;
}

TEST(RlaFiles, ProbeAndHostileFiles) {
  ScratchDir dir;
  std::string path = dir / "x.rla";
  // Each window lists left, right, bottom and top, inclusive, so w4 is 4 x 2. The window named
  // outside has the same size but is moved one column right, past the edge of w4.
  const int16_t w4[4] = {0, 3, 0, 1}, huge[4] = {0, 32766, 0, 32766}, outside[4] = {1, 4, 0, 1},
                negative[4] = {-1, 2, 0, 1};
  const auto good = File(w4, w4, 3, 1, "rgb", {Line(4, 10), Line(4, 50)});
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
    int probe;
    std::string error;  // "" reads
  };
  auto cut = [](std::vector<uint8_t> b, size_t n) {
    b.resize(b.size() - n);
    return b;
  };
  std::vector<uint8_t> long_record = good;
  putBig16(&long_record[kRlbHeaderSize + 8], 17);  // more than 4 x width bytes
  const std::string incomplete = "Incomplete RLB file '" + path + "'.\n";
  std::vector<uint8_t> line_outside = good;
  putBig32(&line_outside[kRlbHeaderSize + 4], 0x7fff0000);  // the second line's offset
  const Case cases[] = {
      {"good", good, 1, ""},
      {"other channel names", File(w4, w4, 3, 1, "xyz", {Line(4, 10)}), 0, ""},
      {"two mattes", File(w4, w4, 3, 2, "rgb", {Line(4, 10)}), 0,
       "Sorry, can't read RLB file '" + path +
           "': 3 colour channels of type 0 and 0 bits, 2 matte channels of type 0 and 0 bits.\n"},
      {"window left below 0", File(negative, negative, 3, 1, "rgb", {Line(4, 10)}), 0, ""},
      {"truncated", cut(good, 3), 1, incomplete},
      {"a run past the line is cut at its end", File(w4, w4, 3, 1, "rgb", {Line(4, 10, 1)}), 1, ""},
      {"a record longer than the buffer", long_record, 1, incomplete},
      {"a line outside the file, refused before any line is read", line_outside, 1,
       "Line 1 of RLB file '" + path + "' lies outside the file.\n"},
      // The probe compares sizes only.
      {"active window outside the window", File(w4, outside, 3, 1, "rgb", {Line(4, 10)}), 1,
       "Bad window in RLB file '" + path + "'.\n"},
      {"a huge frame of lines sharing one offset", File(huge, huge, 3, 1, "rgb", {Line(32767, 1)}, true), 1,
       "Bad window in RLB file '" + path + "'.\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    testtools::WriteBytes(path, c.bytes);
    // The probe and the reader are checked apart because they differ: other channel names or a
    // negative left edge fail the probe yet read without an error, and a truncated file passes the
    // probe but can't be read.
    EXPECT_EQ(queryIsRLBImage(path.c_str()), c.probe);
    ImageObject* image = nullptr;
    // An empty expected text means the read must be silent as well as successful.
    EXPECT_EQ(StderrOf([&] { image = readRLBImage(path.c_str(), 1); }), c.error);
    EXPECT_EQ(image != nullptr, c.error.empty());
    if (image && std::string(c.name) == "good") {
      auto px = testimages::PictureOf(image).rgba;
      // Lines are stored from the bottom up, so the top row comes from the second line, the one
      // starting at 50.
      EXPECT_EQ(std::vector<uint8_t>(px.begin(), px.begin() + 4), (std::vector<uint8_t>{50, 51, 52, 53}));  // top row
    }
    destroyImageObject(image);
  }
  std::string missing = dir / "missing.rla";
  EXPECT_EQ(StderrOf([&] { EXPECT_EQ(is_RLB(missing.c_str()), 0); }),
            "File Probe: Unable to open '" + missing + "'\n");
  // On Linux, writes to /dev/full fail for lack of space, which exercises the writer's error path
  // without filling a disk.
  if (access("/dev/full", W_OK) != 0) GTEST_SKIP() << "no /dev/full";
  ImageObject* image = testimages::MakeImage(testtools::TestPicture(300, 40));
  EXPECT_EQ(StderrOf([&] { EXPECT_EQ(writeRLBImage(image, "/dev/full"), 0); }), "Couldn't write file '/dev/full'.\n");
  destroyImageObject(image);
}

// Lines of other layouts: as many records as the header counts, samples of
// 10 and 16 bits coded most significant bytes first, auxiliary channels
// skipped, no matte read as opaque.
TEST(RlaFiles, RecordsFollowTheHeadersCountsAndBits) {
  ScratchDir dir;
  std::string path = dir / "layout.rla";
  const int16_t w2[4] = {0, 1, 0, 0};
  // A literal record of the bytes given.
  auto literal = [](std::vector<uint8_t> bytes) {
    // The record length counts the count byte as well as the data. Two bytes 1, 2 become 0, 3,
    // 0xFE, 1, 2.
    std::vector<uint8_t> r = {0, uint8_t(bytes.size() + 1), uint8_t(-int(bytes.size()))};
    r.insert(r.end(), bytes.begin(), bytes.end());
    return r;
  };
  // A record of floats stored as they are, in either byte order.
  auto raw = [](std::vector<float> values, bool big) {
    // Floats are not run coded, so the length covers just the values, 8 for a pair, with no count
    // byte.
    std::vector<uint8_t> r = {0, uint8_t(4 * values.size())};
    for (float v : values) {
      uint32_t u;
      std::memcpy(&u, &v, 4);
      // 0.5 is 0x3F000000: big-endian pushes 0x3F first, little-endian pushes it last. The 16-bit
      // length in front stays big-endian in both cases.
      for (int i = 0; i < 4; ++i) r.push_back(uint8_t(u >> (big ? 24 - 8 * i : 8 * i)));
    }
    return r;
  };
  auto cat = [](std::initializer_list<std::vector<uint8_t>> parts) {
    std::vector<uint8_t> out;
    for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
  };
  struct Case {
    const char* name;
    int colour, matte, aux, type, bits, matte_type, matte_bits;
    std::vector<uint8_t> line;
    std::vector<uint8_t> rgba;  // the two pixels
  };
  // Each record holds one channel of the whole line, so 1, 2 then 3, 4 then 5, 6 gives the pixels
  // 1 3 5 and 2 4 6. A single colour channel is copied to red, green and blue. Floats are clamped
  // to 0 to 1 and rounded: 0.5 gives 127.5 and so 128, 1.5 gives 255, and a negative value gives
  // 0.
  const Case cases[] = {
      {"RGB without a matte", 3, 0, 0, 0, 8, 0, 8, cat({literal({1, 2}), literal({3, 4}), literal({5, 6})}),
       {1, 3, 5, 255, 2, 4, 6, 255}},
      // 10 bits: 1023 is 255, 512 is 128; high bytes of the line, then low bytes.
      {"10-bit words", 3, 1, 0, 1, 10, 1, 10,
       cat({literal({3, 2, 0xff, 0}), literal({0, 0, 0, 0}), literal({0, 3, 0, 0xff}), literal({3, 3, 0xff, 0xff})}),
       {255, 0, 0, 255, 128, 0, 255, 255}},
      {"16-bit words", 3, 1, 0, 1, 16, 1, 16,
       cat({literal({0xff, 0x80, 0xff, 0x00}), literal({0, 0, 0, 0}), literal({0, 0, 0, 0}), literal({0x12, 0, 0, 0})}),
       {255, 0, 0, 0x12, 128, 0, 0, 0}},
      {"grey and an auxiliary channel", 1, 1, 1, 0, 8, 0, 8, cat({literal({9, 8}), literal({7, 6}), literal({99, 99})}),
       {9, 9, 9, 7, 8, 8, 8, 6}},
      // A renderer's floats: values past 1, below 0 and vanishingly small
      // beside plain ones, a matte of floats, either byte order; the bits
      // field of a float group says nothing.
      {"floats, big-endian", 3, 1, 0, 4, 32, 4, 32,
       cat({raw({0.5f, 0}, true), raw({3e-8f, 1}, true), raw({1.5f, -2e-9f}, true), raw({1, 0.25f}, true)}),
       {128, 0, 255, 255, 0, 255, 0, 64}},
      {"floats, little-endian", 3, 1, 0, 4, 32, 4, 32,
       cat({raw({0.5f, 0}, false), raw({3e-8f, 1}, false), raw({1.5f, -2e-9f}, false), raw({1, 0.25f}, false)}),
       {128, 0, 255, 255, 0, 255, 0, 64}},
      {"floats with 8 bits said", 3, 1, 0, 4, 8, 4, 0,
       cat({raw({0.5f, 0}, true), raw({0.2f, 1}, true), raw({1, 0.6f}, true), raw({1, 1}, true)}),
       {128, 51, 255, 255, 0, 255, 153, 255}},
      // A line of zeros and ones tells neither order; the next one does.
      {"grey floats", 1, 0, 0, 4, 32, 0, 8, cat({raw({0.75f, 0.1f}, false)}), {191, 191, 191, 255, 26, 26, 26, 255}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto b = File(w2, w2, c.colour, c.matte, "rgb", {c.line});
    // File leaves these fields at 0, so the types, the bit counts and the number of auxiliary
    // channels are patched in before the file is written.
    putBig16(&b[18], c.type);
    putBig16(&b[24], c.aux);
    putBig16(&b[658], c.bits);
    putBig16(&b[660], c.matte_type);
    putBig16(&b[662], c.matte_bits);
    testtools::WriteBytes(path, b);
    ImageObject* image = nullptr;
    EXPECT_EQ(StderrOf([&] { image = readRLBImage(path.c_str(), 1); }), "");
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(testimages::PictureOf(image).rgba, c.rgba);
    destroyImageObject(image);
  }
}

TEST(RlaFiles, ProbeValueReaders) {
  ScratchDir dir;
  std::string path = dir / "values";
  // The offsets used below are 0 for the integers, 4 for the float 0x3F800000, 8 for the letters,
  // 12 for the double 0x4000000000000000 and 20 for the last byte.
  std::vector<uint8_t> bytes = {0x12, 0x34, 0xFF, 0xFE, 0x3F, 0x80, 0, 0, 'a', 'b', 'c', 1, 0x40, 0, 0, 0, 0, 0, 0, 0, 9};
  testtools::WriteBytes(path, bytes);
  FileProbe p;
  p.stream = std::fopen(path.c_str(), "rb");
  p.size = long(bytes.size());
  EXPECT_EQ(probe_byte(p, 0, SEEK_SET), 0x12);
  EXPECT_EQ(probe_byte(p, 20, SEEK_SET), -1);  // the last byte already counts as past the end
  // Two before the end of 21 bytes is offset 19, the last zero of the double.
  EXPECT_EQ(probe_byte(p, -2, SEEK_END), 0);
  // 0xFFFE is read as a signed value, hence -2 and not 65534.
  EXPECT_EQ(probe_short(p, 2, SEEK_SET), -2);
  EXPECT_EQ(probe_int(p, 0, SEEK_SET), 0x1234FFFE);
  EXPECT_EQ(probe_float(p, 4, SEEK_SET), 1.0f);
  EXPECT_EQ(probe_double(p, 12, SEEK_SET), 2.0f);
  // Eight bytes from offset 13 would include the last byte, which counts as past the end, so the
  // reader answers -1. A caller can't tell that from a stored -1.
  EXPECT_EQ(probe_double(p, 13, SEEK_SET), -1.0f);
  // A positive length takes that many characters. The string is allocated for the caller, who
  // frees it.
  char* s = probe_string(p, 8, SEEK_SET, 2);
  EXPECT_STREQ(s, "ab");
  std::free(s);
  // A length of 0 reads until the first byte that is not printable, here the 1 at offset 11.
  s = probe_string(p, 8, SEEK_SET, 0);  // printable characters only
  EXPECT_STREQ(s, "abc");
  std::free(s);
  // The first byte, 0x12, is not printable, so there is no string at all and the result is null,
  // not an empty string.
  EXPECT_EQ(probe_string(p, 0, SEEK_SET, 0), nullptr);
  // Five bytes from offset 19 would run past the 21 in the file.
  EXPECT_EQ(probe_string(p, 19, SEEK_SET, 5), nullptr);
  EXPECT_EQ(probe_compare(p, 8, SEEK_SET, "abc"), 1);
  EXPECT_EQ(probe_compare(p, 8, SEEK_SET, "abd"), 0);
  EXPECT_EQ(probe_empty(p), 0);
  std::fclose(p.stream);

  // The stricter header test wants revision 0, which this program does not write.
  ImageObject* image = testimages::MakeImage(testtools::TestPicture(3, 2));
  std::string rla = dir / "f.rla";
  ASSERT_EQ(writeRLBImage(image, rla.c_str()), 255);
  destroyImageObject(image);
  auto file = testtools::ReadBytes(rla);
  // Both passes patch the same file at offset 26 and differ in nothing else, so the changed answer
  // of the full test comes from the revision alone.
  for (int revision : {-2, 0}) {
    putBig16(&file[26], revision);
    testtools::WriteBytes(rla, file);
    FileProbe q;
    q.stream = std::fopen(rla.c_str(), "rb");
    q.size = long(file.size());
    EXPECT_EQ(rlb_probe_header(q), 1);
    EXPECT_EQ(rlb_probe_full_header(q), revision == 0 ? 1 : 0);
    std::fclose(q.stream);
  }
}

}  // namespace
}  // namespace orvane
