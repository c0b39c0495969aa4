/*
 * Checks the conversions between RGB and CMYK and the two file forms that use them: Scitex CT2T
 * files (code 16), which have a parameter block and padded lines, and raw CMYK files (code 17),
 * which have no header and take their size from the caller. Both store a line as separate rows of
 * cyan, magenta, yellow and black. Expected pixels come from Separations and Rgb, which call the
 * conversions under test, so the fixed numbers in BothWays are what the other tests rest on.
 * ImageMagick gives an outside reading where it is installed.
 */
#include "formats/cmyk.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>

#include "formats/dispatch.h"
#include "outside_tools.h"
#include "test_images.h"

namespace orvane {
namespace {

using testimages::StderrOf;
using testtools::FindTool;
using testtools::Picture;
using testtools::RunTool;
using testtools::ScratchDir;

// The separations of a picture's pixel (top row first order, R G B A).
std::array<uint8_t, 4> Separations(const uint8_t* rgba) {
  int c, m, y, k;
  // The null last argument means no tone table, so these are the plain separations.
  rgb_to_cmyk(rgba[0], rgba[1], rgba[2], &c, &m, &y, &k, nullptr);
  return {uint8_t(c), uint8_t(m), uint8_t(y), uint8_t(k)};
}

// The pixel a reader should give for stored separations. Tests pass a picture's separations
// through this instead of expecting its own colours, because the trip loses a little: (2, 1, 0)
// comes back as (1, 0, 1).
std::array<uint8_t, 3> Rgb(int c, int m, int y, int k) {
  int r, g, b;
  cmyk_to_rgb(c, m, y, k, &r, &g, &b, nullptr);
  return {uint8_t(r), uint8_t(g), uint8_t(b)};
}

TEST(CmykConversions, BothWays) {
  struct Case {
    int r, g, b;
    int c, m, y, k;
    int back_r, back_g, back_b;
  };
  // Black is 255 minus the largest channel in each row, so grey 100 gives 155 and no other ink. In
  // the two near-black rows the colour inks are not zero for grey and the way back is off by one
  // in places; the numbers hold both conversions to that.
  const Case cases[] = {
      {255, 255, 255, 0, 0, 0, 0, 255, 255, 255}, {0, 0, 0, 160, 160, 0, 255, 0, 0, 0},
      {255, 0, 0, 0, 255, 255, 0, 255, 0, 0},     {100, 100, 100, 0, 0, 0, 155, 100, 100, 100},
      {2, 1, 0, 80, 144, 127, 253, 1, 0, 1},      {3, 3, 3, 40, 40, 0, 252, 2, 2, 3},
  };
  for (const auto& t : cases) {
    int c, m, y, k, r, g, b;
    rgb_to_cmyk(t.r, t.g, t.b, &c, &m, &y, &k, nullptr);
    EXPECT_EQ((std::array<int, 4>{c, m, y, k}), (std::array<int, 4>{t.c, t.m, t.y, t.k})) << t.r << " " << t.g;
    cmyk_to_rgb(c, m, y, k, &r, &g, &b, nullptr);
    EXPECT_EQ((std::array<int, 3>{r, g, b}), (std::array<int, 3>{t.back_r, t.back_g, t.back_b})) << t.r;
  }
  uint8_t table[256];
  // The table keeps 0 and 255 in place and lifts what lies between, 64 to 134 for example.
  cmyk_tone_table(0.55, table);
  EXPECT_EQ(table[0], 0);
  EXPECT_EQ(table[64], 134);
  EXPECT_EQ(table[128], 196);
  EXPECT_EQ(table[254], 255);
  EXPECT_EQ(table[255], 255);
  // With a table the separations go through it.
  int c, m, y, k;
  // Here c is 255 - 196 = 59, and k is 0 because the largest channel, 255, maps to itself.
  rgb_to_cmyk(128, 255, 64, &c, &m, &y, &k, table);
  EXPECT_EQ(c, 255 - table[128]);
  EXPECT_EQ(k, 255 - table[255]);
}

// A CT2T parameter block.
std::vector<uint8_t> Block(int mask, int lines, int pixels, int direction, const char* size = "+.30000000E+01") {
  // Bytes that no field sets stay zero. They matter too, as the written block is compared with
  // this one as a whole.
  std::vector<uint8_t> b(kCtBlockSize, 0);
  b[0] = 1;
  // The mask has one bit a separation: 1 cyan, 2 magenta, 4 yellow, 8 black. Byte 1 repeats how
  // many are set, so mask 9 gives 2.
  b[1] = uint8_t(std::popcount(unsigned(mask)));
  b[3] = uint8_t(mask);
  // Each size is 14 characters with no terminator, at 4 and at 18, ending where the line count
  // starts at 32. A shorter text leaves zeros behind it.
  std::memcpy(&b[4], size, std::strlen(size));
  std::memcpy(&b[18], size, std::strlen(size));
  char text[16];
  // A sign and 11 digits fill the 12-byte field: 4 lines become +00000000004. Copying 12 bytes
  // leaves the terminator out.
  std::snprintf(text, sizeof text, "%+.11d", lines);
  std::memcpy(&b[32], text, 12);
  std::snprintf(text, sizeof text, "%+.11d", pixels);
  std::memcpy(&b[44], text, 12);
  b[56] = uint8_t(direction);
  return b;
}

TEST(ScitexFiles, WrittenLayoutReadBackAndByImageMagick) {
  ScratchDir dir;
  // The width is odd, so each separation row of 7 bytes is padded to 8.
  Picture p = testtools::TestPicture(7, 4);
  ImageObject* image = testimages::MakeImage(p);
  std::string path = dir / "seven.ct";
  ASSERT_EQ(writeAlienImage(path.c_str(), 16, image), 255);
  destroyImageObject(image);
  auto bytes = testtools::ReadBytes(path);
  // Two blocks of 1024 bytes, then 4 lines of 4 separations of 8 bytes, 2176 in all.
  ASSERT_EQ(bytes.size(), 2048u + 4 * 4 * (7 + 1));
  // The file name without its directory is padded with spaces to 80 characters, and CT follows at
  // 80 and 81.
  EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 82), "seven.ct" + std::string(72, ' ') + "CT");
  EXPECT_EQ(std::vector<uint8_t>(bytes.begin() + 82, bytes.begin() + 1024), std::vector<uint8_t>(942, 0));
  auto block = std::vector<uint8_t>(bytes.begin() + 1024, bytes.begin() + 2048);
  EXPECT_EQ(block, Block(15, 4, 7, 1));
  // Data: the bottom line first, each separation followed by a zero byte.
  for (int line = 0; line < 4; ++line)
    for (int s = 0; s < 4; ++s) {
      size_t at = 2048 + size_t(line) * 32 + size_t(s) * 8;
      for (int x = 0; x < 7; ++x)
        EXPECT_EQ(bytes[at + size_t(x)], Separations(&p.rgba[size_t(((3 - line) * 7 + x) * 4)])[size_t(s)]);
      EXPECT_EQ(bytes[at + 7], 0);
    }
  EXPECT_EQ(queryImageType(path.c_str()), 16);
  ImageObject* back = readAlienImage(path.c_str(), 0, nullptr, 1, nullptr);
  ASSERT_NE(back, nullptr);
  Picture got = testimages::PictureOf(back);
  destroyImageObject(back);
  for (int i = 0; i < 7 * 4; ++i) {
    auto s = Separations(&p.rgba[size_t(i) * 4]);
    auto rgb = Rgb(s[0], s[1], s[2], s[3]);
    EXPECT_EQ((std::array<uint8_t, 3>{got.rgba[size_t(4 * i)], got.rgba[size_t(4 * i + 1)], got.rgba[size_t(4 * i + 2)]}), rgb);
    EXPECT_EQ(got.rgba[size_t(4 * i + 3)], 255);
  }
  // All checks that need no outside tool are done by now, so a skip loses only the comparison with
  // ImageMagick.
  std::string convert = FindTool("convert");
  if (convert.empty()) GTEST_SKIP() << "ImageMagick not installed";
  // ImageMagick keeps the lines in file order and stores 255 minus each byte.
  ASSERT_EQ(RunTool({convert, "sct:" + path, "-depth", "8", "cmyk:" + dir / "out.cmyk"}), 0);
  auto magick = testtools::ReadBytes(dir / "out.cmyk");
  ASSERT_EQ(magick.size(), 7u * 4 * 4);
  for (int line = 0; line < 4; ++line)
    for (int x = 0; x < 7; ++x) {
      auto s = Separations(&p.rgba[size_t(((3 - line) * 7 + x) * 4)]);
      for (int k = 0; k < 4; ++k) EXPECT_EQ(magick[size_t((line * 7 + x) * 4 + k)], 255 - s[size_t(k)]);
    }
}

