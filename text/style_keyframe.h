#pragma once
// Style keys: a block's surface recorded at one cell, per part or not, in a
// time-sorted list that the block owns. Interpolating at a cell writes the
// blended surface into the block's own text attribute (which its letters
// then use) and records, per part, the two keys, the fraction between them,
// the part's opacity and the chosen display and render transitions.
#include <cstdint>

#include "image/bounds.h"
#include "text_style/surface.h"

namespace orvane {

struct text_block;
struct ChannelObject;
struct object;
struct vector;

struct style_keyframe {
  int32_t unset[3];  // per part: 1 when the key does not hold it
  orvane::surface surface;
  int32_t time;  // unique within a block
  style_keyframe* prev;
  style_keyframe* next;
  ImageBounds gradient_bounds[3];
  ChannelObject* render_channel[3];  // per part, sampled during a render; not owned
};

// Zero-filled, for the caller to fill and hand to message 97; freed with free.
style_keyframe* alloc_style_keyframe();

// 97: the key itself as the argument; the block takes it. 98: the cell as
// the argument itself. 99: address of {old cell, new cell}. 103, 104: none.
int text_block_add_style_keyframe(object* self, void* sender, void* argument, void* extra);
int text_block_del_style_keyframe(object* self, void* sender, void* argument, void* extra);
int text_block_change_time_style_keyframe(object* self, void* sender, void* argument, void* extra);
int text_block_copy_style(object* self, void* sender, void* argument, void* extra);
int text_block_paste_style(object* self, void* sender, void* argument, void* extra);

void text_block_interpolate_parts_surface_keyframe(text_block* b, void* sender, double cell, int32_t fill,
                                                   int32_t outline, int32_t dropshadow);
void text_block_interpolate_surface_keyframe(text_block* b, void* sender, double cell);
int text_block_has_style_keyframe_list(const text_block* b);
// Frees every style key and clears all pointers to them.
void text_block_free_style_keyframes(text_block* b);

// The part's colour at (u, v) from its display transition; out is left
// alone when the block has no interpolated style or the transition is empty.
void text_block_get_normal_uv_color(text_block* b, float u, float v, float* out, int32_t part);
// The renderer's per-sample colour (its map interpolation function): the
// part's render transition, or nothing written as above.
void text_block_get_pixel_color(void* block, double x, double y, double u, double v, int part, double* r,
                                double* g, double* b, double* a);

// Letter vertex colours from the block's transition, u and v spanning the
// points' box (or the uv rectangle of six floats). It lives with the block's
// look-up because letters sit below blocks.
void letter_interpolate_style_keyframe_colors(vector* points, int count, text_block* block, int part,
                                              const float* rect);

}  // namespace orvane
