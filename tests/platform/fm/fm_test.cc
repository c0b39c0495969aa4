// UI fonts: names resolve to the URW faces; strings are measured and drawn.

#include "platform/fm/fm.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "platform/gfx/gfx.h"

namespace {

class FmTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The display choice has to be in the environment before the graphics layer starts.
    setenv("ORVANE_DISPLAY", "headless", 1);
    gfx::reset();
    gfx::settings() = gfx::config{};
    fm::fminit();
  }
  void TearDown() override { gfx::reset(); }

  static void open(int w, int h) {
    // The placement and border requests apply to the next window opened, so they come before
    // winopen; the overlay request takes effect at gconfig. Bounds are inclusive, hence w - 1 and
    // h - 1. Clearing to 0 lets the tests treat a nonzero pixel as drawn.
    gfx::prefposition(0, w - 1, 0, h - 1);
    gfx::noborder();
    gfx::winopen("fm");
    gfx::overlay(2);
    gfx::gconfig();
    gfx::cpack(0);
    gfx::clear();
  }
  // Reads the window as one word per pixel with red in the low byte. Row 0 is the bottom row, so a
  // smaller index means lower on the screen.
  static std::vector<std::uint32_t> pixels(int w, int h) {
    std::vector<std::uint8_t> b(static_cast<std::size_t>(w) * h * 4);
    gfx::lrectread(0, 0, w - 1, h - 1, b.data());
    std::vector<std::uint32_t> out(static_cast<std::size_t>(w) * h);
    for (std::size_t i = 0; i < out.size(); ++i) out[i] = gfx::abgr_word(&b[4 * i]);
    return out;
  }
};

TEST_F(FmTest, PostScriptNamesResolveToTheUrwFaces) {
  const struct {
    const char* name;
    const char* file;
  } cases[] = {{"Helvetica", "NimbusSans-Regular"},
               {"Helvetica-Bold", "NimbusSans-Bold"},
               {"Times-BoldItalic", "NimbusRoman-BoldItalic"},
               {"Palatino-BoldItalic", "P052-BoldItalic"},
               {"Courier", "NimbusMonoPS-Regular"}};
  for (auto c : cases) {
    fm::fmfonthandle f = fm::fmfindfont(c.name);
    ASSERT_NE(f, nullptr) << c.name;
    EXPECT_NE(std::string(fm::fmfontfile(f)).find(c.file), std::string::npos) << fm::fmfontfile(f);
  }
  // An unknown name gives null and no substitute face, so callers must check before scaling.
  EXPECT_EQ(fm::fmfindfont("Berling-Roman"), nullptr);
  EXPECT_EQ(fm::fmfindfont(""), nullptr);
  EXPECT_EQ(fm::fmfindfont(nullptr), nullptr);
}

TEST_F(FmTest, StringsAreMeasured) {
  fm::fmfonthandle f = fm::fmscalefont(fm::fmfindfont("Helvetica"), 10);
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(fm::fmgetstrwidth(f, ""), 0);
  int a = fm::fmgetstrwidth(f, "A");
  EXPECT_GT(a, 3);
  // The advance is a whole number of pixels per character, so repeated letters add up exactly with
  // no rounding drift.
  EXPECT_EQ(fm::fmgetstrwidth(f, "AAA"), 3 * a);
  EXPECT_GT(fm::fmgetstrwidth(f, "W"), fm::fmgetstrwidth(f, "i"));
  fm::fmfontinfo info;
  ASSERT_EQ(fm::fmgetfontinfo(f, &info), 0);
  EXPECT_GT(info.height, 8);
  EXPECT_LT(info.height, 16);
  // The baseline lies inside the cell, leaving room for descenders below it.
  EXPECT_GT(info.yorig, 0);
  EXPECT_LT(info.yorig, info.height);
  EXPECT_EQ(fm::fmgetfontinfo(nullptr, &info), -1);
  // Bigger sizes measure wider; the unscaled face measures nothing.
  fm::fmfonthandle big = fm::fmscalefont(fm::fmfindfont("Helvetica"), 20);
  EXPECT_GT(fm::fmgetstrwidth(big, "Hello"), fm::fmgetstrwidth(f, "Hello"));
  // A null face and a negative size both give null.
  EXPECT_EQ(fm::fmscalefont(nullptr, 10), nullptr);
  EXPECT_EQ(fm::fmscalefont(f, -1), nullptr);
}

