// The motion control window: the motion path switch, the orientation mode,
// the path buttons, and the speed of the current keyframe object at the
// current cell; and the pop procedure the keyframer's satellite windows
// share.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "core/demon_names.h"
#include "core/gl.h"
#include "core/window_demon.h"
#include "keyframer/helpers.h"
#include "keyframer/panel.h"
#include "widgets/api/widget_api.h"
#include "widgets/classes/widgets.h"
#include "widgets/dialogs/dialogs.h"

namespace orvane::keyframing {

namespace {

constexpr float kSpeedMax = 1.7e38f;
// Floor for typed speeds: zero, a negative number or the -1 that stands for N/A all become this
// small positive value before they reach the object.
constexpr float kLeastSpeed = 1e-10f;
constexpr int kOfferedModes = 12;  // the look-at modes need a point to look at

toggleswitch* button(demon* parent, int x, int y, int w, int h, const char* label, int mode, int on,
                     widget_callback fn_on, widget_callback fn_off) {
  return static_cast<toggleswitch*>(
      widget_add_button(parent, x, y, w, h, label, mode, on ? 255 : 0, fn_on, fn_off, nullptr, nullptr));
}

void path_on(void*) { keyframer_motion_path_on(); }
void path_off(void*) { keyframer_motion_path_off(); }
void reverse(void*) { keyframer_motion_path_reverse(); }
void copy(void*) { keyframer_motion_path_copy(); }
void paste(void*) { keyframer_motion_path_paste(); }
void open_path(void*) { keyframer_motion_path_open(); }
void close_path(void*) { keyframer_motion_path_close(); }
void auto_speed(void*) { toggle_keyframe_auto_speed(); }
void speed_typed(void*) { set_keyframe_speed(); }
void orientation_chosen(void* index, void*, void*) {
  // The choice's index travels in the pointer itself. The test admits the whole range 0..15, while
  // the pull-down offers 0..11.
  const auto i = static_cast<int>(reinterpret_cast<intptr_t>(index));
  if (i >= 0 && i < 16) orientation_mode_functions[i]();
}
// These two fit the speed conversions to the value widget's callback types: the value is narrowed
// to float, and speed_s_to_v's answer is dropped.
void format_speed(double value, char* text) { speed_v_to_s(static_cast<float>(value), text); }
void parse_speed(const char* text, float* value) { speed_s_to_v(text, value); }

bool speed_unavailable() {
  auto* f = static_cast<edit_value_demon*>(panel().speed_field);
  // The shown text is the test: speed_v_to_s writes N/A for a negative speed. A missing field
  // counts as unavailable too.
  return !f || std::strcmp(f->text, "N/A") == 0;
}

void show_speed_of(object* o) {
  // Preset to -1, the N/A value, so that an object which does not fill it in leaves a defined
  // number for shown_speed.
  float speed = -1.0f;
  send_message(o, kMsgGetKeyframeSpeed, int_word(anim().current_cell), &speed);
  speed = shown_speed(speed);
  if (demon* f = panel().speed_field) {
    send_message(f, kMsgUpdateValue, nullptr, &speed);
    draw_widget(f);
  }
}

// The pressed widget, down the chain of kids under the cursor: a pull-down
// switch sits in its own bar.
bool pressed_disabled(demon* window) {
  // One disabled widget anywhere along the chain is enough; the window itself is not tested.
  for (demon* k = window ? window->kid_under_cursor : nullptr; k; k = k->kid_under_cursor)
    if (!getEnabledWidget(k)) return true;
  return false;
}

}  // namespace

iris_window_demon* create_motion_control_menu(demon* parent) {
  keyframer_panel& p = panel();
  const int small = gl_small_screen();
  const int width = 250, height = small ? 220 : 280;
  const int h = small ? 24 : 30, gap = small ? 3 : 5;
  // The margin is what two paired buttons leave: 250 - 2 * 115 = 20 gives m = 10 and span = 230;
  // on a small screen 250 - 242 gives m = 4 and span = 242.
  const int pair_w = small ? 121 : 115, m = (width - 2 * pair_w) / 2, span = width - 2 * m;
  const int x = parent ? parent->box[0] : 0, y = parent ? parent->box[1] + parent->box[3] / 2 : 0;
  iris_window_demon* w =
      create_iris_window_demon_pushed(nullptr, x, y, width, height, "Motion Control", nullptr, nullptr);
  if (!w) return nullptr;
  // The window's own procedures are replaced so that popping refreshes the object's data and
  // presses on disabled widgets get a message. Double clicks take the same route, or they would
  // get past that test.
  w->procedures[kGenPop] = pop_control_menu;
  w->procedures[kGenB1Down] = motion_control_b1_down;
  w->procedures[kGenB1Double] = motion_control_b1_down;
  name_object("motion control window", w);

  // Rows are laid out from the highest y downwards, each gap + h lower. At normal size the bar is
  // at 280 - 5 - 50 = 225 and the rows follow at 190, 155, 120, 85, 50 and 15; an added row needs
  // a greater height.
  int top = height - gap - 50;
  if (generic_demon* bar = create_yes_no_demon(nullptr, span, 50, "Motion Control Menu", 0, 0, 0, 0, nullptr))
    place_widget(bar, w, m, top);

  top -= gap + h;
  p.motion_path_switch = button(w, m, top, span, h, "motion path on", 1, 0, path_on, path_off);
  // Both settings are reset to agree with the new widgets: the path switch starts off and the
  // pull-down shows label 0.
  state().motion_paths_shown = 0;
  state().orientation_mode = 0;

  top -= gap + h;
  const int label_w = span / 3;
  addLabelWidget(w, "Rotation:", m, top, label_w, h, 0, 0, 0, 0, nullptr);
  Widget sw = nullptr;
  Widget menu = addBevelledPullDown(w, m + label_w, top, span - label_w, h, orientation_mode_labels[0], nullptr, &sw,
                                    nullptr);
  Widget after = nullptr;
  for (int i = 0; i < kOfferedModes && menu; ++i) {
    // Each choice is added after the previous one, keeping the order of the label table, and
    // carries its index for orientation_chosen.
    after = addPullDownChoice(menu, after, orientation_mode_labels[i], 0, 0, 0, 0, nullptr, orientation_chosen,
                              reinterpret_cast<void*>(static_cast<intptr_t>(i)), nullptr, 0, 1);
    if (after) setUpdatePullDownSwitch(after);
  }
  p.orientation_pulldown = sw;
  // Disabled at the start like the four path buttons below; a press on one is answered by
  // motion_control_b1_down.
  if (sw) setEnabledWidget(sw, 0);

  top -= gap + h;
  p.copy_path = button(w, m, top, pair_w, h, "copy path", 0, 0, copy, nullptr);
  p.paste_path = button(w, m + pair_w, top, pair_w, h, "paste path", 0, 0, paste, nullptr);

  top -= gap + h;
  p.reverse_path = button(w, m, top, pair_w, h, "reverse path", 0, 0, reverse, nullptr);
  // On while the path is open: switching it off closes the path.
  p.close_path = button(w, m + pair_w, top, pair_w, h, "close path", 1, 1, open_path, close_path);
  // The label names what the next press does: "close path" while on, "open path" while off.
  if (p.close_path) setButtonOffLabel(p.close_path, "open path");
  for (toggleswitch* b : {p.copy_path, p.paste_path, p.reverse_path, p.close_path})
    if (b) setEnabledWidget(b, 0);

  top -= gap + h;
  p.auto_speed = button(w, m, top, span, h, "auto speed", 1, 1, auto_speed, auto_speed);

  top -= gap + h;
  p.speed_panel = addSubWindow(w, m, top, span, h);
  if (auto* g = static_cast<generic_demon*>(p.speed_panel)) {
    // The subwindow stands between the mouse and the speed field, so its two procedures can hold
    // back presses and moves while the field shows N/A.
    g->procedures[kGenB1Down] = speed_vd_b1_dn;
    g->procedures[kGenLocMove] = speed_vd_locmove;
    p.speed_field = addValueWidget(g, 0, 0, span, h, "Camera Speed:", 0, kSpeedMax, -1.0f, parse_speed,
                                   format_speed, speed_typed, nullptr, 0);
    if (p.speed_field) setStringWidgetLabelExtent(p.speed_field, 2 * span / 3);
  }
  return w;
}

void set_keyframe_speed() {
  object* o = panel().current_object;
  if (!o) return;
  // Without a field the speed stays 0 and the floor below applies.
  float speed = 0;
  if (demon* f = panel().speed_field) send_message(f, kMsgGetValue, nullptr, &speed);
  if (speed < kLeastSpeed) speed = kLeastSpeed;
  toggleswitch* b = panel().auto_speed;
  // A typed speed ends auto speed. The object's flag is cleared before the speed is sent, and the
  // button is brought into line afterwards.
  const bool was_auto = b && b->state != 0;
  void* cell = int_word(anim().current_cell);
  if (was_auto) {
    int32_t off = 0;
    send_message(o, kMsgSetAutoKeyframeSpeed, cell, &off);
  }
  send_message(o, kMsgSetKeyframeSpeed, cell, &speed);
  if (was_auto) {
    // The button's value is passed as int16_t, the object's flag as int32_t; the widths must match
    // what each message reads.
    int16_t v = 0;
    send_message(b, kMsgUpdateValue, nullptr, &v);
    draw_widget(b);
  }
}

void toggle_keyframe_auto_speed() {
  object* o = panel().current_object;
  if (!o) return;
  toggleswitch* b = panel().auto_speed;
  // The button has already switched, so its state is the new setting; without a button auto speed
  // is turned off. The speed is then asked for again, as the setting may have changed it.
  int32_t on = b && b->state ? 1 : 0;
  send_message(o, kMsgSetAutoKeyframeSpeed, int_word(anim().current_cell), &on);
  show_speed_of(o);
}

// Five significant digits: 1234.567 becomes "1234.6", so a speed read back from the text may be
// rounded. The buffer must hold kEditStringSize characters.
void speed_v_to_s(float value, char* text) {
  if (!text) return;
  if (value < 0)
    std::strcpy(text, "N/A");
  else
    std::snprintf(text, kEditStringSize, "%.5g", value);
}

// Answers 0 for N/A and non-zero for other text, which is not a sign that the number was good:
// null, empty or unreadable text gives 0.0 with a non-zero answer.
int speed_s_to_v(const char* text, float* value) {
  const char* t = text ? text : "";
  const int answer = std::strcmp(t, "N/A");
  if (value) *value = answer == 0 ? -1.0f : static_cast<float>(std::atof(t));
  return answer;
}

int speed_vd_b1_dn(object* panel_demon, void* sender, void* record, void* extra) {
  // Answering 0 without calling demon_generic keeps the press from the field, so N/A cannot be
  // edited.
  if (speed_unavailable()) return 0;
  return demon_generic(panel_demon, sender, record, extra);
}

int speed_vd_locmove(object* panel_demon, void* sender, void* record, void* extra) {
  if (speed_unavailable()) return 0;
  return demon_loc_move(panel_demon, sender, record, extra);
}

int motion_control_b1_down(object* window, void* sender, void* record, void* extra) {
  // Tested before the press is passed on, since demon_generic would deliver it to the kid.
  if (pressed_disabled(static_cast<demon*>(window))) {
    message("Must pick motion path to do this.");
    return 0;
  }
  return demon_generic(window, sender, record, extra);
}

int pop_control_menu(object* window, void* parent, void* record, void* extra) {
  // The window is popped first, then the current object's data is refreshed. The popup's own
  // result is dropped and the answer is 0.
  popup_iris_window(window, parent, record, extra);
  update_object_keyframe_data(panel().current_object, 0);
  return 0;
}

}  // namespace orvane::keyframing
