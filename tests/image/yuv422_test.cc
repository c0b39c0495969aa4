/*
 * Checks the conversions between 4-byte A, B, G, R pixels and 4:2:2 video, in which two pixels
 * share four bytes: Cb, Y, Cr, Y. Two pairs of functions are covered: rgba_to_yuv and yuv_to_rgba
 * work on one recorder line, abgr_to_yuv422 and yuv422_to_abgr on a given number of pixels. Fixed
 * values and floating-point formulas come first; then the netpbm programs convert the same data,
 * exchanged as files in a scratch directory, and the results are compared. The random generators
 * have fixed seeds, so a failure repeats.
 */
#include "image/yuv422.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "formats/outside_tools.h"

namespace orvane {
namespace {

using testtools::ReadBytes;
using testtools::RunTool;
using testtools::WriteBytes;

// Alpha, byte 0 of each pixel, stays 0 from the vector's initialisation.
std::vector<uint8_t> flat_line(int r, int g, int b, size_t pixels = kRecorderWidth) {
  std::vector<uint8_t> px(pixels * 4);
  for (size_t i = 0; i < pixels; ++i) {
    px[4 * i + 1] = static_cast<uint8_t>(b);
    px[4 * i + 2] = static_cast<uint8_t>(g);
    px[4 * i + 3] = static_cast<uint8_t>(r);
  }
  return px;
}

TEST(Yuv422, WorkedValues) {
  std::vector<uint8_t> out(kRecorderLineBytes);
  rgba_to_yuv(flat_line(255, 255, 255).data(), out.data());
  EXPECT_EQ((std::vector<uint8_t>(out.begin(), out.begin() + 8)), (std::vector<uint8_t>{128, 235, 128, 235, 128, 235, 128, 235}));
  rgba_to_yuv(flat_line(0, 0, 0).data(), out.data());
  EXPECT_EQ((std::vector<uint8_t>(out.begin(), out.begin() + 4)), (std::vector<uint8_t>{128, 16, 128, 16}));

  // Y 0 to 16 all decode to black; white back to white; alpha by function.
  std::vector<uint8_t> group(kRecorderLineBytes), px(kRecorderWidth * 4);
  for (int y = 0; y <= 16; ++y) {
    for (size_t i = 0; i < group.size(); i += 4) group[i] = 128, group[i + 1] = uint8_t(y), group[i + 2] = 128, group[i + 3] = uint8_t(y);
    yuv_to_rgba(group.data(), px.data());
    // The three bytes add up as ints, so a zero sum means each is zero.
    EXPECT_EQ(px[1] + px[2] + px[3], 0) << y;
  }
  for (size_t i = 0; i < group.size(); i += 4) group[i] = 128, group[i + 1] = 235, group[i + 2] = 128, group[i + 3] = 235;
  yuv_to_rgba(group.data(), px.data());
  EXPECT_EQ((std::vector<uint8_t>(px.begin(), px.begin() + 4)), (std::vector<uint8_t>{255, 255, 255, 255}));
  yuv422_to_abgr(group.data(), px.data(), kRecorderWidth);
  EXPECT_EQ((std::vector<uint8_t>(px.begin(), px.begin() + 4)), (std::vector<uint8_t>{0, 255, 255, 255}));
}

// Rec. 601 studio range computed in floating point: every byte of a flat
// colour within 1.
TEST(Yuv422, FlatColoursMatchTheStudioRangeFormulas) {
  std::mt19937 rng(3);
  for (int trial = 0; trial < 200; ++trial) {
    const int r = rng() % 256, g = rng() % 256, b = rng() % 256;
    std::vector<uint8_t> out(kRecorderLineBytes);
    rgba_to_yuv(flat_line(r, g, b).data(), out.data());
    // For pure red (255, 0, 0) these formulas give Y 81.5, Cb 90.2 and Cr 240.0.
    const double y = 16 + (65.738 * r + 129.057 * g + 25.064 * b) / 256;
    const double cb = 128 + (-37.945 * r - 74.494 * g + 112.439 * b) / 256;
    const double cr = 128 + (112.439 * r - 94.154 * g - 18.285 * b) / 256;
    // Past the first pair the filter sees the colour on both sides.
    EXPECT_NEAR(out[8], cb, 1.0) << r << " " << g << " " << b;
    EXPECT_NEAR(out[9], y, 1.0);
    EXPECT_NEAR(out[10], cr, 1.0);
  }
}

TEST(Yuv422, FlipRowsReversesTwoBytePixelRows) {
  std::vector<uint8_t> f = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
  // Rows are 2 pixels of 2 bytes, so 4 bytes move together and the middle of the three rows stays
  // in place.
  flip_rows(f.data(), 2, 3);
  EXPECT_EQ(f, (std::vector<uint8_t>{9, 10, 11, 12, 5, 6, 7, 8, 1, 2, 3, 4}));
}

class Netpbm : public testing::Test {
 protected:
  void SetUp() override {
    yuvtoppm = testtools::FindTool("yuvtoppm");
    ppmtoyuv = testtools::FindTool("ppmtoyuv");
    ASSERT_FALSE(yuvtoppm.empty() || ppmtoyuv.empty()) << "netpbm is part of the set-up";
  }
  // A PPM's pixels, top row first R, G, B.
  static std::vector<uint8_t> ppm_pixels(const std::vector<uint8_t>& file) {
    // The header ends at the third newline, after the magic, the size and the maximum. Counting
    // stops there, so a pixel byte equal to a newline is kept; a header with comment lines would
    // break this.
    int newlines = 0;
    size_t i = 0;
    while (i < file.size() && newlines < 3) newlines += file[i++] == '\n';
    return std::vector<uint8_t>(file.begin() + long(i), file.end());
  }
  std::string yuvtoppm, ppmtoyuv;
  testtools::ScratchDir dir;
};

TEST_F(Netpbm, DecodingAgreesWithYuvtoppm) {
  const int w = kRecorderWidth, h = 486;
  std::mt19937 rng(5);
  std::vector<uint8_t> yuv(size_t(w) * h * 2);
  // Random bytes include values outside the studio range, so the clamping has to agree too.
  for (auto& b : yuv) b = uint8_t(rng());
  WriteBytes(dir / "frame.yuv", yuv);
  ASSERT_EQ(RunTool({yuvtoppm, std::to_string(w), std::to_string(h)}, dir / "frame.ppm", dir / "frame.yuv"), 0);
  const std::vector<uint8_t> rgb = ppm_pixels(ReadBytes(dir / "frame.ppm"));
  ASSERT_EQ(rgb.size(), size_t(w) * h * 3);
  std::vector<uint8_t> line(size_t(w) * 4), all(size_t(w) * h * 4);
  yuv422_to_abgr(yuv.data(), all.data(), size_t(w) * h);
  int differ = 0;
  for (int y = 0; y < h; ++y) {
    yuv_to_rgba(&yuv[size_t(y) * w * 2], line.data());
    for (int x = 0; x < w; ++x) {
      const uint8_t* t = &rgb[(size_t(y) * w + x) * 3];
      const uint8_t* p = &line[size_t(x) * 4];
      const uint8_t* q = &all[(size_t(y) * w + x) * 4];
      // Alpha is left out because a PPM has none.
      differ += p[3] != t[0] || p[2] != t[1] || p[1] != t[2] || q[3] != t[0] || q[2] != t[1] || q[1] != t[2];
    }
  }
  EXPECT_EQ(differ, 0);
}

TEST_F(Netpbm, EncodingAgreesWithPpmtoyuv) {
  std::mt19937 rng(9);
  // Writes random pixels to in.ppm, has ppmtoyuv encode them to out.yuv and returns the same
  // pixels as A, B, G, R. Each call overwrites both files, so compare before the next one.
  auto picture = [&](int w, int h) {
    std::vector<uint8_t> ppm;
    const std::string head = "P6\n" + std::to_string(w) + " " + std::to_string(h) + "\n255\n";
    ppm.assign(head.begin(), head.end());
    std::vector<uint8_t> abgr(size_t(w) * h * 4);
    for (int i = 0; i < w * h; ++i) {
      const uint8_t r = uint8_t(rng()), g = uint8_t(rng()), b = uint8_t(rng());
      ppm.insert(ppm.end(), {r, g, b});
      abgr[size_t(i) * 4 + 1] = b, abgr[size_t(i) * 4 + 2] = g, abgr[size_t(i) * 4 + 3] = r;
    }
    WriteBytes(dir / "in.ppm", ppm);
    // EXPECT, not ASSERT: a fatal assertion returns without a value, which this lambda cannot do.
    EXPECT_EQ(RunTool({ppmtoyuv, dir / "in.ppm"}, dir / "out.yuv"), 0);
    return abgr;
  };
  auto compare = [](const std::vector<uint8_t>& ours, const std::vector<uint8_t>& theirs) {
    ASSERT_EQ(ours.size(), theirs.size());
    int chroma = 0, luma = 0;
    for (size_t i = 0; i < ours.size(); ++i) {
      // Even bytes are Cb or Cr and must match exactly; odd bytes are Y and may be off by 1.
      if (i % 2 == 0)
        chroma += ours[i] != theirs[i];
      else
        luma += std::abs(int(ours[i]) - int(theirs[i])) > 1;
    }
    EXPECT_EQ(chroma, 0);
    EXPECT_EQ(luma, 0);
  };
  // A whole frame, rows in the same order, the state running across rows.
  const int w = kRecorderWidth, h = 20;
  std::vector<uint8_t> frame = picture(w, h);
  std::vector<uint8_t> ours(size_t(w) * h * 2);
  abgr_to_yuv422(frame.data(), ours.data(), size_t(w) * h);
  compare(ours, ReadBytes(dir / "out.yuv"));
  // One-row pictures through the line converter.
  for (int k = 0; k < 3; ++k) {
    // A picture of one row gives ppmtoyuv no earlier row to carry state from, which is how
    // rgba_to_yuv sees its line.
    std::vector<uint8_t> row = picture(w, 1), line(kRecorderLineBytes);
    rgba_to_yuv(row.data(), line.data());
    compare(line, ReadBytes(dir / "out.yuv"));
  }
}

}  // namespace
}  // namespace orvane
