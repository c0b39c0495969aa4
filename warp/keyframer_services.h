#pragma once
// What the layers below the keyframer ask of it: the warp its switch and
// mesh, letters and text blocks the style parts, the time and the camera,
// the titler its panel and time line. The keyframer installs its table once
// at start-up (keyframing::install_keyframer, from the program's
// install_program_services) and answers as the stand-ins do until its panel
// is built; until then, and in the tests of the lower layers, each slot is a
// stand-in that does the least its callers need. Null slots keep the
// stand-ins.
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

struct keyframer_services {
  // ---- the warp ----
  // The warp toggle is on and the titler is not in TEXT mode. Stand-in: 0.
  int (*inq_warp_mesh_on)();
  // Stand-in: 0.
  int (*inq_moves_mode)();
  // The current mesh, edited in place by the handles. Stand-in: an identity
  // mesh of its own.
  warp_mesh_state* (*keyframer_get_warp_mesh_state)();

  // ---- letters and text blocks ----
  // Whether interpolation also updates colours. Stand-in: 1.
  int (*inq_keyframer_color_update)();
  // Whether style keys record that part. Stand-ins: the switches the set
  // stand-ins keep, all on at start.
  int (*inq_keyframer_set_fill_part)();
  int (*inq_keyframer_set_outline_part)();
  int (*inq_keyframer_set_dropshadow_part)();
  void (*set_keyframer_set_fill_part)(int on);
  void (*set_keyframer_set_outline_part)(int on);
  void (*set_keyframer_set_dropshadow_part)(int on);
  // The last master key's cell. Stand-in: 0 (no keys).
  int (*anim_get_end_time)();
  // Stand-in: cell 0.
  int (*anim_get_curr_time)();
  // The camera the keyframer animates. Stand-in: null.
  camera* (*get_keyframer_camera)();
  // Stand-in: 0 (the camera stands still).
  int (*keyframer_camera_moving)();
  // 1 while preview playback runs or the time slider is dragged. Stand-in: 0.
  int (*inq_previewing)();
  // The point the look-at modes turn the block to; 0 when there is none.
  // Stand-in: none.
  int (*keyframer_get_look_at)(object3d* block, vector* point);
  // Refreshes the numeric controls. Stand-in: does nothing.
  void (*update_object_geometry_data)();
  // Rebuilds the tangent handles of the origin handle's key. Stand-in:
  // does nothing.
  void (*update_keyframer_tangent_agents)(demon* origin_handle);
  // Removes the tangent handles of the key at the time. Stand-in: does
  // nothing.
  void (*destroy_keyframer_tangent_agents_time)(int time);
  // A block or an agent is being destroyed: the keyframer drops what it
  // keeps of it. Stand-in: does nothing.
  void (*keyframer_forget_object)(object* o);

  // ---- the titler ----
  // Builds the keyframer panel (hidden) in the parent and returns its
  // on-only "MOVES" toggle, whose turning on shows the panel and enables
  // the blocks. Stand-in: null, no keyframer panel (the titler then makes
  // an empty one).
  demon* (*add_keyframer)(demon* parent, int x, int y, int width, int height, camera* edit_camera,
                          set** block_set, view_demon* view, titler* t);
  // The first master key's cell. Stand-in: 0.
  int (*anim_get_start_time)();
  // After an output-resolution change. Stand-in: nothing.
  void (*keyframer_resize)(float scale, float aspect);
  // Stand-ins, unless said otherwise: nothing, null or 0.
  void (*keyframer_update)();
  void (*keyframer_update_draw)();
  void (*keyframer_update_time)(int cell);
  void (*keyframer_reset_keyframes)();
  object* (*get_curr_keyframe_object)();
  void (*update_object_keyframe_data)(object* o, int flag);
  void (*destroy_keyframer_tangent_agents)(int all);
  void (*erase_all_keyframes)();
  void (*keyframer_new_keyframe)();
  // The moves camera buffer: the first get only arms it, every later one
  // copies the camera in; put copies it back (nothing before a copy).
  void (*keyframer_get_camera)();
  void (*keyframer_put_camera)();
  void (*push_motion_control_menu)();
  void (*push_numeric_control_menu)();
  void (*push_keyframe_edit_menu)();
  // The surface-editor buttons (part 0 fill, 1 outline, 2 drop shadow) and
  // their panel. Stand-ins: nothing.
  void (*set_keyframer_part_button)(demon* button, int part);
  void (*set_keyframer_style_menu)(demon* panel);
  // Moves the title to the cell except for what is being edited (kind 3
  // lights, 4 background). Stand-in: nothing.
  void (*update_all_but)(int kind, int cell);
  // Asks for the new keyframe's time; 0 on cancel. Stand-in: 1 (the
  // current time, nothing asked).
  int (*keyframer_get_record)();
  // Removes the current master keyframe unless keep is set; 0 when the
  // current cell is not at a keyframe. Stand-in: 1.
  int (*keyframer_get_delete)(int keep, int kind);
  // Move the light or background keyframe at the current cell to a time
  // asked for. Stand-ins: nothing.
  void (*keyframer_light_change_time)();
  void (*keyframer_background_change_time)();
};

// Returns the previous table.
keyframer_services install_keyframer_services(const keyframer_services& services);
const keyframer_services& current_keyframer_services();

int inq_warp_mesh_on();
int inq_moves_mode();
warp_mesh_state* keyframer_get_warp_mesh_state();

int inq_keyframer_color_update();
int inq_keyframer_set_fill_part();
int inq_keyframer_set_outline_part();
int inq_keyframer_set_dropshadow_part();
void set_keyframer_set_fill_part(int on);
void set_keyframer_set_outline_part(int on);
void set_keyframer_set_dropshadow_part(int on);
int anim_get_end_time();
int anim_get_curr_time();
camera* get_keyframer_camera();
int keyframer_camera_moving();
int inq_previewing();
int keyframer_get_look_at(object3d* block, vector* point);
void update_object_geometry_data();
void update_keyframer_tangent_agents(demon* origin_handle);
void destroy_keyframer_tangent_agents_time(int time);
void keyframer_forget_object(object* o);

demon* add_keyframer(demon* parent, int x, int y, int width, int height, camera* edit_camera, set** block_set,
                     view_demon* view, titler* t);
int anim_get_start_time();
void keyframer_resize(float scale, float aspect);
void keyframer_update();
void keyframer_update_draw();
void keyframer_update_time(int cell);
void keyframer_reset_keyframes();
object* get_curr_keyframe_object();
void update_object_keyframe_data(object* o, int flag);
void destroy_keyframer_tangent_agents(int all);
void erase_all_keyframes();
void keyframer_new_keyframe();
void keyframer_get_camera();
void keyframer_put_camera();
void push_motion_control_menu();
void push_numeric_control_menu();
void push_keyframe_edit_menu();
void set_keyframer_part_button(demon* button, int part);
void set_keyframer_style_menu(demon* panel);
void update_all_but(int kind, int cell);
int keyframer_get_record();
int keyframer_get_delete(int keep, int kind);
void keyframer_light_change_time();
void keyframer_background_change_time();

}  // namespace orvane
