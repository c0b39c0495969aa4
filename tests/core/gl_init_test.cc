/*
 * Checks what the layer sets up and derives at start: dither matrix, fill patterns, line styles,
 * display mode, overlay answers, clock, viewports and projections. Drawing cases open a window,
 * draw through the layer and read pixels back, while matrix cases load a known matrix and see
 * whether a call replaces it. Two hooks in gl_detail, one for device inquiries and one for the
 * clock, are swapped for fakes. The fixture puts the inquiry hook back, but the clock case runs
 * without the fixture and has to restore its own.
 */
#include <bitset>

#include "gl_test_support.h"

using namespace orvane;
using gltest::GlTest;

namespace {

int bits_set(const uint16_t rows[16]) {
  int n = 0;
  for (int i = 0; i < 16; ++i) n += static_cast<int>(std::bitset<16>(rows[i]).count());
  return n;
}

}  // namespace

TEST(GlDither, MatrixIsTheBayerMatrixWithTheKnownFirstRowAndColumn) {
  const int row[16] = {0, 192, 48, 240, 12, 204, 60, 252, 3, 195, 51, 243, 15, 207, 63, 255};
  const int col[16] = {0, 128, 32, 160, 8, 136, 40, 168, 2, 130, 34, 162, 10, 138, 42, 170};
  // The matrix is stored row after row with 16 entries in each, so dm[1] is 192 in the first row
  // and dm[16] is 128 in the first column.
  for (int j = 0; j < 16; ++j) EXPECT_EQ(dm[j], row[j]) << j;
  for (int i = 0; i < 16; ++i) EXPECT_EQ(dm[16 * i], col[i]) << i;
  // There are 256 entries for 256 bits, so a full set means that each value from 0 to 255 occurs
  // exactly once. A duplicate would leave some other bit clear.
  std::bitset<256> seen;
  for (int v : dm) seen.set(v);
  EXPECT_TRUE(seen.all());
}

TEST_F(GlTest, PatternKSetsSixteenKBitsAndNumberSixteenOnePerFourByFourBlock) {
  for (int k = 1; k <= 16; ++k) EXPECT_EQ(bits_set(gl_pixel_patterns[k]), 16 * k) << k;
  // Array index and registered number run in opposite directions: number n sits at index 17 - n.
  // Number 9 is therefore index 8, with 8 * 16 = 128 bits of 256.
  EXPECT_EQ(bits_set(gl_pixel_patterns[17 - 9]), 128);  // number 9: half
  const uint16_t* sparse = gl_pixel_patterns[1];       // registered as number 16
  for (int bi = 0; bi < 16; bi += 4)
    for (int bj = 0; bj < 16; bj += 4) {
      // A total of 16 bits could still be bunched together, so the count is taken per block to
      // prove an even spread.
      int n = 0;
      for (int i = bi; i < bi + 4; ++i)
        for (int j = bj; j < bj + 4; ++j) n += (sparse[i] >> j) & 1;
      EXPECT_EQ(n, 1) << bi << "," << bj;
    }
}

TEST_F(GlTest, PatternNumberOneFillsAllAndSixteenOnePixelInSixteen) {
  open(0, 0, 64, 64);
  // Transparency picks the pattern number, and number n from 1 to 16 covers 16 * (17 - n) pixels
  // of the block. For 0.5 that is number 8, so 16 * 9 = 144, and for 1.0 it is number 16, so 16.
  // Number 0 is solid and covers the same 256 as number 1.
  struct {
    double t;
    int expected_pattern;
    int covered;  // of a 16 x 16 block
  } cases[] = {{0.0, 0, 256}, {1.0 / 16, 1, 256}, {0.5, 8, 144}, {1.0, 16, 16}};
  for (const auto& c : cases) {
    // Colour 130 gives a black background and 132 a white box, so the white pixels counted below
    // are the ones the pattern let through.
    gl_set_draw_value(130);
    gfx::setpattern(0);
    gfx::clear();
    gl_set_transparency_value(c.t);
    EXPECT_EQ(gfx::getpattern(), c.expected_pattern) << c.t;
    const int16_t box[4] = {0, 0, 16, 16};
    gl_fill_box(box, 132);
    gfx::setpattern(0);
    int white = 0;
    for (int y = 0; y < 16; ++y)
      for (int x = 0; x < 16; ++x) white += pixel(x, y) == gltest::rgb{255, 255, 255};
    EXPECT_EQ(white, c.covered) << c.t;
  }
}