TEST(ScitexFiles, HandBuiltFixtures) {
  ScratchDir dir;
  struct Case {
    const char* name;
    bool text_block;
    int mask, direction, width;
  };
  // Only bit 0 of the direction sets the line order: 7 is bottom first like 1, and 6 is top first
  // like 0.
  const Case cases[] = {
      {"block at 0, all, top first, even", false, 15, 0, 4},
      {"block at 1024, all, bottom first, odd", true, 15, 1, 3},
      {"cyan and black only, odd", false, 9, 7, 5},
      {"magenta only, top first", true, 2, 6, 2},
  };
  const int lines = 3;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<uint8_t> bytes;
    // With a text block the parameter block moves to 1024; CT at 80 and 81 is all the text these
    // fixtures hold. Without one, the parameters open the file.
    if (c.text_block) {
      bytes.assign(kCtBlockSize, 0);
      bytes[80] = 'C';
      bytes[81] = 'T';
    }
    auto block = Block(c.mask, lines, c.width, c.direction);
    bytes.insert(bytes.end(), block.begin(), block.end());
    // Separation s of file line i, pixel x.
    auto value = [](int i, int x, int s) { return uint8_t(30 * i + 11 * x + 50 * s); };
    for (int i = 0; i < lines; ++i)
      for (int s = 0; s < 4; ++s) {
        // A separation missing from the mask has no pixels in the file, but on an odd width its
        // padding byte is still there. With mask 9 and width 5 a line is 6 + 1 + 1 + 6 = 14 bytes,
        // and a reader that skipped those single bytes would drift out of step.
        if (c.mask & (1 << s))
          for (int x = 0; x < c.width; ++x) bytes.push_back(value(i, x, s));
        if (c.width & 1) bytes.push_back(0xEE);  // padding, whatever it holds
      }
    std::string path = dir / "fixture.ct";
    testtools::WriteBytes(path, bytes);
    EXPECT_EQ(queryIsCT2TImage(path.c_str()), 1);
    ImageObject* image = readCT2TImage(path.c_str(), 1);
    ASSERT_NE(image, nullptr);
    Picture got = testimages::PictureOf(image);
    destroyImageObject(image);
    ASSERT_EQ(got.width, c.width);
    for (int i = 0; i < lines; ++i) {
      int top = (c.direction & 1) ? lines - 1 - i : i;  // bottom first when bit 0 is set
      for (int x = 0; x < c.width; ++x) {
        int sep[4];
        // A missing separation counts as no ink.
        for (int s = 0; s < 4; ++s) sep[s] = (c.mask & (1 << s)) ? value(i, x, s) : 0;
        auto rgb = Rgb(sep[0], sep[1], sep[2], sep[3]);
        const uint8_t* px = &got.rgba[size_t((top * c.width + x) * 4)];
        EXPECT_EQ((std::array<uint8_t, 3>{px[0], px[1], px[2]}), rgb) << i << " " << x;
      }
    }
  }
}

