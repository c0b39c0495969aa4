#pragma once
// Letters in a final render: their gross screen extents, pre-rendered
// bitmaps and the cache they share, band colours and texture rectangles,
// the render passes that put drop shadows, fills and outlines into the
// render bag, and the pasting of pre-rendered bitmaps into a frame.
//
// Per frame the pipeline sends every block kMsgRender; each letter then
// gets kMsgRender twice (drop shadows first). For a still title the
// pipeline first calls letter_make_bitmaps per letter; the passes then
// leave one-attribute placeholders that composite_letter pastes.
#include <cstdint>

#include "core/vector.h"

namespace orvane {

struct object;
struct letter;
struct camera;
struct surface;
struct text_attribute;
struct ImageObject;
struct ImageBounds;
struct set;
struct character;
struct font;

struct letter_bitmap {
  int16_t width;
  int16_t height;
  uint8_t* pixels;  // A, B, G, R; row 0 at the bottom
};

// The opacity factor of letter drawing.
extern float letter_alpha;
void letter_set_alpha(double alpha);

// Largest bitmap side, after supersampling, that a letter may take; larger
// letters render normally every frame.
inline constexpr int kLetterBitmapMaxSide = 4096;

// ---- extents ----
void letter_get_gross_extent_no_soft(letter* l, extent* out, text_attribute* attribute, camera* cam, int shift);
void letter_get_gross_extent(letter* l, extent* out, text_attribute* attribute, camera* cam, int shift);

// ---- bitmaps ----
void letter_make_bitmaps(void* titler, camera* cam, letter* l, int lights_animated, int softness_animated);
letter_bitmap* letter_make_bitmap(void* titler, camera* cam, letter* l, int pass);
letter_bitmap* letter_get_bitmap(const surface* s, float point_size, const font* f, const float* shape_key,
                                 float angle, const float* fill_rect, const float* outline_rect,
                                 const float* dropshadow_rect, int pass, uint8_t code, const character* external);
void letter_put_bitmap(letter_bitmap* bitmap, const surface* s, float point_size, const font* f,
                       const float* shape_key, float angle, const float* fill_rect, const float* outline_rect,
                       const float* dropshadow_rect, int pass, uint8_t code, const character* external);
void letter_free_all_bitmaps(set* letters);
// Entries in the cache (for tests and the benchmark).
int letter_bitmap_count();

// ---- colours and texture rectangles ----
float* letter_get_outline_colors(letter* l, camera* cam, int light);
float* letter_get_style_keyframe_outline_colors(letter* l, camera* cam, int light);
float* l_letter_get_outline_colors(letter* l, camera* cam, int light, int warp);
float* l_letter_get_style_keyframe_outline_colors(letter* l, camera* cam, int light, int warp);
void letter_get_uv_extents(letter* l, camera* cam, const extent* fill_box, const extent* outline_box,
                           const extent* dropshadow_box, const surface* fill_from, const surface* fill_to,
                           float fill_fraction, const surface* outline_from, const surface* outline_to,
                           float outline_fraction, const surface* dropshadow_from, const surface* dropshadow_to,
                           float dropshadow_fraction, const surface* default_surface);

// ---- render passes ----
// The frame size the passes flatten and mesh for (a fraction of its pixel
// over the camera's window, when finer than the output preference's): a
// render sets it for its frames and puts 0 x 0 back, which leaves the
// preference's (the cached bitmaps their own). The program thread's.
void set_letter_render_size(int width, int height);
// The flattening tolerance the last pass asked for, in its letter's units.
float last_letter_pass_tolerance();
// kMsgRender: sender passed on, argument the camera.
int letter_render(object* self, void* sender, void* argument, void* extra);
void do_letter_render(letter* l, void* sender, camera* cam);
void do_letter_dropshadow_render(letter* l, void* sender, camera* cam);
void letter_style_keyframe_render(letter* l, void* sender, camera* cam);
void letter_style_keyframe_dropshadow_render(letter* l, void* sender, camera* cam);

// ---- compositing ----
// size: x0, width, y0, height (width and height used); field mask 1 odd
// rows, 2 even rows, 3 all.
void composite_letter(letter* l, int dropshadow, ImageObject* target, const ImageBounds* size, int field_mask,
                      int blend, camera* cam);

}  // namespace orvane
