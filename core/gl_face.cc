// Button faces (pull-down switches, chiselled and triangle buttons), text at
// a point in a UI font, grey boxes, pixel rectangles, and the switched-off
// rectangle saving and clipping.


#include "core/gl.h"
#include "platform/gfx/gfx.h"

namespace orvane {

namespace {

// Draws button faces, text and grey boxes on top of the basic box functions, and passes pixel
// rectangles to and from gfx. The triangle buttons work out three corner points and hand them to
// bevelled_triangle, which paints the box and outlines the triangle over it. Colours are offsets
// from a block's first index in the colour map, and the draw value set last stays in force for the
// caller.
int16_t s16(int v) { return static_cast<int16_t>(v); }

void fill_quad(local_color_map* map, const int16_t pts[4][2], int number) {
  gl_set_draw_value_map(map, number);
  gfx::polf2s(4, pts);
}

void bevelled_triangle(local_color_map* map, const int16_t box[4], int block, int hilited,
                       const int16_t v[3][2]) {
  // The box has to come first because it fills the area under the lines. Its last step paints the
  // top edge, so the triangle is drawn in that edge's colour.
  gl_bevelled_box(map, box, block, hilited);
  gl_draw_line(v[0], v[1]);
  gl_draw_line(v[1], v[2]);
  gl_draw_line(v[2], v[0]);
}

}  // namespace

void arrow_pulldown_switch_box(local_color_map* map, const int16_t box[4], int block, int hilited,
                               int) {
  // Direction 2 is the downward arrow of gl_arrow_box.
  gl_arrow_box(map, box, block, hilited, 2);
}

void pulldown_switch_box(local_color_map* map, const int16_t box[4], int block, int, int outline) {
  const int first = gl_get_color_map_index(map, block);
  gl_set_draw_value_map(map, first);
  gl_fill_box_curr(box);
  // Set even when no outline is drawn, so the draw value on return is first + 7 in both cases.
  gl_set_draw_value_map(map, first + 7);
  if (outline) gl_draw_box_curr(box);
}

void gl_chiselled_box(local_color_map* map, const int16_t box[4], int block, int hilited) {
  const int x = box[0], y = box[1], w = box[2], h = box[3];
  const int c = gl_get_color_map_index(map, block) + ((hilited & 0xFFFF) ? 6 : 0);
  const int16_t inner[4] = {s16(x + 2), s16(y + 2), s16(w - 5), s16(h - 5)};
  gl_set_draw_value_map(map, c);
  gl_fill_box_curr(inner);
  const int16_t left[4][2] = {{s16(x), s16(y)}, {s16(x), s16(y + h - 1)}, {s16(x + 2), s16(y + h - 3)},
                              {s16(x + 2), s16(y + 2)}};
  const int16_t bottom[4][2] = {{s16(x), s16(y)}, {s16(x + 2), s16(y + 2)}, {s16(x + w - 3), s16(y + 2)},
                                {s16(x + w - 1), s16(y)}};
  const int16_t right[4][2] = {{s16(x + w - 1), s16(y)}, {s16(x + w - 3), s16(y + 2)},
                               {s16(x + w - 3), s16(y + h - 3)}, {s16(x + w - 1), s16(y + h - 1)}};
  const int16_t top[4][2] = {{s16(x), s16(y + h - 1)}, {s16(x + w - 1), s16(y + h - 1)},
                             {s16(x + w - 3), s16(y + h - 3)}, {s16(x + 2), s16(y + h - 3)}};
  // The geometry is that of gl_bevelled_box, but left and right swap colours, as do bottom and
  // top. The shading is thereby reversed and the box looks pressed in instead of raised.
  fill_quad(map, left, c + 4);
  fill_quad(map, bottom, c + 5);
  fill_quad(map, right, c + 2);
  fill_quad(map, top, c + 3);
}

void gl_right_tri(local_color_map* map, const int16_t box[4], int block, int hilited) {
  const int x = box[0], y = box[1], w = box[2], h = box[3];
  // The inset of 6 keeps the outline clear of the two-pixel bevel. A 40 x 30 box at (0, 0) gives
  // (6, 23), (6, 6) and the tip (34, 15).
  const int16_t v[3][2] = {{s16(x + 6), s16(y + h - 7)}, {s16(x + 6), s16(y + 6)}, {s16(x + w - 6), s16(y + h / 2)}};
  bevelled_triangle(map, box, block, hilited, v);
}

void gl_left_tri(local_color_map* map, const int16_t box[4], int block, int hilited) {
  const int x = box[0], y = box[1], w = box[2], h = box[3];
  const int16_t v[3][2] = {{s16(x + w - 6), s16(y + h - 7)}, {s16(x + 6), s16(y + h / 2)}, {s16(x + w - 6), s16(y + 6)}};
  bevelled_triangle(map, box, block, hilited, v);
}

void gl_up_tri(local_color_map* map, const int16_t box[4], int block, int hilited) {
  const int x = box[0], y = box[1], w = box[2], h = box[3];
  // y grows upwards, so the tip at y + h - 7 is the upper end; gl_down_tri mirrors this.
  const int16_t v[3][2] = {{s16(x + 6), s16(y + 6)}, {s16(x + w - 6), s16(y + 6)}, {s16(x + w / 2), s16(y + h - 7)}};
  bevelled_triangle(map, box, block, hilited, v);
}

void gl_down_tri(local_color_map* map, const int16_t box[4], int block, int hilited) {
  const int x = box[0], y = box[1], w = box[2], h = box[3];
  const int16_t v[3][2] = {{s16(x + 6), s16(y + h - 7)}, {s16(x + w - 6), s16(y + h - 7)}, {s16(x + w / 2), s16(y + 6)}};
  bevelled_triangle(map, box, block, hilited, v);
}

void gl_draw_text(int x, int y, int font, const char* text) {
  const font_entry* f = gl_inquire_font(font);
  if (!f) return;
  // Text is written from the baseline, so the font's offset is added to y: with y 100 and a
  // baseline of 3 it starts at 103.
  gfx::cmov2i(x, y + f->baseline);
  // The print routine uses whichever fm font is set, so selection must precede it. The font also
  // stays current afterwards.
  gl_select_font(font);
  if (f->print) f->print(text ? text : "");
}

void gl_draw_line(const int16_t a[2], const int16_t b[2]) {
  gfx::move2s(a[0], a[1]);
  gfx::draw2s(b[0], b[1]);
}

void gl_gray_box(const int16_t box[4], int level) {
  // As an unsigned value -1 becomes 65535, so the single test below rejects negative levels too.
  const auto l = static_cast<uint16_t>(level);
  if (l > 4) return;
  // Levels 0 to 4 give colour numbers 130, 132, 138, 140 and 142.
  const int number = l == 0 ? 130 : (l == 1 ? 132 : 134 + 2 * l);
  gl_fill_box(box, number);
}

void gl_inq_screen_size(int16_t size[2]) {
  size[0] = 1280;
  size[1] = 1024;
}

int gl_short_rect_read(int x1, int y1, int x2, int y2, uint16_t* pixels) {
  return gfx::rectread(x1, y1, x2, y2, pixels);
}
void gl_short_rect_write(int x1, int y1, int x2, int y2, const uint16_t* pixels) {
  gfx::rectwrite(x1, y1, x2, y2, pixels);
}
int gl_rect_read(int x1, int y1, int x2, int y2, uint8_t* pixels) {
  return gfx::lrectread(x1, y1, x2, y2, pixels);
}
void gl_rect_write(int x1, int y1, int x2, int y2, const uint8_t* pixels) {
  gfx::lrectwrite(x1, y1, x2, y2, pixels);
}

void gl_overlay_read_source() {
  // The choice between overlay and pop-up planes holds for later reads until gl_normal_read_source
  // is called.
  gfx::readsource(gl_has_overlay_planes() ? gfx::SRC_OVER : gfx::SRC_PUP);
}
void gl_normal_read_source() { gfx::readsource(gfx::SRC_AUTO); }

void xor_box(const int16_t box[4]) {
  if (gl_inq_color_mode()) return;
  const int x = box[0], y = box[1], R = box[0] + box[2] - 1, T = box[1] + box[3] - 1;
  const int corners[4][2] = {{R, y}, {R, T}, {x, T}, {x, y}};
  // The corners are combined with OR, so bit 0 ends up set if it is set at one corner or more.
  // That bit decides whether the box is switched on or off.
  uint16_t v = 0;
  for (const auto& c : corners) {
    uint16_t p = 0;
    gfx::rectread(c[0], c[1], c[0], c[1], &p);
    v = static_cast<uint16_t>(v | p);
  }
  v = static_cast<uint16_t>(v ^ 1);
  // With the mask at 1 the fill changes bit 0 alone. Corners of 130 give 131 and turn the bit on;
  // the next call reads 131, gives 130 and turns it off, which restores a box whose pixels all
  // shared the same bit 0.
  gfx::writemask(1);
  gfx::color(v);
  gfx::rectfi(x, y, R, T);
  // Without this, later drawing would still reach bit 0 only.
  gfx::writemask(0xffff);
}

void erase_box(const int16_t box[4]) {
  gl_fill_box(box, 130);
  // Leaves 132 as the draw value for what is drawn next, instead of the erasing colour.
  gl_set_draw_value(132);
}

void* gl_save_rect(const int16_t*) { return nullptr; }
void* gl_comp_rect(void* saved, int, int) {
  if (!saved) return nullptr;
  return gl_save_rect(nullptr);
}
void gl_draw_rect(void*) {}
void gl_delete_rect(void*) {}
void gl_set_clip_box(const int16_t*) {}
void gl_reset_clip_box() {}

}  // namespace orvane