TEST_F(FmTest, PrintedTextSitsOnTheBaselineAndAdvances) {
  open(60, 30);
  fm::fmfonthandle f = fm::fmscalefont(fm::fmfindfont("Helvetica-Bold"), 14);
  ASSERT_NE(f, nullptr);
  fm::fmsetfont(f);
  gfx::cpack(0xffffffffu);
  gfx::cmov2i(10, 8);
  fm::fmprstr("HH");
  std::int16_t x, y;
  gfx::getcpos(&x, &y);
  // Printing moves the character position by the measured width, so a following string would
  // continue where this one ended.
  EXPECT_EQ(x, 10 + fm::fmgetstrwidth(f, "HH"));
  auto px = pixels(60, 30);
  // 99 lies outside the 60 x 30 window, so the position checks fail if nothing was drawn.
  int lowest = 99, leftmost = 99, lit = 0;
  for (int yy = 0; yy < 30; ++yy)
    for (int xx = 0; xx < 60; ++xx)
      if (px[yy * 60 + xx] & 0xff) {
        lowest = std::min(lowest, yy);
        leftmost = std::min(leftmost, xx);
        ++lit;
      }
  EXPECT_EQ(lowest, 8);  // "H" has no descender
  EXPECT_GE(leftmost, 10);
  // Up to two pixels are allowed for the blank space at the left of the letter.
  EXPECT_LE(leftmost, 12);
  EXPECT_GT(lit, 30);
  // Coverage is blended in the colour planes and thresholded in the overlay.
  gfx::drawmode(gfx::OVERDRAW);
  gfx::color(2);
  gfx::cmov2i(10, 8);
  gfx::charstr("HH");  // the selected font manager font
  gfx::drawmode(gfx::NORMALDRAW);
  // Reads now come from the overlay, where pixels are colour indexes and not colours.
  gfx::readsource(gfx::SRC_OVER);
  std::vector<std::uint16_t> o(60 * 30);
  gfx::rectread(0, 0, 59, 29, o.data());
  int marked = 0;
  for (auto v : o) {
    // A blended edge would leave an index such as 1, which is another colour altogether, so a
    // pixel must be either untouched or exactly 2.
    EXPECT_TRUE(v == 0 || v == 2);
    marked += v == 2;
  }
  EXPECT_GT(marked, 20);
}

// The text is first drawn directly as the reference, then the window is cleared and the same calls
// are recorded. Recording must leave the window black, and replaying must match the reference
// pixel for pixel.
TEST_F(FmTest, DisplayListsRecordPrintedText) {
  fm::fmfonthandle f = fm::fmscalefont(fm::fmfindfont("Times-BoldItalic"), 12);
  open(60, 20);
  fm::fmsetfont(f);
  gfx::cpack(0xff00ffffu);
  gfx::cmov2i(3, 5);
  fm::fmprstr("Ab");
  auto direct = pixels(60, 20);
  gfx::cpack(0);
  gfx::clear();
  gfx::Object obj = gfx::genobj();
  gfx::makeobj(obj);
  // Font, colour and position are set again inside the list, so the replay does not depend on what
  // was current when it is called.
  fm::fmsetfont(f);
  gfx::cpack(0xff00ffffu);
  gfx::cmov2i(3, 5);
  fm::fmprstr("Ab");
  gfx::closeobj();
  EXPECT_EQ(pixels(60, 20), std::vector<std::uint32_t>(60 * 20, 0u));
  gfx::callobj(obj);
  EXPECT_EQ(pixels(60, 20), direct);
}

}  // namespace
