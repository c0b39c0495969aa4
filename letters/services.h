#pragma once
// What letters (and the text layer above them) ask of subsystems that sit
// higher up: the titler's light tools, the keyframer and the render
// pipeline. Each provider installs its table once at start-up; until then
// every slot is a stand-in that does the least the callers need. Null slots
// keep the stand-ins.
#include <cstdint>

namespace orvane {

struct ImageObject;
struct vector;
struct image_state;
struct surface_color;
struct object3d;
struct demon;

struct titler_tools_services {
  // Four light colours (RGB 0..1), four light angles (radians) and the
  // ambient colour. Stand-in: the titler's default lights.
  void (*titler_get_lights)(vector colours[4], float angles[4], vector* ambient);
  // 1 when any light has keys. Stand-in: 0.
  int (*titler_lights_changing)();
};

// The titler editor's snaps, mouse constraint and edit window.
enum edit_window_draw : int {
  kEditDrawMoves = 0,      // moves mode, no drag
  kEditDrawTransform = 1,  // a move drag: argument the translation of the selected blocks
  kEditDrawRotate = 2,     // a rotation: sender translate(pivot), argument translate(-pivot) x R
  kEditDrawScale = 3,      // a handle's scale drag
  kEditDrawDrag = 4,       // a motion path handle's drag
};

struct titler_editor_services {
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
};

struct keyframer_services {
  // Stand-in: 0 (the warp mesh is off).
  int (*inq_warp_mesh_on)();
  // Whether interpolation also updates colours. Stand-in: 1.
  int (*inq_keyframer_color_update)();
  // Whether style keys record that part. Stand-ins: 1.
  int (*inq_keyframer_set_fill_part)();
  int (*inq_keyframer_set_outline_part)();
  int (*inq_keyframer_set_dropshadow_part)();
  // 1 while preview playback runs or the time slider is dragged. Stand-in: 0.
  int (*inq_previewing)();
  // The point the look-at modes turn the block to; 0 when there is none.
  // Stand-in: none.
  int (*keyframer_get_look_at)(object3d* block, vector* point);
  // Stand-in: cell 0.
  int (*anim_get_curr_time)();
  // Refreshes the numeric controls. Stand-in: does nothing.
  void (*update_object_geometry_data)();
  // Rebuilds the tangent handles of the origin handle's key. Stand-in:
  // does nothing.
  void (*update_keyframer_tangent_agents)(demon* origin_handle);
  // Removes the tangent handles of the key at the time. Stand-in: does
  // nothing.
  void (*destroy_keyframer_tangent_agents_time)(int time);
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
};

// Each returns the previous table.
titler_tools_services install_titler_tools_services(const titler_tools_services& services);
titler_editor_services install_titler_editor_services(const titler_editor_services& services);
keyframer_services install_keyframer_services(const keyframer_services& services);
render_services install_render_services(const render_services& services);

void titler_get_lights(vector colours[4], float angles[4], vector* ambient);
int titler_lights_changing();
int titler_grid_snap_on();
int titler_grid_snap_world(vector* point);
void titler_conditional_unconstrain_mouse();
void titler_rotate_snap(float* matrix);
void titler_rotate_snap_vector(vector* direction);
int titler_rotate_snap_on();
void titler_conditional_unconstrain_rotate();
demon* titler_edit_window();
void titler_set_edit_window_draw(int procedure);
int inq_warp_mesh_on();
int inq_keyframer_color_update();
int inq_keyframer_set_fill_part();
int inq_keyframer_set_outline_part();
int inq_keyframer_set_dropshadow_part();
int inq_previewing();
int keyframer_get_look_at(object3d* block, vector* point);
int anim_get_curr_time();
void update_object_geometry_data();
void update_keyframer_tangent_agents(demon* origin_handle);
void destroy_keyframer_tangent_agents_time(int time);
ImageObject* get_warp_image();
int inq_rendering();
int surface_bounds_equal_background(const surface_color* colour);
ImageObject* load_vorn_image(image_state* state, int width, int height, int ask, char* name);
void set_vorn_segment_reuse(int flag);

}  // namespace orvane