TEST(ScitexFiles, RefusedHeadersAndFiles) {
  ScratchDir dir;
  std::string path = dir / "bad.ct";
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
    int probe;
    std::string error;
  };
  // Adds n zero bytes of image data after the block.
  auto withData = [](std::vector<uint8_t> b, size_t n) {
    b.resize(b.size() + n, 0);
    return b;
  };
  // A 3 x 3 frame needs 4 bytes for each padded row, 4 rows a line and 3 lines, 48 in all; 47 are
  // given. The probe looks at the header alone in such cases, so both incomplete files still
  // answer 1 and fail only on reading. A bad header gives -1.
  const Case cases[] = {
      {"lines beyond int", withData(Block(15, 1, 1, 1), 4), -1, "Unable to read valid CT header in '" + path + "'.\n"},
      {"sizes not numbers", withData(Block(15, 1, 1, 1, "x"), 4), -1, "Unable to read valid CT header in '" + path + "'.\n"},
      {"a short frame", withData(Block(15, 3, 3, 1), 4 * 4 * 3 - 1), 1, "Incomplete CT file '" + path + "'.\n"},
      {"a huge frame in a small file", withData(Block(15, 32767, 32767, 1), 100), 1,
       "Incomplete CT file '" + path + "'.\n"},
      {"scan direction 8", withData(Block(15, 1, 1, 8), 4), -1, "Unable to read valid CT header in '" + path + "'.\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto bytes = c.bytes;
    // Written over the line count at 32, the same 12 bytes wide. The number is above what a 32-bit
    // int holds, so Block couldn't have produced it from its int argument.
    if (std::string(c.name) == "lines beyond int") std::memcpy(&bytes[32], "+9999999999E", 12);
    testtools::WriteBytes(path, bytes);
    EXPECT_EQ(queryIsCT2TImage(path.c_str()), c.probe);
    EXPECT_EQ(StderrOf([&] { EXPECT_EQ(readCT2TImage(path.c_str(), 1), nullptr); }), c.error);
  }
}