TEST_F(GlTest, LineStylesDrawDashesOfFourAndEight) {
  open(0, 0, 64, 8);
  gl_set_draw_value(130);
  gfx::clear();
  gl_set_draw_value(132);
  for (int style : {1, 2}) {
    // Each style gets its own row, 2 or 4, so the second line can't mix with the first.
    const int y = style * 2;
    gl_set_linestyle(style);
    // The end point 31 gives 32 pixels, a whole number of periods for both styles: four of 8
    // pixels or two of 16.
    const int16_t a[2] = {0, static_cast<int16_t>(y)}, b[2] = {31, static_cast<int16_t>(y)};
    gl_draw_line(a, b);
    gl_set_linestyle(0);
    std::string seen;
    for (int x = 0; x < 32; ++x) seen += pixel(x, y).r ? '#' : '.';
    const std::string dash4 = "....####....####....####....####";
    const std::string dash8 = "........########........########";
    const std::string& want = style == 1 ? dash4 : dash8;
    // Either phase of the dash pattern is the same style.
    std::string inverted = want;
    for (char& ch : inverted) ch = ch == '#' ? '.' : '#';
    EXPECT_TRUE(seen == want || seen == inverted) << style << ": " << seen;
  }
}

TEST_F(GlTest, DisplayModeTakesTheScreenSize) {
  const app_display_mode* m = gl_inq_app_display_mode();
  EXPECT_EQ(m->width, 1280);
  EXPECT_EQ(m->height, 1024);
  EXPECT_EQ(m->color_mode, 1);
  // Full size is the fixture's default of 1280 by 1024. The parameterised cases below go under it
  // in one dimension at a time, which shows that either one is enough to make a screen small.
  EXPECT_EQ(gl_small_screen(), 0);
  EXPECT_EQ(gl_is_Cypress(), 255);
  EXPECT_EQ(gl_full_color(), 1);
}

class GlSmallScreen : public GlTest, public testing::WithParamInterface<std::pair<int, int>> {
 protected:
  void SetUp() override {
    screen_w = GetParam().first;
    screen_h = GetParam().second;
    GlTest::SetUp();
  }
};

TEST_P(GlSmallScreen, NarrowerOrLowerScreensAreSmall) {
  EXPECT_EQ(gl_small_screen(), 1);
  EXPECT_EQ(gl_inq_app_display_mode()->width, screen_w);
}

INSTANTIATE_TEST_SUITE_P(Sizes, GlSmallScreen,
                         testing::Values(std::pair{1280, 960}, std::pair{1152, 1024}));

namespace {
int pup_and_overlay(int inquiry) {
  if (inquiry == gfx::GD_BITS_PUP_SNG_CMODE) return 2;
  return gfx::getgdesc(inquiry);
}
int overlay_only(int inquiry) { return gfx::getgdesc(inquiry); }
int neither(int inquiry) {
  if (inquiry == gfx::GD_BITS_OVER_SNG_CMODE) return 0;
  return gfx::getgdesc(inquiry);
}
}  // namespace

TEST_F(GlTest, OverlayPlanesAnswerAndDrawingModeFollowThePlanes) {
  // Popup planes take precedence: forcing their inquiry to 2 turns the answer from 2 planes and
  // OVERDRAW into 0 planes and PUPDRAW, although the overlay inquiry still reaches the layer. With
  // no overlay planes the mode falls back to PUPDRAW as well.
  struct {
    int (*gdesc)(int);
    int planes;
    int mode;
  } cases[] = {{pup_and_overlay, 0, gfx::PUPDRAW},
               {overlay_only, 2, gfx::OVERDRAW},
               {neither, 0, gfx::PUPDRAW}};
  for (const auto& c : cases) {
    gl_detail::gdesc = c.gdesc;
    EXPECT_EQ(gl_has_overlay_planes(), c.planes);
    EXPECT_EQ(gl_overlay_draw_mode(), c.mode);
  }
}

namespace {
// Held in microseconds, while gl_get_time counts in milliseconds. It moves only when the case
// moves it, which makes the differences exact.
int64_t fake_now = 0;
int64_t fake_clock() { return fake_now; }
}  // namespace

TEST(GlClock, CountsDownInMillisecondsWithoutRestarting) {
  auto* saved = gl_detail::monotonic_us;
  gl_detail::monotonic_us = fake_clock;
  fake_now = 5'000'000;
  const int first = gl_init_time();
  EXPECT_EQ(first, 20'000'000);
  fake_now += 1'500'000;
  EXPECT_EQ(first - gl_get_time(), 1500);
  // Past the old restart point the difference still measures the interval.
  const int before = gl_get_time();
  // This adds 20,000 seconds, or 20,000,000,000 microseconds, which needs the LL because it
  // doesn't fit a 32-bit int. The countdown goes from 19,998,500 to -1,500, so it passes zero
  // without starting over.
  fake_now += 20'000LL * 1'000'000;
  EXPECT_EQ(before - gl_get_time(), 20'000'000);
  gl_detail::monotonic_us = saved;
}

