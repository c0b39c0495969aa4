/*
 * Checks the button faces, grey boxes, screen size and pixel copies, and the calls that are meant
 * to draw nothing. The fixture opens a window and clears it to black. Drawn boxes are checked
 * pixel by pixel against the entries of their colour block, while the calls without effect are
 * checked by comparing the whole window before and after. The small-screen fixture sets its screen
 * size before the common set-up runs.
 */
#include <vector>

#include "gl_test_support.h"

using namespace orvane;
using gltest::GlTest;
using gltest::rgb;

namespace {

class GlFace : public GlTest {
 protected:
  void SetUp() override {
    GlTest::SetUp();
    open(0, 0, 100, 100);
    gl_set_draw_value(130);
    gfx::clear();
  }
  // Reads the whole window, with 99 as the last column and row, so two results can be compared
  // byte for byte.
  std::vector<uint8_t> all() {
    std::vector<uint8_t> px(100 * 100 * 4);
    gfx::lrectread(0, 0, 99, 99, px.data());
    return px;
  }
};

}  // namespace

TEST_F(GlFace, ChiselledBoxSwapsTheBevelColours) {
  local_color_map* m = gl_create_local_color_map(16, 4);
  // Red is ten times the entry's offset, and a green of 5 keeps entry 0 apart from the black
  // background.
  for (int i = 0; i < 12; ++i) gl_map_color(m, 400 + i, 10 * i, 5, 0);
  const int block = gl_define_color_block(m, 400, 400, 12);
  const int16_t box[4] = {10, 10, 20, 20};
  gl_chiselled_box(m, box, block, 0);
  EXPECT_EQ(pixel(15, 15), (rgb{0, 5, 0}));
  EXPECT_EQ(pixel(10, 20), (rgb{40, 5, 0}));  // left: c + 4
  EXPECT_EQ(pixel(20, 11), (rgb{50, 5, 0}));  // bottom: c + 5
  EXPECT_EQ(pixel(28, 20), (rgb{20, 5, 0}));  // right: c + 2
  EXPECT_EQ(pixel(20, 28), (rgb{30, 5, 0}));  // top: c + 3
  // Hilited adds 6 to each offset: the face is entry 6 with red 60, and the left bevel is 4 + 6 =
  // 10 with red 100.
  gl_chiselled_box(m, box, block, 1);
  EXPECT_EQ(pixel(15, 15), (rgb{60, 5, 0}));
  EXPECT_EQ(pixel(10, 20), (rgb{100, 5, 0}));
  gl_destroy_local_color_map(&m);
}

TEST_F(GlFace, PulldownSwitchFillsAndOutlinesInEntrySeven) {
  const int16_t box[4] = {10, 10, 20, 10};
  const int block = gl_inquire_bevel_button_block();
  pulldown_switch_box(nullptr, box, block, 0, 0);
  EXPECT_EQ(pixel(10, 10), number(136));
  // With 1 as the last argument the edge is drawn in 136 + 7 = 143 and the inside keeps the face
  // colour. With 0 the edge is face as well.
  pulldown_switch_box(nullptr, box, block, 0, 1);
  EXPECT_EQ(pixel(10, 10), number(143));
  EXPECT_EQ(pixel(15, 15), number(136));
  const int16_t big[4] = {40, 40, 30, 30};
  arrow_pulldown_switch_box(nullptr, big, block, 0, 99);
  // (55, 62) is in the wide part above the centre, while (45, 46) is low down, beside the narrow
  // tip.
  EXPECT_EQ(pixel(55, 62), number(138));  // pointing down: wide at the top
  EXPECT_EQ(pixel(45, 46), number(136));
}

TEST_F(GlFace, TriangleButtonsOutlineInTheBevelsLastColour) {
  const int16_t box[4] = {10, 10, 30, 30};
  const int block = gl_inquire_bevel_button_block();
  // The point lies on the flat side, opposite the tip: at x = 16 for the triangle pointing right,
  // and at y = 33 for the one pointing down.
  struct {
    void (*draw)(local_color_map*, const int16_t*, int, int);
    int on[2];  // a point on an outline edge
  } cases[] = {{gl_right_tri, {16, 25}}, {gl_left_tri, {34, 25}}, {gl_up_tri, {25, 16}},
               {gl_down_tri, {25, 33}}};
  for (const auto& c : cases) {
    // Cleared for each case, so an earlier triangle cannot supply the expected colours.
    gl_set_draw_value(130);
    gfx::clear();
    c.draw(nullptr, box, block, 0);
    EXPECT_EQ(pixel(c.on[0], c.on[1]), number(141));  // top bevel colour, c + 5
    EXPECT_EQ(pixel(25, 25), number(136));             // the inside stays face
  }
}