TEST(RawCmykFiles, AgainstImageMagickBothWays) {
  ScratchDir dir;
  Picture p = testtools::TestPicture(6, 5);
  ImageObject* image = testimages::MakeImage(p);
  std::string path = dir / "f.cmyk";
  ASSERT_EQ(writeAlienImage(path.c_str(), 17, image), 255);
  destroyImageObject(image);
  auto bytes = testtools::ReadBytes(path);
  // No header and no padding: 6 x 5 pixels of four bytes make 120.
  ASSERT_EQ(bytes.size(), 6u * 5 * 4);
  // Line by line from the top: the cyan, magenta, yellow and black planes.
  for (int line = 0; line < 5; ++line)
    for (int s = 0; s < 4; ++s)
      for (int x = 0; x < 6; ++x)
        EXPECT_EQ(bytes[size_t(line * 24 + s * 6 + x)], Separations(&p.rgba[size_t((line * 6 + x) * 4)])[size_t(s)]);
  // The second and fourth values are width and height. The type code 17 is given as well, where
  // the tests of other formats pass 0 and let the file be recognised.
  ImageBounds b{0, 6, 0, 5};
  ImageObject* back = readAlienImage(path.c_str(), 17, &b, 1, nullptr);
  ASSERT_NE(back, nullptr);
  Picture got = testimages::PictureOf(back);
  destroyImageObject(back);
  for (int i = 0; i < 30; ++i) {
    auto s = Separations(&p.rgba[size_t(i) * 4]);
    auto rgb = Rgb(s[0], s[1], s[2], s[3]);
    EXPECT_EQ((std::array<uint8_t, 3>{got.rgba[size_t(4 * i)], got.rgba[size_t(4 * i + 1)], got.rgba[size_t(4 * i + 2)]}), rgb);
  }
  std::string convert = FindTool("convert");
  if (convert.empty()) GTEST_SKIP() << "ImageMagick not installed";
  // The first -interlace line makes ImageMagick read one plane row after another; +interlace then
  // resets it, so the output holds the four inks of each pixel together.
  ASSERT_EQ(RunTool({convert, "-size", "6x5", "-depth", "8", "-interlace", "line", "cmyk:" + path, "+interlace", "-depth",
                     "8", "cmyk:" + dir / "magick.cmyk"}),
            0);
  auto magick = testtools::ReadBytes(dir / "magick.cmyk");
  ASSERT_EQ(magick.size(), 120u);
  for (int i = 0; i < 30; ++i) {
    auto s = Separations(&p.rgba[size_t(i) * 4]);
    // The bytes match as they are, unlike in the Scitex comparison, where ImageMagick's are 255
    // minus ours.
    for (int k = 0; k < 4; ++k) EXPECT_EQ(magick[size_t(4 * i + k)], s[size_t(k)]) << i;
  }
  // ImageMagick's line-interleaved file of known separations.
  std::vector<uint8_t> known(7 * 3 * 4);
  for (size_t i = 0; i < known.size(); ++i) known[i] = uint8_t(i * 29 + 3);
  testtools::WriteBytes(dir / "known.cmyk", known);
  std::string lines = dir / "lines.cmyk";
  // The other way round: the input has the four inks of each pixel together, and -interlace line
  // applies to the output that readRawCMYK then reads.
  ASSERT_EQ(RunTool({convert, "-size", "7x3", "-depth", "8", "cmyk:" + dir / "known.cmyk", "-interlace", "line",
                     "cmyk:" + lines}),
            0);
  ImageBounds kb{0, 7, 0, 3};
  ImageObject* read = readRawCMYK(lines.c_str(), &kb, 1, 1, 1, 1);
  ASSERT_NE(read, nullptr);
  got = testimages::PictureOf(read);
  destroyImageObject(read);
  for (int i = 0; i < 21; ++i) {
    const uint8_t* s = &known[size_t(4 * i)];
    EXPECT_EQ((std::array<uint8_t, 3>{got.rgba[size_t(4 * i)], got.rgba[size_t(4 * i + 1)], got.rgba[size_t(4 * i + 2)]}),
              Rgb(s[0], s[1], s[2], s[3]))
        << i;
  }
}

