/*
 * Exercises the font table: filling it from built-in or caller-given names, measuring text,
 * choosing the current font and placing drawn text. Each case runs gl_init_font_table on the
 * fixture's fresh layer, so other names or another screen width have to be in place before that
 * call. Fonts are then addressed by number, and gl_inquire_font gives the entry that the measured
 * and drawn results are compared with.
 */
#include <cstring>

#include "gl_test_support.h"

using namespace orvane;
using gltest::GlTest;

TEST_F(GlTest, BuiltInFontTableOnAFullSizeScreen) {
  ASSERT_EQ(gl_init_font_table(), 0);
  struct {
    int number;
    const char* name;
  } cases[] = {{0, "Helvetica"}, {1, "Helvetica"}, {7, "Helvetica"}, {9, "Helvetica-Bold"},
               {11, "Times-BoldItalic"}};
  for (const auto& c : cases) {
    const font_entry* f = gl_inquire_font(c.number);
    ASSERT_NE(f, nullptr);
    EXPECT_STREQ(f->name, c.name) << c.number;
    EXPECT_EQ(f->loaded, 255);
    EXPECT_GT(f->height, 0);
    EXPECT_EQ(f->print, gl_fmprstr);
  }
  // Number 2 lies inside the table but has nothing loaded, so it answers an entry with loaded 0,
  // while 20 is outside and answers null. A caller has to test for both.
  EXPECT_EQ(gl_inquire_font(2)->loaded, 0);
  EXPECT_EQ(gl_inquire_font(20), nullptr);
  // Larger sizes give taller text.
  EXPECT_GT(gl_inquire_font(1)->height, gl_inquire_font(0)->height);
}

class GlSmallFonts : public GlTest {
 protected:
  void SetUp() override {
    // The width must change before the base SetUp, which copies it into the settings and then
    // starts the layer.
    screen_w = 1152;
    GlTest::SetUp();
  }
};

TEST_F(GlSmallFonts, SmallScreensUsePalatinoAtTen) {
  ASSERT_EQ(gl_init_font_table(), 0);
  EXPECT_STREQ(gl_inquire_font(11)->name, "Palatino-BoldItalic");
  int16_t small[2];
  // Measured before the reload, because gl_load_font replaces the entry of number 11 in place.
  gl_inq_text_extent("Wg", small, 11);
  ASSERT_EQ(gl_load_font("Times-BoldItalic", 11, 12.0), 255);
  int16_t large[2];
  gl_inq_text_extent("Wg", large, 11);
  EXPECT_LT(small[1], large[1]);
}

TEST_F(GlTest, TextExtentsMeasureWidthAndTheFontsHeight) {
  ASSERT_EQ(gl_init_font_table(), 0);
  // The -1 values prove that the call writes both results: an empty string has width 0 but still
  // the font's full height.
  int16_t empty[2] = {-1, -1};
  EXPECT_EQ(gl_inq_text_extent("", empty, 1), 0);
  EXPECT_EQ(empty[0], 0);
  EXPECT_EQ(empty[1], gl_inquire_font(1)->height);
  int16_t one[2], two[2];
  gl_inq_text_extent("M", one, 1);
  gl_inq_text_extent("MM", two, 1);
  EXPECT_GT(one[0], 0);
  EXPECT_EQ(two[0], 2 * one[0]);
  EXPECT_EQ(gl_inq_font_y_extent(1), one[1]);
  EXPECT_EQ(gl_inq_font_y_extent(1), two[1]);
  // The return value is 0 here as it is for a loaded font, so the zeroed width is what marks the
  // missing one.
  int16_t none[2] = {5, 5};
  EXPECT_EQ(gl_inq_text_extent("x", none, 3), 0);  // never loaded
  EXPECT_EQ(none[0], 0);
}

TEST_F(GlTest, SelectingAFontMakesItCurrent) {
  ASSERT_EQ(gl_init_font_table(), 0);
  gl_select_font(9);
  EXPECT_EQ(gl_inq_current_font(), 9);
  EXPECT_EQ(static_cast<void*>(fm::fmgetcurrentfont()), gl_inquire_font(9)->handle);
  gl_select_font(42);  // outside the table: ignored
  EXPECT_EQ(gl_inq_current_font(), 9);
}

TEST_F(GlTest, MissingFontIsReportedAndFailsStartUp) {
  testing::internal::CaptureStderr();
  EXPECT_EQ(gl_load_font("No-Such-Face-Anywhere", 3, 10.0), 0);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "Exit: unable to load fmfont No-Such-Face-Anywhere\n");
  EXPECT_EQ(gl_inquire_font(3)->loaded, 0);
  // The five name and size pairs fill fonts 0, 1, 7, 9 and 11 in that order, so the third pair
  // makes font 7 fail. Font 9 comes after it and still loads, although the call as a whole returns
  // -1.
  gl_set_font_names_table("Helvetica", 8, "Helvetica", 10, "No-Such-Face-Anywhere", 10,
                          "Helvetica-Bold", 10, "Times-BoldItalic", 12);
  testing::internal::CaptureStderr();
  EXPECT_EQ(gl_init_font_table(), -1);
  EXPECT_NE(testing::internal::GetCapturedStderr().find("No-Such-Face-Anywhere"), std::string::npos);
  EXPECT_EQ(gl_inquire_font(7)->loaded, 0);
  EXPECT_EQ(gl_inquire_font(9)->loaded, 255);
}

TEST_F(GlTest, NamesTableReplacesTheBuiltInFonts) {
  gl_set_font_names_table("Times-BoldItalic", 14, "Helvetica-Bold", 9, "Helvetica", 11,
                          "Helvetica", 12, "Helvetica", 13);
  ASSERT_EQ(gl_init_font_table(), 0);
  EXPECT_STREQ(gl_inquire_font(0)->name, "Times-BoldItalic");
  EXPECT_STREQ(gl_inquire_font(1)->name, "Helvetica-Bold");
  EXPECT_STREQ(gl_inquire_font(11)->name, "Helvetica");
}

TEST_F(GlTest, DrawTextPrintsAboveTheGivenPointByTheBaseline) {
  ASSERT_EQ(gl_init_font_table(), 0);
  open(0, 0, 200, 60);
  gl_set_draw_value(132);
  gl_draw_text(10, 20, 1, "HHHH");
  int lowest = -1, highest = -1, leftmost = -1;
  // Rows are scanned upwards from y 0, so the first lit pixel fixes lowest and the last one leaves
  // highest. The leftmost column needs a comparison because x starts again on each row.
  for (int y = 0; y < 60; ++y)
    for (int x = 0; x < 200; ++x)
      if (pixel(x, y).r > 128) {
        if (lowest < 0) lowest = y;
        highest = y;
        if (leftmost < 0 || x < leftmost) leftmost = x;
      }
  ASSERT_GE(lowest, 0) << "nothing drawn";
  // Capital H sits on the baseline, which is raised by the font's offset.
  EXPECT_EQ(lowest, 20 + gl_inquire_font(1)->baseline);
  EXPECT_GE(leftmost, 10);
  EXPECT_LE(highest - lowest + 1, gl_inquire_font(1)->height);
  EXPECT_EQ(gl_inq_current_font(), 1);
}
