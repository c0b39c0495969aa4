#pragma once
// What the editor asks of the subsystems built above it: the keyframer, the
// title files and preferences, and the render pipeline. Each installs its
// table at start-up; until then every slot is a stand-in that does the least
// the editor needs (panels that exist but are empty, files that are not
// written). Null slots keep the stand-ins. The output resolution is real and
// lives in database/output_resolution.h; the keyframer calls letters already
// make (current time, previewing) stay in letters/services.h.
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
  // toggle; it keeps the camera, view and titler for the slots below.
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
  // Stand-in: titler_select_keyframe_agent as the edit area's button-1
  // down, every agent enabled, every block deselected with its extent box.
  void (*keyframer_enable_blocks)();
  void (*destroy_keyframer_tangent_agents)(int all);
  // Stand-in, on its empty time line: drops the moves camera buffer.
  void (*erase_all_keyframes)();
  void (*keyframer_new_keyframe)();
  // The moves camera buffer, as the stand-ins keep it: the first get only
  // arms it, every later one copies the camera in; put copies it back
  // (nothing before a copy) and resets the view's sliders.
  void (*keyframer_get_camera)();
  void (*keyframer_put_camera)();
  void (*push_motion_control_menu)();
  void (*push_numeric_control_menu)();
  void (*push_keyframe_edit_menu)();
  // The surface-editor buttons (part 0 fill, 1 outline, 2 drop shadow) and
  // their panel. Stand-ins: nothing.
  void (*set_keyframer_part_button)(Widget button, int part);
  void (*set_keyframer_style_menu)(demon* panel);
};

struct titler_file_services {
  // Title files, the path without ".tle". Stand-ins: nothing loaded or
  // written; they answer 0.
  int (*titler_load_dbase)(titler* t, const char* path);
  int (*titler_save_dbase)(titler* t, const char* path);
  // The clear database in the temporary directory. Stand-ins: nothing.
  int (*titler_save_clear_dbase)(titler* t);
  int (*titler_load_clear_dbase)(titler* t);
  // Preferences. Stand-ins: nothing read; the dialog is an empty hidden
  // window.
  void (*upref_initialize)();
  demon* (*create_upref_dialog)(demon* parent, void* record);
};

struct titler_render_services {
  // Builds the render panel (hidden) and returns its on-only "RENDER"
  // toggle; hands back the background dialog. Stand-in: an empty panel,
  // that toggle and an empty hidden dialog window.
  Widget (*add_renderer)(demon* parent, int x, int y, int width, int height, titler* t,
                         demon** background_dialog);
  // Stand-ins of the rest: nothing, or 0.
  void (*destroy_all_images)();
  void (*test_render_preproc)(titler* t);
  void (*titler_set_soft_shadow)(int size, float* intensity);
  int (*setting_target)();
  void (*set_block_user_cancel)(int flag);
  void (*render_patchbay_get_resolution)(int* width, int* height);
  int (*render_patchbay_use_input_res)();
};

// Position, focal length, window, type and the four matrices: what the
// keyframer's camera buffer and the titler's saved camera give back.
void copy_camera_placement(const camera* from, camera* to);

// An empty hidden dialog window with the title (the stand-ins' dialogs).
demon* create_empty_window(const char* title, int width, int height);

// Each returns the previous table.
titler_keyframer_services install_titler_keyframer_services(const titler_keyframer_services& s);
titler_file_services install_titler_file_services(const titler_file_services& s);
titler_render_services install_titler_render_services(const titler_render_services& s);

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

int titler_load_dbase(titler* t, const char* path);
int titler_save_dbase(titler* t, const char* path);
int titler_save_clear_dbase(titler* t);
int titler_load_clear_dbase(titler* t);
void upref_initialize();
demon* create_upref_dialog(demon* parent, void* record);

Widget add_renderer(demon* parent, int x, int y, int width, int height, titler* t, demon** background_dialog);
void destroy_all_images();
void test_render_preproc(titler* t);
void titler_set_soft_shadow(int size, float* intensity);
int setting_target();
void set_block_user_cancel(int flag);
void render_patchbay_get_resolution(int* width, int* height);
int render_patchbay_use_input_res();

}  // namespace orvane
