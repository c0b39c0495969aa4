/*
 * Turns a display object's box, hilited flag and colour block into calls on the gl_ layer. The
 * procedures that take a display_object match the type of its draw, erase, hilite and dehilite
 * slots. Plain drawing leaves the flag alone, while the hilite and dehilite families set it and
 * then repaint the object or xor its box. Text goes through one clipping routine, except in
 * draw_text_box, and glyph buttons get their centre and size from one face helper. The current
 * window and the draw value are state shared between calls, so the order of colour changes and
 * drawing matters.
 */
#include "core/demon_draw.h"

#include <cmath>
#include <cstring>

#include "core/gl.h"

namespace orvane {

namespace {

// Coordinates are worked out as int and narrowed only here. There is no range check, so a result
// outside int16 does not keep its value.
int16_t s16(int v) { return static_cast<int16_t>(v); }

int text_width(int font, const std::string& text) {
  int16_t extent[2] = {0, 0};
  gl_inq_text_extent(text.c_str(), extent, font);
  return extent[0];
}

int text_height(int font, const std::string& text) {
  int16_t extent[2] = {0, 0};
  gl_inq_text_extent(text.c_str(), extent, font);
  return extent[1];
}

void hline(int x0, int x1, int y) {
  const int16_t a[2] = {s16(x0), s16(y)}, b[2] = {s16(x1), s16(y)};
  gl_draw_line(a, b);
}

void vline(int x, int y0, int y1) {
  const int16_t a[2] = {s16(x), s16(y0)}, b[2] = {s16(x), s16(y1)};
  gl_draw_line(a, b);
}

void seg(int x0, int y0, int x1, int y1) {
  const int16_t a[2] = {s16(x0), s16(y0)}, b[2] = {s16(x1), s16(y1)};
  gl_draw_line(a, b);
}

void dot(int x, int y) {
  const int16_t p[2] = {s16(x), s16(y)};
  draw_point(p);
}

// Moves each side in by inset, so the size shrinks by twice that: a box of 10, 10, 20, 20 with
// inset 1 fills 11, 11, 18, 18.
void fill_inset(const int16_t* box, int inset, int number) {
  const int16_t b[4] = {s16(box[0] + inset), s16(box[1] + inset), s16(box[2] - 2 * inset),
                        s16(box[3] - 2 * inset)};
  gl_fill_box(b, number);
}

// Same geometry as fill_inset, but the colour is set as the current draw value and stays set after
// the call.
void outline_inset(const int16_t* box, int inset, int number) {
  const int16_t b[4] = {s16(box[0] + inset), s16(box[1] + inset), s16(box[2] - 2 * inset),
                        s16(box[3] - 2 * inset)};
  gl_set_draw_value(number);
  gl_draw_box_curr(b);
}

// The glyph colour: two above the face, or five above the hilited face.
int glyph_color(const display_object* o) {
  // Hilited entries lie six above the normal ones. From a base index of 100, the glyph gets 102
  // normally and 111 hilited, or 108 hilited in the alternative style.
  const int c = gl_get_color_map_index(nullptr, o->color_block) + (o->hilited ? 6 : 0);
  if (GL_AlternativeDrawStyle) return c + 2;
  return o->hilited ? c + 5 : c + 2;
}

void polygon(const float (*v)[2], int n) {
  // Room for eight vertices of x, y, z. Nothing checks n, so a caller with more than eight must
  // enlarge this array first.
  float points[8 * 3];
  for (int i = 0; i < n; ++i) {
    points[3 * i] = v[i][0];
    points[3 * i + 1] = v[i][1];
    points[3 * i + 2] = 0.0f;
  }
  gl_fill_polygon(points, nullptr, n);
}

void triangle(float ax, float ay, float bx, float by, float cx, float cy) {
  const float v[3][2] = {{ax, ay}, {bx, by}, {cx, cy}};
  polygon(v, 3);
}

void bar(float left, float width, float bottom, float top) {
  const float v[4][2] = {{left, bottom}, {left + width, bottom}, {left + width, top}, {left, top}};
  polygon(v, 4);
}

// The centre of the box and the glyph size s, kept as ints so that halves and quarters of s round
// to whole pixels.
struct glyph_frame {
  int cx, cy, s;
};

// The face goes down first, so the glyph lands on top of it, and the glyph colour is set last
// because triangle and bar take no colour. The size is the shorter side less shrink: a 48 x 24 box
// with shrink 12 gives s = 12.
glyph_frame bevelled_face(display_object* o, int shrink) {
  gl_bevelled_box(nullptr, o->box, o->color_block, o->hilited);
  gl_set_draw_value(glyph_color(o));
  const int w = o->box[2], h = o->box[3];
  return {o->box[0] + w / 2, o->box[1] + h / 2, std::min(w, h) - shrink};
}

int arrow(display_object* o, int direction) {
  gl_arrow_box(nullptr, o->box, o->color_block, o->hilited, direction);
  return 0;
}

using tri_face = void (*)(local_color_map*, const int16_t*, int, int);

// The hilite state is an argument and is not read from the object, so the plain draw procedures
// can pass 0 whatever the flag holds.
int tri(display_object* o, tri_face face, int hilited) {
  face(nullptr, o->box, o->color_block, hilited);
  return 0;
}

}  // namespace

// ---- thin wrappers ----

void move_abs(const int16_t* point) { gl_move_abs(point); }
void draw_abs(const int16_t* point) { gl_draw_abs(point); }
void draw_line_2d(const int16_t* a, const int16_t* b) { gl_draw_line(a, b); }
void draw_point(const int16_t* point) { gl_draw_line(point, point); }
void draw_text(int x, int y, int font, const char* text) { gl_draw_text(x, y, font, text); }
void inq_screen_size(int16_t* size) { gl_inq_screen_size(size); }
void set_clip_box(const int16_t* box) { gl_set_clip_box(box); }
void reset_clip_box() { gl_reset_clip_box(); }

// ---- text in boxes ----

std::string clip_text_left(int font, const char* text, int width, bool ellipsis) {
  if (!text || !*text) return {};
  const size_t length = std::strlen(text);
  std::string working = text;
  size_t dropped = 0;
  while (text_width(font, working) > width && dropped < length) {
    ++dropped;
    working = (ellipsis ? std::string("...") : std::string()) + (text + dropped);
  }
  // With the whole text dropped the result is empty, even if the ellipsis alone would fit.
  if (dropped == length) return {};
  return working;
}

void draw_text_left_box(int font, const char* text, const int16_t* box) {
  const std::string shown = clip_text_left(font, text, box[2], true);
  if (!shown.empty()) gl_draw_text(box[0], box[1], font, shown.c_str());
}

namespace {

void draw_hilite_text(display_object* o, int font, const std::string& shown, const int16_t* box,
                      int fill, int centre) {
  if (shown.empty()) return;
  const int w = text_width(font, shown);
  // Clipped text is never wider than box[2], so centring cannot move x left of the box.
  const int x = centre ? box[0] + (box[2] - w) / 2 : box[0];
  if (fill) {
    // The background covers only the measured extent of the text, not the whole box, and must be
    // painted before the text.
    const int16_t r[4] = {s16(x), box[1], s16(w), s16(text_height(font, shown))};
    gl_fill_box(r, 136);
  }
  set_color_d_o(o, o->hilited ? 7 : 1);
  gl_draw_text(x, box[1], font, shown.c_str());
}

}  // namespace

void draw_text_with_hilite(display_object* o, int font, const char* text, const int16_t* box,
                           int fill, int centre) {
  draw_hilite_text(o, font, clip_text_left(font, text, box[2], true), box, fill, centre);
}

void draw_text_with_hilite_save_clipped(display_object* o, int font, const char* text,
                                        std::string* out, const int16_t* box, int fill) {
  // Clipped without an ellipsis, so what out receives is an exact tail of text. It is stored
  // before drawing and is therefore also set when nothing fits.
  const std::string shown = clip_text_left(font, text, box[2], false);
  if (out) *out = shown;
  draw_hilite_text(o, font, shown, box, fill, 0);
}

// Centres both ways but does not clip: an 80 pixel text in a box at x = 100 of width 50 starts at
// 85 and overhangs both sides.
void draw_text_box(int font, const char* text, const int16_t* box) {
  if (!text || !*text) return;
  const std::string t = text;
  const int x = box[0] + box[2] / 2 - text_width(font, t) / 2;
  const int y = box[1] + box[3] / 2 - text_height(font, t) / 2;
  gl_draw_text(x, y, font, text);
}

// ---- fills ----

int fill_box_gray(display_object* o) {
  // The fill stays one pixel inside the box, leaving the edge to the frame.
  const int16_t inside[4] = {s16(o->box[0] + 1), s16(o->box[1] + 1), s16(o->box[2] - 2), s16(o->box[3] - 2)};
  gl_gray_box(inside, 3);
  gl_draw_box(o->box);
  return 0;
}

int fill_box_medium_gray(display_object* o) {
  const int16_t inside[4] = {s16(o->box[0] + 1), s16(o->box[1] + 1), s16(o->box[2] - 2), s16(o->box[3] - 2)};
  gl_gray_box(inside, 4);
  gl_draw_box(o->box);
  return 0;
}

int fill_box_light_gray(display_object* o) {
  gl_fill_box(o->box, 142);
  return 0;
}

int draw_box_dark_gray(display_object* o) {
  gl_draw_box(o->box);
  fill_inset(o->box, 1, 136);
  return 0;
}

// Fills the full box with the colour draw_box_dark_gray uses inside, which removes the frame as
// well.
int erase_box_dark_gray(display_object* o) {
  gl_fill_box(o->box, 136);
  return 0;
}

void gl_outline_fill_box(const int16_t* box) {
  gl_fill_box(box, 136);
  gl_draw_box(box);
}

int contrast_box(display_object* o) {
  gl_set_linestyle(1);
  gl_draw_box(o->box);
  // The line style persists between calls, so it goes back to 0 before the two inner outlines and
  // for later drawing.
  gl_set_linestyle(0);
  outline_inset(o->box, 1, 130);
  outline_inset(o->box, 2, 132);
  return 0;
}

// ---- cursors and circle ----

void boxcur(const int16_t* point) {
  // By the box convention this covers 3 pixels below the point to 2 above it: for x = 10, columns
  // 7 to 12.
  const int16_t b[4] = {s16(point[0] - 3), s16(point[1] - 3), 6, 6};
  gl_draw_box(b);
}

int nullcur(demon*) { return 0; }

// Plots n - 1 dots by turning the offset from the centre through a fixed step, so sine and cosine
// are computed once. With n = 5 the step is 1.57, giving four dots a quarter turn apart, the first
// at cx + r. Below 2 it draws nothing, which also keeps n = 1 from dividing by zero.
void draw_circle(int cx, int cy, int r, int n) {
  if (n < 2) return;
  const double step = 6.28 / (n - 1);
  double x = cx + r, y = cy;
  const double c = std::cos(step), s = std::sin(step);
  for (int i = 0; i < n - 1; ++i) {
    // Only the plotted copy is truncated; x and y stay double, so this rounding does not build up
    // around the circle.
    dot(static_cast<int>(x), static_cast<int>(y));
    const double dx = x - cx, dy = y - cy;
    x = cx + dx * c - dy * s;
    y = cy + dx * s + dy * c;
  }
}

// ---- glyph buttons ----

int gl_up_arrow_box_draw(display_object* o) { return arrow(o, 0); }
int gl_right_arrow_box_draw(display_object* o) { return arrow(o, 1); }
int gl_down_arrow_box_draw(display_object* o) { return arrow(o, 2); }
int gl_left_arrow_box_draw(display_object* o) { return arrow(o, 3); }

int gl_double_right_arrow_box_draw(display_object* o) {
  const glyph_frame g = bevelled_face(o, 12);
  // Each triangle is s long and the two meet at cx, so the pair spans 2 * s. The half height h is
  // an integer division made before the conversion to float.
  const float cx = g.cx, cy = g.cy, s = g.s, h = g.s / 2;
  triangle(cx, cy, cx - s, cy - h, cx - s, cy + h);
  triangle(cx + s, cy, cx, cy - h, cx, cy + h);
  return 0;
}

int gl_double_left_arrow_box_draw(display_object* o) {
  const glyph_frame g = bevelled_face(o, 12);
  const float cx = g.cx, cy = g.cy, s = g.s, h = g.s / 2;
  triangle(cx - s, cy, cx, cy - h, cx, cy + h);
  triangle(cx, cy, cx + s, cy - h, cx + s, cy + h);
  return 0;
}

int gl_jog_left_draw(display_object* o) {
  const glyph_frame g = bevelled_face(o, 8);
  // In a 40 x 40 box s = 32, h = 16 and q = 8: the triangle runs from cx - 19 to cx - 3, and the
  // bars from cx to cx + 7 and cx + 9 to cx + 16. The bars have width only from s = 8 up, a
  // shorter side of 16.
  const int h = g.s / 2, q = g.s / 4;
  const float bottom = g.cy - h, top = g.cy + h;
  triangle(g.cx - h - 3, g.cy, g.cx - 3, bottom, g.cx - 3, top);
  bar(g.cx, q - 1, bottom, top);
  bar(g.cx + q + 1, q - 1, bottom, top);
  return 0;
}

int gl_jog_right_draw(display_object* o) {
  const glyph_frame g = bevelled_face(o, 8);
  const int h = g.s / 2, q = g.s / 4;
  const float bottom = g.cy - h, top = g.cy + h;
  triangle(g.cx + 3, bottom, g.cx + 3 + h, g.cy, g.cx + 3, top);
  bar(g.cx - h, q - 1, bottom, top);
  bar(g.cx - h + q + 1, q - 1, bottom, top);
  return 0;
}

int gl_stop_draw(display_object* o) {
  const glyph_frame g = bevelled_face(o, 8);
  const int h = g.s / 2;
  bar(g.cx - h, g.s, g.cy - h + 1, g.cy + h);
  return 0;
}

// ---- rounded box ----

int rounded_box(display_object* o) {
  // R and T are the last column and row inside the box, hence the - 1. The corner steps take 4
  // pixels from each end, so both sides should be at least 9.
  const int x = o->box[0], y = o->box[1], R = x + o->box[2] - 1, T = y + o->box[3] - 1;
  gl_set_draw_value(136);
  hline(x + 4, R - 4, y);
  hline(x + 4, R - 4, T);
  hline(x + 3, R - 3, y + 1);
  for (int row : {y + 2, y + 3, T - 3, T - 2}) hline(x + 1, R - 1, row);
  for (int row = y + 4; row <= T - 4; ++row) hline(x, R, row);
  hline(x + 2, R - 2, T - 1);
  // The outline goes over the finished fill, following the same stepped corners; drawn earlier,
  // the fill rows would cover it.
  gl_set_draw_value(128);
  hline(x + 4, R - 4, y);
  hline(x + 4, R - 4, T);
  vline(x, y + 4, T - 4);
  vline(R, y + 4, T - 4);
  for (int row : {y + 1, T - 1}) {
    dot(x + 2, row), dot(x + 3, row), dot(R - 3, row), dot(R - 2, row);
  }
  for (int col : {x + 1, R - 1}) {
    dot(col, y + 2), dot(col, y + 3), dot(col, T - 3), dot(col, T - 2);
  }
  return 0;
}

int erase_rounded_box(display_object* o) {
  gl_fill_box(o->box, 130);
  return 0;
}

int hilite_rounded_box(display_object* o) {
  // Applying xor twice restores the pixels, so a repeated hilite would undo itself. The flag lets
  // each change through once, and dehilite_rounded_box mirrors this.
  if (o->hilited) return 0;
  o->hilited = 255;
  xor_box(o->box);
  return 0;
}

int dehilite_rounded_box(display_object* o) {
  if (!o->hilited) return 0;
  o->hilited = 0;
  xor_box(o->box);
  return 0;
}

// ---- bevelled frame ----

int beveled_box(display_object* o) {
  // Sets no colour: lines and dots use whatever draw value is current. The bottom is four solid
  // rows, the sides and top are dotted, and the corners are placed by hand.
  const int x = o->box[0], y = o->box[1], R = x + o->box[2] - 1, T = y + o->box[3] - 1;
  for (int row = y; row <= y + 3; ++row) hline(x + 4, R - 4, row);
  for (int j = y + 4; j <= T - 4; ++j) {
    // Row parity, kept at 0 or 1 for negative rows too, where j % 2 alone can be -1. Even rows dot
    // columns x and x + 2, odd rows x + 1 and x + 3, giving a checkerboard four pixels wide.
    const int p = ((j % 2) + 2) % 2;
    dot(x + p, j), dot(x + p + 2, j);
    dot(R - p, j), dot(R - p - 2, j);
  }
  hline(x + 4, R - 3, T);
  // The top edge repeats a three-dot pattern every four pixels.
  for (int u = x + 4; u < R - 3; u += 4) {
    dot(u + 2, T - 3), dot(u, T - 2), dot(u + 3, T - 1);
  }
  seg(x, y + 1, x + 2, y + 3);
  dot(x, y + 3);
  seg(x + 1, y, x + 3, y);
  seg(x + 2, y + 1, x + 3, y + 1);
  dot(x + 3, y + 2);
  dot(x, T - 3);
  seg(x, T - 1, x + 2, T - 3);
  dot(x + 3, T - 2), dot(x + 3, T), dot(x + 1, T);
  dot(R - 2, T - 2);
  seg(R - 2, T - 3, R, T - 1);
  dot(R, T - 3), dot(R - 1, T);
  seg(R - 3, y, R - 1, y);
  seg(R - 3, y + 1, R - 2, y + 1);
  dot(R - 3, y + 2);
  seg(R - 2, y + 3, R, y + 1);
  dot(R, y + 3);
  return 0;
}

namespace {

void xor_inset(display_object* o) {
  // The xor stays two pixels inside each side, leaving the outer part of the frame as drawn.
  const int16_t b[4] = {s16(o->box[0] + 2), s16(o->box[1] + 2), s16(o->box[2] - 4), s16(o->box[3] - 4)};
  xor_box(b);
}

}  // namespace

int hilite_beveled_box(display_object* o) {
  if (o->hilited) return 0;
  o->hilited = 255;
  xor_inset(o);
  return 0;
}

int dehilite_beveled_box(display_object* o) {
  if (!o->hilited) return 0;
  o->hilited = 0;
  xor_inset(o);
  return 0;
}

// ---- outlined box ----

int draw_outlined_box(display_object* o) {
  // Picks the entry from the flag, so the hilite and dehilite procedures must change the flag
  // before calling this. The frame follows the fill so that it is not painted over.
  set_color_d_o(o, o->hilited ? 6 : 0);
  gl_fill_box_curr(o->box);
  gl_draw_box(o->box);
  return 0;
}

int hilite_outlined_box(display_object* o) {
  if (o->hilited) return 0;
  o->hilited = 255;
  return draw_outlined_box(o);
}

int dehilite_outlined_box(display_object* o) {
  if (!o->hilited) return 0;
  o->hilited = 0;
  return draw_outlined_box(o);
}

// ---- bevel buttons ----

int draw_bn(display_object* o) {
  gl_bevelled_box(nullptr, o->box, o->color_block, 0);
  return 0;
}

int hilite_bn(display_object* o) {
  if (o->hilited) return 0;
  o->hilited = 255;
  gl_bevelled_box(nullptr, o->box, o->color_block, 255);
  return 0;
}

int dehilite_bn(display_object* o) {
  if (!o->hilited) return 0;
  o->hilited = 0;
  gl_bevelled_box(nullptr, o->box, o->color_block, 0);
  return 0;
}

// ---- triangle buttons ----

int draw_up_tri(display_object* o) { return tri(o, gl_up_tri, 0); }
int draw_down_tri(display_object* o) { return tri(o, gl_down_tri, 0); }
int draw_left_tri(display_object* o) { return tri(o, gl_left_tri, 0); }
int draw_right_tri(display_object* o) { return tri(o, gl_right_tri, 0); }

// Pastes the direction into both the function names and the gl_ face, so up yields hilite_up_tri
// and dehilite_up_tri on gl_up_tri. Each does nothing when the flag already has the wanted state.
#define ORVANE_TRI_PAIR(dir)                    \
  int hilite_##dir##_tri(display_object* o) {   \
    if (o->hilited) return 0;                   \
    o->hilited = 255;                           \
    return tri(o, gl_##dir##_tri, 255);         \
  }                                             \
  int dehilite_##dir##_tri(display_object* o) { \
    if (!o->hilited) return 0;                  \
    o->hilited = 0;                             \
    return tri(o, gl_##dir##_tri, 0);           \
  }
ORVANE_TRI_PAIR(up)
ORVANE_TRI_PAIR(down)
ORVANE_TRI_PAIR(left)
ORVANE_TRI_PAIR(right)
#undef ORVANE_TRI_PAIR

int do_hilite_bn(display_object* o) {
  o->hilited = 255;
  return o->draw ? o->draw(o) : 0;
}

int do_dehilite_bn(display_object* o) {
  o->hilited = 0;
  return o->draw ? o->draw(o) : 0;
}

int null_draw(display_object*) { return 0; }

int arrow_switch_draw(display_object* o) {
  // The other procedures here draw into whichever window is current; this one calls set_win_do for
  // its object first.
  set_win_do(o);
  arrow_pulldown_switch_box(nullptr, o->box, o->color_block, o->hilited, 0);
  return 0;
}

}  // namespace orvane
