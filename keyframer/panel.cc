// The keyframer panel, its mode switching and time display, the key time
// dialog and the time slider's window procedures.
#include "keyframer/helpers.h"
#include "keyframer/panel.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "core/callback.h"
#include "core/demon_draw.h"
#include "core/demon_names.h"
#include "core/event_loop.h"
#include "core/generic_demon.h"
#include "core/gl.h"
#include "core/ic.h"
#include "core/key_codes.h"
#include "core/smpte.h"
#include "core/window_demon.h"
#include "keyframer/go_to_time.h"
#include "keyframer/warp_keys.h"
#include "scene/generic_agent.h"
#include "scene/object3d.h"
#include "scene/view_demon.h"
#include "text/mesh_handles.h"
#include "text/text_block.h"
#include "titler/editor/edit_draw.h"
#include "titler/editor/mode_switch.h"
#include "titler/editor/titler.h"
#include "titler/editor/titler_services.h"
#include "titler/tools/lights_panel.h"
#include "widgets/api/widget_api.h"
#include "widgets/classes/widgets.h"
#include "widgets/dialogs/dialogs.h"

namespace orvane::keyframing {

namespace {

// This is the one record behind panel(). It starts zeroed and add_keyframer zeroes it again before
// filling it, so the show and get functions below test a widget's pointer first and do nothing, or
// return 0, while that widget does not exist.
keyframer_panel the_panel = {};

constexpr int kMaxCells = 2147483647;
constexpr const char* kPlaybackLabels[3] = {"Normal", "Loop", "Swing"};

void draw(demon* d) {
  if (d) send_message(d, kMsgDemonDraw);
}

// A missing field reads as 0, and select_moving_mode relies on this: a mode without a duration
// field counts as a path of no length.
int time_of(demon* field) {
  int cell = 0;
  if (field) send_message(field, kMsgGetValue, nullptr, &cell);
  return cell;
}
void show_time(demon* field, int cell) {
  if (!field) return;
  send_message(field, kMsgUpdateValue, nullptr, &cell);
  draw(field);
}

void draw_agent_group() { draw(keyframer_agent_group()); }

// The mode panels take turns below the mode buttons.
void show_mode_panel(demon* next) {
  // The outgoing panel is only taken off its parent and must stay allocated, because
  // keyframe_panel, roll_panel and crawl_panel still point to it and it is shown again at a later
  // switch. Passing null leaves the place empty.
  keyframer_panel& p = panel();
  if (p.current_mode_panel) send_message(p.current_mode_panel, kMsgDeleteKid);
  p.current_mode_panel = next;
  if (!next) return;
  // This is the position add_keyframer gives the mode panels, above the lowest four rows. With
  // rows of 40 pixels it is y = 163.
  set_demon(next, p.panel, 3, 4 * p.row + 3);
  send_message(next, kMsgAddKid, p.panel, nullptr);
  draw(next);
}

// The time slider's face with a mark at each master keyframe's cell, so the
// time line shows where its keys are; the face is drawn again whenever the
// indicator moves, and the marks with it.
int draw_time_slider_face(display_object* o) {
  // The slider's own value and indicator serve as scratch here: each key's cell is written to
  // value and val_to_ind turns it into a pixel position. Both are saved first and restored at the
  // end. draw_bn comes first so that the marks lie on top of the face.
  draw_bn(o);
  auto* s = static_cast<slider*>(o);
  const float value = s->value;
  const int32_t indicator = s->indicator;
  gl_set_draw_value(127);
  for (const master_keyframe* k = anim().first; k; k = k->next) {
    // The cell's place on the time line is stretched over the slider's range. On a range of 10 to
    // 30, for example, a place of 0.25 gives 15.
    s->value = s->minimum + time_slider_value(k->cell) * (s->maximum - s->minimum);
    val_to_ind(s);
    // Inside the face's bevel, also for the first and the last cell.
    const int x = std::clamp(s->indicator - 1, s->box[0] + 3, s->box[0] + s->box[2] - 6);
    // A mark is 3 pixels wide and a third of the box high, but at least 2. In a box starting at
    // 100 and 200 wide, x stays within 103 to 294, so the last mark covers 294 to 296 and leaves 3
    // pixels free on the right, as on the left.
    const int16_t mark[4] = {static_cast<int16_t>(x), static_cast<int16_t>(s->box[1] + 3), 3,
                             static_cast<int16_t>(std::max(2, s->box[3] / 3))};
    gl_fill_box_curr(mark);
  }
  // Without this the slider would go on to report the last key's cell as its value, and
  // get_time_slider would return it.
  s->value = value;
  s->indicator = indicator;
  return 0;
}

// The widgets record for the time line and go-to-time.
int get_key_time() { return time_of(panel().key_time); }
void show_key_time(int cell) { show_time(panel().key_time, cell); }
void show_time_slider(float value) {
  if (!panel().time_slider) return;
  send_message(panel().time_slider, kMsgUpdateValue, nullptr, &value);
  draw(panel().time_slider);
}
float get_time_slider() {
  float v = 0;
  if (panel().time_slider) send_message(panel().time_slider, kMsgGetValue, nullptr, &v);
  return v;
}
// Both pairs of bounds are set together, and val_to_ind has to run after them so that the
// indicator is worked out for the new range before the slider is drawn.
void set_keyframe_slider_range(float low, float high, int locked) {
  slider* s = panel().keyframe_slider;
  if (!s) return;
  s->minimum = s->lower = low;
  s->maximum = s->upper = high;
  send_message(s, locked ? 77 : 76);
  val_to_ind(s);
  draw(s);
}
void show_keyframe_slider(int value) {
  if (!panel().keyframe_slider) return;
  send_message(panel().keyframe_slider, kMsgUpdateValue, nullptr, &value);
  draw(panel().keyframe_slider);
}
int get_keyframe_slider() {
  int v = 0;
  if (panel().keyframe_slider) send_message(panel().keyframe_slider, kMsgGetValue, nullptr, &v);
  return v;
}
void set_key_label(const char* text) {
  auto* label = static_cast<text_demon*>(panel().key_label);
  if (!label) return;
  copy_bounded(label->text, kTextDemonSize, text);
  draw(label);
}
// The kind must be a valid index into key_icons. The icon hangs on the label as its delegate, and
// when it already has this name nothing is looked up or redrawn.
void set_key_icon(int kind, const char* name) {
  demon* label = panel().key_icons[kind];
  auto* i = label ? static_cast<icon*>(label->delegate) : nullptr;
  if (!i || std::strcmp(i->name, name) == 0) return;
  copy_bounded(i->name, kIconNameSize, name);
  // The lookup uses the name just copied, so it must follow the copy. Clearing bits then keeps the
  // old picture from staying attached to the new name.
  i->bitmap_index = static_cast<int16_t>(gl_ind_bitmap(i->name));
  i->bits = nullptr;
  draw(label);
}
void turn_on_mode_button(int mode) {
  toggleswitch* b = mode >= 0 && mode < 3 ? panel().mode_buttons[mode] : nullptr;
  if (!b) return;
  int16_t on = 255;
  send_message(b, kMsgSetValue, nullptr, &on);
}
void show_choice(demon* choice, int index) {
  if (!choice) return;
  send_message(choice, kMsgUpdateValue, nullptr, &index);
  draw(choice);
}
void show_roll_direction(int d) { show_choice(panel().roll_choice, d); }
void show_crawl_direction(int d) { show_choice(panel().crawl_choice, d); }
// The state is written straight into the switch, not sent as a value message, so this only changes
// what is shown. An index outside 0 to 3 is ignored.
void show_off_screen_toggle(int which, int on) {
  toggleswitch* t = which >= 0 && which < 4 ? panel().off_screen[which] : nullptr;
  if (!t) return;
  t->state = on ? 255 : 0;
  draw(t);
}
void show_roll_duration(int cells) { show_time(panel().roll_duration, cells); }
void show_crawl_duration(int cells) { show_time(panel().crawl_duration, cells); }
void show_warp_active(int on) {
  toggleswitch* t = panel().warp_active;
  if (!t) return;
  t->state = on ? 255 : 0;
  draw(t);
}
// The dialog edits anim().current_cell, so the caller's cell is put there first and read back
// afterwards. If the current cell is 10, the caller passes 25 and the operator says no, the result
// is 0, *cell is still 25 and the current cell is now 25 too.
int ask_time(const char* prompt, int* cell, int keep_images) {
  anim().current_cell = *cell;
  const int answer = ask_keyframe_time(prompt, keep_images);
  *cell = anim().current_cell;
  return answer;
}

// The key time field and the time slider are copied as pointers, so this must be called after both
// have been created; add_keyframer therefore does it last.
keyframer_widgets panel_widgets() {
  keyframer_widgets w = {};
  w.key_time_field = panel().key_time;
  w.get_key_time = get_key_time;
  w.show_key_time = show_key_time;
  w.show_time_slider = show_time_slider;
  w.get_time_slider = get_time_slider;
  w.time_slider = panel().time_slider;
  w.set_keyframe_slider_range = set_keyframe_slider_range;
  w.show_keyframe_slider = show_keyframe_slider;
  w.get_keyframe_slider = get_keyframe_slider;
  w.set_key_label = set_key_label;
  w.set_key_icon = set_key_icon;
  w.turn_on_mode_button = turn_on_mode_button;
  w.show_roll_direction = show_roll_direction;
  w.show_crawl_direction = show_crawl_direction;
  w.show_off_screen_toggle = show_off_screen_toggle;
  w.show_roll_duration = show_roll_duration;
  w.show_crawl_duration = show_crawl_duration;
  w.show_warp_active = show_warp_active;
  w.ask_keyframe_time = ask_time;
  w.play_roll_crawl = play_roll_crawl;
  return w;
}

// Each widget registers itself as the callback data, so one function serves both the key time
// field and the time slider and keyframer_time_changed can tell which of them moved.
void time_field_changed(void* field) { keyframer_time_changed(static_cast<demon*>(field)); }
void step_back(void*) { keyframer_step_back(); }
void step_forward(void*) { keyframer_step_forward(); }
void preview(void*) { play_keyframes(); }
void real_time(void*) { toggle_real_time(); }
void update_images(void*) { toggle_update_images(); }
// The number of the choice travels in the pointer itself and is never dereferenced. It is the
// index into kPlaybackLabels, 0 to 2.
void playback_choice(void* kind, void*, void*) { set_playback_kind(static_cast<int>(reinterpret_cast<intptr_t>(kind))); }
void as_timecode(void*, void*, void*) { show_times_as_timecode(); }
void as_cells(void*, void*, void*) { show_times_as_cells(); }
void keyframe_mode(void*) { select_keyframe_mode(); }
void roll_mode(void*) { select_roll_mode(); }
void crawl_mode(void*) { select_crawl_mode(); }
void moves_off(void*) { leave_moves_mode(); }
void handles_off(void*) { destroy_mesh_bezier_agents(); }
void update_camera_on(void*) { turn_on_update_camera(); }
void update_camera_off(void*) { turn_off_update_camera(); }

// The same function is given for both callback slots, so it runs whether a toggle goes on or off
// and has to work out the new state itself. The mode buttons in add_keyframer fill only the first
// slot.
toggleswitch* button(demon* parent, int x, int y, int w, int h, const char* label, int mode, int on,
                     widget_callback fn) {
  return static_cast<toggleswitch*>(widget_add_button(parent, x, y, w, h, label, mode, on ? 255 : 0, fn, fn,
                                                      nullptr, nullptr));
}

// A pull-down showing its choice, each choice with its own procedure.
demon* choice_pulldown(demon* parent, int x, int y, int w, int h, const char* const* labels, int n,
                       pulldown_function const* fns, bool indexed) {
  Widget sw = nullptr;
  Widget menu = addBevelledPullDown(parent, x, y, w, h, labels[0], nullptr, &sw, nullptr);
  Widget after = nullptr;
  for (int i = 0; i < n; ++i) {
    // Each choice is added after the one before it, which keeps the menu in the order of the
    // labels. With indexed set, fns needs only one entry and that function receives i as its data;
    // otherwise fns must hold n entries.
    after = addPullDownChoice(menu, after, labels[i], 0, 0, 0, 0, nullptr, fns[indexed ? 0 : i],
                              indexed ? reinterpret_cast<void*>(static_cast<intptr_t>(i)) : nullptr, nullptr, 0, 1);
    if (after) setUpdatePullDownSwitch(after);
  }
  // The switch is returned and not the menu, since it is the part that shows the choice and that
  // show_choice sends values to.
  return sw;
}

// The key time dialog's field: its digits stay while the pointer moves.
int16_t dialog_field_dragging = 0;

void quit_dialog_loop(void*) { bump(); }

}  // namespace

keyframer_panel& panel() { return the_panel; }

// ---- the panel ----

demon* add_keyframer(demon* parent, int x, int y, int width, int height, camera* edit_camera, set** block_set,
                     view_demon* view, titler* t) {
  init_keyframer_state(edit_camera, block_set, view, t);
  keyframer_panel& p = panel();
  p = {};
  // The panel is eleven rows inside a 3 pixel border; a height of 446 gives rows of 40. From y = 3
  // upwards they hold the time display, playback, the time slider, the key time, six rows for the
  // mode panel and the mode buttons. The stored row is what show_mode_panel places its panels by.
  const int r = (height - 6) / 11, w = width - 6;
  p.row = r;
  p.width = w;
  p.panel = create_generic_demon(nullptr, width, height);
  if (!p.panel) return nullptr;
  name_object("keyframer panel", p.panel);
  p.panel->procedures[kGenPop] = keyframe_panel_pop;
  demon* g = p.panel;

  // The step buttons take 8 percent of the width each, cut to whole pixels, and the field gets the
  // rest. With w = 294 a button is 23 wide, the field 248, and it runs from 26 to 274, where the
  // \">\" button begins.
  const int h = static_cast<int>(std::trunc(0.08 * w));
  p.step_back = button(g, 3, 3 * r + 3, h, r, "<", 0, 0, step_back);
  p.step_forward = button(g, 3 + w - h, 3 * r + 3, h, r, ">", 0, 0, step_forward);
  p.key_time = create_edit_time_demon(nullptr, 0, kMaxCells, 0, "", 0, 0, w - 2 * h, r, 0, inq_smpte_display());
  if (p.key_time) {
    p.key_time->label_width = 0;
    add_callback_entry(&p.key_time->value_list, p.key_time, time_field_changed, p.key_time);
    place_widget(p.key_time, g, 3 + h, 3 * r + 3);
  }
  p.slider_window = create_generic_demon(nullptr, w, r);
  if (p.slider_window) {
    place_widget(p.slider_window, g, 3, 2 * r + 3);
    // The slider fills its window completely. The window is there so that the procedures set below
    // see the mouse and keys first and pass them on to the slider.
    p.time_slider = static_cast<slider*>(addSlider(p.slider_window, 0, 0, w, r, 0, 0, 1, 0.5f, nullptr, nullptr));
    if (p.time_slider) {
      add_callback_entry(&p.time_slider->list, p.time_slider, time_field_changed, p.time_slider);
      p.time_slider->draw = draw_time_slider_face;
    }
    // No motion procedure is set here. cell_slider_b1_dn installs it at a press and the release
    // takes it away, so motion is handled specially only during a drag.
    p.slider_window->procedures[kGenBoxIn] = cell_slider_boxin;
    p.slider_window->procedures[kGenB1Down] = cell_slider_b1_dn;
    p.slider_window->procedures[kGenB1Up] = cell_slider_b1_up;
    p.slider_window->procedures[kGenKeystroke] = cell_slider_keystroke;
  }
  p.preview = button(g, 3, r + 3, w / 4, r, "preview", 0, 0, preview);
  addLabelWidget(g, "Playback:", 3 + w / 4, r + 3, w / 4, r, 0, 0, 0, 0, nullptr);
  const pulldown_function kinds[] = {playback_choice};
  p.playback_choice = choice_pulldown(g, 3 + w / 2, r + 3, w / 4, r, kPlaybackLabels, 3, kinds, true);
  p.real_time = button(g, 3 + 3 * w / 4, r + 3, w / 4, r, "real time", 1, 1, real_time);
  p.update_images = button(g, 3 + static_cast<int>(0.58 * w), 3, static_cast<int>(0.42 * w), r, "update images",
                           1, 1, update_images);
  addLabelWidget(g, "Time Display:", 3, 3, static_cast<int>(0.28 * w), r, 0, 0, 0, 0, nullptr);
  const char* const displays[] = {"timecode", "cells"};
  const pulldown_function shows[] = {as_timecode, as_cells};
  p.time_display = choice_pulldown(g, 3 + static_cast<int>(0.28 * w), 3, static_cast<int>(0.3 * w), r, displays, 2,
                                   shows, false);

  // The roll and crawl panels are built without a parent and stay out of sight until
  // show_mode_panel adds them. Only the keyframe panel starts inside the panel.
  p.roll_panel = add_roll_panel(nullptr, 3, 4 * r + 3, w, 6 * r);
  p.crawl_panel = add_crawl_panel(nullptr, 3, 4 * r + 3, w, 6 * r);
  p.keyframe_panel = add_keyframe_panel(g, 3, 4 * r + 3, w, 6 * r);
  // This must name the panel that is really attached, because the first mode switch removes
  // whatever is recorded here.
  p.current_mode_panel = p.keyframe_panel;

  p.modes = static_cast<radio_button*>(addRadioButtonWidget(g, 3, 10 * r + 3, 0, 1));
  const char* const labels[] = {"KEYFRAME", "ROLL", "CRAWL"};
  const widget_callback selects[] = {keyframe_mode, roll_mode, crawl_mode};
  // Labels and procedures share one order, which is also the index turn_on_mode_button takes. The
  // first button starts on, matching the keyframe panel shown above.
  for (int i = 0; i < 3; ++i) {
    p.mode_buttons[i] = static_cast<toggleswitch*>(
        widget_add_button(nullptr, 0, 0, (w - 2) / 3, r, labels[i], 2, i == 0 ? 255 : 0, selects[i], nullptr,
                          nullptr, nullptr));
    if (p.mode_buttons[i] && p.modes) addRadioButton(p.mode_buttons[i], p.modes);
  }

  const int small = gl_small_screen();
  p.moves = add_menu_popping_toggleswitch(p.panel, nullptr, parent, 0, 0, small ? 102 : 116, small ? 24 : 30,
                                          "MOVES", 1, 2);
  if (p.moves) {
    // Camera updating follows the MOVES switch: on with it, off with it. Switching off also drops
    // the keyframe copies and the mesh handles, which keyframe_panel_pop sets up again.
    add_callback_entry(&p.moves->on_list, p.moves, update_camera_on, nullptr);
    add_callback_entry(&p.moves->off_list, p.moves, moves_off, nullptr);
    add_callback_entry(&p.moves->off_list, p.moves, update_camera_off, nullptr);
    add_callback_entry(&p.moves->off_list, p.moves, handles_off, nullptr);
  }
  set_demon(p.panel, parent, x, y);
  install_keyframer_widgets(panel_widgets());
  return p.moves;
}

// After the default pop the scene is brought back to the current cell in one of three ways. ROLL
// and CRAWL take the picture from their path, KEYFRAME with keys shows the time through the
// current key and renumbers, and KEYFRAME without keys only refreshes the widgets and redraws the
// agents.
int keyframe_panel_pop(object* o, void* sender, void* record, void* extra) {
  demon_pop(o, sender, record, extra);
  restore_warp_mesh_agents();
  keyframer_enable_blocks();
  keyframer_set_image_time(anim().current_cell, 0);
  if (state().mode != kModeKeyframe) {
    keyframer_update_time_widgets(1);
    play_roll_crawl(255, anim().current_cell);
  } else if (anim().first) {
    keyframer_show_time(anim().current, anim().current_cell, 0, 0);
    renumber_keyframes();
    keyframer_update_key_label();
    keyframer_update_time_widgets(0);
  } else {
    keyframer_update_time_widgets(1);
    draw_agent_group();
  }
  return 0;
}

// The copy lists are zeroed before the camera and light data are brought up to date;
// leave_moves_mode frees them again when the panel closes.
void keyframer_enable_blocks() {
  zero_keyframe_copy_lists();
  auto* group = static_cast<generic_demon*>(keyframer_agent_group());
  if (group) group->procedures[kGenB1Down] = titler_select_keyframe_agent;
  keyframing::update_object_keyframe_data(reinterpret_cast<object*>(state().cam), 1);
  update_lights_data();
  if (group)
    for (demon* k = group->first_kid; k; k = k->next_sibling)
      for (const object_class* c = k->cls; c; c = c->superclass)
        if (c == Generic_Agent_Class) {
          // The walk up the superclasses lets kids of derived agent classes count as well, and the
          // break makes sure each kid is handled once.
          static_cast<generic_agent*>(k)->enabled = 255;
          event visibility = {};
          visibility.code = kMsgAgentMotionPathVisibility;
          visibility.value = state().motion_paths_shown;
          send_message(k, kMsgAgentMotionPathVisibility, nullptr, &visibility);
          // The second message starts as a copy of the first, so it carries the same shown value
          // and differs only in its code.
          event on = visibility;
          on.code = kMsgAgentMotionPathOnOff;
          send_message(k, kMsgAgentMotionPathOnOff, nullptr, &on);
          break;
        }
  if (set* s = blocks())
    for (object* o = s->live; o; o = o->next) {
      // Every live object in blocks() is treated as a text block, so the set must hold nothing
      // else.
      send_message(o, kMsgSetSelected, nullptr, nullptr);
      text_block_outline_on(reinterpret_cast<text_block*>(o));
    }
}

void leave_moves_mode() {
  panel().current_object = nullptr;
  forget_tangent_placement();
  free_keyframe_copy_lists();
}

void restore_warp_mesh_agents() {
  if (!inq_warp_mesh_on_text_mode()) return;
  if (auto* group = static_cast<generic_demon*>(keyframer_agent_group()))
    add_mesh_bezier_agents(group, keyframer_get_warp_mesh_state());
}

namespace {
// Where the camera stood when ROLL or CRAWL was chosen from KEYFRAME. A roll
// or crawl moves the camera along its path; the next mode's path starts
// from here again, not from where the last one left it.
vector still_position = {};
// still_position means something only while this is true, which is from leaving KEYFRAME with a
// camera until KEYFRAME is chosen again.
bool still_kept = false;

void return_to_still_position() {
  camera* c = state().cam;
  if (c && still_kept) send_message(&c->base.header, kMsgSetPosition, nullptr, &still_position);
}

}  // namespace

// On a result of 0 *out is left untouched. That is the answer in KEYFRAME mode, where the camera's
// own position is the one to use, and when no position was recorded.
int keyframer_still_camera_position(vector* out) {
  if (!out || !still_kept || state().mode == kModeKeyframe) return 0;
  *out = still_position;
  return 1;
}

void select_keyframe_mode() {
  keyframer_panel& p = panel();
  if (!p.keyframe_panel) return;
  resume_warp_mesh();
  // The mode must be tested here, before it is overwritten below; only a roll or crawl has moved
  // the camera away.
  if (state().mode != kModeKeyframe) return_to_still_position();
  // Cleared only after the move back, since return_to_still_position does nothing without it. The
  // next ROLL or CRAWL then records the camera afresh.
  still_kept = false;
  state().mode = kModeKeyframe;
  show_mode_panel(p.keyframe_panel);
  // ROLL and CRAWL turn the motion paths off but leave the switch as the operator set it. The
  // paths are therefore compared with the switch and changed only where the two differ.
  if (toggleswitch* path = p.motion_path_switch) {
    const bool shown = path->state != 0;
    if (shown != (state().motion_paths_shown != 0)) {
      if (shown)
        keyframer_motion_path_on();
      else
        keyframer_motion_path_off();
    }
  }
  if (anim().current) {
    keyframer_show_time(anim().current, anim().current_cell, 0, 0);
    keyframer_update_key_label();
    keyframer_update_time_widgets(0);
  } else {
    draw_agent_group();
  }
}

namespace {
// The position is recorded only when coming from KEYFRAME; between the moving modes the camera
// goes back to it instead. If it stood at 10 and a roll took it to 40, choosing CRAWL starts from
// 10, not 40. This has to happen before state().mode is overwritten.
void select_moving_mode(keyframer_mode mode, demon* mode_panel) {
  if (!panel().keyframe_panel) return;
  if (camera* c = state().cam) {
    if (state().mode == kModeKeyframe) {
      send_message(&c->base.header, kMsgGetPosition, nullptr, &still_position);
      still_kept = true;
    } else {
      return_to_still_position();
    }
  }
  state().mode = mode;
  show_mode_panel(mode_panel);
  // The switch keeps showing the operator's choice for the return to
  // KEYFRAME.
  toggleswitch* path = panel().motion_path_switch;
  const int16_t shown = path ? path->state : 0;
  keyframer_motion_path_off();
  if (path) path->state = shown;
  push_motion_control_menu();
  suspend_warp_mesh();
  push_keyframe_edit_menu();
  // The view shows the current cell on the chosen path (or the title where
  // it stood, while the path has no duration).
  edit_time_demon* duration = mode == kModeRoll ? panel().roll_duration : panel().crawl_duration;
  // A path needs a duration above 0 and at least one live block. Without one play_roll_crawl is
  // still called, and the agent group is then drawn here so that the view is refreshed.
  const bool has_path = duration && time_of(duration) > 0 && blocks() && blocks()->live;
  play_roll_crawl(255, anim().current_cell);
  if (!has_path) draw_agent_group();
}
}  // namespace

void select_roll_mode() { select_moving_mode(kModeRoll, panel().roll_panel); }
void select_crawl_mode() { select_moving_mode(kModeCrawl, panel().crawl_panel); }

void suspend_warp_mesh() {
  state().warp_was_on = static_cast<int16_t>(inq_warp_mesh_on_text_mode());
  if (!state().warp_was_on) return;
  // Where the panel has a switch the change goes through it, so that what it shows follows the
  // mesh. The direct call is for a panel without one.
  if (toggleswitch* t = panel().warp_active) {
    int16_t off = 0;
    send_message(t, kMsgSetValue, nullptr, &off);
  } else {
    set_warp_mesh_on(0);
  }
}

void resume_warp_mesh() {
  if (!state().warp_was_on) return;
  if (toggleswitch* t = panel().warp_active) {
    int16_t on = 255;
    send_message(t, kMsgSetValue, nullptr, &on);
  } else {
    set_warp_mesh_on(1);
  }
}

namespace {
// The shared display setting changes first, because the labels and widgets refreshed afterwards
// are written by it. Then each live time field is told separately, since a field keeps its own
// choice from when it was created.
void show_times(int smpte) {
  if (smpte)
    set_smpte_display_smpte();
  else
    set_smpte_display_cells();
  if (Edit_Time_Demon_Set)
    for (object* o = Edit_Time_Demon_Set->live; o; o = o->next) {
      setTimeWidgetSmpte(static_cast<demon*>(o), smpte);
      draw(static_cast<demon*>(o));
    }
  keyframer_update_key_label();
  keyframer_update_time_widgets(0);
  for (edit_time_demon* f : {panel().roll_duration, panel().crawl_duration}) {
    if (!f) continue;
    // The duration is read and set again unchanged, so that its text is written in the new form
    // while the number of cells stays the same.
    int cells = time_of(f);
    setValueWidgetValue(f, &cells);
  }
}
}  // namespace

void show_times_as_timecode() { show_times(1); }
void show_times_as_cells() { show_times(0); }

// Both parts are padded to 15 characters, the label on the right and the time on the left, so the
// colons line up in a column. That makes 31 characters and a terminator, so the buffer needs at
// least 32 bytes; a longer label is not cut and needs more. The result is the length written.
int make_tc_label(char* buffer, const char* label, int cell) {
  smpte t = {};
  frame_to_smpte(&t, cell);
  char text[32];
  smpte_sprintf(text, sizeof text, &t);
  return std::sprintf(buffer, "%-15s:%15s", label ? label : "", text);
}

int ask_keyframe_time(const char* prompt, int keep_images) {
  int16_t x = 0, y = 0;
  gl_get_valuator(&x, &y);
  const int answer = create_keytime_dialog(inq_demon_god(), x, y, prompt, &anim().current_cell);
  // The images move to the cell now current, whatever the answer was; after a no that is the cell
  // from before the dialog.
  if (state().update_images && !keep_images) keyframer_set_image_time(anim().current_cell, 0);
  // The dialog also returns 2 when its window could not be created, and callers here see that as a
  // plain no.
  return answer == 1 ? 1 : 0;
}

// The dialog runs as every modal window does, on the root demon.
int create_keytime_dialog(demon*, int x, int y, const char* prompt, int* cell) {
  // The result starts as yes, so a loop ended from the time field itself, without either button,
  // accepts the time. The buttons change it through the pointer they are given.
  int result = 1;
  int16_t extent[2] = {0, 0};
  gl_inq_text_extent("0", extent, 1);
  // The rest of the layout follows from the height of a digit. If it is 12, the field is 20 high
  // and the window 75, and label and buttons fill y = 30 to 70 above the field.
  const int field_height = extent[1] + 8;
  const int height = field_height + 55;
  // The window is centred on the pointer but kept at least 10 pixels from the left and lower
  // edges: a pointer at x = 100 would give -50 and so gets 10.
  const int X = std::max(x - 150, 10), Y = std::max(y - height / 2, 10);
  iris_window_demon* w = create_iris_window_demon(nullptr, X, Y, 300, height, nullptr, nullptr, nullptr);
  if (!w) return 2;
  name_object("Change time object", w);
  w->procedures[kGenBoxIn] = set_total_filter;
  w->procedures[kGenLocMove] = ignore_value_locmove;

  addLabelWidget(w, prompt ? prompt : "", 5, height - 45, 210, 40, 1, 1, 0, 0, nullptr);
  edit_time_demon* field = create_edit_time_demon(nullptr, 0, kMaxCells, cell ? *cell : 0, "", 0, 0, 232,
                                                  field_height, 0, inq_smpte_display());
  if (field) {
    field->label_width = 0;
    setTimeWidgetFrameRate(field, static_cast<int>(get_smpte_frame_rate()));
    add_callback_entry(&field->value_list, field, quit_dialog_loop, nullptr);
    place_widget(field, w, 34, 5);
    // ignore_value_locmove finds the field through this pointer.
    w->user_data = field;
  }
  // The row fits without gaps: this button covers 5 to 34, the field 34 to 266 and the other
  // button 266 to 295, in a window 300 wide.
  widget_add_button(w, 5, 5, 29, field_height, "<", 0, 0, keytime_step_back, nullptr, field, nullptr);
  widget_add_button(w, 266, 5, 29, field_height, ">", 0, 0, keytime_step_forward, nullptr, field, nullptr);
  auto* no = static_cast<toggleswitch*>(
      widget_add_button(w, 255, field_height + 10, 40, 40, "N", 0, 0, no_dialog_function, nullptr, &result, nullptr));
  if (no) no->delegate = load_x_icon(no);
  auto* yes = static_cast<toggleswitch*>(widget_add_button(w, 215, field_height + 10, 40, 40, "Y", 0, 0,
                                                           yes_dialog_function, nullptr, &result, nullptr));
  if (yes) yes->delegate = load_check_icon(yes);

  run_modal_window(w);

  if (field) {
    // The callbacks go before the return key is sent below. Otherwise accepting the value would
    // call quit_dialog_loop again, although the modal loop has already ended.
    destroy_iclist(&field->value_list);
    event key = {};
    key.code = kMsgKeystroke;
    // A return key, 13, makes the field take over digits that were typed but not yet entered, so
    // that the value read next includes them.
    key.keystroke = 13;
    send_message(field, kMsgKeystroke, nullptr, &key);
    int value = 0;
    send_message(field, kMsgGetValue, nullptr, &value);
    // Only a yes reaches the caller's cell.
    if (result == 1 && cell) *cell = value;
  }
  w->user_data = nullptr;
  send_message(w, kMsgDestroy);
  return result;
}

// The field's dragging flag is held at 0 while the default handler runs and put back afterwards,
// so pointer motion does not act as a drag on the value. Without a field the default handler runs
// alone.
int ignore_value_locmove(object* o, void* sender, void* record, void* extra) {
  auto* field = static_cast<edit_string_demon*>(static_cast<demon*>(o)->user_data);
  if (!field) return demon_loc_move(o, sender, record, extra);
  dialog_field_dragging = field->dragging;
  field->dragging = 0;
  const int r = demon_loc_move(o, sender, record, extra);
  field->dragging = dialog_field_dragging;
  return r;
}

void keytime_step_forward(void* f) {
  auto* field = static_cast<demon*>(f);
  if (!field) return;
  int v = time_of(field);
  // Stopping at the largest int matters because one more step would overflow.
  if (v < kMaxCells) ++v;
  send_message(field, kMsgUpdateValue, nullptr, &v);
  draw(field);
}

void keytime_step_back(void* f) {
  auto* field = static_cast<demon*>(f);
  if (!field) return;
  int v = time_of(field);
  if (v == 0) return;
  --v;
  send_message(field, kMsgUpdateValue, nullptr, &v);
  draw(field);
}

// ---- the time slider's window ----

namespace {
// The slider must be the window's first kid; the cast does not check it. add_keyframer puts
// nothing else into the time slider's window.
slider* slider_of(object* window) {
  auto* w = static_cast<demon*>(window);
  return w ? static_cast<slider*>(w->first_kid) : nullptr;
}
// Naming the slider as the kid under the cursor makes the generic handler deliver the event to it,
// even when a drag has carried the pointer off it.
int pass_to_slider(object* window, void* sender, void* record, void* extra) {
  auto* w = static_cast<demon*>(window);
  if (slider* s = slider_of(window)) w->kid_under_cursor = s;
  return demon_generic(window, sender, record, extra);
}
// The release goes to the slider first so that it holds its final value. Only when the filter and
// the motion procedure are gone does changed() run, once for the whole drag.
int slider_window_b1_up(object* window, void* sender, void* record, void* extra, void (*changed)()) {
  if (!gl_full_color()) {
    titler* t = state().t;
    if (state().view) {
      if (t && titler_double_buffer_conditions(t))
        view_demon_border_double_buffer(state().view);
      else
        view_demon_border_single_buffer(state().view);
    }
  }
  pass_to_slider(window, sender, record, extra);
  clear_event_filter();
  static_cast<generic_demon*>(window)->procedures[kGenLocMove] = nullptr;
  changed();
  return 0;
}
void time_slider_changed() { keyframer_time_changed(panel().time_slider); }
}  // namespace

int cell_slider_boxin(object* window, void* sender, void* record, void* extra) {
  return pass_to_slider(window, sender, record, extra);
}

int cell_slider_locmove(object* window, void* sender, void* record, void* extra) {
  if (!gl_full_color() && state().view) view_demon_border_double_buffer(state().view);
  return pass_to_slider(window, sender, record, extra);
}

int cell_slider_b1_dn(object* window, void* sender, void* record, void* extra) {
  slider* s = slider_of(window);
  // The slider's callbacks are unhooked while it handles the press and hooked on again afterwards,
  // so the press does not run time_field_changed. The change is reported at the release instead.
  ic* list = s ? s->list : nullptr;
  if (s) s->list = nullptr;
  pass_to_slider(window, sender, record, extra);
  if (s) s->list = list;
  clear_event_filter();
  push_event_filter(static_cast<demon*>(window), 7);
  // From here until the release sets it back to null, pointer motion goes to the slider through
  // cell_slider_locmove.
  static_cast<generic_demon*>(window)->procedures[kGenLocMove] = cell_slider_locmove;
  return 0;
}

// The wheel over the time line steps the current cell as "<" and ">" do.
int cell_slider_keystroke(object* window, void* sender, void* record, void* extra) {
  const auto* e = static_cast<const event*>(record);
  // Wheel steps are used up here and do not reach the slider. Other keys, and a null record, go to
  // the generic handler.
  if (e && e->keystroke == kKeyWheelUp) return keyframer_step_forward(), 0;
  if (e && e->keystroke == kKeyWheelDown) return keyframer_step_back(), 0;
  return demon_generic(window, sender, record, extra);
}

int cell_slider_b1_up(object* window, void* sender, void* record, void* extra) {
  return slider_window_b1_up(window, sender, record, extra, time_slider_changed);
}

// The keyframe slider shares the whole press and drag with the time slider. Only the release
// differs, calling keyframe_slider_changed in place of time_slider_changed.
int curr_keyframe_slider_b1_dn(object* window, void* sender, void* record, void* extra) {
  return cell_slider_b1_dn(window, sender, record, extra);
}

int curr_keyframe_slider_b1_up(object* window, void* sender, void* record, void* extra) {
  return slider_window_b1_up(window, sender, record, extra, keyframe_slider_changed);
}

}  // namespace orvane::keyframing
