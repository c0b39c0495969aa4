/*
 * Checks the code for Abekas frame dumps, headerless files 720 pixels wide in packed YUV 4:2:2 or
 * RGB, from single rows up to whole files. Synthetic pictures go out through writeAlienImage with
 * code 10 for YUV or 9 for RGB, come back through readAlienImage, and are compared with what
 * netpbm and ImageMagick make of the same bytes. A Picture holds R, G, B, A bytes, while the row
 * converters take pixels with alpha first and red last, which explains the index shifts.
 * Comparisons with outside tools are skipped when the tools are not installed.
 */
#include "formats/abekas.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include "formats/dispatch.h"
#include "image/yuv422.h"
#include "outside_tools.h"
#include "test_images.h"

namespace orvane {
namespace {

using testimages::StderrOf;
using testtools::FindTool;
using testtools::Picture;
using testtools::RunTool;
using testtools::ScratchDir;

// A full-size frame with ramps in every channel, a sharp edge and some
// very dark pixels (luma below 16 after conversion).
Picture Frame(int height = 486) {
  Picture p{720, height, std::vector<uint8_t>(size_t(720) * height * 4)};
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < 720; ++x) {
      uint8_t* q = &p.rgba[size_t(y * 720 + x) * 4];
      // A frame of 101 rows or fewer holds no edge block, and a one-row frame is near black
      // throughout.
      bool edge = x > 300 && x < 420 && y > 100 && y < 200;
      q[0] = edge ? 250 : uint8_t(x / 3);
      // y / 2 passes 255 from row 512 on, so in a 576-row frame the green ramp starts again from
      // 0.
      q[1] = uint8_t(y / 2);
      q[2] = edge ? 10 : uint8_t(255 - x / 3);
      // The dumps carry no alpha, so full alpha lets a picture read back equal this one byte for
      // byte.
      q[3] = 255;
      if (y < 4) q[0] = q[1] = q[2] = uint8_t(x % 3);
    }
  return p;
}

TEST(Yuv422, WhiteAndBlackBothWaysAndTheFirstLumaBelow16) {
  struct Case {
    uint8_t rgb;
    uint8_t y;
  };
  // White must land on luma 235 and black on 16, with both chroma bytes at the neutral 128.
  for (Case c : {Case{255, 235}, Case{0, 16}}) {
    // back starts out as 7s, so an alpha byte left alone can be told from one that was written.
    std::vector<uint8_t> rgba(8 * 4, 0), yuv(16), back(8 * 4, 7);
    for (size_t i = 1; i < rgba.size(); ++i) rgba[i] = i % 4 ? c.rgb : 0;
    rgbaRowToYuv422(rgba.data(), yuv.data(), 8);
    // Eight pixels pack into four groups of U Y V Y; the two pixels of a group share one chroma
    // pair.
    for (int i = 0; i < 4; ++i)
      EXPECT_EQ(std::vector<uint8_t>(yuv.begin() + 4 * i, yuv.begin() + 4 * i + 4),
                (std::vector<uint8_t>{128, c.y, 128, c.y}))
          << int(c.rgb);
    yuv422RowToRgba(yuv.data(), back.data(), 8);
    for (int i = 0; i < 8; ++i) {
      EXPECT_EQ(back[4 * i], 7);  // alpha is not written
      for (int k = 1; k < 4; ++k) EXPECT_EQ(back[4 * i + k], c.rgb) << i;
    }
  }
  // A first luma below 16 keeps its negative term; a second one counts as 16.
  const uint8_t dark[4] = {128, 0, 255, 0};
  uint8_t px[8] = {};
  yuv422RowToRgba(dark, px, 2);
  // Red is byte 3 of a pixel. In 16-bit fixed point the first pixel gives (-1220960 + 13288645) >>
  // 16 = 184 and the second 13288645 >> 16 = 202, so clamping the first luma as well would show up
  // as 202 in both.
  EXPECT_EQ(px[3], (-16 * 76310 + 127 * 104635) >> 16);
  EXPECT_EQ(px[7], (127 * 104635) >> 16);
  // Each row starts afresh: the same pixels give the same bytes in any row.
  std::vector<uint8_t> a(16 * 4), y1(32), y2(32);
  for (size_t i = 0; i < a.size(); ++i) a[i] = uint8_t(i * 37);
  rgbaRowToYuv422(a.data(), y1.data(), 16);
  rgbaRowToYuv422(a.data(), y2.data(), 16);
  EXPECT_EQ(y1, y2);
}

TEST(AbekasDumps, TheSizeAloneDecides) {
  ScratchDir dir;
  // yuv and rgb are the expected probe answers: 1 for a match, -1 for a file of some other size.
  struct Case {
    long size;
    int yuv, rgb;
  };
  // The sizes are width x rows x bytes per pixel: 720 x 486 x 2 = 699840 and 720 x 576 x 2 =
  // 829440 for YUV, 1049760 and 1244160 with three bytes for RGB. One byte too many, or an empty
  // file, matches neither.
  for (Case c : {Case{699840, 1, -1}, Case{699841, -1, -1}, Case{829440, 1, -1}, Case{1049760, -1, 1},
                 Case{1244160, -1, 1}, Case{0, -1, -1}}) {
    std::string path = dir / "dump";
    testtools::WriteBytes(path, std::vector<uint8_t>(size_t(c.size), 0x5A));
    EXPECT_EQ(queryIsA60YUVImage(path.c_str()), c.yuv) << c.size;
    EXPECT_EQ(queryIsA60RGBImage(path.c_str()), c.rgb) << c.size;
    int rows = c.size == 829440 || c.size == 1244160 ? 576 : 486;
    if (c.yuv == 1 || c.rgb == 1) {
      EXPECT_EQ(queryImageType(path.c_str()), c.yuv == 1 ? 10 : 9);
      ImageObject* image = readAlienImage(path.c_str(), 0, nullptr, 0, nullptr);
      ASSERT_NE(image, nullptr);
      EXPECT_EQ(image->bounds.width, 720);
      EXPECT_EQ(image->bounds.height, rows);
      EXPECT_STREQ(image->name, "dump");
      destroyImageObject(image);
    }
  }
  // A file that can't be opened answers 0, which callers can tell from the -1 of a wrong size.
  EXPECT_EQ(queryIsA60YUVImage((dir / "missing").c_str()), 0);
}

TEST(AbekasDumps, WritersRefuseOtherWidthsAndFailedWrites) {
  Picture p = testtools::TestPicture(640, 2);
  ImageObject* image = testimages::MakeImage(p);
  ScratchDir dir;
  for (int code : {9, 10})
    EXPECT_EQ(StderrOf([&] { EXPECT_EQ(writeAlienImage((dir / "x").c_str(), code, image), 0); }),
              "ERROR: Abekas format images must be 720 pixels wide.\n");
  // Freed before the skip below, because GTEST_SKIP returns from the test at once.
  destroyImageObject(image);
  if (access("/dev/full", W_OK) != 0) GTEST_SKIP() << "no /dev/full";
  // The width is right this time, so the failure has to come from the write: /dev/full can be
  // opened but refuses data as a full disk would.
  image = testimages::MakeImage(Frame(20));
  for (int code : {9, 10})
    EXPECT_EQ(StderrOf([&] { EXPECT_EQ(writeAlienImage("/dev/full", code, image), 0); }),
              "ERROR: Unable to write file '/dev/full'.\n");
  destroyImageObject(image);
}

TEST(AbekasDumps, AShortRowFailsInsteadOfConvertingStaleBytes) {
  ScratchDir dir;
  std::string path = dir / "cut.yuv";
  // A YUV row is 720 x 2 = 1440 bytes, so the file ends 100 bytes into its fourth row while 486
  // are asked for.
  testtools::WriteBytes(path, std::vector<uint8_t>(1440 * 3 + 100, 128));
  FILE* f = std::fopen(path.c_str(), "rb");
  PixelFrame frame(720, 486);
  // The path serves the message; the open file is still the caller's to close afterwards.
  EXPECT_EQ(StderrOf([&] { EXPECT_EQ(a60_read_rows(f, path.c_str(), kA60Yuv, 486, frame), 0); }),
            "Couldn't read file '" + path + "'.\n");
  std::fclose(f);
}

TEST(AbekasDumps, YuvAgainstNetpbm) {
  ScratchDir dir;
  std::string yuvtoppm = FindTool("yuvtoppm"), ppmtoyuv = FindTool("ppmtoyuv");
  if (yuvtoppm.empty() || ppmtoyuv.empty()) GTEST_SKIP() << "netpbm not installed";
  Picture p = Frame();
  ImageObject* image = testimages::MakeImage(p);
  std::string path = dir / "f.yuv";
  ASSERT_EQ(writeAlienImage(path.c_str(), 10, image), 255);
  destroyImageObject(image);
  ASSERT_EQ(queryImageType(path.c_str()), 10);
  // Our dump, and one of arbitrary bytes that holds first lumas below 16.
  std::string noise = dir / "noise.yuv";
  std::vector<uint8_t> bytes(699840);
  uint32_t seed = 7;
  // Unsigned arithmetic wraps at 32 bits and the seed is fixed, so the noise is the same on each
  // run.
  for (auto& b : bytes) b = uint8_t((seed = seed * 1103515245u + 12345u) >> 16);
  testtools::WriteBytes(noise, bytes);
  for (const std::string& file : {path, noise}) {
    SCOPED_TRACE(file);
    ImageObject* back = readAlienImage(file.c_str(), 0, nullptr, 1, nullptr);
    ASSERT_NE(back, nullptr);
    Picture ours = testimages::PictureOf(back);
    destroyImageObject(back);
    ASSERT_EQ(RunTool({yuvtoppm, "720", "486", file}, dir / "f.ppm"), 0);
    auto theirs = testtools::PpmRgb(testtools::ReadBytes(dir / "f.ppm"));
    ASSERT_EQ(theirs.size(), size_t(720) * 486 * 3);
    auto yuv = testtools::ReadBytes(file);
    int clamped = 0;
    // Pixel i has its luma at byte 2 * i + 1 of the dump, whichever half of the group it is in;
    // even pixels are the first of their pair.
    for (int i = 0; i < 720 * 486; ++i) {
      // netpbm clamps a first luma below 16; we keep its negative term.
      if (i % 2 == 0 && yuv[size_t(2 * i + 1)] < 16) {
        ++clamped;
        continue;
      }
      for (int k = 0; k < 3; ++k)
        ASSERT_EQ(ours.rgba[size_t(4 * i + k)], theirs[size_t(3 * i + k)]) << "pixel " << i << " channel " << k;
    }
    // Guards the skip above: the noise must reach it at least once, and our own dump must never
    // need it, so there each pixel was compared.
    EXPECT_EQ(clamped > 0, file == noise);
  }

  // One-row pictures: both sides start at zero state.
  Picture row = Frame(1);
  // Replaces the near-black pixels of a one-row frame with quickly changing colours, the casts
  // wrapping at 256.
  for (int x = 0; x < 720; ++x) {
    uint8_t* q = &row.rgba[size_t(x) * 4];
    q[0] = uint8_t(x * 7);
    q[1] = uint8_t(255 - x);
    q[2] = uint8_t(x * 3 + (x % 5) * 40);
  }
  testtools::WriteBytes(dir / "row.ppm", [&] {
    std::string h = "P6\n720 1\n255\n";
    std::vector<uint8_t> b(h.begin(), h.end());
    auto rgb = testtools::RgbOf(row);
    b.insert(b.end(), rgb.begin(), rgb.end());
    return b;
  }());
  ASSERT_EQ(RunTool({ppmtoyuv, dir / "row.ppm"}, dir / "row.yuv"), 0);
  auto netpbm = testtools::ReadBytes(dir / "row.yuv");
  ASSERT_EQ(netpbm.size(), 1440u);
  std::vector<uint8_t> mine(1440);
  auto rows = testtools::ToProgramRows(row);
  rgba_to_a60_yuv(rows.data(), mine.data());
  for (int i = 0; i < 1440; ++i) {
    const int tolerance = i % 2 == 0 ? 0 : 1;  // chroma exact, luma within 1
    ASSERT_LE(std::abs(mine[size_t(i)] - netpbm[size_t(i)]), tolerance) << "byte " << i;
  }
  // And a dump netpbm wrote reads as netpbm reads it back.
  ASSERT_EQ(RunTool({yuvtoppm, "720", "1", dir / "row.yuv"}, dir / "round.ppm"), 0);
  auto round = testtools::PpmRgb(testtools::ReadBytes(dir / "round.ppm"));
  std::vector<uint8_t> px(720 * 4);
  a60_yuv_to_rgba(netpbm.data(), px.data());
  for (int i = 0; i < 720; ++i) {
    if (i % 2 == 0 && netpbm[size_t(2 * i + 1)] < 16) continue;
    // px is in A, B, G, R order, so channel k of an R, G, B triple sits at 3 - k.
    for (int k = 0; k < 3; ++k) ASSERT_EQ(px[size_t(4 * i + 3 - k)], round[size_t(3 * i + k)]) << i;
  }
}

TEST(AbekasDumps, RgbAgainstNetpbmAndImageMagick) {
  ScratchDir dir;
  std::string rawtoppm = FindTool("rawtoppm"), convert = FindTool("convert");
  if (rawtoppm.empty() || convert.empty()) GTEST_SKIP() << "netpbm or ImageMagick not installed";
  Picture p = Frame();
  ImageObject* image = testimages::MakeImage(p);
  std::string path = dir / "f.rgb";
  ASSERT_EQ(writeAlienImage(path.c_str(), 9, image), 255);
  destroyImageObject(image);
  ASSERT_EQ(RunTool({rawtoppm, "720", "486", path}, dir / "f.ppm"), 0);
  // rawtoppm only puts a PPM header before the bytes, so equality shows the dump is plain R, G, B
  // triples from the top row down.
  EXPECT_EQ(testtools::PpmRgb(testtools::ReadBytes(dir / "f.ppm")), testtools::RgbOf(p));

  // ImageMagick's dump of a PAL frame; "rgb:" because ".rgb" alone means SGI to it.
  Picture pal = Frame(576);
  testtools::WritePam(dir / "in.pam", pal);
  std::string magick = dir / "magick.rgb";
  ASSERT_EQ(RunTool({convert, dir / "in.pam", "-depth", "8", "rgb:" + magick}), 0);
  // Nothing in the file names its type; 720 x 576 x 3 bytes is what makes it a 9.
  EXPECT_EQ(queryImageType(magick.c_str()), 9);
  ImageObject* back = readAlienImage(magick.c_str(), 0, nullptr, 1, nullptr);
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(testimages::PictureOf(back).rgba, pal.rgba);
  destroyImageObject(back);
}

}  // namespace
}  // namespace orvane
