#pragma once
// What letters (and the text layer above them) ask of subsystems that sit
// higher up: the titler's light tools, the preferences and the text blocks;
// the render pipeline's record, which the layers up to the titler share, is
// letters/render_services.h. Each provider installs its table once at
// start-up; until then every slot is a stand-in that does the least the
// callers need. Null slots keep the stand-ins.
#include <cstdint>

// The keyframer's record is the warp's: the lowest layer that asks it.
#include "warp/keyframer_services.h"

namespace orvane {

struct vector;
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
// Letters call the blocks through this table: the functions themselves live
// in the text layer under the same names.
const text_block_services& text_blocks();
void upref_get_output_res(int* width, int* height);
void upref_get_view_window_res(int* width, int* height);

}  // namespace orvane
