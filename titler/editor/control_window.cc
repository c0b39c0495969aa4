/*
 * Builds the editor's main control window and runs the actions behind its buttons, among them
 * starting the external movie player. titler_create_menu allocates the titler record, makes the
 * view window, then lays out three mode panels tied by one radio group and a row of dialog
 * buttons. The record is passed as user data to the callbacks, whose small wrappers cast it back
 * and forward to the titler functions. Closing the window ends the program through titler_exit.
 */
#include "titler/editor/control_window.h"

#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/demon_names.h"
#include "core/event_loop.h"
#include "core/gl.h"
#include "core/plane_geometry.h"
#include "core/smpte.h"
#include "core/window_demon.h"
#include "platform/screen/screen.h"
#include "titler/editor/render_panel_services.h"
#include "titler/editor/debug_aids.h"
#include "titler/editor/external_input.h"
#include "titler/editor/geometry_export.h"
#include "titler/editor/mode_switch.h"
#include "titler/editor/position_dialog.h"
#include "titler/editor/sketch_mode.h"
#include "titler/editor/titler.h"
#include "titler/editor/titler_menus.h"
#include "titler/editor/titler_services.h"
#include "titler/editor/view_window.h"
#include "titler/tools/background.h"
#include "titler/tools/background_dialog.h"
#include "titler/tools/lights_panel.h"
#include "titler/tools/title_safe.h"
#include "widgets/api/widget_api.h"
#include "widgets/dialogs/dialogs.h"

extern char** environ;