TEST(RawCmykFiles, SizesFromTheCallerAndFailedWrites) {
  ScratchDir dir;
  std::string path = dir / "g.cmyk";
  // The 48 bytes hold three lines of four pixels. A height of 4 needs 64 and must fail; a height
  // of 2 needs 32 and the rest is ignored.
  testtools::WriteBytes(path, std::vector<uint8_t>(4 * 4 * 3, 0));
  ImageBounds too_big{0, 4, 0, 4}, smaller{0, 4, 0, 2}, huge{0, 32767, 0, 32767};
  for (const ImageBounds* b : {&too_big, &huge})
    EXPECT_EQ(StderrOf([&] { EXPECT_EQ(readRawCMYK(path.c_str(), b, 1, 1, 1, 1), nullptr); }),
              "Error reading pixel data in '" + path + "'.\n");
  ImageObject* part = readRawCMYK(path.c_str(), &smaller, 1, 1, 1, 1);
  ASSERT_NE(part, nullptr);
  EXPECT_EQ(testimages::PictureOf(part).rgba, std::vector<uint8_t>(4 * 2 * 4, 255));  // no ink: white
  destroyImageObject(part);
  // No plane present: nothing backs a frame beyond the allowance.
  EXPECT_EQ(StderrOf([&] { EXPECT_EQ(readRawCMYK(path.c_str(), &huge, 0, 0, 0, 0), nullptr); }),
            "Error reading pixel data in '" + path + "'.\n");
  // Only two planes present: the file holds enough for the frame.
  ImageObject* two = readRawCMYK(path.c_str(), &too_big, 1, 0, 0, 1);
  EXPECT_NE(two, nullptr);
  destroyImageObject(two);
  if (access("/dev/full", W_OK) != 0) GTEST_SKIP() << "no /dev/full";
  // Both writers must report a full disk by returning 0, each with its own message.
  ImageObject* image = testimages::MakeImage(testtools::TestPicture(300, 40));
  EXPECT_EQ(StderrOf([&] { EXPECT_EQ(writeAlienImage("/dev/full", 17, image), 0); }),
            "Error writing pixel data in '/dev/full'.\n");
  EXPECT_EQ(StderrOf([&] { EXPECT_EQ(writeAlienImage("/dev/full", 16, image), 0); }), "Unable to write image data.\n");
  destroyImageObject(image);
}

}  // namespace
}  // namespace orvane
