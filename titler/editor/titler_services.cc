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

namespace {

// Stand-ins.
int answer_1() { return 1; }
void nothing() {}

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
int titler_load_dbase(titler* t, const char* path) { return files().titler_load_dbase(t, path); }
int titler_save_dbase(titler* t, const char* path) { return files().titler_save_dbase(t, path); }
int titler_save_clear_dbase(titler* t) { return files().titler_save_clear_dbase(t); }
int titler_load_clear_dbase(titler* t) { return files().titler_load_clear_dbase(t); }
void upref_initialize() { prefs().upref_initialize(); }
demon* create_upref_dialog(demon* parent, void* record) { return prefs().create_upref_dialog(parent, record); }
int upref_check_warp_mesh() { return prefs().upref_check_warp_mesh(); }

}  // namespace orvane