namespace orvane {
namespace {

iris_window_demon* control_window = nullptr;

int small() { return gl_small_screen(); }
// Picks between a size for a normal screen and one for a small screen; most positions below are
// such pairs, so a layout change has to be made in both.
int sz(int normal, int small_value) { return small() ? small_value : normal; }

// The radio group's entry leads the button's on-list, ahead of the
// button's own entries (add_button appends it).
void put_group_entry_first(toggleswitch* b) {
  // A list of one entry is already in order. Otherwise the last link is cut off and put in front:
  // a, b, group becomes group, a, b.
  if (!b || !b->on_list || !b->on_list->next) return;
  ic** p = &b->on_list;
  while ((*p)->next) p = &(*p)->next;
  ic* group = *p;
  *p = nullptr;
  group->next = b->on_list;
  b->on_list = group;
}

void show_text_panel(void* p) {
  auto* t = static_cast<titler*>(p);
  send_message(t->keyboard_mode_menu, kMsgPop);
  send_message(t->event_demon, kMsgDemonDraw);
}
void hide_text_panel(void* p) { send_message(static_cast<titler*>(p)->keyboard_mode_menu, kMsgPush); }
void keyboard_mode_switch(void* p) { toggle_keyboard_mode(static_cast<titler*>(p)); }
void disable_blocks(void* p) { titler_disable_blocks(static_cast<titler*>(p)); }
void enable_center_pin(void* p) { titler_enable_center_pin_ts(static_cast<titler*>(p)); }
void disable_center_pin(void* p) { titler_disable_center_pin_ts(static_cast<titler*>(p)); }
void draw_edit_window(void* p) { send_message(static_cast<titler*>(p)->event_demon, kMsgDemonDraw); }
void sketch(void* p) { titler_toggle_sketch_mode(static_cast<titler*>(p)); }
void title_safe(void* p) { titler_toggle_title_safe(static_cast<titler*>(p)); }
void snapshot(void* p) { test_render_preproc(static_cast<titler*>(p)); }
void test_function(void* p) { titler_test_function(static_cast<titler*>(p)); }
void test_value(void* p) { titler_test_value(static_cast<titler*>(p)); }

// Without the render pipeline the RENDER panel is empty; the background
// dialog goes to the parent's hidden kids, where the control window takes
// it from.
Widget empty_renderer(demon* parent, int x, int y, int width, int height, titler* t, demon** background_dialog) {
  demon* dialog = create_bg_dialog(parent, sz(640, 512), sz(300, 240), get_background_state(), t);
  if (dialog && parent) add_pop_demon(dialog, parent);
  if (background_dialog) *background_dialog = dialog;
  return empty_mode_panel(parent, x, y, width, height, "RENDER");
}

int exit_procedure(object*, void*, void*, void*) {
  titler_exit();
  return 0;
}

// A dialog button: registers the dialog as a hidden kid of the root demon
// and shows it when pressed.
void dialog_button(demon* dialog, demon* panel, int x, int y, int width, const char* label) {
  // A dialog that could not be created gets no button, so callers may pass a creation result
  // straight in.
  if (!dialog) return;
  add_menu_popping_toggleswitch(dialog, panel, inq_demon_god(), x, y, width, sz(30, 24), label, 1, 0);
}

void add_mode_button(toggleswitch* b, radio_button* group) {
  if (!b || !group) return;
  add_button(b, group);
  put_group_entry_first(b);
}

}  // namespace

demon* titler_control_window() { return control_window; }

demon* titler_create_menu(void*, void*) {
  // The record starts zeroed, so its pointers are null until the steps below fill them in.
  auto* t = static_cast<titler*>(std::calloc(1, sizeof(titler)));
  if (!t) return nullptr;

  iris_window_demon* w = create_iris_window_demon(nullptr, sz(50, 10), sz(30, 10), sz(380, 323), sz(550, 400),
                                                  "ORVANE", nullptr, nullptr);
  if (!w) return nullptr;
  control_window = w;
  name_object("control window", w);
  w->procedures[kGenDestroy] = exit_procedure;
  w->procedures[kGenKeystroke] = titler_version_keystroke;
  w->flags |= kFlagAskClose;
  w->user_data = t;

  // Comes before the mode panels because add_keyframer is handed the edit camera and view demon
  // from t, which begin as null.
  demon* view = create_titler_view_window(t);

  generic_demon* buttons = create_generic_demon(nullptr, sz(360, 315), sz(170, 140));
  if (buttons) {
    buttons->user_data = t;
    set_demon(buttons, w, sz(10, 4), sz(370, 256));
    add_demon(buttons, w);
  }
  t->keyboard_mode_menu = create_titler_keyboard_mode_menu(w, t);
  t->text_block_menu = create_titler_text_block_menu(buttons, t);

  radio_button* group = create_radio_button(nullptr, 0, 1);
  if (group && buttons) {
    set_demon(group, buttons, sz(5, 2), sz(5, 3));
    add_demon(group, buttons);
  }
  toggleswitch* text = create_toggleswitch(nullptr, sz(116, 102), sz(30, 24), "TEXT", 1, 2, nullptr, nullptr, 0);
  add_mode_button(text, group);
  if (text) {
    // The mode switch is a toggle, so it must be on both lists: turning TEXT on enters the mode
    // and turning it off leaves it. Dropping one of the two would put the button and the mode out
    // of step.
    add_callback_entry(&text->on_list, text, keyboard_mode_switch, t);
    add_callback_entry(&text->on_list, text, show_text_panel, t);
    add_callback_entry(&text->off_list, text, keyboard_mode_switch, t);
    add_callback_entry(&text->off_list, text, hide_text_panel, t);
  }
  t->text_toggle = text;

  // MOVES and RENDER get the same place and size, so the panels lie over one another and the radio
  // group decides between them.
  demon* keyframer = add_keyframer(w, sz(10, 4), sz(10, 4), sz(360, 315), sz(360, 252), t->edit_camera,
                                   &t->block_set, t->edit_view_demon, t);
  // Without the keyframer the MOVES button still switches modes, over an empty panel.
  if (!keyframer) keyframer = empty_mode_panel(w, sz(10, 4), sz(10, 4), sz(360, 315), sz(360, 252), "MOVES");
  // The cast relies on both the keyframer and the empty panel answering their toggle switch.
  auto* moves = static_cast<toggleswitch*>(keyframer);
  add_mode_button(moves, group);
  if (moves) {
    // The centre pin control is usable just while MOVES is on; leaving the mode also disables the
    // blocks.
    add_callback_entry(&moves->on_list, moves, enable_center_pin, t);
    add_callback_entry(&moves->off_list, moves, disable_blocks, t);
    add_callback_entry(&moves->off_list, moves, disable_center_pin, t);
  }

  demon* background_dialog = nullptr;
  Widget render_toggle = add_renderer(w, sz(10, 4), sz(10, 4), sz(360, 315), sz(360, 252), t, &background_dialog);
  if (!render_toggle)
    render_toggle = empty_renderer(w, sz(10, 4), sz(10, 4), sz(360, 315), sz(360, 252), t, &background_dialog);
  auto* render = static_cast<toggleswitch*>(render_toggle);
  if (render) {
    if (small()) render->box[2] = static_cast<int16_t>(render->box[2] - 1);
    add_mode_button(render, group);
    add_callback_entry(&render->on_list, render, disable_blocks, t);
    add_callback_entry(&render->on_list, render, draw_edit_window, t);
  }

  // The preferences dialog keeps this record for the life of the program.
  static void* prefs_record[3] = {};
  demon* prefs = create_upref_dialog(w, prefs_record);
  dialog_button(prefs, buttons, sz(226, 195), sz(50, 53), sz(64, 57), "prefs");
  // The same function is given for on and off because it toggles; wireframe below works the same
  // way.
  t->title_safe_toggle = add_toggleswitch_menu(buttons, sz(5, 3), sz(85, 80), sz(87, 77), sz(30, 24), "title safe",
                                               1, 1, title_safe, title_safe, t, t);
  if (background_dialog) {
    // The dialog is a hidden kid of the control window at this point. It has to leave there first,
    // because dialog_button registers it again under the root demon.
    delete_pop_demon(background_dialog);
    dialog_button(background_dialog, buttons, sz(246, 214), sz(85, 80), sz(107, 97), "background");
  }
  dialog_button(create_export_dialog(t), buttons, sz(98, 81), sz(50, 53), sz(64, 57), "export");
  dialog_button(create_grids_dialog(t), buttons, sz(162, 138), sz(50, 53), sz(64, 57), "position");
  dialog_button(create_lights_menu(t), buttons, sz(290, 252), sz(50, 53), sz(65, 60), "lights");

  add_toggleswitch_menu(buttons, sz(92, 80), sz(85, 80), sz(87, 77), sz(30, 24), "snapshot", 1, 0, snapshot,
                        nullptr, t, nullptr);
  addButton(buttons, sz(179, 157), sz(85, 80), sz(67, 57), sz(30, 24), "player", 0, 0, launch_player, nullptr,
            nullptr, nullptr);
  add_toggleswitch_menu(buttons, sz(5, 3), sz(50, 53), sz(93, 78), sz(30, 24), "wireframe", 1, 1, sketch, sketch, t,
                        t);

  // The panel has no free row: in debug runs the test controls lie over
  // the title name.
  if (Debug_level > 1) {
    t->test_value_demon = add_float_edit_value_demon_menu(buttons, sz(5, 3), sz(130, 110), sz(120, 105), sz(30, 24),
                                                          0, 1.7e38, 0, " ", 1, test_value, t, 0);
    add_toggleswitch_menu(buttons, sz(125, 108), sz(130, 110), sz(120, 105), sz(30, 24), "test", 1, 0, test_function,
                          test_function, t, t);
  }

  // The view is popped after the control window, so where the two overlap it would end up on top.
  send_message(w, kMsgPop, inq_demon_god());
  if (view) send_message(view, kMsgPop, inq_demon_god());
  // A screen too narrow for the two side by side would hide every button
  // under the view: the control window comes over it.
  if (view && overlap_box(w->box, view->box) && w->window >= 0) gl_win_pop(w->window);
  return w;
}

void titler_exit() {
  destroy_all_images();
  destroy_resized_background_image();
  terminate_external_char_input();
  bye();
}

int titler_version_keystroke(object* o, void* sender, void* record, void* extra) {
  const auto* e = static_cast<event*>(record);
  // A null record skips the version test alone; the keystroke goes on to demon_generic whether or
  // not the message was shown.
  if (e && (e->keystroke == 'V' || e->keystroke == 'v') && inq_special_key() == 7) {
    const std::string text = std::string("ORVANE version ") + kTitlerVersion + " ";
    message(text.c_str());
  }
  return demon_generic(o, sender, record, extra);
}

// Answers an empty string when ORVANE_HOME is not set. One trailing slash is dropped, so
// /opt/orvane/ and /opt/orvane both give /opt/orvane/bin/player.
std::string player_path() {
  const char* home = std::getenv("ORVANE_HOME");
  if (!home) return {};
  std::string dir = home;
  if (!dir.empty() && dir.back() == '/') dir.pop_back();
  return dir + "/bin/player";
}

// Looks for the player beside the running program: /opt/orvane/bin/editor gives
// /opt/orvane/bin/orvane_player. Answers an empty string when the link cannot be read.
std::string bundled_player_path() {
  char self[4096];
  const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
  if (n <= 0) return {};
  // readlink does not end its result with a null, so the string is built from the length it
  // returned.
  std::string dir(self, static_cast<std::size_t>(n));
  const std::size_t slash = dir.rfind('/');
  if (slash == std::string::npos) return {};
  return dir.substr(0, slash) + "/orvane_player";
}

namespace {

bool executable_file(const std::string& path) {
  // Directories usually pass the execute test as well, so the path must also be a regular file.
  struct stat st {};
  return !path.empty() && stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(path.c_str(), X_OK) == 0;
}

}  // namespace

// Prefers the player beside the program and falls back to the one under ORVANE_HOME; with neither,
// the message names the places tried. It blocks until the player exits.
void launch_player(void*) {
  const std::string bundled = bundled_player_path(), home = player_path();
  std::vector<std::string> args;
  const std::string source = player_source();
  if (executable_file(bundled)) {
    // The bundled player is not started without something to play, while the other one is started
    // with no argument.
    if (source.empty()) {
      message("Nothing to play: make a reel or render to disk first.");
      return;
    }
    // Rounds to a whole rate: 29.97 becomes 30 and 23.976 becomes 24. A rate that rounds below 1
    // is replaced by 30.
    const int rate = static_cast<int>(get_smpte_frame_rate() + 0.5);
    args = {bundled, "-rate", std::to_string(rate < 1 ? 30 : rate), source};
  } else if (executable_file(home)) {
    args = {home};
    if (!source.empty()) args.push_back(source);
  } else {
    std::string text = "No movie player found: " + (bundled.empty() ? std::string("orvane_player") : bundled) +
                       " is missing";
    text += home.empty() ? std::string(" and ORVANE_HOME is not set.") : " and so is " + home + ".";
    message(text.c_str());
    return;
  }
  // The pointers lead into the strings in args, so args must not change until the spawn is done.
  // The list has to end with a null, as does envp below.
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  // The player hands the keyboard back to this window when it closes.
  std::vector<std::string> settings;
  // With a window id, the inherited WINDOWID is left out of the copy so the player sees one value.
  // With id 0 the environment is passed on unchanged.
  const unsigned long window = screen::native_window();
  if (window) settings.push_back("WINDOWID=" + std::to_string(window));
  for (char** e = environ; *e; ++e)
    if (!window || std::strncmp(*e, "WINDOWID=", 9) != 0) settings.push_back(*e);
  std::vector<char*> envp;
  for (std::string& e : settings) envp.push_back(e.data());
  envp.push_back(nullptr);
  pid_t pid = 0;
  // posix_spawn takes argv[0] as a path and does not search PATH; it reports failure through a
  // non-zero return value.
  if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), envp.data()) != 0) {
    const std::string text = "Could not find or execute " + args[0];
    message(text.c_str());
    return;
  }
  // The editor waits for the player, as it always did.
  int status = 0;
  // A signal can interrupt the wait, so it is repeated on EINTR; stopping there would let the
  // editor go on while the player still runs and leave the child unreaped. The exit status is not
  // looked at.
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
}

// Does nothing until the toggle exists, so it may be called before the keyframer panel is built.
// The redraw makes the changed state visible.
void titler_enable_center_pin_ts(titler* t) {
  if (!t || !t->center_pin_toggle) return;
  setEnabledWidget(t->center_pin_toggle, 1);
  drawWidget(t->center_pin_toggle);
}

void titler_disable_center_pin_ts(titler* t) {
  if (!t || !t->center_pin_toggle) return;
  setEnabledWidget(t->center_pin_toggle, 0);
  drawWidget(t->center_pin_toggle);
}

}  // namespace orvane
