/*
 * Builds the dialog in which light colours, angles and soft shadow are edited, and carries out the
 * light keyframe actions. Chits hold pointers straight into the shared light state, so the colour
 * tool writes there through update_light_chit, while the number fields copy their values in
 * through callbacks. Nothing edited in the dialog reaches the current lights until
 * titler_put_lights gets a non-zero answer; popping the dialog up again reloads colours, angles
 * and ambient from the current lights. The keyframe actions work on the lists chosen by the
 * selection flags, which init_light_select_menu ties to its toggles.
 */
#include "titler/tools/lights_panel.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "core/callback.h"
#include "core/gl.h"
#include "core/ic.h"
#include "core/widget_services.h"
#include "core/window_demon.h"
#include "titler/editor/render_panel_services.h"
#include "letters/services.h"
#include "titler/editor/titler.h"
#include "titler/editor/titler_services.h"
#include "titler/tools/light_keys.h"
#include "widgets/api/widget_api.h"
#include "widgets/classes/widgets.h"
#include "widgets/dialogs/dialogs.h"
#include "widgets/tools/colour_tool.h"

namespace orvane {

lights_panel the_lights_panel = {};

namespace {

constexpr const char* kSelectToRecord = "Must select a light or select shadows to create keyframe.";
constexpr const char* kSelectKeyed = "Must select light that has keyframe at current cell.";
constexpr const char* kNothingToPaste = "No light or shadow parameters to paste.";

lights_panel& panel() { return the_lights_panel; }
light_state& state() { return the_lights.state; }

int sz(int normal, int small_value) { return gl_small_screen() ? small_value : normal; }
int row_height() { return sz(30, 24); }

// Copies only colours, angles and ambient. The selection flags, soft-shadow values and key lists
// of the state have no counterpart in the current lights and must survive this call.
void state_from_current() {
  const current_lights& c = the_lights.current;
  std::memcpy(state().colour, c.colour, sizeof c.colour);
  std::memcpy(state().angle, c.angle, sizeof c.angle);
  std::memcpy(state().ambient, c.ambient, sizeof c.ambient);
}

// A selector toggle of the radio group and its chit beside it.
toggleswitch* light_row(demon* window, const char* label, demon** chit_slot, float* colour) {
  // Joins the group first, because the chit's place is worked out from the toggle's box. Boxes
  // share one origin, so subtracting the window's box gives a position inside the window.
  lights_panel& p = panel();
  const int h = row_height(), w = sz(120, 105);
  toggleswitch* t = create_toggleswitch(nullptr, w, h, label, 1, 2, nullptr, nullptr, 0);
  if (!t) return nullptr;
  if (p.group) add_button(t, p.group);
  // The callback gets the address of the slot, not the chit, because the chit is created only on
  // the next statement. select_edit_light reads the slot when the toggle is used.
  add_callback_entry(&t->on_list, t, select_edit_light, chit_slot);
  *chit_slot = create_light_chit(t->box[0] - window->box[0] + w + sz(5, 3), t->box[1] - window->box[1], h, h,
                                 colour, window);
  return t;
}

// A number field without a label, the whole width for the digits.
Widget number_field(demon* window, int x, int y, int w, int h, double min, double max, double value,
                    value_format format, value_parse parse) {
  edit_value_demon* f = create_edit_value_demon(nullptr, nullptr, format, parse, min, max, value, "", 1, 0, w, h);
  if (!f) return nullptr;
  add_callback_entry(&f->value_list, f, set_soft_shadow, nullptr);
  place_widget(f, window, x, y);
  return f;
}

// The chit slot and its toggle.
struct chit_place {
  demon** slot;
  Widget toggle;
};
// A chit that matches none of the four light slots is taken to be the ambient one, so call this
// only with chits of this panel.
chit_place place_of(demon* chit) {
  lights_panel& p = panel();
  for (int i = 0; i < 4; ++i)
    if (p.light_chits[i] == chit) return {&p.light_chits[i], p.light_toggles[i]};
  return {&p.ambient_chit, p.ambient_toggle};
}

// Calls f for the keys of the selected lists, one list after another. Cells therefore don't arrive
// in ascending order overall, and a cell keyed in two lists arrives twice; callers have to
// compare, not stop at the first hit.
template <class F>
void each_key_cell(F f) {
  const light_state& s = state();
  for (int i = 0; i < 4; ++i)
    if (s.light_selected[i])
      for (const light_keyframe* k = s.light_keys[i]; k; k = k->next) f(k->cell);
  if (s.ambient_selected)
    for (const light_keyframe* k = s.ambient_keys; k; k = k->next) f(k->cell);
  if (s.shadow_selected)
    for (const shadow_keyframe* k = s.shadow_keys; k; k = k->next) f(k->cell);
}

}  // namespace

// ---- the dialog ----

demon* create_lights_menu(titler* t) {
  // Wipes the pointers of the whole panel, the edit menu's toggles included, so
  // init_light_select_menu has to run after this if its toggles are to stay recorded.
  panel() = {};
  lights_panel* p = &panel();
  iris_window_demon* w = create_dialog_window(inq_demon_god(), sz(500, 400), sz(580, 500), sz(300, 260),
                                              sz(294, 247), "Lights", 1, titler_put_lights, p,
                                              create_lights_menu_guts, p);
  if (!w) return nullptr;
  p->window = w;
  positionWidgetAbs(w, 100, sz(600, 440));
  w->procedures[kGenGet] = lights_menu_get;
  w->procedures[kGenSet] = lights_menu_set;
  w->procedures[kGenPop] = lights_menu_pop;
  w->procedures[kGenDestroy] = lights_menu_push;
  // Every way out closes the colour tool and drops the chosen light.
  w->procedures[kGenPush] = lights_menu_push;
  the_lights.current.dialog = w;
  state_from_current();
  // The message carries the state's own address, which lights_menu_set recognises and doesn't copy
  // onto itself.
  send_message(w, kMsgSetValue, nullptr, &state());
  the_lights.t = t;
  return w;
}

void create_lights_menu_guts(demon* window, int, int, int w, int, void* argument) {
  auto* p = static_cast<lights_panel*>(argument);
  if (!window || !p) return;
  p->window = window;
  const int h = row_height();
  p->group = create_radio_button(nullptr, 1, 1);
  if (p->group) place_widget(p->group, window, 10, 2 * h + 10);
  for (int i = 0; i < 4; ++i) {
    // The state is filled before the widgets are made, since the chit points at these floats and
    // the angle field takes its starting value from them.
    std::memcpy(state().colour[i], the_lights.current.colour[i], sizeof state().colour[i]);
    state().angle[i] = the_lights.current.angle[i];
    char label[16];
    std::snprintf(label, sizeof label, "light %d", 4 - i);
    p->light_toggles[i] = light_row(window, label, &p->light_chits[i], state().colour[i]);
    // Row i sits 31 pixels (25 on a small screen) below the one before. The callback argument is i
    // + 1, so the field beside "light 4", index 0, passes 1, and update_angle_state subtracts the
    // one again.
    p->angle_fields[i] =
        addValueWidget(window, sz(170, 145), sz(70 + 31 * i, 58 + 25 * i), sz(120, 105), sz(30, 24), "", -2.9e37f,
                       1.7e38f, state().angle[i], degstring_to_rad, rad_to_degstring, update_angle_state,
                       reinterpret_cast<void*>(static_cast<intptr_t>(i + 1)), 0);
  }
  std::memcpy(state().ambient, the_lights.current.ambient, sizeof state().ambient);
  p->ambient_toggle = light_row(window, "ambient", &p->ambient_chit, state().ambient);
  // The heading takes the fifth row of the angle column: 70 + 31 * 4 = 194, or 58 + 25 * 4 = 158
  // on a small screen. Change it together with the field positions above.
  addLabelWidget(window, "Angle", sz(170, 145), sz(194, 158), sz(120, 105), sz(30, 24), 0, 1, 0, 0, nullptr);

  p->size_label = addLabelWidget(window, "soft shadow size", 10, h + 10, 3 * w / 4, h, 0, 0, 0, 0, nullptr);
  p->size_field =
      number_field(window, 3 * w / 4 + 10, h + 11, w / 4, h + 1, 1, 99999, 3, val_to_intstring, intstring_to_val);
  p->intensity_label = addLabelWidget(window, "shadow intensity", 10, 10, 3 * w / 4, h, 0, 0, 0, 0, nullptr);
  p->intensity_field = number_field(window, 3 * w / 4 + 10, 10, w / 4, h, 0, 10, 1, nullptr, nullptr);
  // These match the starting values given to the two fields above, 3 and 1, so state and display
  // agree before the first edit.
  state().soft_shadow_size = 3.0f;
  state().soft_shadow_intensity = 1.0f;
}

// Hands out the whole state byte for byte, so out needs room for a light_state. The key list
// pointers are copied as pointers: the receiver sees the same keys, not its own.
int lights_menu_get(object*, void*, void* out, void*) {
  if (out) std::memcpy(out, &state(), sizeof(light_state));
  return 0;
}

int lights_menu_set(object*, void*, void* in, void*) {
  if (in && in != &state()) std::memcpy(&state(), in, sizeof(light_state));
  return 0;
}

// Drops colour, angle and ambient edits that were never published, by reloading them before the
// window shows. Soft-shadow values are left as they were last edited.
int lights_menu_pop(object* window, void* parent, void* message, void* extra) {
  state_from_current();
  send_message(window, kMsgSetValue, nullptr, &state());
  return popup_iris_window(window, parent, message, extra);
}

int lights_menu_push(object* window, void* parent, void* message, void* extra) {
  lights_panel& p = panel();
  for (Widget t : p.light_toggles)
    if (t) send_message(t, kMsgToggleOff);
  // With no current toggle, the next chit press has nothing to switch off.
  if (p.group) p.group->current = nullptr;
  // Destroying the tool leads to light_color_demon_destroy, which clears the panel's pointer, so
  // the next chosen light opens a new tool.
  if (p.colour_tool) send_message(p.colour_tool, kMsgDestroy);
  return pushdown_iris_window(window, parent, message, extra);
}

// A zero answer publishes nothing. Otherwise the lights and the shadow are set before the letters
// are rebuilt, because the rebuild uses the current lights.
void titler_put_lights(int answer, void*) {
  if (!answer) return;
  publish_light_state();
  titler_set_soft_shadow(soft_shadow_pixels(state().soft_shadow_size), &state().soft_shadow_intensity);
  update_lights_letters(the_lights.t);
}

void update_lights_letters(titler* t) {
  relight_letters(t);
  if (t && !t->sketch_mode && t->event_demon) send_message(t->event_demon, kMsgDemonDraw);
}

// Brings the widgets in line with the state after it changed elsewhere. Number fields hold their
// own value and need it sent; chits read the state through their pointer and only need drawing. An
// open colour tool is given the colour of the chit being edited, so it doesn't keep showing the
// old one.
void update_lights_data() {
  lights_panel& p = panel();
  if (!p.window) return;
  for (int i = 0; i < 4; ++i)
    if (p.angle_fields[i]) updateWidgetValue(p.angle_fields[i], &state().angle[i]);
  for (demon* chit : p.light_chits)
    if (chit) drawWidget(chit);
  if (p.ambient_chit) drawWidget(p.ambient_chit);
  if (p.colour_tool && p.edited_chit) send_message(p.colour_tool, kMsgSetValue, nullptr, p.edited_chit->user_data);
  if (p.size_field) updateWidgetValue(p.size_field, &state().soft_shadow_size);
  if (p.intensity_field) updateWidgetValue(p.intensity_field, &state().soft_shadow_intensity);
}

// ---- chits and the colour tool ----

demon* create_light_chit(int x, int y, int w, int h, float* colour, demon* parent) {
  generic_demon* chit = create_generic_demon(nullptr, w, h);
  if (!chit) return nullptr;
  chit->user_data = colour;
  chit->procedures[kGenDraw] = draw_light_chit;
  chit->procedures[kGenB1Down] = light_chit_b1_down;
  if (parent) place_widget(chit, parent, x, y);
  return chit;
}

// Clamping comes before the conversion because a negative or too large float would not fit the
// channel. The fraction is cut off: 0.5 gives 127, and 1.7 is shown as 255.
int draw_light_chit(object* o, void*, void* message, void*) {
  auto* chit = static_cast<demon*>(o);
  const auto* rgb = static_cast<const float*>(chit->user_data);
  if (rgb) {
    // Title files may hold any colour; the box shows it clamped.
    auto channel = [](float v) { return static_cast<uint16_t>(std::clamp(v, 0.0f, 1.0f) * 255.0f); };
    set_win_do(chit);
    gl_set_rgb_value(channel(rgb[0]), channel(rgb[1]), channel(rgb[2]));
    gl_fill_box_curr(chit->box);
  }
  return demon_next_do(chit, nullptr, static_cast<event*>(message));
}

// Makes a press on the colour box act like choosing the toggle beside it. The old toggle is
// switched off while the group still names it; only then does the group's current move to the new
// one.
int light_chit_b1_down(object* o, void*, void*, void*) {
  lights_panel& p = panel();
  const chit_place at = place_of(static_cast<demon*>(o));
  if (p.group && p.group->current) {
    int16_t off = 0;
    updateWidgetValue(p.group->current, &off);
  }
  select_edit_light(at.slot);
  if (p.group && at.toggle) {
    p.group->current = static_cast<toggleswitch*>(at.toggle);
    int16_t on = 255;
    updateWidgetValue(at.toggle, &on);
  }
  return 0;
}

void select_edit_light(void* slot) {
  lights_panel& p = panel();
  demon* chit = slot ? *static_cast<demon**>(slot) : nullptr;
  if (!chit) return;
  // Set before the tool is told anything, since update_light_chit writes to whichever chit is
  // named here.
  p.edited_chit = chit;
  // One tool serves all five chits: if it is open, it is given the new colour and popped instead
  // of a second one being created.
  if (p.colour_tool) {
    send_message(p.colour_tool, kMsgSetValue, nullptr, chit->user_data);
    send_message(p.colour_tool, kMsgPop);
    return;
  }
  p.change_callback = create_callback(nullptr, update_light_chit, nullptr);
  p.change_list = nullptr;
  if (p.change_callback) add_ic(&p.change_list, nullptr, p.change_callback, kMsgInvoke, nullptr);
  iris_window_demon* tool = create_color_demon(100, sz(170, 100), 200, 1, 1, nullptr, p.change_list, "Light Colors",
                                               light_color_demon_destroy, nullptr);
  if (!tool) {
    // Without a tool nobody else will free the list and the callback, so both go here and the next
    // choice starts afresh.
    destroy_iclist(&p.change_list);
    if (p.change_callback) send_message(p.change_callback, kMsgDestroy);
    p.change_callback = nullptr;
    return;
  }
  p.colour_tool = tool;
  add_demon(tool, inq_demon_god());
  send_message(tool, kMsgSetValue, nullptr, chit->user_data);
  send_message(tool, kMsgDemonDraw);
  tool->popped = 255;
}

void update_light_chit(void* colour) {
  demon* chit = panel().edited_chit;
  if (!chit || !colour || !chit->user_data) return;
  // The chit's floats are the light state's colour of its light.
  std::memcpy(chit->user_data, colour, 3 * sizeof(float));
  send_message(chit, kMsgDemonDraw);
}

void light_color_demon_destroy(void*) {
  lights_panel& p = panel();
  p.colour_tool = nullptr;
  // The tool frees its receiver list itself once this returns.
  p.change_list = nullptr;
  if (p.change_callback) send_message(p.change_callback, kMsgDestroy);
  p.change_callback = nullptr;
}

// The argument is a number packed into a pointer, 1 to 4; anything else, or a field that wasn't
// created, is ignored.
void update_angle_state(void* light) {
  const auto n = static_cast<int>(reinterpret_cast<intptr_t>(light));
  if (n < 1 || n > 4 || !panel().angle_fields[n - 1]) return;
  getWidgetValue(panel().angle_fields[n - 1], &state().angle[n - 1]);
}

// Serves both number fields and reads both, so it needn't know which one changed.
void set_soft_shadow(void*) {
  if (panel().size_field) getWidgetValue(panel().size_field, &state().soft_shadow_size);
  if (panel().intensity_field) getWidgetValue(panel().intensity_field, &state().soft_shadow_intensity);
}

// ---- the keyframe edit menu's toggles ----

Widget init_light_select_menu(demon* parent, int x, int y, int w) {
  lights_panel& p = panel();
  light_state& s = state();
  const int h = row_height();
  for (int i = 0; i < 4; ++i) {
    char label[8];
    std::snprintf(label, sizeof label, "L%d", i + 1);
    // Multiplying before dividing spreads the rounding. With w = 300 the four start at 0, 37, 75
    // and 112 from x; the last is 37 + 2 wide and so reaches the ambient button at 150.
    p.menu_lights[i] = widget_add_button(parent, x + w * i / 8, y, w / 8 + (i == 3 ? 2 : 0), h, label, 1, 255,
                                         select_part, deselect_part, &s.light_selected[i], &s.light_selected[i]);
  }
  p.menu_ambient = widget_add_button(parent, x + w / 2, y, w / 4, h, "ambient", 1, 255, select_part, deselect_part,
                                     &s.ambient_selected, &s.ambient_selected);
  // Its few extra pixels stop at the window's edge.
  const int shadow_x = x + w / 2 + w / 4;
  const int shadow_w = parent ? std::min(w / 4 + 5, parent->box[2] - shadow_x) : w / 4 + 5;
  p.menu_shadow = widget_add_button(parent, shadow_x, y, shadow_w, h, "shadow", 1, 255, select_part,
                                    deselect_part, &s.shadow_selected, &s.shadow_selected);
  for (int32_t& f : s.light_selected) f = 1;
  s.ambient_selected = s.shadow_selected = 1;
  // Empties the lists, so building this menu after a title was loaded would lose its keys.
  clear_light_keyframes();
  return p.menu_shadow;
}

void select_part(void* flag) {
  if (flag) *static_cast<int32_t*>(flag) = 1;
}
void deselect_part(void* flag) {
  if (flag) *static_cast<int32_t*>(flag) = 0;
}

// ---- light keyframe actions ----

void record_light_keyframe() {
  if (!any_lights_selected()) {
    message(kSelectToRecord);
    return;
  }
  const int cell = anim_get_curr_time();
  // The question comes up only when a selected list already has a key here. Answering no leaves
  // before anything is inserted or published.
  if (at_selected_lights_keyframe(cell)) {
    update_all_but(3, cell);
    if (!ask_yes_no("Overwrite existing keyframe? ")) return;
  }
  keyframer_new_keyframe();
  insert_selected_light_keyframes(cell);
  publish_selected_lights();
  keyframer_update_draw();
}

void record_light_keyframe_asked() {
  if (keyframer_get_record()) record_light_keyframe();
}

// The copy function's zero result is what triggers the message.
void copy_light_keyframe() {
  if (!copy_lights_keyframes()) message(kSelectKeyed);
}

void paste_light_keyframe() {
  if (!lights_copy_data()) {
    message(kNothingToPaste);
    return;
  }
  paste_lights_data();
  light_state& s = state();
  const light_state& c = the_lights.copy;
  // The selection is taken over from the copy, so the record step below keys the parts that were
  // copied, not those selected before the paste. It must be in place before record_light_keyframe
  // checks it.
  std::memcpy(s.light_selected, c.light_selected, sizeof s.light_selected);
  s.ambient_selected = c.ambient_selected;
  s.shadow_selected = c.shadow_selected;
  if (keyframer_get_record()) record_light_keyframe();
  deselect_copied_lights();
}

void delete_light_keyframe() {
  const int cell = anim_get_curr_time();
  if (!at_selected_lights_keyframe(cell)) {
    message(kSelectKeyed);
    return;
  }
  // Tells the keyframer whether a list outside the selection still has a key at this cell. Both
  // the user and keyframer_get_delete can stop the deletion.
  const int kept = at_unselected_lights_keyframe(cell);
  if (!ask_yes_no("Confirm to delete keyframe.")) return;
  if (!keyframer_get_delete(kept, 3)) return;
  delete_lights_keyframes(cell);
  keyframer_update_draw();
}

// Picks the largest keyed cell from start up to, but not including, the current one. With start 0,
// now 20 and keys at 5, 12 and 30, it moves to 12. The found flag lets a key exactly on start
// count; without any key, start is returned but the time isn't moved.
int prev_light_keyframe() {
  const int start = anim_get_start_time(), now = anim_get_curr_time();
  bool found = false;
  int best = start;
  each_key_cell([&](int cell) {
    if (cell >= start && cell < now && (!found || cell > best)) best = cell, found = true;
  });
  if (!found) return start;
  keyframer_update_time(best);
  return best;
}

// Mirror of prev_light_keyframe: the smallest cell after the current one, end included. From 12
// with keys at 5, 12 and 30 and end 40, it moves to 30.
int next_light_keyframe() {
  const int end = anim_get_end_time(), now = anim_get_curr_time();
  bool found = false;
  int best = end;
  each_key_cell([&](int cell) {
    if (cell > now && cell <= end && (!found || cell < best)) best = cell, found = true;
  });
  if (!found) return end;
  keyframer_update_time(best);
  return best;
}

void change_light_keyframe_time() { keyframer_light_change_time(); }

}  // namespace orvane
