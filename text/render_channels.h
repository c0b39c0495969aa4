#pragma once
// A block's style in a final render: the gradient images its style keys
// need (sized once per stretch of time), the channels the renderer samples,
// its part opacities, its letters' texture rectangles, and its render
// message, which builds all drop shadows before any face.
//
// The pipeline's order: at the start, per block
// text_block_initialize_render_style_keyframe_channels and
// text_block_initialize_gradient_bounds, then
// text_block_compute_gradient_bounds(0); per frame and block
// text_block_make_render_style_keyframe_channels, text_block_assign_uv_coords
// and message 21; at the end text_block_compute_gradient_bounds(1) and per
// block text_block_terminate_render_style_keyframe_channels.
#include <cstdint>

#include "core/vector.h"

namespace orvane {

struct text_block;
struct camera;
struct object;

extern int32_t gradient_bounds_from_frame;
extern int32_t dropshadows_only;

void text_block_initialize_render_style_keyframe_channels(text_block* b);
void text_block_initialize_gradient_bounds(text_block* b, camera* cam);
void text_block_compute_gradient_bounds(int32_t value);
// kind: 0 letters, 1 outlines, 2 drop shadows. Only x and y mean anything.
void compute_text_block_part_extent(text_block* b, extent* out, int32_t kind, camera* cam);
void text_block_make_render_style_keyframe_channels(text_block* b, camera* cam);
void text_block_terminate_render_style_keyframe_channels(text_block* b);
float text_block_fill_alpha(text_block* b);
float text_block_outline_alpha(text_block* b);
float text_block_dropshadow_alpha(text_block* b);
void text_block_assign_uv_coords(text_block* b);
// Message 21: sender and argument go on to the letters; non-zero when the
// render was escaped.
int text_block_render(object* self, void* sender, void* argument, void* extra);
int inq_text_block_dropshadows_only();
void set_text_block_dropshadows_only(int32_t value);
// Four pairs of colours of four doubles each: 1 when every pair is equal.
int gradient_corners_equal(const double* a1, const double* a2, const double* b1, const double* b2, const double* c1,
                           const double* c2, const double* d1, const double* d2);

// The text layer's answers to what letters ask of blocks.
void install_text_block_services_for_letters();

}  // namespace orvane
