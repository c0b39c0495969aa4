// Primitive drawing in the current window: points, lines, circles, polygons,
// boxes in colour numbers, the bevelled and arrow buttons, screen-door
// transparency.

#include <algorithm>
#include <cstdio>

#include "core/gl.h"
#include "core/gl_internal.h"
#include "platform/gfx/gfx.h"

namespace orvane {

namespace {

// Turns point arrays and x, y, width, height boxes into gfx calls on the current window. The box
// functions ending in _curr use the draw value already set, while gl_fill_box and gl_draw_box set
// one first and leave it set. Buttons are built in layers: gl_bevelled_box paints a face and four
// edges in colour numbers counted from a block's first index, and gl_arrow_box puts a triangle on
// top.
constexpr int kMaxFillVertices = 256;
int16_t transparency_flag = 0;
int16_t zbuffering_flag = 0;

// Limits a count to 0 to kMaxFillVertices: 300 gives 256 and a warning, with the remaining
// vertices dropped, and -1 gives 0.
int fill_count(int n) {
  if (n > kMaxFillVertices) {
    std::printf("Warning: too many fill vertices\n");
    return kMaxFillVertices;
  }
  return n < 0 ? 0 : n;
}

void fill_quad(local_color_map* map, const int16_t pts[4][2], int number) {
  gl_set_draw_value_map(map, number);
  gfx::polf2s(4, pts);
}

void box_in_map(local_color_map* map, const int16_t box[4], int number) {
  gl_set_draw_value_map(map, number);
  gl_fill_box_curr(box);
}

// The explicit cast is needed because int sums can't be narrowed implicitly inside the braced
// int16_t arrays below.
int16_t s16(int v) { return static_cast<int16_t>(v); }

}  // namespace

// ---- points and lines ----

void gl_move_2d(const float p[2]) { gfx::move2(p[0], p[1]); }
void gl_draw_2d(const float p[2]) { gfx::draw2(p[0], p[1]); }
void gl_move_3d(const float p[3]) { gfx::move(p[0], p[1], p[2]); }
void gl_draw_3d(const float p[3]) { gfx::draw(p[0], p[1], p[2]); }
void gl_move_abs(const int16_t p[2]) { gfx::move2s(p[0], p[1]); }
void gl_draw_abs(const int16_t p[2]) { gfx::draw2s(p[0], p[1]); }
void gl_draw_point_2d(const float p[2]) { gfx::pnt2(p[0], p[1]); }
void gl_draw_bezier() {}

// ---- circles ----

void gl_draw_circle(const float centre[2], double radius) {
  gfx::circ(centre[0], centre[1], static_cast<float>(radius));
}
void gl_draw_circle2d(const float centre[2], double radius) { gl_draw_circle(centre, radius); }
void gl_fill_circle(const float centre[2], double radius) {
  gfx::circf(centre[0], centre[1], static_cast<float>(radius));
}
void gl_circle(float x, float y, float radius) { gfx::circf(x, y, radius); }
void gl_fill_circ(const int16_t box[4]) {
  // The radius is half the width, and the height only moves the centre. Halves are cut to
  // integers: {10, 20, 31, 40} gives centre (25, 40) and radius 15.
  gfx::circfi(box[0] + box[2] / 2, box[1] + box[3] / 2, box[2] / 2);
}
void gl_draw_circ(const int16_t box[4]) {
  gfx::circi(box[0] + box[2] / 2, box[1] + box[3] / 2, box[2] / 2);
}

// ---- polygons ----

void gl_fill_polygon(const float* points, const float* colors, int n) {
  n = fill_count(n);
  gfx::bgnpolygon();
  for (int i = 0; i < n; ++i) {
    // A vertex takes the colour current when it is sent, so its RGB triple has to go first. With
    // null colors the whole polygon keeps the current colour.
    if (colors) gfx::c3f(colors + 3 * i);
    gfx::v3f(points + 3 * i);
  }
  gfx::endpolygon();
}

void gl_fill_polygon2d(const float* points, const float* colors, int n) {
  n = fill_count(n);
  gfx::bgnpolygon();
  for (int i = 0; i < n; ++i) {
    if (colors) gfx::c3f(colors + 3 * i);
    gfx::v2f(points + 2 * i);
  }
  gfx::endpolygon();
}

void gl_fill_poly(int n, const int16_t* points, int number) {
  gl_set_fill_value(number);
  n = fill_count(n);
  gfx::polf2s(n, reinterpret_cast<const int16_t(*)[2]>(points));
}

// ---- boxes ----

void gl_fill_box(const int16_t box[4], int number) {
  gl_set_draw_value(number);
  gl_fill_box_curr(box);
}

void gl_fill_box_curr(const int16_t box[4]) {
  // The second corner is part of the rectangle, hence the -1: x 10 with width 100 fills columns 10
  // to 109.
  gfx::rectfi(box[0], box[1], box[0] + box[2] - 1, box[1] + box[3] - 1);
}

void gl_fill_rect_curr(int x, int y, int w, int h) { gfx::rectfi(x, y, x + w - 1, y + h - 1); }

void gl_draw_box(const int16_t box[4]) {
  gl_set_draw_value(128);
  gl_draw_box_curr(box);
}

void gl_draw_box_curr(const int16_t box[4]) {
  gfx::recti(box[0], box[1], box[0] + box[2] - 1, box[1] + box[3] - 1);
}

void gl_clearscreen() { gfx::clear(); }

void gl_bevelled_box(local_color_map* map, const int16_t box[4], int block, int hilited) {
  const int x = box[0], y = box[1], w = box[2], h = box[3];
  // Hilited colours lie six above the plain ones: with a first index of 20 a plain box uses 20 and
  // 22 to 25, a hilited one 26 and 28 to 31. Only the low 16 bits of hilited are tested.
  const int c = gl_get_color_map_index(map, block) + ((hilited & 0xFFFF) ? 6 : 0);
  // Width and height must exceed 5 to leave a face. At x 0 and width 40 the face covers columns 2
  // to 36, and the right edge, painted later, reaches in to column 37.
  const int16_t face[4] = {s16(x + 2), s16(y + 2), s16(w - 5), s16(h - 5)};
  box_in_map(map, face, c);
  const int16_t x0 = s16(x), y0 = s16(y), x1 = s16(x + w - 1), y1 = s16(y + h - 1);
  const int16_t ix0 = s16(x + 2), iy0 = s16(y + 2), ix1 = s16(x + w - 3), iy1 = s16(y + h - 3);
  // Neighbouring edges share the slanted side from an outer corner to the point two pixels inside
  // it, so the four quads meet without gaps.
  const int16_t left[4][2] = {{x0, y0}, {x0, y1}, {ix0, iy1}, {ix0, iy0}};
  const int16_t bottom[4][2] = {{x0, y0}, {ix0, iy0}, {ix1, iy0}, {x1, y0}};
  const int16_t right[4][2] = {{x1, y0}, {ix1, iy0}, {ix1, iy1}, {x1, y1}};
  const int16_t top[4][2] = {{x0, y1}, {x1, y1}, {ix1, iy1}, {ix0, iy1}};
  fill_quad(map, left, c + 2);
  fill_quad(map, bottom, c + 3);
  fill_quad(map, right, c + 4);
  fill_quad(map, top, c + 5);
}

void gl_arrow_box(local_color_map* map, const int16_t box[4], int block, int hilited,
                  int direction) {
  gl_bevelled_box(map, box, block, hilited);
  const int x = box[0], y = box[1], w = box[2], h = box[3];
  // Taking 8 off the shorter side leaves a margin of 4 at each end, so that side must be longer
  // than 8. A 40 x 24 box at (0, 0) gives s 16, half 8 and centre (20, 12): the arrow spans x 12
  // to 28 and y 4 to 20.
  const int s = std::min(w, h) - 8;
  const float half = s / 2.0f;
  const float cx = static_cast<float>(x + w / 2), cy = static_cast<float>(y + h / 2);
  // The cases set only x and y, but gl_fill_polygon reads three floats a vertex, so z has to start
  // at 0.
  float v[3][3] = {};
  // With y growing upwards, 0 points up, 1 right, 2 down and 3 left. The vertices run
  // counter-clockwise in each case.
  switch (direction) {
    case 0:
      v[0][0] = cx - half, v[0][1] = cy - half;
      v[1][0] = cx + half, v[1][1] = cy - half;
      v[2][0] = cx, v[2][1] = cy + half;
      break;
    case 1:
      v[0][0] = cx - half, v[0][1] = cy + half;
      v[1][0] = cx - half, v[1][1] = cy - half;
      v[2][0] = cx + half, v[2][1] = cy;
      break;
    case 2:
      v[0][0] = cx - half, v[0][1] = cy + half;
      v[1][0] = cx, v[1][1] = cy - half;
      v[2][0] = cx + half, v[2][1] = cy + half;
      break;
    case 3:
      v[0][0] = cx - half, v[0][1] = cy;
      v[1][0] = cx + half, v[1][1] = cy - half;
      v[2][0] = cx + half, v[2][1] = cy + half;
      break;
    default:
      // An unknown direction leaves the bevelled box in place without an arrow.
      return;
  }
  const int c = gl_get_color_map_index(map, block) + ((hilited & 0xFFFF) ? 6 : 0);
  // The arrow borrows an edge colour: the left edge's when plain, the top edge's when hilited,
  // which is 11 above the block's first index.
  gl_set_draw_value_map(map, (hilited & 0xFFFF) ? c + 5 : c + 2);
  gl_fill_polygon(&v[0][0], nullptr, 3);
}

// ---- transparency and depth ----

// Values outside 0-1 would name patterns that were never registered.
void gl_set_transparency_value(double t) {
  // Higher pattern numbers are sparser, since gl_init_pixel_pattern registers level k as pattern
  // 17 - k. A t of 0.5 picks pattern 8, which is level 9 with 144 of 256 pixels set.
  const int n = static_cast<int>(16 * t);
  gfx::setpattern(n < 0 ? 0 : (n > 16 ? 16 : n));
}

int gl_enable_transparency() {
  const int answer = gl_detail::gdesc(gfx::GD_BLEND);
  // Without blending in the hardware the flag keeps its earlier value, and the caller learns of it
  // from the zero returned.
  if (answer) transparency_flag = 255;
  return answer;
}
void gl_disable_transparency() { transparency_flag = 0; }
void gl_enable_zbuffering() { zbuffering_flag = 255; }
void gl_disable_zbuffering() { zbuffering_flag = 0; }
int gl_inq_transparency() { return transparency_flag; }
int gl_inq_zbuffering() { return zbuffering_flag; }
void gl_transparency_on() {}
void gl_transparency_off() {}
void gl_z_buffer(int) {}
void gl_z_clear() {}

}  // namespace orvane
