/*
 * Draws shapes into a 100 by 100 window and reads the pixels back. The fixture clears the window
 * to black first, so a pixel of another colour was drawn by the test. A shape is checked by the
 * smallest box around it or by chosen points inside, on and beside its edges. Plain shapes take
 * the current draw value or a number passed in, while bevelled boxes count their colours from the
 * first number of a block. Boxes are x, y, width and height.
 */
#include <vector>

#include "gl_test_support.h"

using namespace orvane;
using gltest::GlTest;
using gltest::rgb;

namespace {

const rgb kBlack{0, 0, 0};
const rgb kWhite{255, 255, 255};

// The smallest box holding every pixel that is not black.
struct extent {
  // Starts inside out, with the low corner far past the window and the high one at -1. The first
  // pixel found sets all four values, and an empty picture leaves x1 and y1 at -1.
  int x0 = 1 << 20, y0 = 1 << 20, x1 = -1, y1 = -1;
};

extent drawn(int w, int h) {
  std::vector<uint8_t> px(static_cast<size_t>(w) * h * 4);
  // The corners are inclusive, hence w - 1 and h - 1.
  gfx::lrectread(0, 0, w - 1, h - 1, px.data());
  extent e;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      // A pixel is four bytes: alpha, blue, green, red. Byte 0 is left out of the check, since
      // opaque black would otherwise count as drawn.
      const uint8_t* p = &px[(static_cast<size_t>(y) * w + x) * 4];
      if (p[1] || p[2] || p[3]) {
        e.x0 = std::min(e.x0, x), e.y0 = std::min(e.y0, y);
        e.x1 = std::max(e.x1, x), e.y1 = std::max(e.y1, y);
      }
    }
  return e;
}

class GlDraw : public GlTest {
 protected:
  void SetUp() override {
    GlTest::SetUp();
    open(0, 0, 100, 100);
    // The clear fills with the current draw value, so black is set before it.
    gl_set_draw_value(130);
    gfx::clear();
  }
};

}  // namespace

TEST_F(GlDraw, FillBoxCoversExactlyTheBox) {
  const int16_t box[4] = {10, 20, 30, 40};
  gl_fill_box(box, 132);
  // The last column is 10 + 30 - 1 = 39 and the last row 20 + 40 - 1 = 59.
  const extent e = drawn(100, 100);
  EXPECT_EQ(e.x0, 10);
  EXPECT_EQ(e.x1, 39);
  EXPECT_EQ(e.y0, 20);
  EXPECT_EQ(e.y1, 59);
  EXPECT_EQ(pixel(25, 40), kWhite);
}

TEST_F(GlDraw, DrawBoxOutlinesTheSameRectangleInNumber128) {
  const int16_t box[4] = {10, 20, 30, 40};
  gl_draw_box(box);
  const extent e = drawn(100, 100);
  EXPECT_EQ(e.x0, 10);
  EXPECT_EQ(e.x1, 39);
  EXPECT_EQ(e.y0, 20);
  EXPECT_EQ(e.y1, 59);
  // The outline has the colour of number 128 although the draw value is 130. gl_draw_box_curr,
  // further down, takes the draw value instead.
  const rgb outline{63, 63, 63};
  EXPECT_EQ(pixel(10, 30), outline);
  EXPECT_EQ(pixel(39, 30), outline);
  EXPECT_EQ(pixel(20, 59), outline);
  EXPECT_EQ(pixel(20, 20), outline);
  EXPECT_EQ(pixel(20, 30), kBlack);
  gl_set_draw_value(157);
  gl_draw_box_curr(box);
  EXPECT_EQ(pixel(10, 30), (rgb{255, 0, 0}));
}