TEST_F(GlTest, ScreenSpaceSetsTheViewportOnceUnlessForced) {
  open(100, 200, 300, 150);
  int l, r, b, t;
  gl_get_viewport(&l, &r, &b, &t);
  // The viewport is the whole screen shifted by the window's origin, so x runs from -100 to 1180
  // and screen coordinates can be used inside the window.
  EXPECT_EQ(l, -100);
  EXPECT_EQ(r, 1280 - 100);
  EXPECT_EQ(b, -200);
  EXPECT_EQ(t, 1024 - 200);
  EXPECT_EQ(gl_inq_screenspace(), 255);
  // An identity matrix serves as a marker: while got[0] is 1 nobody has set the projection, and a
  // rebuilt one shows 2 / 1281 instead.
  float m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  gl_load_matrix(m);
  gl_screenspace();  // viewport unchanged: the projection is left alone
  float got[16];
  gl_get_matrix(got);
  EXPECT_EQ(got[0], 1.0f);
  gl_do_screenspace(1);
  gl_get_matrix(got);
  EXPECT_FLOAT_EQ(got[0], 2.0f / 1281.0f);
  gl_load_matrix(m);
  gl_do_screenspace(0x10000);  // only the low 16 bits force
  gl_get_matrix(got);
  EXPECT_EQ(got[0], 1.0f);
}

TEST_F(GlTest, ScreenPointsLandOnTheirPixelInAnOffsetWindow) {
  open(100, 200, 50, 40);
  gl_set_draw_value(130);
  gfx::clear();
  // Screen point 110, 220 less the window origin 100, 200 is window pixel 10, 20. The box is one
  // pixel in size, so lit neighbours would reveal an offset of one.
  const int16_t box[4] = {110, 220, 1, 1};
  gl_fill_box(box, 132);
  EXPECT_EQ(pixel(10, 20), (gltest::rgb{255, 255, 255}));
  EXPECT_EQ(pixel(11, 20), (gltest::rgb{0, 0, 0}));
  EXPECT_EQ(pixel(10, 21), (gltest::rgb{0, 0, 0}));
}

TEST_F(GlTest, FullScreenSpaceUsesTheWholeScreenFromTheOrigin) {
  open(100, 200, 50, 40);
  gl_fullscreenspace();
  int l, r, b, t;
  gl_get_viewport(&l, &r, &b, &t);
  EXPECT_EQ(l, 0);
  EXPECT_EQ(r, 1280);
  EXPECT_EQ(b, 0);
  EXPECT_EQ(t, 1024);
  EXPECT_EQ(gl_inq_screenspace(), 0);
}

TEST_F(GlTest, ProjectionsAndMatrixWrappers) {
  open(0, 0, 64, 64);
  const float centre[2] = {10, 20}, size[2] = {4, 8};
  gl_ortho(centre, size);
  float m[16];
  gl_get_matrix(m);
  EXPECT_FLOAT_EQ(m[0], 2.0f / 4);
  EXPECT_FLOAT_EQ(m[5], 2.0f / 8);
  // Centre 10 with width 4 spans 8 to 12, so the offset is -(12 + 8) / 4 = -5.
  EXPECT_FLOAT_EQ(m[12], -(12.0f + 8.0f) / 4);
  const float c3[3] = {0, 0, 5};
  gl_set_projection(c3, size, 1);
  gl_get_matrix(m);
  EXPECT_FLOAT_EQ(m[11], -1.0f);  // perspective
  gl_set_projection(c3, size, 0);
  gl_get_matrix(m);
  EXPECT_FLOAT_EQ(m[11], 0.0f);
  // In an orthographic matrix m[10] is -2 / (far - near), which puts near at 5 - 0.0001 and far at
  // -1000.
  EXPECT_FLOAT_EQ(m[10], -2.0f / (-1000.0f - (5.0f - 0.0001f)));
  float t[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 3, 4, 5, 1};
  gl_push_matrix();
  gl_put_matrix(t);
  // Multiplying the translation by itself adds the offsets, so x becomes 3 + 3 = 6.
  gl_mult_matrix(t);
  gl_get_matrix(m);
  EXPECT_FLOAT_EQ(m[12], 6.0f);
  gl_pop_matrix();
  gl_get_matrix(m);
  EXPECT_FLOAT_EQ(m[11], 0.0f);
  // m[11] is 0 both in the translation and in the earlier projection, so it is m[12] that proves
  // the pop brought the projection back.
  EXPECT_NE(m[12], 6.0f);
}
