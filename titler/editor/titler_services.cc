#include "titler/editor/titler_services.h"

#include <cstdlib>
#include <cstring>

#include "core/gl.h"
#include "core/ic.h"
#include "core/window_demon.h"
#include "output_format/output_resolution.h"
#include "scene/camera.h"
#include "scene/view_demon.h"
#include "titler/editor/mode_switch.h"
#include "titler/editor/titler.h"
#include "widgets/dialogs/dialogs.h"
#include "widgets/classes/widgets.h"

namespace orvane {
namespace {

// Stand-ins.
Widget no_keyframer(demon* parent, int x, int y, int width, int height, camera*, set**, view_demon*, titler*) {
  return empty_mode_panel(parent, x, y, width, height, "MOVES");
}
int answer_0() { return 0; }
int answer_1() { return 1; }
void resize_nothing(float, float) {}
void nothing() {}
void nothing_at(int) {}
object* no_object() { return nullptr; }
void no_keyframe_data(object*, int) {}
void no_part_button(Widget, int) {}
void no_style_menu(demon*) {}

// Stand-ins until title files arrive: loading and saving say so; the clear
// database's reload puts back what it would reset.
int no_title_files(titler*, const char*) {
  message("Title files are not available yet.");
  return 0;
}
int no_clear(titler*) { return 0; }
int reset_clear_title(titler* t) {
  if (gl_small_screen()) upref_set_output_res(640, 486);
  else upref_set_output_res(720, 486);
  if (t && t->title_name_demon) send_message(t->title_name_demon, kMsgSetValue, nullptr, const_cast<char*>("Title Name: unnamed"));
  return 0;
}
demon* no_upref_dialog(demon*, void*) { return create_empty_window("Preferences", 300, 200); }

int keep_record_time() { return 1; }
int delete_allowed(int, int) { return 1; }
void nothing_but(int, int) {}
constexpr titler_keyframer_services kKeyframerStandIns = {
    .add_keyframer = no_keyframer,
    .anim_get_start_time = answer_0,
    .keyframer_resize = resize_nothing,
    .keyframer_update = nothing,
    .keyframer_update_draw = nothing,
    .keyframer_update_time = nothing_at,
    .keyframer_reset_keyframes = nothing,
    .get_curr_keyframe_object = no_object,
    .update_object_keyframe_data = no_keyframe_data,
    .keyframer_enable_blocks = nothing,
    .destroy_keyframer_tangent_agents = nothing_at,
    .erase_all_keyframes = nothing,
    .keyframer_new_keyframe = nothing,
    .keyframer_get_camera = nothing,
    .keyframer_put_camera = nothing,
    .push_motion_control_menu = nothing,
    .push_numeric_control_menu = nothing,
    .push_keyframe_edit_menu = nothing,
    .set_keyframer_part_button = no_part_button,
    .set_keyframer_style_menu = no_style_menu,
    .update_all_but = nothing_but,
    .keyframer_get_record = keep_record_time,
    .keyframer_get_delete = delete_allowed,
    .keyframer_light_change_time = nothing,
    .keyframer_background_change_time = nothing,
};
constexpr titler_file_services kFileStandIns = {
    .titler_load_dbase = no_title_files,
    .titler_save_dbase = no_title_files,
    .titler_save_clear_dbase = no_clear,
    .titler_load_clear_dbase = reset_clear_title,
};
constexpr titler_prefs_services kPrefsStandIns = {
    .upref_initialize = nothing,
    .create_upref_dialog = no_upref_dialog,
    .upref_check_warp_mesh = answer_1,
};
titler_keyframer_services& keyframer() {
  static titler_keyframer_services s = kKeyframerStandIns;
  return s;
}
titler_file_services& files() {
  static titler_file_services s = kFileStandIns;
  return s;
}
titler_prefs_services& prefs() {
  static titler_prefs_services s = kPrefsStandIns;
  return s;
}
template <typename T>
void take(T& slot, T given, T stand_in) {
  slot = given ? given : stand_in;
}

}  // namespace

Widget empty_mode_panel(demon* parent, int x, int y, int width, int height, const char* label) {
  generic_demon* panel = create_generic_demon(nullptr, width, height);
  if (panel) {
    set_demon(panel, parent, x, y);
    add_pop_demon(panel, parent);
  }
  const int small = gl_small_screen();
  toggleswitch* toggle = create_toggleswitch(nullptr, small ? 102 : 116, small ? 24 : 30, label, 1, 2, nullptr,
                                             nullptr, 0);
  if (toggle && panel) {
    add_ic(&toggle->on_list, nullptr, panel, kMsgPop, nullptr);
    add_ic(&toggle->off_list, nullptr, panel, kMsgPush, nullptr);
  }
  return toggle;
}

void copy_camera_placement(const camera* from, camera* to) {
  if (!from || !to) return;
  to->base.position = from->base.position;
  to->focal_length = from->focal_length;
  std::memcpy(to->window, from->window, sizeof to->window);
  to->type = from->type;
  std::memcpy(to->screen_to_view, from->screen_to_view, sizeof(matrix));
  std::memcpy(to->view_to_screen, from->view_to_screen, sizeof(matrix));
  std::memcpy(to->world_to_view, from->world_to_view, sizeof(matrix));
  std::memcpy(to->view_to_world, from->view_to_world, sizeof(matrix));
}

demon* create_empty_window(const char* title, int width, int height) {
  return create_iris_window_demon_pushed(nullptr, 200, 200, width, height, title, nullptr, nullptr);
}

titler_keyframer_services install_titler_keyframer_services(const titler_keyframer_services& s) {
  titler_keyframer_services previous = keyframer();
  take(keyframer().add_keyframer, s.add_keyframer, kKeyframerStandIns.add_keyframer);
  take(keyframer().anim_get_start_time, s.anim_get_start_time, kKeyframerStandIns.anim_get_start_time);
  take(keyframer().keyframer_resize, s.keyframer_resize, kKeyframerStandIns.keyframer_resize);
  take(keyframer().keyframer_update, s.keyframer_update, kKeyframerStandIns.keyframer_update);
  take(keyframer().keyframer_update_draw, s.keyframer_update_draw, kKeyframerStandIns.keyframer_update_draw);
  take(keyframer().keyframer_update_time, s.keyframer_update_time, kKeyframerStandIns.keyframer_update_time);
  take(keyframer().keyframer_reset_keyframes, s.keyframer_reset_keyframes, kKeyframerStandIns.keyframer_reset_keyframes);
  take(keyframer().get_curr_keyframe_object, s.get_curr_keyframe_object, kKeyframerStandIns.get_curr_keyframe_object);
  take(keyframer().update_object_keyframe_data, s.update_object_keyframe_data, kKeyframerStandIns.update_object_keyframe_data);
  take(keyframer().keyframer_enable_blocks, s.keyframer_enable_blocks, kKeyframerStandIns.keyframer_enable_blocks);
  take(keyframer().destroy_keyframer_tangent_agents, s.destroy_keyframer_tangent_agents, kKeyframerStandIns.destroy_keyframer_tangent_agents);
  take(keyframer().erase_all_keyframes, s.erase_all_keyframes, kKeyframerStandIns.erase_all_keyframes);
  take(keyframer().keyframer_new_keyframe, s.keyframer_new_keyframe, kKeyframerStandIns.keyframer_new_keyframe);
  take(keyframer().keyframer_get_camera, s.keyframer_get_camera, kKeyframerStandIns.keyframer_get_camera);
  take(keyframer().keyframer_put_camera, s.keyframer_put_camera, kKeyframerStandIns.keyframer_put_camera);
  take(keyframer().push_motion_control_menu, s.push_motion_control_menu, kKeyframerStandIns.push_motion_control_menu);
  take(keyframer().push_numeric_control_menu, s.push_numeric_control_menu, kKeyframerStandIns.push_numeric_control_menu);
  take(keyframer().push_keyframe_edit_menu, s.push_keyframe_edit_menu, kKeyframerStandIns.push_keyframe_edit_menu);
  take(keyframer().set_keyframer_part_button, s.set_keyframer_part_button, kKeyframerStandIns.set_keyframer_part_button);
  take(keyframer().set_keyframer_style_menu, s.set_keyframer_style_menu, kKeyframerStandIns.set_keyframer_style_menu);
  take(keyframer().update_all_but, s.update_all_but, kKeyframerStandIns.update_all_but);
  take(keyframer().keyframer_get_record, s.keyframer_get_record, kKeyframerStandIns.keyframer_get_record);
  take(keyframer().keyframer_get_delete, s.keyframer_get_delete, kKeyframerStandIns.keyframer_get_delete);
  take(keyframer().keyframer_light_change_time, s.keyframer_light_change_time,
       kKeyframerStandIns.keyframer_light_change_time);
  take(keyframer().keyframer_background_change_time, s.keyframer_background_change_time,
       kKeyframerStandIns.keyframer_background_change_time);
  return previous;
}
titler_file_services install_titler_file_services(const titler_file_services& s) {
  titler_file_services previous = files();
  take(files().titler_load_dbase, s.titler_load_dbase, kFileStandIns.titler_load_dbase);
  take(files().titler_save_dbase, s.titler_save_dbase, kFileStandIns.titler_save_dbase);
  take(files().titler_save_clear_dbase, s.titler_save_clear_dbase, kFileStandIns.titler_save_clear_dbase);
  take(files().titler_load_clear_dbase, s.titler_load_clear_dbase, kFileStandIns.titler_load_clear_dbase);
  return previous;
}
titler_prefs_services install_titler_prefs_services(const titler_prefs_services& s) {
  titler_prefs_services previous = prefs();
  take(prefs().upref_initialize, s.upref_initialize, kPrefsStandIns.upref_initialize);
  take(prefs().create_upref_dialog, s.create_upref_dialog, kPrefsStandIns.create_upref_dialog);
  take(prefs().upref_check_warp_mesh, s.upref_check_warp_mesh, kPrefsStandIns.upref_check_warp_mesh);
  return previous;
}
Widget add_keyframer(demon* parent, int x, int y, int width, int height, camera* edit_camera, set** block_set,
                     view_demon* view, titler* t) {
  return keyframer().add_keyframer(parent, x, y, width, height, edit_camera, block_set, view, t);
}
int anim_get_start_time() { return keyframer().anim_get_start_time(); }
void keyframer_resize(float scale, float aspect) { keyframer().keyframer_resize(scale, aspect); }
void keyframer_update() { keyframer().keyframer_update(); }
void keyframer_update_draw() { keyframer().keyframer_update_draw(); }
void keyframer_update_time(int cell) { keyframer().keyframer_update_time(cell); }
void keyframer_reset_keyframes() { keyframer().keyframer_reset_keyframes(); }
object* get_curr_keyframe_object() { return keyframer().get_curr_keyframe_object(); }
void update_object_keyframe_data(object* o, int flag) { keyframer().update_object_keyframe_data(o, flag); }
void keyframer_enable_blocks() { keyframer().keyframer_enable_blocks(); }
void destroy_keyframer_tangent_agents(int all) { keyframer().destroy_keyframer_tangent_agents(all); }
void erase_all_keyframes() { keyframer().erase_all_keyframes(); }
void keyframer_new_keyframe() { keyframer().keyframer_new_keyframe(); }
void keyframer_get_camera() { keyframer().keyframer_get_camera(); }
void keyframer_put_camera() { keyframer().keyframer_put_camera(); }
void push_motion_control_menu() { keyframer().push_motion_control_menu(); }
void push_numeric_control_menu() { keyframer().push_numeric_control_menu(); }
void push_keyframe_edit_menu() { keyframer().push_keyframe_edit_menu(); }
void set_keyframer_part_button(Widget button, int part) { keyframer().set_keyframer_part_button(button, part); }
void set_keyframer_style_menu(demon* panel) { keyframer().set_keyframer_style_menu(panel); }
void update_all_but(int kind, int cell) { keyframer().update_all_but(kind, cell); }
int keyframer_get_record() { return keyframer().keyframer_get_record(); }
int keyframer_get_delete(int keep, int kind) { return keyframer().keyframer_get_delete(keep, kind); }
void keyframer_light_change_time() { keyframer().keyframer_light_change_time(); }
void keyframer_background_change_time() { keyframer().keyframer_background_change_time(); }

int titler_load_dbase(titler* t, const char* path) { return files().titler_load_dbase(t, path); }
int titler_save_dbase(titler* t, const char* path) { return files().titler_save_dbase(t, path); }
int titler_save_clear_dbase(titler* t) { return files().titler_save_clear_dbase(t); }
int titler_load_clear_dbase(titler* t) { return files().titler_load_clear_dbase(t); }
void upref_initialize() { prefs().upref_initialize(); }
demon* create_upref_dialog(demon* parent, void* record) { return prefs().create_upref_dialog(parent, record); }
int upref_check_warp_mesh() { return prefs().upref_check_warp_mesh(); }

}  // namespace orvane