TEST_F(GlDraw, BoxCircleHasIntegerCentreAndHalfTheWidthAsRadius) {
  const int16_t box[4] = {10, 10, 21, 40};  // centre (20, 30), radius 10
  gl_set_draw_value(132);
  gl_fill_circ(box);
  const extent e = drawn(100, 100);
  // A shape centred on (20, 30) has edges that add up to 40 and 60 whatever its exact radius. The
  // radius itself may come out as 9 or 10 pixels.
  EXPECT_EQ(e.x0 + e.x1, 40);
  EXPECT_EQ(e.y0 + e.y1, 60);
  EXPECT_GE(e.x1 - 20, 9);
  EXPECT_LE(e.x1 - 20, 10);
  // The filled circle is wiped out first, or its white centre would hide that the outlined one is
  // hollow.
  gl_set_draw_value(130);
  gfx::clear();
  gl_set_draw_value(132);
  gl_draw_circ(box);
  EXPECT_EQ(pixel(20, 30), kBlack);
  EXPECT_EQ(pixel(30, 30), kWhite);
}

TEST_F(GlDraw, CirclesFromFloatCentres) {
  const float centre[2] = {50, 50};
  gl_set_draw_value(132);
  gl_fill_circle(centre, 5.0);
  EXPECT_EQ(pixel(50, 50), kWhite);
  // Six pixels above the centre is outside the radius of 5.
  EXPECT_EQ(pixel(50, 56), kBlack);
  gl_set_draw_value(157);
  gl_draw_circle2d(centre, 10.0);
  EXPECT_EQ(pixel(60, 50), (rgb{255, 0, 0}));
  EXPECT_EQ(pixel(50, 50), kWhite);
  // This one is filled: its centre takes the current red.
  gl_circle(20, 20, 3);
  EXPECT_EQ(pixel(20, 20), (rgb{255, 0, 0}));
}

TEST_F(GlDraw, BevelledBoxFaceAndBevelsTakeTheBlocksColours) {
  const int16_t box[4] = {10, 10, 20, 20};
  const int block = gl_inquire_bevel_button_block();
  for (int hilited : {0, 1, 0x10000}) {
    gl_bevelled_box(nullptr, box, block, hilited);
    // The block holds two sets of six colours, and hilited boxes use the second, so the face is
    // 136 or 142. 0x10000 has no bit set in its low half and counts as not hilited.
    const int c = 136 + ((hilited & 0xFFFF) ? 6 : 0);
    // Face x + 2 .. x + 16 (15 pixels), bevels two pixels wide.
    EXPECT_EQ(pixel(12, 12), number(c)) << hilited;
    EXPECT_EQ(pixel(26, 26), number(c)) << hilited;
    EXPECT_EQ(pixel(10, 20), number(c + 2)) << "left " << hilited;
    EXPECT_EQ(pixel(11, 20), number(c + 2)) << "left " << hilited;
    EXPECT_EQ(pixel(20, 10), number(c + 3)) << "bottom " << hilited;
    EXPECT_EQ(pixel(28, 20), number(c + 4)) << "right " << hilited;
    EXPECT_EQ(pixel(20, 28), number(c + 5)) << "top " << hilited;
    // Where the face meets the bevels no background row or column is left.
    EXPECT_EQ(pixel(20, 26), number(c)) << hilited;
    EXPECT_EQ(pixel(20, 27), number(c + 5)) << "top inner row " << hilited;
    EXPECT_EQ(pixel(16, 20), number(c)) << hilited;
    EXPECT_EQ(pixel(27, 20), number(c + 4)) << "right inner column " << hilited;
  }
}

