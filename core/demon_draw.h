#pragma once
// Drawing procedures for display objects and demons: text in boxes with
// clipping of leading characters, grey and outlined fills, rounded and
// bevelled frames, bevel and triangle buttons, glyph buttons, cursor
// procedures, points, lines and a dotted circle. All draw into the current
// window in screen pixels with colours of the default map.

#include <cstdint>
#include <string>

#include "core/demon.h"

namespace orvane {

// ---- thin wrappers ----
void move_abs(const int16_t* point);
void draw_abs(const int16_t* point);
void draw_line_2d(const int16_t* a, const int16_t* b);
void draw_point(const int16_t* point);
void draw_text(int x, int y, int font, const char* text);
void inq_screen_size(int16_t* size);
void set_clip_box(const int16_t* box);
void reset_clip_box();

// ---- text in boxes ----
// The text the left-clipping rule shows in `width` pixels: the whole text,
// or the ellipsis (when `ellipsis`) and the tail; empty when nothing fits.
std::string clip_text_left(int font, const char* text, int width, bool ellipsis);
void draw_text_left_box(int font, const char* text, const int16_t* box);
void draw_text_with_hilite(display_object* o, int font, const char* text, const int16_t* box,
                           int fill, int centre);
// out receives the text shown (empty when nothing is shown).
void draw_text_with_hilite_save_clipped(display_object* o, int font, const char* text,
                                        std::string* out, const int16_t* box, int fill);
void draw_text_box(int font, const char* text, const int16_t* box);

// ---- fills ----
int fill_box_gray(display_object* o);
int fill_box_medium_gray(display_object* o);
int fill_box_light_gray(display_object* o);
int draw_box_dark_gray(display_object* o);
int erase_box_dark_gray(display_object* o);
void gl_outline_fill_box(const int16_t* box);
int contrast_box(display_object* o);

// ---- cursors ----
void boxcur(const int16_t* point);
// Draws nothing; a demon with this cursor procedure has no drawn cursor.
int nullcur(demon* d = nullptr);

void draw_circle(int cx, int cy, int r, int n);

// ---- glyph buttons ----
int gl_up_arrow_box_draw(display_object* o);
int gl_right_arrow_box_draw(display_object* o);
int gl_down_arrow_box_draw(display_object* o);
int gl_left_arrow_box_draw(display_object* o);
int gl_double_right_arrow_box_draw(display_object* o);
int gl_double_left_arrow_box_draw(display_object* o);
int gl_jog_left_draw(display_object* o);
int gl_jog_right_draw(display_object* o);
int gl_stop_draw(display_object* o);

// ---- procedure families ----
int rounded_box(display_object* o);
int erase_rounded_box(display_object* o);
int hilite_rounded_box(display_object* o);
int dehilite_rounded_box(display_object* o);
int beveled_box(display_object* o);
int hilite_beveled_box(display_object* o);
int dehilite_beveled_box(display_object* o);
int draw_outlined_box(display_object* o);
int hilite_outlined_box(display_object* o);
int dehilite_outlined_box(display_object* o);
int draw_bn(display_object* o);
int hilite_bn(display_object* o);
int dehilite_bn(display_object* o);
int draw_up_tri(display_object* o);
int draw_down_tri(display_object* o);
int draw_left_tri(display_object* o);
int draw_right_tri(display_object* o);
int hilite_up_tri(display_object* o);
int hilite_down_tri(display_object* o);
int hilite_left_tri(display_object* o);
int hilite_right_tri(display_object* o);
int dehilite_up_tri(display_object* o);
int dehilite_down_tri(display_object* o);
int dehilite_left_tri(display_object* o);
int dehilite_right_tri(display_object* o);
int do_hilite_bn(display_object* o);
int do_dehilite_bn(display_object* o);
int null_draw(display_object* o = nullptr);
int arrow_switch_draw(display_object* o);

}  // namespace orvane
