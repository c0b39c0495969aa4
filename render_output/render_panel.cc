// The RENDER panel, its Time dialog, the Render dialog that nothing opens,
// and where edit-time fields show their value.
#include "render_output/render_panel.h"

#include <initializer_list>

#include "core/callback.h"
#include "core/demon_names.h"
#include "core/generic_demon.h"
#include "core/gl.h"
#include "core/ic.h"
#include "geometry/mesher.h"
#include "keyframer/keyframer.h"
#include "render_output/render_loop.h"
#include "render_output/render_setup.h"
#include "scene/scanline_renderer.h"
#include "titler/tools/background_dialog.h"
#include "widgets/api/widget_api.h"
#include "widgets/classes/widgets.h"
#include "widgets/dialogs/dialogs.h"

namespace orvane::rendering {

namespace {

// Builds the panel of switches through which the operator sets a render's range, background and
// target, and keeps the dialogs and the shared patchbay in step. add_renderer creates the widgets,
// points the states inside patchbay at them and ends with a refresh. From then on values travel
// both ways: the configure functions push state into fields, and a dialog's answer handler pulls
// fields into state or, on a zero answer, puts the stored values back. While the auto toggle is
// on, the animation supplies start and end.
constexpr int kMaxFrames = 2147483647;
constexpr int kTimecodeWidth = 176;

// Both are null until add_renderer has run; they only back the accessors time_dialog and
// start_render_button.
demon* the_time_dialog = nullptr;
demon* the_start_button = nullptr;

// Quiet (14) and notifying (8) sets of a field's frame count.
void show_frames(demon* field, int frames, int code) {
  if (field) send_message(field, code, nullptr, &frames);
}
// A missing field reads as 0, because frames keeps its initial value when no message is sent.
int frames_of(demon* field) {
  int frames = 0;
  if (field) send_message(field, kMsgGetValue, nullptr, &frames);
  return frames;
}

// ---- the Time dialog ----

// One callback object on Start and End: a change there means the operator
// chose the range, so the range stops following the animation.
void auto_times_off(void* toggle) {
  // The toggle takes a 16-bit value here, whereas the time fields exchange int; the two must not
  // be mixed up.
  int16_t off = 0;
  if (toggle) send_message(static_cast<demon*>(toggle), kMsgUpdateValue, nullptr, &off);
}

demon* time_field(demon* box, const char* label, int value, int x, int y, int c, int r) {
  // c / 10 is divided before it is multiplied, so the widths drop the remainder: c = 405 gives 160
  // and 240, together 400.
  edit_time_demon* f = create_edit_time_demon(nullptr, 0, kMaxFrames, value, label, 0, 4 * (c / 10), 6 * (c / 10), r,
                                              0, 1);
  if (!f) return nullptr;
  place_widget(f, box, x, y);
  edit_time_demon_set_echo_pos(f);
  return f;
}

// Splits the height into four rows of d / 4, with Step at b and the toggle at b + 3 * r: d = 160
// puts them at b, b + 40, b + 80 and b + 120.
void build_time_dialog(demon* box, int a, int b, int c, int d, void* argument) {
  auto* s = static_cast<time_state*>(argument);
  const int r = d / 4;
  s->auto_toggle = add_toggleswitch_menu(box, a, b + 3 * r, c, r, "auto start/end", 1, 1, nullptr, nullptr, nullptr,
                                         nullptr);
  // Starts switched on, so the first configure_time_dialog takes the range from the animation.
  if (s->auto_toggle) s->auto_toggle->state = 255;
  s->start_field = time_field(box, "Start:", 0, a, b + 2 * r, c, r);
  s->end_field = time_field(box, "End:", 0, a, b + r, c, r);
  s->step_field = time_field(box, "Step:", 1, a, b, c, r);
  callback* off = create_callback(Callback_Set, auto_times_off, nullptr);
  if (!off) return;
  // One callback serves two fields, so each that exists takes its own reference. Step is left out:
  // changing it does not detach the range from the animation.
  for (demon* f : {s->start_field, s->end_field}) {
    if (!f) continue;
    reference_callback(off, f);
    add_ic(&static_cast<edit_time_demon*>(f)->value_list, f, off, kMsgInvoke, s->auto_toggle);
  }
}

void time_dialog_answer(int answer, void* argument) {
  auto* s = static_cast<time_state*>(argument);
  if (answer) {
    // The state holds floats, so whole frame numbers above 16777216 may be rounded: 16777217 is
    // stored as 16777216.
    s->start = static_cast<float>(frames_of(s->start_field));
    s->end = static_cast<float>(frames_of(s->end_field));
    s->step = frames_of(s->step_field);
    // Must follow the three assignments, since the target's range text comes from the time state.
    target_state_label_update(get_target_state(), 1);
    return;
  }
  // Going back from float needs the clamp: 2147483647 stored as a float is 2147483648, which an
  // int cannot hold.
  show_frames(s->start_field, keyframing::clamp_cells(s->start), 8);
  show_frames(s->end_field, keyframing::clamp_cells(s->end), 8);
  show_frames(s->step_field, s->step, 8);
}

// ---- the Render dialog ----

void build_render_dialog(demon* box, int a, int b, int c, int d, void* argument) {
  auto* s = static_cast<render_state*>(argument);
  one_of* chooser = create_one_of(nullptr, c, d, "Renderer:", 1);
  if (!chooser) return;
  // The order of these two states has to agree with render_dialog_answer, which takes 0 as Iris
  // and 1 as KVB.
  add_one_of_state(chooser, "Iris", nullptr, nullptr);
  add_one_of_state(chooser, "KVB (anti-aliased)", nullptr, nullptr);
  place_widget(chooser, box, a, b);
  s->chooser = chooser;
}

void render_dialog_answer(int answer, void* argument) {
  auto* s = static_cast<render_state*>(argument);
  if (!answer) {
    configure_render_dialog(s);
    return;
  }
  if (s->chooser) send_message(s->chooser, kMsgGetValue, nullptr, &s->renderer);
  // Any other renderer number gives a null text, and the label is then left as it was.
  const char* text = s->renderer == 0 ? "Iris" : s->renderer == 1 ? "KVB" : nullptr;
  // The panel attaches no switch to the renderer.
  if (text && s->set_label && s->label) s->set_label(s->label, text);
}

// ---- the panel's callbacks ----

void render_now(void* setup) { start_render(static_cast<render_setup*>(setup)); }
void refresh(void* setup) { refresh_render_dialogs(static_cast<render_setup*>(setup)); }
void show_window(void* window) { popWidget(static_cast<demon*>(window)); }
void feedback_update(void* target) { target_state_feedback_update(static_cast<target_state*>(target)); }
void show_background_status(void* label, const char* text) {
  if (label) set_labelswitch_text(static_cast<toggleswitch*>(label), text);
}

// Hidden under the parent; the switch's press shows it (46).
void hide_under(demon* dialog, demon* parent) {
  if (dialog && parent) add_pop_demon(dialog, parent);
}
void press_shows(toggleswitch* sw, demon* dialog) {
  if (sw && dialog) add_ic(&sw->on_list, nullptr, dialog, kMsgPop, nullptr);
}

}  // namespace

demon* time_dialog() { return the_time_dialog; }
demon* start_render_button() { return the_start_button; }

demon* add_renderer(demon* parent, int x, int y, int w, int h, titler* t, demon** background_dialog) {
  set_render_escape_function(user_cancel_action);
  set_mesher_escape_function(user_cancel_action);
  render_setup& p = patchbay;
  // The panel is laid out on a 20 by 20 grid: w = 400 gives cw = 20, a switch width of 340 and a
  // left margin of 30.
  const int cw = w / 20, ch = h / 20;
  const int small = gl_small_screen();
  generic_demon* panel = create_generic_demon(nullptr, w, h);
  // On this return background_dialog has not been written, so the caller's pointer keeps its
  // earlier value.
  if (!panel) return nullptr;
  name_object("render panel", panel);
  const int ox = parent ? parent->box[0] : 0, oy = parent ? parent->box[1] : 0;

  const int sw = 17 * cw, sx = (w - sw) / 2, sh = (small ? 4 : 3) * ch;
  p.time_switch = add_labelswitch_menu(panel, sx, 14 * ch, sw, sh, "Time", "Stopped", 11, 1, nullptr, nullptr,
                                       nullptr, nullptr);
  // The Time dialog is created on inq_demon_god() rather than on parent, so the parent's origin is
  // added to its position.
  the_time_dialog = create_time_dialog(nullptr, ox + w / 2, oy + h / 2, &p.time);
  hide_under(the_time_dialog, parent);
  press_shows(p.time_switch, the_time_dialog);

  p.background_switch = add_labelswitch_menu(panel, sx, 9 * ch, sw, sh, "Background", "constant", 11, 1, nullptr,
                                             nullptr, nullptr, nullptr);
  demon* background = create_bg_dialog(parent, w / 2, 2 * h, &p.background, t);
  hide_under(background, parent);
  press_shows(p.background_switch, background);
  if (background_dialog) *background_dialog = background;

  p.target_switch = add_labelswitch_menu(panel, sx, 4 * ch, sw, sh, "Target", "window", 11, 1, nullptr, nullptr,
                                         nullptr, nullptr);
  demon* target = create_target_dialog(nullptr, ox + w / 2, oy + h / 2, &p.target);
  hide_under(target, parent);
  if (p.target_switch && target) {
    // Two callbacks rather than press_shows: besides showing the dialog, each press sets the
    // feedback slider again for the current range.
    add_callback_entry(&p.target_switch->on_list, p.target_switch, show_window, target);
    add_callback_entry(&p.target_switch->on_list, p.target_switch, feedback_update, &p.target);
  }

  init_render_state(&p.render);
  the_start_button = add_toggleswitch_menu(panel, small ? 13 * cw / 2 : 6 * cw, ch, 8 * cw, 2 * ch, "Start Render",
                                           11, 0, render_now, nullptr, &patchbay, nullptr);

  set_demon(panel, parent, x, y);
  toggleswitch* render = add_menu_popping_toggleswitch(panel, nullptr, parent, 0, 0, small ? 102 : 116,
                                                       small ? 24 : 30, "RENDER", 1, 2);

  // The hooks are connected once the switches exist and before refresh_render_dialogs below, which
  // updates the Target label.
  p.time.set_label = set_labelswitch_text;
  p.time.label = p.time_switch;
  p.background.status = show_background_status;
  p.background.status_argument = p.background_switch;
  p.render.set_label = set_labelswitch_text;
  p.render.label = nullptr;
  p.render_switch = nullptr;
  p.target.set_label = set_labelswitch_text;
  p.target.label = p.target_switch;

  if (render) add_callback_entry(&render->on_list, render, refresh, &patchbay);
  // Has to precede the refresh, which copies this step into the Step field.
  p.time.step = 1;
  p.t = t;
  refresh_render_dialogs(&patchbay);
  return render;
}

void refresh_render_dialogs(render_setup* setup) {
  if (!setup) return;
  // Time goes first: with the toggle on it renews start and end, on which the target's label
  // depends.
  configure_time_dialog(&setup->time);
  target_state_label_update(&setup->target, 1);
  configure_bg_dialog(&setup->background);
  configure_target_dialog(&setup->target);
}

// The lighter refresh for a moved animation range: the background and target dialogs' widgets are
// not reconfigured.
void public_configure_renderer() {
  configure_time_dialog(&patchbay.time);
  target_state_label_update(&patchbay.target, 1);
}

demon* create_time_dialog(demon*, int x, int y, time_state* state) {
  // The state is handed over twice, to the builder and to the answer handler, so it must outlive
  // the dialog.
  if (!state) return nullptr;
  return create_dialog_window(inq_demon_god(), x, y, gl_small_screen() ? 350 : 400, 180, "Time", 1,
                              time_dialog_answer, state, build_time_dialog, state);
}

void configure_time_dialog(time_state* s) {
  if (!s) return;
  // With the toggle off, start and end stay as the operator left them and only the Step field is
  // refreshed.
  if (s->auto_toggle && s->auto_toggle->state) {
    // The cells themselves: the largest ones do not come back from a float.
    const int start = keyframing::anim_get_start_time(), end = keyframing::anim_get_end_time();
    s->start = static_cast<float>(start);
    s->end = static_cast<float>(end);
    // The quiet code matters: a notifying set would run auto_times_off and end the following of
    // the animation at the first refresh.
    show_frames(s->start_field, start, 14);
    show_frames(s->end_field, end, 14);
  }
  show_frames(s->step_field, s->step, 14);
}

demon* create_render_dialog(demon*, int x, int y, render_state* state) {
  if (!state) return nullptr;
  return create_dialog_window(inq_demon_god(), x, y, 400, 100, "Render", 0, render_dialog_answer, state,
                              build_render_dialog, state);
}

void configure_render_dialog(render_state* s) {
  if (s && s->chooser) send_message(s->chooser, kMsgUpdateValue, nullptr, &s->renderer);
}

void edit_time_demon_set_echo_pos(demon* field) {
  auto* f = static_cast<edit_time_demon*>(field);
  if (!f) return;
  int16_t extent[2] = {0, 0};
  // An empty label is not measured and counts as width 0.
  if (f->label[0]) gl_inq_text_extent(f->label, extent, 1);
  // Centres label and timecode together by halving the space left over: a field 360 wide with a
  // 44-pixel label gives (360 - 44 - 176) / 2 = 70.
  f->label_width = static_cast<int16_t>((f->box[2] - extent[0] - kTimecodeWidth) / 2);
}

}  // namespace orvane::rendering