TEST_F(GlDraw, BevelledBoxInALocalMapUsesThatMap) {
  local_color_map* m = gl_create_local_color_map(16, 4);
  // Red is ten times the entry's offset, so a pixel tells which entry was used: 20 is entry 2, and
  // 110 is entry 11, the hilited top bevel.
  for (int i = 0; i < 12; ++i) gl_map_color(m, 300 + i, 10 * i, 0, 0);
  // Makes a block of the twelve numbers from 300, which already have their colours. The block
  // number belongs to this map, so the two are passed together below.
  const int block = gl_define_color_block(m, 300, 300, 12);
  const int16_t box[4] = {10, 10, 20, 20};
  gl_bevelled_box(m, box, block, 0);
  EXPECT_EQ(pixel(15, 15), (rgb{0, 0, 0}));
  EXPECT_EQ(pixel(10, 20), (rgb{20, 0, 0}));
  EXPECT_EQ(pixel(20, 11), (rgb{30, 0, 0}));
  EXPECT_EQ(pixel(28, 20), (rgb{40, 0, 0}));
  EXPECT_EQ(pixel(20, 28), (rgb{50, 0, 0}));
  gl_bevelled_box(m, box, block, 1);
  EXPECT_EQ(pixel(15, 15), (rgb{60, 0, 0}));
  EXPECT_EQ(pixel(20, 28), (rgb{110, 0, 0}));
  gl_destroy_local_color_map(&m);
}

TEST_F(GlDraw, ArrowBoxTriangleIsCentredWithSideMinusEight) {
  // A 20 x 30 box at (10, 10): centre (20, 25), half 6, so the triangle
  // lies in x 14..26 and y 19..31.
  const int16_t box[4] = {10, 10, 20, 30};
  const int block = gl_inquire_bevel_button_block();
  // The tip points up for 0, right for 1, down for 2 and left for 3, with y growing upwards. The
  // outside points lie in a corner of the square next to the tip, where a triangle turned the
  // wrong way would leave arrow colour.
  struct {
    int direction;
    int tip[2];      // inside, next to the tip
    int outside[2];  // inside the triangle's square, off the triangle
  } cases[] = {{0, {20, 29}, {15, 30}}, {1, {24, 25}, {25, 30}},
               {2, {20, 21}, {15, 20}}, {3, {16, 25}, {15, 30}}};
  const rgb arrow = number(138), face = number(136);
  for (const auto& c : cases) {
    gl_set_draw_value(130);
    gfx::clear();
    gl_arrow_box(nullptr, box, block, 0, c.direction);
    EXPECT_EQ(pixel(20, 25), arrow) << c.direction;
    EXPECT_EQ(pixel(c.tip[0], c.tip[1]), arrow) << c.direction;
    EXPECT_EQ(pixel(c.outside[0], c.outside[1]), face) << c.direction;
    // (13, 25) is one column left of the triangle's square and (20, 17) two rows below it, so a
    // triangle drawn too large would show here.
    EXPECT_EQ(pixel(13, 25), face) << c.direction;
    EXPECT_EQ(pixel(20, 17), face) << c.direction;
  }
  gl_arrow_box(nullptr, box, block, 1, 0);
  EXPECT_EQ(pixel(20, 25), number(147));  // hilited: entry 11
  EXPECT_EQ(pixel(13, 25), number(142));
}

TEST_F(GlDraw, PolygonsWithAndWithoutVertexColours) {
  const float tri[9] = {10, 10, 0, 60, 10, 0, 10, 60, 0};
  gl_set_draw_value(132);
  gl_fill_polygon(tri, nullptr, 3);
  // The slanted side runs along x + y = 70: (20, 20) adds up to 40 and is inside, (50, 50) adds up
  // to 100 and is outside.
  EXPECT_EQ(pixel(20, 20), kWhite);
  EXPECT_EQ(pixel(50, 50), kBlack);
  const float square[8] = {70, 70, 90, 70, 90, 90, 70, 90};
  // One red, green and blue triple for each corner. These colours take the place of the white draw
  // value, which the triangle above used because its colour list was null.
  const float reds[12] = {1, 0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 0};
  gl_fill_polygon2d(square, reds, 4);
  EXPECT_EQ(pixel(80, 80), (rgb{255, 0, 0}));
  const int16_t quad[8] = {0, 90, 5, 90, 5, 95, 0, 95};
  gl_fill_poly(4, quad, 164);
  EXPECT_EQ(pixel(2, 92), (rgb{0, 255, 0}));
}

