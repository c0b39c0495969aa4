// The widget library on one panel, with buttons for each dialog, a dialog
// window and frame, a dialog-manager area and key aliases:
//
//   widget_demo [-p events] [-r events] [-shots folder]
//
// Every change is printed on standard output. Key s writes the screen to
// <folder>/shot<N>.png, h prints an alias line, q ends the run. ICON_DIR
// names the icon folder.

#include <cstdio>
#include <cstring>
#include <string>

#include "core/demon_names.h"
#include "core/event_loop.h"
#include "core/gl.h"
#include "core/system.h"
#include "platform/gfx/gfx.h"
#include "widgets/api/dialog_manager.h"
#include "widgets/api/widget_api.h"
#include "widgets/dialogs/dialogs.h"

namespace {

using namespace orvane;

// Stays empty unless -shots is given, and shot() then returns before it counts or writes anything.
std::string shots_folder;
int shots = 0;
// build() fills these in. slider_moved, integer_moved, edited and typed ignore their argument and
// fetch the current value through the handle kept here.
Widget slider_widget = nullptr, integer_widget = nullptr, one_of_widget = nullptr, interval_widget = nullptr;
Widget edit_widget = nullptr, value_widget = nullptr, value_slider_widget = nullptr, string_widget = nullptr;
Widget dialog_window = nullptr;

// The flush after each line lets a program reading through a pipe see a report as soon as it
// happens, not when the buffer fills.
void say(const std::string& line) {
  std::printf("%s\n", line.c_str());
  std::fflush(stdout);
}

// The callback data must be a non-null C string, because say() builds a std::string from it. It is
// only read, which is why build() can cast away the const of its literals.
void said(void* text) { say(static_cast<const char*>(text)); }

void slider_moved(void*) {
  float v = 0;
  getWidgetValue(slider_widget, &v);
  char line[64];
  std::snprintf(line, sizeof line, "slider %.2f", v);
  say(line);
}

void integer_moved(void*) {
  int v = 0;
  getWidgetValue(integer_widget, &v);
  say("integer " + std::to_string(v));
}

// Reads its argument as a pointer to an int where said() takes text, so the two callbacks cannot
// be swapped.
void one_of_chosen(void* index) { say("one-of " + std::to_string(*static_cast<int*>(index))); }

void edited(void*) {
  char text[kEditStringSize];
  // The call is given no length, so the buffer must have the size constant that belongs to this
  // kind of widget; typed() has its own constant.
  getWidgetValue(edit_widget, text);
  say(std::string("edit string ") + text);
}

void typed(void*) {
  char text[kStringDemonSize];
  getWidgetValue(string_widget, text);
  say(std::string("string ") + text);
}

// Shared by the "Size:", "Gain" and "Level" widgets, so the printed line does not tell which of
// them changed. All three must hand over a float.
void number(void* p) {
  char line[64];
  std::snprintf(line, sizeof line, "number %.2f", static_cast<double>(*static_cast<float*>(p)));
  say(line);
}

// The listener's own slot for the slider's reports.
constexpr int kMsgHeard = 71;

// A method in the listener's class, not a widget callback: build() stores it in slot kMsgHeard and
// connects the slider to it with add_ic. The argument is two consecutive floats, printed in their
// stored order.
int interval_moved(object*, void*, void* argument, void*) {
  const auto* pair = static_cast<const float*>(argument);
  char line[64];
  std::snprintf(line, sizeof line, "interval %.2f %.2f", static_cast<double>(pair[0]), static_cast<double>(pair[1]));
  say(line);
  return 0;
}

// In these show_ functions the dialog call is an operand of the report or comes before it, so the
// line is printed only after the call has returned.
void show_message(void*) { say("message " + std::to_string(message("A message\non two lines"))); }
void show_yes_no(void*) { say("ask_yes_no " + std::to_string(ask_yes_no("Do you agree?"))); }
void show_string(void*) {
  // Starts as an empty string because it is printed whatever the dialog answers, as is v in
  // show_integer.
  char text[128] = "";
  const int r = ask_string("Caption:", text, sizeof text);
  say("ask_string " + std::to_string(r) + " " + text);
}
void show_integer(void*) {
  int v = 0;
  const int r = askInteger("Count:", &v, 5, 1, 10);
  say("askInteger " + std::to_string(r) + " " + std::to_string(v));
}
void show_proceed(void*) {
  say("proceed " + std::to_string(create_proceed_cancel_edit_dialog("Render 10 frames?", "Edit", "Go", dialog_window)));
}
void pop_dialog(void*) { popWidget(dialog_window); }
void dialog_done(int answer, void*) { say("dialog " + std::to_string(answer)); }
void frame_done(int answer, void*) { say("frame " + std::to_string(answer)); }

void dialog_contents(demon* container, int x, int y, int w, int, void*) {
  Widget label = addLabelWidget(container, "Settings go here", x, y, w, 30, 0, 1, 0, 0, nullptr);
  (void)label;
}

void area_event(void*, int event, int x, int y, int modifiers, int key) {
  if (event == 10 || event == 0) return;  // moves and idle ticks are many
  say("area " + std::to_string(event) + " " + std::to_string(x) + "," + std::to_string(y) + " " +
      std::to_string(modifiers) + " " + std::to_string(key));
}

void area_draw(void* area) {
  auto* a = static_cast<demon*>(area);
  gl_set_win(a->window);
  gl_fill_box(a->box, 140);
  // The sums are int, so braces need the casts to int16_t. A box starting at 10, 10 gives an inner
  // box of 30, 30, 40, 40.
  const int16_t inner[4] = {static_cast<int16_t>(a->box[0] + 20), static_cast<int16_t>(a->box[1] + 20), 40, 40};
  gl_fill_box(inner, 127);
}

void shot(void*) {
  if (shots_folder.empty()) return;
  // Counting up first makes the first file shot1.png and leaves the same number for the report
  // below.
  const std::string path = shots_folder + "/shot" + std::to_string(++shots) + ".png";
  gfx::screen_snapshot(path.c_str());
  say("shot " + std::to_string(shots));
}

void quit(void*) {
  say("quit");
  bye();
}

// Handed to set_start_up_call rather than called by main. Containers are made before what goes
// into them, and "ready" comes last, after the drawing, so a script reading the output can wait
// for it.
void build(void*) {
  Widget panel = addPushedWindow(100, 100, 760, 540, "widgets", nullptr, nullptr);
  popWidget(panel);
  name_object("panel", panel);
  const float grey[3] = {0.55f, 0.57f, 0.6f};
  setWindowColor(panel, grey);

  addLabelWidget(panel, "Widget demo", 10, 490, 300, 40, 2, 1, 1, 0, nullptr);
  // The number after the label selects the behaviour: 0 push, 1 switch, 3 hold, and 2 for the
  // radio buttons below. Two callbacks are followed by their two data pointers in the same order,
  // so one function, said, can report both on and off.
  addButton(panel, 10, 440, 100, 40, "Push", 0, 0, said, nullptr, const_cast<char*>("push"), nullptr);
  addButton(panel, 120, 440, 120, 40, "Switch", 1, 0, said, said, const_cast<char*>("switch on"),
            const_cast<char*>("switch off"));
  addButton(panel, 250, 440, 100, 40, "Hold", 3, 0, said, said, const_cast<char*>("hold on"),
            const_cast<char*>("hold off"));
  const float blue[4] = {0.2f, 0.3f, 0.9f, 1.0f};
  addColorButton(panel, 360, 440, 60, 40, blue, said, const_cast<char*>("colour"));
  Widget yes_face = addButton(panel, 430, 440, 40, 40, "Y", 0, 0, said, nullptr, const_cast<char*>("icon"), nullptr);
  attachIconWidget("sc40", "hsc40", yes_face);

  Widget group = addRadioButtonWidget(panel, 10, 390, 0, 4);
  const char* names[3] = {"Left", "Centre", "Right"};
  for (int i = 0; i < 3; ++i) {
    // Made without a parent and at 0, 0, since addRadioButton hands it to the group, which has the
    // position. Only the first gets 255 as its state, the others 0.
    Widget b = addButton(nullptr, 0, 0, 90, 36, names[i], 2, i == 0 ? 255 : 0, said, nullptr,
                         const_cast<char*>(names[i]), nullptr);
    addRadioButton(b, group);
  }
  add_labelswitch_menu(panel, 300, 390, 170, 40, "Format", "PAL", 1, 1, said, nullptr,
                       const_cast<char*>("label switch"), nullptr);

  slider_widget = addSlider(panel, 10, 340, 250, 30, 0, 0, 10, 2.5f, slider_moved, nullptr);
  integer_widget = addIntegerSlider(panel, 280, 340, 190, 30, 0, 0, 10, 3, integer_moved, nullptr);

  one_of_widget = addOneOf(panel, 10, 290, 220, 36, "Just", nullptr);
  for (const char* s : {"left", "centre", "right"}) addOneOfState(one_of_widget, s, one_of_chosen, nullptr);
  addLabelWidget(panel, "A plain label", 240, 290, 230, 36, 1, 0, 0, 0, nullptr);

  interval_slider* is = create_interval_slider(nullptr, 460, 24, 0, 0, 100, 20, 40, 0, 1, 2.0, 1, 5.0, 0, nullptr);
  // Static, like the set below, so that a repeated call would reuse the class. The slot is filled
  // before the set and its object are created from the class.
  static object_class* listener_class = nullptr;
  if (!listener_class) {
    listener_class = create_object_class();
    listener_class->slots[kMsgHeard] = interval_moved;
  }
  static set* listeners = create_set(sizeof(object), 1, 1, listener_class);
  // Ties the slider's listener list to a new object and message 71. A report from the slider then
  // looks up slot 71 in that object's class and reaches interval_moved.
  add_ic(&is->listeners, is, create_object(listeners), kMsgHeard, nullptr);
  set_demon(is, panel, 10, 250);
  add_demon(is, panel);
  interval_widget = is;

  string_widget = add_string_demon_menu(panel, "Name", "demo", 1, 10, 200, 220, 36, typed, nullptr);
  edit_widget = add_edit_string_demon_menu(panel, "Title:", "Hello", 1, 240, 200, 230, 36, 255, edited, nullptr);
  value_widget = add_float_edit_value_demon_menu(panel, 10, 150, 220, 36, 0, 100, 12.5, "Size:", 1, number, nullptr, 0);
  add_float_value_demon_menu(panel, 240, 150, 230, 36, 0, 10, 3, "Gain", 1, number, nullptr);
  value_slider_widget = add_value_slider(panel, 10, 100, 460, 36, 300, "Level", 0, 0, 1, 0.5, nullptr, nullptr,
                                         number, nullptr, 0);

  const struct {
    const char* label;
    widget_callback fn;
  } dialogs[] = {{"Message", show_message}, {"Yes/No", show_yes_no}, {"Text", show_string},
                 {"Number", show_integer},  {"Proceed", show_proceed}, {"Dialog", pop_dialog}};
  // Each button is 72 wide on a step of 77, leaving gaps of 5; the last starts at 10 + 77 * 5 =
  // 395 and ends at 467. The bound 6 must match the table above.
  for (int i = 0; i < 6; ++i) addButton(panel, 10 + 77 * i, 20, 72, 40, dialogs[i].label, 0, 0, dialogs[i].fn, nullptr, nullptr, nullptr);

  generic_demon* frame = create_dialog_frame(panel, 620, 270, 260, 230, "Frame", frame_done, nullptr, dialog_contents, nullptr);
  add_demon(frame, panel);
  // Assigned after the buttons exist, which works because show_proceed and pop_dialog read the
  // global when pressed, not when they are registered.
  dialog_window = create_dialog_window(inq_demon_god(), 640, 700, 360, 160, "Settings", 1, dialog_done, nullptr,
                                       dialog_contents, nullptr);

  Widget dm = addDialogManagerWindow(880, 100, 300, 240, "area", nullptr, nullptr, nullptr, area_event, area_draw,
                                     nullptr, 10, 10, 280, 220);
  // area_draw needs the area, which exists only once the call above has returned, so null is
  // passed there and the pointer is set here, before drawWidget(dm).
  static_cast<dialog_manager_record*>(dm->user_data)->draw_data = static_cast<dialog_manager_record*>(dm->user_data)->area;

  aliasKeystroke('s', 0, shot, nullptr);
  aliasKeystroke('h', 0, said, const_cast<char*>("alias h"));
  aliasKeystroke('q', 0, quit, nullptr);
  draw_ui();
  drawWidget(panel);
  drawWidget(dm);
  say("ready");
}

}  // namespace

int main(int argc, char** argv) {
  const char* play = nullptr;
  const char* record = nullptr;
  // Stopping one short of the end guarantees that argv[++i] exists. An option left without a value
  // as the last word is ignored, and so are unknown words.
  for (int i = 1; i + 1 < argc; ++i) {
    if (!std::strcmp(argv[i], "-p")) play = argv[++i];
    else if (!std::strcmp(argv[i], "-r")) record = argv[++i];
    else if (!std::strcmp(argv[i], "-shots")) shots_folder = argv[++i];
  }
  if (system_init() < 0) return 1;
  install_widget_library();
  set_start_up_call(build, nullptr);
  // The start-up call has to be registered before this, as the loop holds control until the run
  // ends. The two flags are derived from the file names, so each is set exactly when its option
  // was given.
  dispatch_loop(play != nullptr, record != nullptr, 0, play, record);
  return gfx::input_closed() ? 2 : 0;
}
