// The keyframe, roll and crawl panels under the mode buttons, and the small
// procedures around them.
#include <cstdint>

#include "core/demon_names.h"
#include "core/generic_demon.h"
#include "core/gl.h"
#include "core/smpte.h"
#include "core/window_demon.h"
#include "keyframer/panel.h"
#include "keyframer/warp_keys.h"
#include "scene/object3d.h"
#include "text/mesh_handles.h"
#include "text/text_block.h"
#include "warp/warp.h"
#include "widgets/api/widget_api.h"
#include "widgets/classes/widgets.h"
#include "widgets/dialogs/dialogs.h"

namespace orvane::keyframing {

namespace {

// Largest int32_t value, the same ceiling clamp_cells keeps durations to.
constexpr int kMaxCells = 2147483647;
// Full labels, put back on the part toggles when the edit menu returns them; indexed by part as
// fill, outline, drop shadow, like style_parts.
constexpr const char* kPartLabels[3] = {"Fill Editor", "Outline Editor", "Dropshadow Editor"};

void draw(demon* d) {
  if (d) send_message(d, kMsgDemonDraw);
}

// One procedure serves both the on and the off list, so it runs whichever way the button switches
// and must read the state itself if the direction matters. There is no parameter for callback
// data; moving_panel refills the lists where it needs some.
toggleswitch* button(demon* parent, int x, int y, int w, int h, const char* label, int mode, int on,
                     widget_callback fn) {
  return static_cast<toggleswitch*>(widget_add_button(parent, x, y, w, h, label, mode, on ? 255 : 0, fn, fn,
                                                      nullptr, nullptr));
}

generic_demon* mode_panel(demon* parent, int x, int y, int width, int height) {
  // Created without a parent, then placed in one if given; without a parent it is only positioned.
  // Null when creation fails, which the panel builders test before adding widgets.
  generic_demon* g = create_generic_demon(nullptr, width, height);
  if (g && parent) place_widget(g, parent, x, y);
  else if (g) set_demon(g, nullptr, x, y);
  return g;
}

void bring_to_front(void*) { bring_blocks_to_front(); }
void send_to_back(void*) { send_blocks_to_back(); }
void color_update(void*) { toggle_color_update(); }
void select_all(void*) { select_all_blocks(); }
void pop_edit(void*) { button_pop_keyframe_edit_menu(); }
void pop_motion(void*) { button_pop_motion_control_menu(); }
void pop_numeric(void*) { button_pop_numeric_control_menu(); }
void roll_up(void*) { set_roll_up(); }
void roll_down(void*) { set_roll_down(); }
void crawl_left(void*) { set_crawl_left(); }
void crawl_right(void*) { set_crawl_right(); }

// The off-screen toggles and the durations are read from the state when a
// path is computed.
void off_screen_changed(void* which) {
  // The argument is a slot number 0..3 carried in the pointer, not an address. The slot is read
  // back from panel().off_screen, so a toggle has to be stored there before its callback can have
  // an effect.
  const auto i = static_cast<int>(reinterpret_cast<intptr_t>(which));
  toggleswitch* t = panel().off_screen[i];
  if (t) state().off_screen[i] = t->state ? 1 : 0;
}
// The callback data is the field itself: it is both asked for its value and compared with the
// stored roll field. Whatever is not the roll field counts as crawl, so panel().roll_duration must
// be set before a roll edit arrives.
void duration_changed(void* field) {
  int cells = 0;
  send_message(static_cast<demon*>(field), kMsgGetValue, nullptr, &cells);
  if (field == panel().roll_duration) state().roll_duration = cells;
  else state().crawl_duration = cells;
}

// The roll and crawl panels differ in their words and slots only.
demon* moving_panel(demon* parent, int x, int y, int width, int height, bool roll) {
  keyframer_panel& p = panel();
  // Six equal rows inside a 3 pixel margin, with the height trimmed to whole rows: height 190
  // gives r = 184 / 6 = 30 and a panel 186 high. The widgets take rows 2 to 4, counted from 0.
  const int e = width - 6, r = (height - 6) / 6;
  generic_demon* g = mode_panel(parent, x, y, width, 6 * r + 6);
  if (!g) return nullptr;
  name_object(roll ? "roll panel" : "crawl panel", g);
  Widget choice = addOneOf(g, 3, 2 * r + 3, e, r, roll ? "Roll:" : "Crawl:", nullptr);
  addOneOfState(choice, roll ? "up" : "left", roll ? roll_up : crawl_left, nullptr);
  addOneOfState(choice, roll ? "down" : "right", roll ? roll_down : crawl_right, nullptr);
  // First slot in the state's order roll start, roll end, crawl start, crawl end: the crawl
  // panel's second toggle is 2 + 1 = 3.
  const int first = roll ? 0 : 2;
  for (int i = 0; i < 2; ++i) {
    toggleswitch* t = button(g, 3 + i * e / 2, 3 * r + 3, e / 2, r, i == 0 ? "start off screen" : "end off screen",
                             1, 1, off_screen_changed);
    if (t) {
      // button() entered the callback without a slot number. Both lists are emptied before being
      // refilled, or off_screen_changed would run an extra time with data that is not this
      // toggle's slot.
      destroy_iclist(&t->on_list);
      destroy_iclist(&t->off_list);
      void* which = reinterpret_cast<void*>(static_cast<intptr_t>(first + i));
      add_callback_entry(&t->on_list, t, off_screen_changed, which);
      add_callback_entry(&t->off_list, t, off_screen_changed, which);
    }
    p.off_screen[first + i] = t;
  }
  auto* duration = static_cast<edit_time_demon*>(
      addTimeCodeEditor(g, 3, 4 * r + 3, e, r, "Duration:", 0, kMaxCells, 0, nullptr, nullptr, 0, inq_smpte_display()));
  // The field is passed as its own data, which is how duration_changed tells roll from crawl.
  if (duration) add_callback_entry(&duration->value_list, duration, duration_changed, duration);
  if (roll) {
    p.roll_choice = choice;
    p.roll_duration = duration;
  } else {
    p.crawl_choice = choice;
    p.crawl_duration = duration;
  }
  return g;
}

void pop_window(iris_window_demon* w) {
  if (w) popWidget(w);
}
void push_window(iris_window_demon* w) {
  // A window that is not popped is left alone, so the push procedures may be called at any time,
  // also before the windows exist.
  if (w && isPoppedWidget(w)) pushWidget(w);
}

}  // namespace

demon* add_keyframe_panel(demon* parent, int x, int y, int width, int height) {
  keyframer_panel& p = panel();
  // Integer division can leave a pixel between the three buttons of the first row: width 206 gives
  // e = 200, buttons 66 wide at 3, 69 and 136, so pixel 135 stays free.
  const int e = width - 6, r = (height - 6) / 7;
  generic_demon* g = mode_panel(parent, x, y, width, 7 * r + 6);
  if (!g) return nullptr;
  name_object("keyframe panel", g);
  button(g, 3, 3, e / 3, r, "bring to front", 0, 0, bring_to_front);
  button(g, e / 3 + 3, 3, e / 3, r, "send to back", 0, 0, send_to_back);
  button(g, 2 * e / 3 + 3, 3, e / 3, r, "color update", 1, 1, color_update);
  button(g, 3, r + 3, e / 2, r, "select all blocks", 0, 0, select_all);
  button(g, e / 2 + 3, r + 3, e / 2, r, "keyframe edit", 0, 0, pop_edit);
  button(g, 3, 2 * r + 3, e / 2, r, "motion control", 0, 0, pop_motion);
  button(g, e / 2 + 3, 2 * r + 3, e / 2, r, "numeric control", 0, 0, pop_numeric);

  state().fade_time = 15;
  state().page_mode = 0;
  // The satellite windows get p.panel, not the parent argument, so it should be set before this
  // runs; the motion control window takes its position from it and falls back to 0, 0 when it is
  // null.
  p.motion_control = create_motion_control_menu(p.panel);
  init_warp_mesh_state(keyframer_get_warp_mesh_state());
  set_warp_keyframe_list(nullptr);
  p.numeric_control = create_numeric_control_menu(p.panel);
  p.edit_menu = create_keyframe_edit_menu(p.panel);
  return g;
}

demon* add_roll_panel(demon* parent, int x, int y, int width, int height) {
  return moving_panel(parent, x, y, width, height, true);
}
demon* add_crawl_panel(demon* parent, int x, int y, int width, int height) {
  return moving_panel(parent, x, y, width, height, false);
}

void set_roll_up() { state().roll_direction = 0; }
void set_roll_down() { state().roll_direction = 1; }
void set_crawl_left() { state().crawl_direction = 0; }
void set_crawl_right() { state().crawl_direction = 1; }

void select_all_blocks() {
  // The state holds the address of the set pointer, so the set current at the time of the call is
  // used; either pointer may be null. The walk reads o->next after the message, so handling it
  // must not unlink the object. One redraw follows the whole walk.
  if (set* s = state().block_set ? *state().block_set : nullptr)
    for (object* o = s->live; o; o = o->next) send_message(o, kMsgSetSelected, nullptr, reinterpret_cast<void*>(1));
  draw(keyframer_agent_group());
}

void push_motion_control_menu() { push_window(panel().motion_control); }
void push_numeric_control_menu() { push_window(panel().numeric_control); }

namespace {

// Shorter labels for the narrow places the toggles get in the edit menu's row.
constexpr const char* kPartShortLabels[3] = {"Fill", "Outline", "Dropshadow"};
void set_fill(void*) { toggle_set_fill_part(); }
void set_outline(void*) { toggle_set_outline_part(); }
void set_dropshadow(void*) { toggle_set_dropshadow_part(); }
constexpr widget_callback kSetProcedures[3] = {set_fill, set_outline, set_dropshadow};

// A new box in screen pixels, the delegate moved along.
void move_box(demon* d, int x, int y, int w, int h) {
  // The delta is taken before the box is overwritten; afterwards it would be 0, 0 and the delegate
  // would stay behind. Moving x from 40 to 100 sends the delegate 60. The delegate is moved but
  // not resized.
  int16_t delta[2] = {static_cast<int16_t>(x - d->box[0]), static_cast<int16_t>(y - d->box[1])};
  d->box[0] = static_cast<int16_t>(x);
  d->box[1] = static_cast<int16_t>(y);
  d->box[2] = static_cast<int16_t>(w);
  d->box[3] = static_cast<int16_t>(h);
  if (d->delegate) send_message(d->delegate, kMsgMoveBy, nullptr, delta);
}

// The row right of the Style edit toggle: a "set" button, then the
// borrowed part toggle, for each part; the widths share what the row has.
struct part_row {
  // Two entries per part: even ones are the "set" buttons, odd ones the borrowed toggles, so
  // outline uses 2 and 3.
  int x[6];
  int w[6];
  int y, h;
};
part_row row_beside_style_toggle(iris_window_demon* menu) {
  const int small = gl_small_screen();
  part_row r = {};
  r.h = design_y(small ? 24 : 30);
  const int right = menu->box[0] + menu->box[2] - design_x(small ? 4 : 10);
  // Level with the Style row, as the right-hand column's rows are.
  int left = menu->box[0] + menu->box[2] / 2;
  r.y = menu->box[1] + menu->box[3] / 2;
  // With a Style toggle the row starts just right of it and level with it; the middle of the menu
  // serves only when there is none.
  if (toggleswitch* style = panel().edit_toggles[kKindStyle]) {
    left = style->box[0] + style->box[2] + design_x(10);
    r.y = style->box[1];
  }
  const int width = right - left;
  const int set_w = width / 7;
  // The drop shadow takes what the others leave, so rounding losses end there and the row fills
  // its width exactly. A width of 350 gives set buttons of 50, fill 31, outline 70 and drop shadow
  // 350 - 150 - 31 - 70 = 99.
  const int fill_w = static_cast<int>(0.4 * 2.0 * width / 9.0), outline_w = width / 5;
  const int part_w[3] = {fill_w, outline_w, width - 3 * set_w - fill_w - outline_w};
  int x = left;
  for (int part = 0; part < 3; ++part) {
    r.x[2 * part] = x;
    r.w[2 * part] = set_w;
    x += set_w;
    r.x[2 * part + 1] = x;
    r.w[2 * part + 1] = part_w[part];
    x += part_w[part];
  }
  return r;
}

}  // namespace

void push_keyframe_edit_menu() {
  keyframer_panel& p = panel();
  for (int part = 0; part < 3; ++part) {
    auto* t = static_cast<toggleswitch*>(keyframer_part_button(part));
    // Only toggles now in the edit menu with a remembered home are returned, so a second call
    // moves nothing.
    if (!t || !p.edit_menu || t->parent != p.edit_menu || !p.part_home[part]) continue;
    // This detaches the toggle from the menu without ending its life: the same object is
    // relabelled, added to its old parent and given back its old box and window.
    delete_demon(t);
    copy_bounded(t->label, kLabelSize, kPartLabels[part]);
    add_demon(t, p.part_home[part]);
    const int16_t* box = p.part_box[part];
    move_box(t, box[0], box[1], box[2], box[3]);
    t->window = p.part_window[part];
    draw(t);
  }
  push_window(p.edit_menu);
}

void button_pop_keyframe_edit_menu() {
  keyframer_panel& p = panel();
  iris_window_demon* menu = p.edit_menu;
  if (!menu) return;
  const part_row row = row_beside_style_toggle(menu);
  for (int part = 0; part < 3; ++part) {
    auto* t = static_cast<toggleswitch*>(keyframer_part_button(part));
    // A toggle already in the menu is skipped. Otherwise popping an open menu would record the
    // menu itself as the toggle's home, and the real one would be lost.
    if (!t || t->parent == menu) continue;
    // Made once, on the first pop that borrows this part, and kept for later pops. The starting
    // state comes from style_parts; the 10 by 10 size is provisional until move_box.
    if (!p.set_buttons[part]) {
      p.set_buttons[part] = static_cast<toggleswitch*>(
          widget_add_button(menu, 0, 0, 10, 10, "set", 1, state().style_parts[part] ? 255 : 0,
                            kSetProcedures[part], kSetProcedures[part], nullptr, nullptr));
      if (p.set_buttons[part]) move_box(p.set_buttons[part], row.x[2 * part], row.y, row.w[2 * part], row.h);
    }
    // Parent, box and window are saved before the toggle is detached and moved, since
    // push_keyframe_edit_menu needs the old values to put it back.
    p.part_home[part] = t->parent;
    for (int i = 0; i < 4; ++i) p.part_box[part][i] = t->box[i];
    p.part_window[part] = t->window;
    delete_demon(t);
    copy_bounded(t->label, kLabelSize, kPartShortLabels[part]);
    move_box(t, row.x[2 * part + 1], row.y, row.w[2 * part + 1], row.h);
    add_demon(t, menu);
    t->window = menu->window;
  }
  popWidget(menu);
}

void button_pop_motion_control_menu() {
  // Only this pop procedure depends on the mode: in ROLL or CRAWL the user gets a message and the
  // window is not popped.
  if (state().mode != kModeKeyframe) {
    message("Must be in Keyframe mode to use motion control.");
    return;
  }
  pop_window(panel().motion_control);
}

void button_pop_numeric_control_menu() { pop_window(panel().numeric_control); }

void warp_mesh_handles_on() {
  // The mesh switch goes on before the handles are added, and the view is redrawn last so that it
  // shows them. Without an agent group no handles are added, but the switch and the reset button
  // still change.
  set_warp_mesh_on(1);
  if (auto* group = static_cast<generic_demon*>(keyframer_agent_group()))
    add_mesh_bezier_agents(group, keyframer_get_warp_mesh_state());
  if (toggleswitch* reset = panel().warp_reset) {
    setEnabledWidget(reset, 255);
    draw(reset);
  }
  draw(keyframer_agent_group());
}

void warp_mesh_handles_off() {
  // The reverse of switching on: handles go first, then the mesh switch, then the reset button is
  // disabled.
  destroy_mesh_bezier_agents();
  set_warp_mesh_on(0);
  if (toggleswitch* reset = panel().warp_reset) {
    setEnabledWidget(reset, 0);
    draw(reset);
  }
  draw(keyframer_agent_group());
}

}  // namespace orvane::keyframing