TEST_F(GlDraw, TooManyFillVerticesWarnOnceAndDrawTheFirst256) {
  // A square, then repeats of its last corner up to 256 vertices, then points
  // far away that must not be drawn.
  const float square[12] = {10, 10, 0, 40, 10, 0, 40, 40, 0, 10, 40, 0};
  std::vector<float> big(square, square + 12);
  // Repeating the last corner adds no area, so the count reaches 256 with the square unchanged.
  // The 44 points that follow would stretch the shape towards (95, 95).
  for (int i = 4; i < 256; ++i) big.insert(big.end(), {10, 40, 0});
  for (int i = 256; i < 300; ++i) big.insert(big.end(), {95, 95, 0});
  gl_set_draw_value(132);
  testing::internal::CaptureStdout();
  gl_fill_polygon(big.data(), nullptr, 300);
  // The whole output is compared, so 44 vertices too many must give one line and not 44.
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "Warning: too many fill vertices\n");
  EXPECT_EQ(pixel(25, 25), kWhite);
  EXPECT_EQ(pixel(80, 80), kBlack);
}

TEST_F(GlDraw, LinesAndPoints) {
  gl_set_draw_value(132);
  // A move sets the start and the draw that follows runs from there to its own point. The float,
  // short and three-dimensional pairs are tried in turn on separate lines.
  const float a[2] = {5, 5}, b[2] = {5, 50};
  gl_move_2d(a);
  gl_draw_2d(b);
  EXPECT_EQ(pixel(5, 30), kWhite);
  const int16_t c[2] = {20, 5}, d[2] = {60, 5};
  gl_move_abs(c);
  gl_draw_abs(d);
  EXPECT_EQ(pixel(40, 5), kWhite);
  const float p3[3] = {70, 70, 0}, q3[3] = {90, 70, 0};
  gl_move_3d(p3);
  gl_draw_3d(q3);
  EXPECT_EQ(pixel(80, 70), kWhite);
  const float pt[2] = {33, 66};
  gl_draw_point_2d(pt);
  EXPECT_EQ(pixel(33, 66), kWhite);
  gl_draw_bezier();
}

TEST_F(GlDraw, ClearScreenAndRectInTheCurrentColour) {
  gl_set_draw_value(157);
  gl_clearscreen();
  EXPECT_EQ(pixel(99, 99), (rgb{255, 0, 0}));
  gl_set_draw_value(164);
  // The numbers are x, y, width and height: columns 1 to 3 and rows 2 to 5. (3, 5) is the top
  // right pixel of the rectangle and (4, 5) lies just beside it.
  gl_fill_rect_curr(1, 2, 3, 4);
  EXPECT_EQ(pixel(3, 5), (rgb{0, 255, 0}));
  EXPECT_EQ(pixel(4, 5), (rgb{255, 0, 0}));
}

TEST_F(GlDraw, TransparencyAndDepthFlagsAreStateOnly) {
  EXPECT_EQ(gl_enable_transparency(), 1);
  // The inquiries answer 255 for on and 0 for off, so their result is not to be compared with 1.
  EXPECT_EQ(gl_inq_transparency(), 255);
  gl_disable_transparency();
  EXPECT_EQ(gl_inq_transparency(), 0);
  gl_enable_zbuffering();
  EXPECT_EQ(gl_inq_zbuffering(), 255);
  gl_disable_zbuffering();
  EXPECT_EQ(gl_inq_zbuffering(), 0);
  gl_z_buffer(1);
  // The library's own depth buffer stays off although gl_z_buffer was given 1.
  EXPECT_FALSE(gfx::getzbuffer());
  gl_set_transparency_value(3.0);  // past 1: the sparsest pattern
  EXPECT_EQ(gfx::getpattern(), 16);
  // Values below 0 are treated as 0, which is pattern 0.
  gl_set_transparency_value(-1.0);
  EXPECT_EQ(gfx::getpattern(), 0);
}
