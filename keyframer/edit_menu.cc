// The keyframe edit window: which kinds an action touches, the actions, the
// key navigation and icons, the warp switch, the light selection and the
// camera animation switch.
#include <cstdint>

#include "core/demon_names.h"
#include "core/generic_demon.h"
#include "core/demon_draw.h"
#include "core/gl.h"
#include "core/window_demon.h"
#include "keyframer/go_to_time.h"
#include "keyframer/panel.h"
#include "keyframer/warp_keys.h"
#include "titler/tools/lights_panel.h"
#include "widgets/api/dialog_manager.h"
#include "widgets/api/widget_api.h"
#include "widgets/classes/widgets.h"
#include "widgets/dialogs/dialogs.h"

namespace orvane::keyframing {

namespace {

// Builds the keyframe edit window and ties its widgets to the keyframer's actions.
// create_keyframe_edit_menu lays out all rows from one set of metrics, keeps the widgets that need
// later access in the shared panel record, and gives its buttons the small forwarding procedures
// defined before it. The kind toggles write state().edit_toggles, which the actions read when they
// run, so pressing a toggle changes no keyframe by itself. The icon and name tables are indexed by
// kind, and kActions pairs with kActionProcedures by position, so their orders must stay in step.
constexpr const char* kKeyIcons[kKindCount] = {"CameraKeyframe", "MotionKeyframe",     "StyleKeyframe",
                                               "LightsKeyframe", "BackgroundKeyframe", "WarpKeyframe"};
constexpr const char* kKindNames[kKindCount] = {"Camera", "Motion", "Style", "Lights", "Background", "Warp"};
constexpr const char* kActions[6] = {"set", "delete", "copy", "paste", "set time", "duration"};

// The kind travels in the pointer value itself, so no storage has to outlive the window, and
// kind_of undoes the cast. Kind 0 becomes a null pointer, which is a valid argument here and must
// not be read as a missing one.
void* as_argument(int k) { return reinterpret_cast<void*>(static_cast<intptr_t>(k)); }
int kind_of(void* argument) { return static_cast<int>(reinterpret_cast<intptr_t>(argument)); }

// The edit toggles are read from the state by the actions and go-to-time.
void edit_toggle_on(void* kind) { state().edit_toggles[kind_of(kind)] = 1; }
void edit_toggle_off(void* kind) { state().edit_toggles[kind_of(kind)] = 0; }
void set_action(void*) { keyframe_edit_set(); }
void delete_action(void*) { keyframe_edit_delete(); }
void copy_action(void*) { keyframe_edit_copy(); }
void paste_action(void*) { keyframe_edit_paste(); }
void set_time_action(void*) { keyframe_edit_set_time(); }
void duration_action(void*) { set_animation_duration(); }
constexpr widget_callback kActionProcedures[6] = {set_action,   delete_action,   copy_action,
                                                   paste_action, set_time_action, duration_action};
void prev_key(void*) { keyframer_prev_keyframe_button(); }
void next_key(void*) { keyframer_next_keyframe_button(); }
void handles_on(void*) { warp_mesh_handles_on(); }
void handles_off(void*) { warp_mesh_handles_off(); }
void reset(void*) { reset_warp_mesh(); }
void camera_animation(void*) { toggle_camera_animation(); }

demon* icon_label(demon* window, const char* name, int x, int y) {
  Widget label = addLabelWidget(window, " ", x, y, 24, 24, 0, 0, 0, 1, nullptr);
  if (label) attachIconWidget(name, nullptr, label);
  return label;
}

}  // namespace

iris_window_demon* create_keyframe_edit_menu(demon* parent) {
  keyframer_panel& p = panel();
  const int small = gl_small_screen();
  const int m = small ? 4 : 10, h = small ? 24 : 30, step = small ? 27 : 35;
  // Each row starts where the one before it ends, plus a gap. On the large screen m = 10, h = 30
  // and step = 35 give icons at 10, slider at 39, keys at 74, actions at 109, kind rows from 149,
  // title at 358 and a height of 418. On the small screen the height comes to 348.
  const int icons_y = m, slider_y = icons_y + 24 + 5, key_y = slider_y + h + 5, actions_y = key_y + h + 5;
  const int warp_row_y = actions_y + h + 10, title_y = warp_row_y + 5 * step + 24 + 10;
  const int width = 540, height = title_y + 50 + m;
  const int x = parent ? parent->box[0] : 0, y = parent ? parent->box[1] + parent->box[3] / 2 : 0;

  iris_window_demon* w =
      create_iris_window_demon_pushed(nullptr, x, y, width, height, "Keyframe Edit", nullptr, nullptr);
  // This return comes before the panel record is touched, so a failed window leaves p.edit_menu as
  // it was.
  if (!w) return nullptr;
  name_object("keyframe edit window", w);
  w->procedures[kGenPop] = pop_control_menu;
  p.edit_menu = w;

  if (generic_demon* bar = create_yes_no_demon(nullptr, width - 2 * m, 50, "Keyframe Edit Menu", 0, 0, 0, 0, nullptr))
    place_widget(bar, w, m, title_y);

  const int toggle_x = m + 24 + 5 + 100 + 5;
  for (int k = 0; k < kKindCount; ++k) {
    // k runs against y: Warp, the last kind, takes warp_row_y itself, and Camera sits five steps
    // further, at 149 + 175 = 324 on the large screen.
    const int row_y = warp_row_y + (kKindCount - 1 - k) * step;
    icon_label(w, kKeyIcons[k], m, row_y);
    addLabelWidget(w, kKindNames[k], m + 24 + 5, row_y, 100, 24, 0, 0, 0, 0, nullptr);
    // The state holds 0 or 1 while the button takes 0 or 255. Starting from the state lets a
    // window that is built again show the selection still in force.
    const bool on = state().edit_toggles[k] != 0;
    p.edit_toggles[k] = static_cast<toggleswitch*>(widget_add_button(
        w, toggle_x, row_y, 24, 24, " ", 1, on ? 255 : 0, edit_toggle_on, edit_toggle_off, as_argument(k),
        as_argument(k)));
  }

  // The division drops a remainder, which the last button makes up with 3 extra units. On the
  // large screen 495 / 6 = 82, so the sixth button starts at 10 + 5 x 87 = 445 and ends at 530,
  // which is width - m.
  const int action_w = (small ? 507 : 495) / 6;
  for (int i = 0; i < 6; ++i)
    widget_add_button(w, m + i * (action_w + 5), actions_y, action_w + (i == 5 ? 3 : 0), h, kActions[i], 0, 0,
                      kActionProcedures[i], nullptr, nullptr, nullptr);

  const int inner = small ? 532 : 520;
  // Truncated to whole units: 0.08 x 520 = 41.6 gives 41. The label then spans 51 to 489 and the
  // ">" button 489 to 530, without a gap between them.
  const int arrow_w = static_cast<int>(0.08 * inner);
  widget_add_button(w, m, key_y, arrow_w, h, "<", 0, 0, prev_key, nullptr, nullptr, nullptr);
  widget_add_button(w, m + inner - arrow_w, key_y, arrow_w, h, ">", 0, 0, next_key, nullptr, nullptr, nullptr);
  p.key_label = addLabelWidget(w, "-- no keyframes --", m + arrow_w, key_y, inner - 2 * arrow_w, h, 0, 1, 0, 0,
                               nullptr);
  if (auto* label = static_cast<display_object*>(p.key_label)) {
    label->draw = draw_bn;
    label->hilite = hilite_bn;
    label->dehilite = dehilite_bn;
  }

  p.keyframe_slider_window = create_generic_demon(nullptr, width - 2 * m, h);
  if (p.keyframe_slider_window) {
    place_widget(p.keyframe_slider_window, w, m, slider_y);
    p.keyframe_slider =
        static_cast<slider*>(addIntegerSlider(p.keyframe_slider_window, 0, 0, width - 2 * m, h, 0, 0, 0, 1, nullptr,
                                              nullptr));
    // The mouse procedures go on the slider's own small window, not on the edit window, so the
    // other widgets keep their handling.
    method* procs = p.keyframe_slider_window->procedures;
    procs[kGenB1Down] = curr_keyframe_slider_b1_dn;
    procs[kGenB1Up] = curr_keyframe_slider_b1_up;
    procs[kGenBoxIn] = cell_slider_boxin;
  }

  const int icon_span = small ? 508 : 496;
  // Multiplying before dividing keeps the rounding from adding up: with 496 the offsets are 0, 99,
  // 198, 297, 396 and 496, so the last icon ends at 10 + 496 + 24 = 530.
  for (int k = 0; k < kKindCount; ++k) p.key_icons[k] = icon_label(w, "NoKeyframe", m + k * icon_span / 5, icons_y);

  const int column_x = toggle_x + 24 + 10, column_w = width - m - column_x;
  p.warp_active = static_cast<toggleswitch*>(widget_add_button(w, column_x, warp_row_y, column_w / 2, h,
                                                               "warp active", 1, 0, handles_on, handles_off,
                                                               nullptr, nullptr));
  p.warp_reset = static_cast<toggleswitch*>(
      widget_add_button(w, column_x + column_w / 2 + 5, warp_row_y, column_w / 2 - 5 - h / 6, h, "reset", 0, 0, reset,
                        nullptr, nullptr, nullptr));
  // Reset starts disabled, in step with "warp active", which is created switched off.
  if (p.warp_reset) setEnabledWidget(p.warp_reset, 0);
  init_light_select_menu(w, column_x, warp_row_y + step, column_w);
  p.camera_animation = static_cast<toggleswitch*>(
      widget_add_button(w, column_x, warp_row_y + 2 * step, column_w, h, "camera animation playback", 1, 255,
                        camera_animation, camera_animation, nullptr, nullptr));
  // Must match the 255 the button is created with. Both directions of the button run the same
  // procedure, which is not told which way it went, so nothing in the call would correct a
  // mismatch.
  state().camera_animation = 255;
  return w;
}

}  // namespace orvane::keyframing
