#pragma once
// What the layers below the keyframer ask of it: the warp its switch and
// mesh, letters and text blocks the style parts, the time and the camera,
// the titler its panel and time line. The keyframer installs its table once
// at start-up (keyframing::install_keyframer, from the program's
// install_program_services) and answers as the stand-ins do until its panel
// is built; until then, and in the tests of the lower layers, each slot is a
// stand-in that does the least its callers need. Null slots keep the
// stand-ins.
#include "core/seam.h"
#include "warp/warp.h"

namespace orvane {

struct camera;
struct demon;
struct object;
struct object3d;
struct set;
struct titler;
struct vector;
struct view_demon;

#define ORVANE_KEYFRAMER_SLOTS(X, T)                                                                          \
  /* ---- the warp ---- */                                                                                    \
  /* The warp toggle is on and the titler is not in TEXT mode. Stand-in: 0. */                                \
  X(T, int, inq_warp_mesh_on, inq_warp_mesh_on, (), (), answer_0)                                             \
  /* Stand-in: 0. */                                                                                          \
  X(T, int, inq_moves_mode, inq_moves_mode, (), (), answer_0)                                                 \
  /* The current mesh, edited in place by the handles. Stand-in: an identity */                               \
  /* mesh of its own. */                                                                                      \
  X(T, warp_mesh_state*, keyframer_get_warp_mesh_state, keyframer_get_warp_mesh_state,                        \
    (),                                                                                                       \
    (), own_identity_mesh)                                                                                    \
  /* ---- letters and text blocks ---- */                                                                     \
  /* Whether interpolation also updates colours. Stand-in: 1. */                                              \
  X(T, int, inq_keyframer_color_update, inq_keyframer_color_update, (), (), answer_1)                         \
  /* Whether style keys record that part. Stand-ins: the switches the set */                                  \
  /* stand-ins keep, all on at start. */                                                                      \
  X(T, int, inq_keyframer_set_fill_part, inq_keyframer_set_fill_part, (), (), fill_part_on)                   \
  X(T, int, inq_keyframer_set_outline_part, inq_keyframer_set_outline_part, (), (), outline_part_on)          \
  X(T, int, inq_keyframer_set_dropshadow_part, inq_keyframer_set_dropshadow_part,                             \
    (),                                                                                                       \
    (), dropshadow_part_on)                                                                                   \
  X(T, void, set_keyframer_set_fill_part, set_keyframer_set_fill_part, (int on), (on), set_fill_part_on)      \
  X(T, void, set_keyframer_set_outline_part, set_keyframer_set_outline_part,                                  \
    (int on),                                                                                                 \
    (on), set_outline_part_on)                                                                                \
  X(T, void, set_keyframer_set_dropshadow_part, set_keyframer_set_dropshadow_part,                            \
    (int on),                                                                                                 \
    (on), set_dropshadow_part_on)                                                                             \
  /* The last master key's cell. Stand-in: 0 (no keys). */                                                    \
  X(T, int, anim_get_end_time, anim_get_end_time, (), (), answer_0)                                           \
  /* Stand-in: cell 0. */                                                                                     \
  X(T, int, anim_get_curr_time, anim_get_curr_time, (), (), answer_0)                                         \
  /* The camera the keyframer animates. Stand-in: null. */                                                    \
  X(T, camera*, get_keyframer_camera, get_keyframer_camera, (), (), no_camera)                                \
  /* Stand-in: 0 (the camera stands still). */                                                                \
  X(T, int, keyframer_camera_moving, keyframer_camera_moving, (), (), answer_0)                               \
  /* 1 while preview playback runs or the time slider is dragged. Stand-in: 0. */                             \
  X(T, int, inq_previewing, inq_previewing, (), (), answer_0)                                                 \
  /* The point the look-at modes turn the block to; 0 when there is none. */                                  \
  /* Stand-in: none. */                                                                                       \
  X(T, int, keyframer_get_look_at, keyframer_get_look_at,                                                     \
    (object3d* block, vector* point),                                                                         \
    (block, point), no_look_at)                                                                               \
  /* Refreshes the numeric controls. Stand-in: does nothing. */                                               \
  X(T, void, update_object_geometry_data, update_object_geometry_data, (), (), nothing)                       \
  /* Rebuilds the tangent handles of the origin handle's key. Stand-in: */                                    \
  /* does nothing. */                                                                                         \
  X(T, void, update_keyframer_tangent_agents, update_keyframer_tangent_agents,                                \
    (demon* origin_handle),                                                                                   \
    (origin_handle), no_handles)                                                                              \
  /* Removes the tangent handles of the key at the time. Stand-in: does */                                    \
  /* nothing. */                                                                                              \
  X(T, void, destroy_keyframer_tangent_agents_time, destroy_keyframer_tangent_agents_time,                    \
    (int time),                                                                                               \
    (time), nothing_at)                                                                                       \
  /* A block or an agent is being destroyed: the keyframer drops what it */                                   \
  /* keeps of it. Stand-in: does nothing. */                                                                  \
  X(T, void, keyframer_forget_object, keyframer_forget_object, (object* o), (o), no_forget)                   \
  /* ---- the titler ---- */                                                                                  \
  /* Builds the keyframer panel (hidden) in the parent and returns its */                                     \
  /* on-only "MOVES" toggle, whose turning on shows the panel and enables */                                  \
  /* the blocks. Stand-in: null, no keyframer panel (the titler then makes */                                 \
  /* an empty one). */                                                                                        \
  X(T, demon*, add_keyframer, add_keyframer,                                                                  \
    (demon* parent, int x, int y, int width, int height, camera* edit_camera, set** block_set,                \
     view_demon* view, titler* t),                                                                           \
    (parent, x, y, width, height, edit_camera, block_set, view, t), no_panel)                                 \
  /* The first master key's cell. Stand-in: 0. */                                                             \
  X(T, int, anim_get_start_time, anim_get_start_time, (), (), answer_0)                                       \
  /* After an output-resolution change. Stand-in: nothing. */                                                 \
  X(T, void, keyframer_resize, keyframer_resize,                                                              \
    (float scale, float aspect),                                                                              \
    (scale, aspect), resize_nothing)                                                                          \
  /* Stand-ins, unless said otherwise: nothing, null or 0. */                                                 \
  X(T, void, keyframer_update, keyframer_update, (), (), nothing)                                             \
  X(T, void, keyframer_update_draw, keyframer_update_draw, (), (), nothing)                                   \
  X(T, void, keyframer_update_time, keyframer_update_time, (int cell), (cell), nothing_at)                    \
  X(T, void, keyframer_reset_keyframes, keyframer_reset_keyframes, (), (), nothing)                           \
  X(T, object*, get_curr_keyframe_object, get_curr_keyframe_object, (), (), no_object)                        \
  X(T, void, update_object_keyframe_data, update_object_keyframe_data,                                        \
    (object* o, int flag),                                                                                    \
    (o, flag), no_keyframe_data)                                                                              \
  X(T, void, destroy_keyframer_tangent_agents, destroy_keyframer_tangent_agents,                              \
    (int all),                                                                                                \
    (all), nothing_at)                                                                                        \
  X(T, void, erase_all_keyframes, erase_all_keyframes, (), (), nothing)                                       \
  X(T, void, keyframer_new_keyframe, keyframer_new_keyframe, (), (), nothing)                                 \
  /* The moves camera buffer: the first get only arms it, every later one */                                  \
  /* copies the camera in; put copies it back (nothing before a copy). */                                     \
  X(T, void, keyframer_get_camera, keyframer_get_camera, (), (), nothing)                                     \
  X(T, void, keyframer_put_camera, keyframer_put_camera, (), (), nothing)                                     \
  X(T, void, push_motion_control_menu, push_motion_control_menu, (), (), nothing)                             \
  X(T, void, push_numeric_control_menu, push_numeric_control_menu, (), (), nothing)                           \
  X(T, void, push_keyframe_edit_menu, push_keyframe_edit_menu, (), (), nothing)                               \
  /* The surface-editor buttons (part 0 fill, 1 outline, 2 drop shadow) and */                                \
  /* their panel. Stand-ins: nothing. */                                                                      \
  X(T, void, set_keyframer_part_button, set_keyframer_part_button,                                            \
    (demon* button, int part),                                                                                \
    (button, part), no_part_button)                                                                           \
  X(T, void, set_keyframer_style_menu, set_keyframer_style_menu, (demon* panel), (panel), no_style_menu)      \
  /* Moves the title to the cell except for what is being edited (kind 3 */                                   \
  /* lights, 4 background). Stand-in: nothing. */                                                             \
  X(T, void, update_all_but, update_all_but, (int kind, int cell), (kind, cell), nothing_but)                 \
  /* Asks for the new keyframe's time; 0 on cancel. Stand-in: 1 (the */                                       \
  /* current time, nothing asked). */                                                                         \
  X(T, int, keyframer_get_record, keyframer_get_record, (), (), answer_1)                                     \
  /* Removes the current master keyframe unless keep is set; 0 when the */                                    \
  /* current cell is not at a keyframe. Stand-in: 1. */                                                       \
  X(T, int, keyframer_get_delete, keyframer_get_delete, (int keep, int kind), (keep, kind), delete_allowed)   \
  /* Move the light or background keyframe at the current cell to a time */                                   \
  /* asked for. Stand-ins: nothing. */                                                                        \
  X(T, void, keyframer_light_change_time, keyframer_light_change_time, (), (), nothing)                       \
  X(T, void, keyframer_background_change_time, keyframer_background_change_time, (), (), nothing)
ORVANE_SEAM_RECORD(keyframer_services, ORVANE_KEYFRAMER_SLOTS)

// Returns the previous table.
keyframer_services install_keyframer_services(const keyframer_services& services);
const keyframer_services& current_keyframer_services();

ORVANE_KEYFRAMER_SLOTS(ORVANE_SEAM_DECLARE, _)

}  // namespace orvane
