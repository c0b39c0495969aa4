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
    // The toggle drives the panel by messages, on popping it up and off pushing it away. Without
    // both objects there is nothing to connect, yet a toggle that was made is still returned.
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
// The resolution is reset even without a titler; the name needs the titler and its text control.
int reset_clear_title(titler* t) {
  if (gl_small_screen()) upref_set_output_res(640, 486);
  else upref_set_output_res(720, 486);
  if (t && t->title_name_demon) send_message(t->title_name_demon, kMsgSetValue, nullptr, const_cast<char*>("Title Name: unnamed"));
  return 0;
}
demon* no_upref_dialog(demon*, void*) { return create_empty_window("Preferences", 300, 200); }

}  // namespace

// Copies the matrices along with the values they belong to, so the target is consistent without
// being recalculated. Its other fields, the header among them, stay its own; a plain structure
// copy would overwrite them.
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

ORVANE_SEAM_DEFINE(titler_file_services, ORVANE_TITLER_FILE_SLOTS, install_titler_file_services,
                   current_titler_file_services)
ORVANE_SEAM_DEFINE(titler_prefs_services, ORVANE_TITLER_PREFS_SLOTS, install_titler_prefs_services,
                   current_titler_prefs_services)

}  // namespace orvane
