#pragma once
// What the editor asks of the subsystems built above it: the keyframer, the
// title files and the preferences. Each installs its table at start-up;
// until then every slot is a stand-in that does the least the editor needs
// (panels that exist but are empty, files that are not written). Null slots
// keep the stand-ins. The output resolution is real and lives in
// output_format/output_resolution.h; the keyframer calls letters already make
// (current time, previewing) stay in letters/services.h, and the render
// pipeline's record, shared with the layers below, is
// letters/render_services.h.
#include "core/object.h"

namespace orvane {

struct demon;
struct camera;
struct view_demon;
struct titler;
using Widget = demon*;

struct titler_keyframer_services {
  // Builds the keyframer panel (hidden) in the parent and returns its
  // on-only "MOVES" toggle, whose turning on shows the panel and enables
  // the blocks (keyframer_enable_blocks). Stand-in: an empty panel and that
  // toggle. The keyframer (keyframer/panel.h) installs the real table.
  Widget (*add_keyframer)(demon* parent, int x, int y, int width, int height, camera* edit_camera,
                          set** block_set, view_demon* view, titler* t);
  // Stand-ins: first and last master keyframe cell 0.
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
  void (*keyframer_enable_blocks)();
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
  void (*set_keyframer_part_button)(Widget button, int part);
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

struct titler_file_services {
  // Title files, the path without ".tle". Stand-ins: nothing loaded or
  // written; they say "Title files are not available yet." and answer 0.
  int (*titler_load_dbase)(titler* t, const char* path);
  int (*titler_save_dbase)(titler* t, const char* path);
  // The clear database in the temporary directory. Stand-ins: nothing is
  // written; the reload resets the output resolution (720 x 486, 640 x 486
  // on a small screen) and the title name ("Title Name: unnamed").
  int (*titler_save_clear_dbase)(titler* t);
  int (*titler_load_clear_dbase)(titler* t);
};

// The preferences, which install their own table.
struct titler_prefs_services {
  // Stand-ins: nothing read; the dialog is an empty hidden window.
  void (*upref_initialize)();
  demon* (*create_upref_dialog)(demon* parent, void* record);
  // The preference that asks for the warp mesh's self-crossing check.
  // Stand-in: 1.
  int (*upref_check_warp_mesh)();
};

// Position, focal length, window, type and the four matrices: what the
// keyframer's camera buffer and the titler's saved camera give back.
void copy_camera_placement(const camera* from, camera* to);

// An empty hidden dialog window with the title (the stand-ins' dialogs).
demon* create_empty_window(const char* title, int width, int height);
// An empty panel, hidden in the parent, and the on-only mode toggle with
// the label that shows it while it is on (the stand-ins' panels).
Widget empty_mode_panel(demon* parent, int x, int y, int width, int height, const char* label);

// Each returns the previous table.
titler_keyframer_services install_titler_keyframer_services(const titler_keyframer_services& s);
titler_file_services install_titler_file_services(const titler_file_services& s);
titler_prefs_services install_titler_prefs_services(const titler_prefs_services& s);

Widget add_keyframer(demon* parent, int x, int y, int width, int height, camera* edit_camera, set** block_set,
                     view_demon* view, titler* t);
int anim_get_start_time();
void keyframer_resize(float scale, float aspect);
void keyframer_update();
void keyframer_update_draw();
void keyframer_update_time(int cell);
void keyframer_reset_keyframes();
object* get_curr_keyframe_object();
void update_object_keyframe_data(object* o, int flag);
void keyframer_enable_blocks();
void destroy_keyframer_tangent_agents(int all);
void erase_all_keyframes();
void keyframer_new_keyframe();
void keyframer_get_camera();
void keyframer_put_camera();
void push_motion_control_menu();
void push_numeric_control_menu();
void push_keyframe_edit_menu();
void set_keyframer_part_button(Widget button, int part);
void set_keyframer_style_menu(demon* panel);
void update_all_but(int kind, int cell);
int keyframer_get_record();
int keyframer_get_delete(int keep, int kind);
void keyframer_light_change_time();
void keyframer_background_change_time();

int titler_load_dbase(titler* t, const char* path);
int titler_save_dbase(titler* t, const char* path);
int titler_save_clear_dbase(titler* t);
int titler_load_clear_dbase(titler* t);
void upref_initialize();
demon* create_upref_dialog(demon* parent, void* record);
int upref_check_warp_mesh();

}  // namespace orvane