TEST_F(GlFace, GreyBoxesByLevel) {
  struct {
    int level;
    int number;
  } cases[] = {{0, 130}, {1, 132}, {2, 138}, {3, 140}, {4, 142}};
  const int16_t box[4] = {10, 10, 5, 5};
  for (const auto& c : cases) {
    gl_gray_box(box, c.level);
    EXPECT_EQ(pixel(12, 12), number(c.number)) << c.level;
  }
  // Levels outside 0 to 4 draw nothing. The window is painted red first, so a box in one of the
  // greys, black or white would show up.
  gl_set_draw_value(157);
  gfx::clear();
  const auto before = all();
  gl_gray_box(box, 5);
  gl_gray_box(box, -1);
  EXPECT_EQ(all(), before);
}

TEST_F(GlFace, ScreenSizeIsTheDesignSpace) {
  int16_t size[2];
  gl_inq_screen_size(size);
  EXPECT_EQ(size[0], 1280);
  EXPECT_EQ(size[1], 1024);
}

class GlFaceSmall : public GlFace {
 protected:
  void SetUp() override {
    // Set before the common set-up, so that the window is opened with the small size in place.
    screen_w = 1024;
    screen_h = 768;
    GlFace::SetUp();
  }
};

TEST_F(GlFaceSmall, ScreenSizeIsTheDesignSpaceOnASmallScreenToo) {
  int16_t size[2];
  gl_inq_screen_size(size);
  EXPECT_EQ(size[0], 1280);
  EXPECT_EQ(size[1], 1024);
  EXPECT_EQ(gl_small_screen(), 1);
}

TEST_F(GlFace, SwitchedOffFacilitiesDrawNothing) {
  const auto before = all();
  const int16_t box[4] = {0, 0, 50, 50};
  EXPECT_EQ(gl_save_rect(box), nullptr);
  // The int just provides a pointer that is not null; the calls are expected to return null or do
  // nothing with it.
  int dummy = 0;
  EXPECT_EQ(gl_comp_rect(&dummy, 5, 5), nullptr);
  EXPECT_EQ(gl_comp_rect(nullptr, 5, 5), nullptr);
  gl_draw_rect(&dummy);
  gl_delete_rect(&dummy);
  gl_set_clip_box(box);
  gl_reset_clip_box();
  xor_box(box);  // RGB display: nothing
  EXPECT_EQ(all(), before);
}

TEST_F(GlFace, EraseBoxFillsTheBackgroundAndLeavesWhite) {
  gl_set_draw_value(157);
  gfx::clear();
  const int16_t box[4] = {10, 10, 5, 5};
  erase_box(box);
  EXPECT_EQ(pixel(12, 12), (rgb{0, 0, 0}));
  // The box ends at column 14, so this pixel keeps the red.
  EXPECT_EQ(pixel(16, 12), (rgb{255, 0, 0}));
  int r, g, b;
  // The draw colour is left at white, so a caller that goes on drawing has to set its own colour
  // again.
  gfx::gRGBcolor(&r, &g, &b);
  EXPECT_EQ((rgb{r, g, b}), (rgb{255, 255, 255}));
}

TEST_F(GlFace, PixelRectanglesRoundTrip) {
  const uint8_t two[8] = {255, 0, 0, 255, 255, 0, 255, 0};  // A B G R: red, green
  // The corners are inclusive: columns 3 and 4 of row 4, two pixels of four bytes.
  gl_rect_write(3, 4, 4, 4, two);
  EXPECT_EQ(pixel(3, 4), (rgb{255, 0, 0}));
  EXPECT_EQ(pixel(4, 4), (rgb{0, 255, 0}));
  uint8_t back[8] = {};
  EXPECT_NE(gl_rect_read(3, 4, 4, 4, back), 0);
  // Byte 3 is the red of the first pixel and byte 6 the green of the second.
  EXPECT_EQ(back[3], 255);
  EXPECT_EQ(back[6], 255);
  gl_set_draw_mode(0, 1);
  const uint16_t indices[2] = {1, 3};
  gl_short_rect_write(5, 5, 6, 5, indices);
  // The indices are read from the overlay once it is the read source. The normal source is put
  // back right after, so later reads see the normal planes.
  gl_overlay_read_source();
  uint16_t got[2] = {};
  gl_short_rect_read(5, 5, 6, 5, got);
  gl_normal_read_source();
  gl_set_draw_mode(0, 0);
  EXPECT_EQ(got[0], 1);
  EXPECT_EQ(got[1], 3);
}

TEST_F(GlFace, LinesBetweenShortPoints) {
  gl_set_draw_value(164);
  const int16_t a[2] = {5, 50}, b[2] = {60, 50};
  gl_draw_line(a, b);
  EXPECT_EQ(pixel(30, 50), (rgb{0, 255, 0}));
  // The row above stays black, so the line is no thicker upwards than its own row.
  EXPECT_EQ(pixel(30, 51), (rgb{0, 0, 0}));
}
