#pragma once
// What letters (and the text layer above them) ask of subsystems that sit
// higher up: the titler's light tools, the preferences, the text blocks and
// the render pipeline. Each provider installs its table once at start-up; until then
// every slot is a stand-in that does the least the callers need. Null slots
// keep the stand-ins.
#include <cstdint>

// The keyframer's record is the warp's: the lowest layer that asks it.
#include "warp/keyframer_services.h"

namespace orvane {

struct ImageObject;
struct ChannelObject;
struct extent;
struct vector;
struct image_state;
struct surface_color;
struct text_block;
struct demon;
struct generic_object3d;

// The edit window's draw procedures (titler_set_edit_window_draw).
enum edit_window_draw : int {
  kEditDrawMoves = 0,      // moves mode, no drag
  kEditDrawTransform = 1,  // a move drag: argument the translation of the selected blocks
  kEditDrawRotate = 2,     // a rotation: sender translate(pivot), argument translate(-pivot) x R
  kEditDrawScale = 3,      // a handle's scale drag
  kEditDrawDrag = 4,       // a motion path handle's drag
};

// The titler: its light and margin tools, and its editor's snaps, mouse
// constraint and edit window.
struct titler_services {
  // Four light colours (RGB 0..1), four light angles (radians) and the
  // ambient colour. Stand-in: the titler's default lights.
  void (*titler_get_lights)(vector colours[4], float angles[4], vector* ambient);
  // 1 when any light has keys. Stand-in: 0.
  int (*titler_lights_changing)();
  // Fills a new margin handle's drawing, highlighting and erasing words.
  // Stand-in: leaves them empty (the margin draws nothing).
  void (*titler_margin_hooks)(generic_object3d* margin);
  // Stand-in: 0 (grid snap off).
  int (*titler_grid_snap_on)();
  // Rounds x and y to the grid when snap is on; 1 when it is off (the
  // stand-in's answer, leaving the point).
  int (*titler_grid_snap_world)(vector* point);
  // Stand-ins: do nothing.
  void (*titler_conditional_unconstrain_mouse)();
  void (*titler_rotate_snap)(float* matrix);
  void (*titler_rotate_snap_vector)(vector* direction);
  // Stand-in: 0 (rotation snap off).
  int (*titler_rotate_snap_on)();
  // Stand-in: does nothing.
  void (*titler_conditional_unconstrain_rotate)();
  // The edit window demon, or null. Stand-in: none.
  demon* (*titler_edit_window)();
  // Chooses the edit window's draw procedure. Stand-in: does nothing.
  void (*titler_set_edit_window_draw)(int procedure);
  // As titler_grid_snap_world, keeping the point a grid step inside the
  // view. Stand-in: as the snap-off answer.
  int (*titler_grid_snap_clip_world)(vector* point);
};

struct render_services {
  // The warp uv image, or null while the warp mesh is off. Stand-in: none.
  ImageObject* (*get_warp_image)();
  // Stand-in: 0 (no render runs).
  int (*inq_rendering)();
  // 1 when the colour wipes across the background. Stand-in: a wiping
  // gradient while the warp mesh is off; no background image exists.
  int (*surface_bounds_equal_background)(const surface_color* colour);
  // The image the state names. Stand-in: the state's own image object.
  ImageObject* (*load_vorn_image)(image_state* state, int width, int height, int ask, char* name);
  // Stand-in: does nothing.
  void (*set_vorn_segment_reuse)(int flag);
  // Non-zero while letter bitmaps are pre-rendered. Stand-in: 0.
  int (*inq_make_bitmaps)();
  // Non-zero after the operator escaped. Stand-in: 0.
  int (*inq_render_escape)();
  // Polls for Escape; 1 when the render is to stop. Stand-in: 0.
  int (*user_cancel_action)();
  // Non-zero when the target writes a matte. Stand-in: 0.
  int (*inq_matte_alpha_target)();
  // The soft-shadow blur in pixels. Stand-ins keep one value, at first 3.
  int (*titler_get_soft_shadow_size)();
  void (*titler_set_soft_shadow_size)(int pixels);
  // The render background's channel. Stand-in: null.
  ChannelObject* (*get_bg_channel)();
  // 1 when the colour is the background itself. Stand-in: 0.
  int (*surface_is_background)(const surface_color* colour);
  // Renders the bag into width x height pixels over the rectangle. Stand-in:
  // maps the bag onto the pixels and renders it without blur.
  void (*do_render_bitmap)(const extent* rect, int width, int height, unsigned char* pixels, int soft);
  // Ends a pass. Stand-in: every letter back at the display tolerance, the
  // mesher rewound, the bag and the warp uv records destroyed.
  void (*titler_terminate_render_preproc)(void* titler);
};

// The text blocks above letters; the text block class installs it.
struct text_block_services {
  // Stand-in: 0 (no style keys).
  int (*text_block_has_style_keyframe_list)(const text_block* block);
  // A part's opacity. Stand-ins: 1.0.
  float (*text_block_fill_alpha)(text_block* block);
  float (*text_block_outline_alpha)(text_block* block);
  float (*text_block_dropshadow_alpha)(text_block* block);
  // The drop-shadows-only sweep flag. Stand-ins keep one value, at first 0.
  int (*inq_text_block_dropshadows_only)();
  void (*set_text_block_dropshadows_only)(int value);
  // Animation tests over the block's keys. Stand-ins: 0.
  int (*text_block_moving)(text_block* block);
  int (*text_block_rotating_or_scaling)(text_block* block);
  int (*text_block_fill_outline_animated)(text_block* block);
  int (*text_block_dropshadow_animated)(text_block* block);
  // Band colours from the block's style transition. Stand-in: unchanged.
  void (*letter_interpolate_style_keyframe_colors)(vector* points, int count, text_block* block, int part,
                                                   const float* rect);
  // The block's drawing sweep: 1 drop shadows, -1 letters, 0 a direct
  // draw. Stand-in: 0.
  int (*inq_text_block_display_dropshadows)();
};

struct preference_services {
  // Stand-in: 720 x 486.
  void (*upref_get_output_res)(int* width, int* height);
  // The output size shrunk, aspect kept, to at most 750 x 920.
  void (*upref_get_view_window_res)(int* width, int* height);
};

// Each returns the previous table.
titler_services install_titler_services(const titler_services& services);
const titler_services& current_titler_services();
render_services install_render_services(const render_services& services);
preference_services install_preference_services(const preference_services& services);
text_block_services install_text_block_services(const text_block_services& services);

void titler_get_lights(vector colours[4], float angles[4], vector* ambient);
int titler_lights_changing();
void titler_margin_hooks(generic_object3d* margin);
int titler_grid_snap_on();
int titler_grid_snap_world(vector* point);
void titler_conditional_unconstrain_mouse();
void titler_rotate_snap(float* matrix);
void titler_rotate_snap_vector(vector* direction);
int titler_rotate_snap_on();
void titler_conditional_unconstrain_rotate();
demon* titler_edit_window();
void titler_set_edit_window_draw(int procedure);
int titler_grid_snap_clip_world(vector* point);
ImageObject* get_warp_image();
int inq_rendering();
int surface_bounds_equal_background(const surface_color* colour);
ImageObject* load_vorn_image(image_state* state, int width, int height, int ask, char* name);
void set_vorn_segment_reuse(int flag);
int inq_make_bitmaps();
int inq_render_escape();
int user_cancel_action();
int inq_matte_alpha_target();
int titler_get_soft_shadow_size();
void titler_set_soft_shadow_size(int pixels);
ChannelObject* get_bg_channel();
int surface_is_background(const surface_color* colour);
void do_render_bitmap(const extent* rect, int width, int height, unsigned char* pixels, int soft);
void titler_terminate_render_preproc(void* titler);
// Letters call the blocks through this table: the functions themselves live
// in the text layer under the same names.
const text_block_services& text_blocks();
void upref_get_output_res(int* width, int* height);
void upref_get_view_window_res(int* width, int* height);

}  // namespace orvane
