#pragma once
// What letters (and the text layer above them) ask of subsystems that sit
// higher up: the titler's light tools, the preferences and the text blocks;
// the render pipeline's records are letters/letter_pass_services.h,
// titler/editor/render_panel_services.h and the widgets' two. Each provider installs its table once at
// start-up; until then every slot is a stand-in that does the least the
// callers need. Null slots keep the stand-ins.
#include <cstdint>

#include "core/seam.h"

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
#define ORVANE_TITLER_SLOTS(X, T)                                                                  \
  /* Four light colours (RGB 0..1), four light angles (radians) and the                         \
     ambient colour. Stand-in: the titler's default lights. */                                  \
  X(T, void, titler_get_lights, titler_get_lights, (vector colours[4], float angles[4], vector* ambient), \
    (colours, angles, ambient), default_lights)                                                 \
  /* 1 when any light has keys. */                                                              \
  X(T, int, titler_lights_changing, titler_lights_changing, (), (), answer_0)                   \
  /* Fills a new margin handle's drawing, highlighting and erasing words; the                   \
     stand-in leaves them empty (the margin draws nothing). */                                  \
  X(T, void, titler_margin_hooks, titler_margin_hooks, (generic_object3d * margin), (margin),   \
    no_margin_hooks)                                                                            \
  /* Grid snap; the stand-in's is off. */                                                       \
  X(T, int, titler_grid_snap_on, titler_grid_snap_on, (), (), answer_0)                         \
  /* Rounds x and y to the grid when snap is on; 1 when it is off (the                          \
     stand-in's answer, leaving the point). */                                                  \
  X(T, int, titler_grid_snap_world, titler_grid_snap_world, (vector * point), (point), snap_off) \
  X(T, void, titler_conditional_unconstrain_mouse, titler_conditional_unconstrain_mouse, (), (), \
    nothing)                                                                                    \
  X(T, void, titler_rotate_snap, titler_rotate_snap, (float* matrix), (matrix), no_matrix_snap) \
  X(T, void, titler_rotate_snap_vector, titler_rotate_snap_vector, (vector * direction), (direction), \
    no_vector_snap)                                                                             \
  X(T, int, titler_rotate_snap_on, titler_rotate_snap_on, (), (), answer_0)                     \
  X(T, void, titler_conditional_unconstrain_rotate, titler_conditional_unconstrain_rotate, (), (), \
    nothing)                                                                                    \
  /* The edit window demon, or null. */                                                         \
  X(T, demon*, titler_edit_window, titler_edit_window, (), (), no_edit_window)                  \
  /* Chooses the edit window's draw procedure. */                                               \
  X(T, void, titler_set_edit_window_draw, titler_set_edit_window_draw, (int procedure), (procedure), \
    no_draw_switch)                                                                             \
  /* As titler_grid_snap_world, keeping the point a grid step inside the                        \
     view. */                                                                                   \
  X(T, int, titler_grid_snap_clip_world, titler_grid_snap_clip_world, (vector * point), (point), snap_off)
ORVANE_SEAM_RECORD(titler_services, ORVANE_TITLER_SLOTS)

// The text blocks above letters; the text block class installs it. Letters
// call it through text_blocks(): the functions themselves live in the text
// layer under the slots' names.
#define ORVANE_TEXT_BLOCK_SLOTS(X, T)                                                              \
  X(T, int, text_block_has_style_keyframe_list, -, (const text_block* block), (block), no_style_keys) \
  /* A part's opacity; the stand-ins' is 1.0. */                                                \
  X(T, float, text_block_fill_alpha, -, (text_block * block), (block), opaque)                  \
  X(T, float, text_block_outline_alpha, -, (text_block * block), (block), opaque)               \
  X(T, float, text_block_dropshadow_alpha, -, (text_block * block), (block), opaque)            \
  /* The drop-shadows-only sweep flag. The stand-ins keep one value, at first 0. */             \
  X(T, int, inq_text_block_dropshadows_only, -, (), (), stored_dropshadows_only)                \
  X(T, void, set_text_block_dropshadows_only, -, (int value), (value), store_dropshadows_only)  \
  /* Animation tests over the block's keys; the stand-ins' blocks keep still. */                \
  X(T, int, text_block_moving, -, (text_block * block), (block), block_still)                   \
  X(T, int, text_block_rotating_or_scaling, -, (text_block * block), (block), block_still)      \
  X(T, int, text_block_fill_outline_animated, -, (text_block * block), (block), block_still)    \
  X(T, int, text_block_dropshadow_animated, -, (text_block * block), (block), block_still)      \
  /* Band colours from the block's style transition; the stand-in leaves them. */               \
  X(T, void, letter_interpolate_style_keyframe_colors, -,                                       \
    (vector * points, int count, text_block* block, int part, const float* rect),              \
    (points, count, block, part, rect), colours_unchanged)                                      \
  /* The block's drawing sweep: 1 drop shadows, -1 letters, 0 a direct draw. */                 \
  X(T, int, inq_text_block_display_dropshadows, -, (), (), answer_0)
ORVANE_SEAM_RECORD(text_block_services, ORVANE_TEXT_BLOCK_SLOTS)

// The output resolution preference.
#define ORVANE_PREFERENCE_SLOTS(X, T)                                                              \
  /* The stand-in's is 720 x 486. */                                                            \
  X(T, void, upref_get_output_res, upref_get_output_res, (int* width, int* height), (width, height), \
    output_720_486)                                                                             \
  /* The output size shrunk, aspect kept, to at most 750 x 920; the stand-in's                  \
     720 x 486 fits as it is. */                                                                \
  X(T, void, upref_get_view_window_res, upref_get_view_window_res, (int* width, int* height),   \
    (width, height), output_720_486)
ORVANE_SEAM_RECORD(preference_services, ORVANE_PREFERENCE_SLOTS)

// Each returns the previous table.
titler_services install_titler_services(const titler_services& services);
const titler_services& current_titler_services();
preference_services install_preference_services(const preference_services& services);
const preference_services& current_preference_services();
text_block_services install_text_block_services(const text_block_services& services);
const text_block_services& text_blocks();

ORVANE_TITLER_SLOTS(ORVANE_SEAM_DECLARE, _)
ORVANE_PREFERENCE_SLOTS(ORVANE_SEAM_DECLARE, _)

}  // namespace orvane
