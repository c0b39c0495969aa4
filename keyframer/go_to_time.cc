// Going to a cell, the partial updates, the time controls' procedures and
// the key label.
#include "keyframer/helpers.h"
#include "keyframer/go_to_time.h"

#include <cmath>
#include <cstdint>
#include <cstdio>

#include "core/demon.h"
#include "core/dynamic_array.h"
#include "core/event.h"
#include "core/gl.h"
#include "core/object.h"
#include "keyframer/keyframe_ops.h"
#include "keyframer/warp_keys.h"
#include "titler/editor/render_panel_services.h"
#include "letters/services.h"
#include "scene/camera.h"
#include "scene/view_demon.h"
#include "text/block_agent.h"
#include "text/style_keyframe.h"
#include "text/text_block.h"
#include "warp/warp.h"
#include "titler/editor/titler_services.h"
#include "titler/tools/background.h"
#include "titler/tools/light_keys.h"
#include "titler/tools/lights_panel.h"
#include "titler/tools/title_safe.h"

namespace orvane::keyframing {

namespace {

// Brings the scene to a cell and keeps the time controls, key label and icons in step with it. The
// control procedures settle anim().current and current_cell first, then call keyframer_show_time,
// which interpolates the camera, warp mesh, lights and blocks and redraws; the label and widgets
// follow, since they read the same two values. The update_all_but variants do the same moves while
// leaving out what is being edited. Several steps run with the agent group hidden and must put its
// visibility back themselves. The widgets record's procedures may be unset, so they are tested
// before use.
void** style_lists = nullptr;

// Does not look at state().camera_animation; callers decide whether the camera may move. The
// message takes the time as a double, hence the local copy.
void interpolate_camera(int cell) {
  if (!state().cam) return;
  double time = cell;
  send_message(&state().cam->base.header, kMsgInterpolateKeyframe, nullptr, &time);
}

// propagate goes into the event: callers pass 255 when they address only the first agent on behalf
// of the whole group, and 0 when they address agents one at a time.
void agent_message(demon* agent, int code, int cell, int16_t propagate) {
  if (!agent) return;
  event e = {};
  e.code = code;
  e.value = cell;
  e.propagate = propagate;
  send_message(agent, code, nullptr, &e);
}

void sort_agents() {
  if (demon* group = keyframer_agent_group()) sort_block_agents(&group->first_kid);
}

void redraw_view() {
  if (state().view) send_message(state().view, kMsgViewResetSliders);
  gl_clear_over();
  if (demon* group = keyframer_agent_group()) send_message(group, kMsgDraw);
}

void show_key_time_and_slider(int cell) {
  if (widgets().show_key_time) widgets().show_key_time(cell);
  if (widgets().show_time_slider) widgets().show_time_slider(time_slider_value(cell));
}

void refresh_menus(int flag) {
  keyframing::update_object_keyframe_data(get_curr_keyframe_object(), flag);
  update_lights_data();
}

// The moves of update_all_but and update_all_but_edited: edited[] names the
// kinds that stay; only the edit selection lets a Camera toggle hold the
// camera.
void update_all_but_kinds(const bool edited[kKindCount], bool edit_selection, int cell) {
  // True when fill, outline and drop shadow are all being edited. A selected block's surface is
  // then left alone entirely when Style is held; otherwise the parts that are off still follow the
  // cell.
  const bool all_parts =
      inq_keyframer_set_fill_part() && inq_keyframer_set_outline_part() && inq_keyframer_set_dropshadow_part();
  set* s = blocks();
  // Park the style lists so that the agents move geometry only.
  if (!style_lists) style_lists = create_dynamic_array(100);
  int n = 0;
  if (s)
    for (object* o = s->live; o; o = o->next, ++n) {
      text_block* b = reinterpret_cast<text_block*>(o);
      // Parked by position in the live list, so that list must keep its order and length until the
      // lists are put back. Until then a block looks as if it had no style keys.
      write_dynamic_array(&style_lists, n, b->style_keys);
      b->style_keys = nullptr;
    }

  // update_all_but never holds the camera, even when called for the Camera kind, because it passes
  // edit_selection as false.
  const bool move_camera = state().camera_animation && !(edit_selection && edited[kKindCamera]);
  if (edited[kKindMotion]) {
    demon* group = keyframer_agent_group();
    // With Motion held, agents are addressed one by one so that selected blocks keep the placement
    // being edited. The other branch sends a single message to the first agent.
    for (demon* d = group ? group->first_kid : nullptr; d; d = d->next_sibling) {
      block_agent_data* data = block_agent_data_of(d);
      if (data && data->block && !selected(&data->block->base.base.header)) agent_message(d, 88, cell, 0);
    }
    if (edit_selection && move_camera) interpolate_camera(cell);
  } else {
    // The camera is brought to the cell on both sides of the agents' message, so it is in place
    // while they move and again afterwards.
    if (move_camera) interpolate_camera(cell);
    agent_message(keyframer_first_agent(), 88, cell, 255);
    if (move_camera) interpolate_camera(cell);
  }

  // This has to come before the surface loop, which needs the blocks' own style keys again.
  n = 0;
  if (s)
    for (object* o = s->live; o; o = o->next, ++n)
      reinterpret_cast<text_block*>(o)->style_keys = static_cast<style_keyframe*>(read_dynamic_array(style_lists, n));

  if (s)
    for (object* o = s->live; o; o = o->next) {
      text_block* b = reinterpret_cast<text_block*>(o);
      if (!edited[kKindStyle] || !selected(o)) {
        text_block_destroy_display_list(b);
        text_block_interpolate_surface_keyframe(b, nullptr, cell);
      } else if (!all_parts) {
        const int32_t animated = b->surface_switch;
        text_block_destroy_display_list(b);
        // The flags are negated because the parts to interpolate are those not being edited. With
        // only fill on they are 0, 1, 1: outline and drop shadow follow the cell and the edited
        // fill stays.
        text_block_interpolate_parts_surface_keyframe(b, nullptr, cell, !inq_keyframer_set_fill_part(),
                                                      !inq_keyframer_set_outline_part(),
                                                      !inq_keyframer_set_dropshadow_part());
        // Interpolating some parts must not change the block's surface_switch, so the value saved
        // before the call goes back.
        b->surface_switch = animated;
      }
    }

  if (edited[kKindLights])
    titler_interpolate_unselected_lights(cell);
  else
    titler_interpolate_lights(cell);
  if (!edited[kKindWarp]) keyframer_interpolate_warp_mesh(cell);

  titler_draw_title_safe(state().view);
  sort_agents();
  redraw_view();
  show_key_time_and_slider(anim().current_cell);
  // The object and light panels are left alone during a preview.
  if (!state().previewing) refresh_menus(0);
}

// Hides the agent group and runs the steps with its former visibility,
// which they put back at the point their order asks.
template <typename F>
void hidden(F steps) {
  // The steps receive the old visibility and must restore it on each path they return by; nothing
  // after the call does so, and a forgotten path would leave the agents hidden.
  const int visible = keyframer_get_window_visibility();
  keyframer_set_window_visibility(0);
  steps(visible);
}

// One cell forward (+1) or back (-1), picking up the key the step reaches.
void step_one_cell(int delta) {
  hidden([delta](int visible) {
    animation_info& a = anim();
    const int cell = a.current_cell + delta;
    // When the roll or crawl takes the cell, the key handling is skipped and current_cell is not
    // changed here.
    if (widgets().play_roll_crawl && widgets().play_roll_crawl(255, cell)) {
      keyframer_update_time_widgets(0);
      keyframer_set_window_visibility(visible);
      return;
    }
    // Without a current key there is nothing to interpolate: the null key makes
    // keyframer_show_time redraw only, and keep leaves the agents in their order.
    if (!a.current) {
      a.current_cell = cell;
      keyframer_set_image_time(cell, 0);
      keyframer_update_time_widgets(0);
      keyframer_set_window_visibility(visible);
      keyframer_show_time(nullptr, cell, 0, 1);
      return;
    }
    // Forward, the current key changes only when the step lands exactly on the next one; backward,
    // as soon as the step drops below the current one. With keys at 10 and 30, stepping back from
    // 30 to 29 makes the key at 10 current, and stepping on to 30 again picks up the key at 30.
    if (delta > 0 && a.current->next && a.current->next->cell == cell) goto_next_master_keyframe();
    if (delta < 0 && cell < a.current->cell && a.current->prev) goto_previous_master_keyframe();
    // The step lands on the new cell, also after going to a key: counting on
    // from the key's cell would step past it.
    a.current_cell = cell;
    keyframer_set_image_time(cell, 0);
    keyframer_show_time(a.current, cell, 0, 0);
    keyframer_update_key_label();
    keyframer_set_window_visibility(visible);
    keyframer_update_time_widgets(0);
  });
}

// The keyframe edit menu's ">" and "<".
void jump_to_key(void (*go)()) {
  hidden([go](int visible) {
    go();
    keyframer_show_time(anim().current, anim().current_cell, 0, 0);
    keyframer_update_key_label();
    keyframer_set_window_visibility(visible);
  });
  // Runs after the group's visibility is back, unlike the label update inside the steps.
  keyframer_update_time_widgets(0);
}

}  // namespace

// The result is not clamped: for a range of 0 to 200, cell 50 gives 0.25 and cell 250 gives 1.25.
// The equal case is tested first because it would divide by zero.
float time_slider_value(int cell) {
  const int start = anim_get_start_time();
  const int end = anim_get_end_time();
  if (end == start) return 0.5f;
  return static_cast<float>(cell - start) / static_cast<float>(end - start);
}

// Interpolates first, draws second. The direct path ends after the overlay and warp mesh and skips
// redraw_view, so the view's sliders are not reset and the agent group is not sent its draw
// message there.
void keyframer_show_time(master_keyframe* key, int cell, int direct, int keep) {
  camera* c = state().cam;
  if (key) {
    if (state().camera_animation) interpolate_camera(cell);
    keyframer_interpolate_warp_mesh(cell);
    titler_interpolate_lights(cell);
    agent_message(keyframer_first_agent(), 88, cell, 255);
  }
  if (direct && c) {
    gl_set_the_planes(8);
    begin_camera_view(c, true);
    // The camera is set up here, so the blocks get none of their own: each
    // would clear the view again and keep that clear in its display list.
    if (set* s = blocks())
      for (object* o = s->live; o; o = o->next) send_message(o, kMsgDraw, nullptr, c);
    // The flip waits until the last block is drawn, so no half-drawn frame is shown.
    gl_flip_buffers();
    gl_set_the_planes(4);
    end_camera_view(c);
  }
  titler_draw_title_safe(state().view);
  if (!keep) sort_agents();
  if (direct) {
    gl_clear_over();
    draw_warp_mesh(c);
    return;
  }
  if (state().view) redraw_view();
}

void update_all_but(int kind, int cell) {
  bool edited[kKindCount] = {};
  // A kind outside the range marks nothing as edited, so everything moves.
  if (kind >= 0 && kind < kKindCount) edited[kind] = true;
  update_all_but_kinds(edited, false, cell);
}

void update_all_but_edited(int cell) {
  bool edited[kKindCount];
  for (int k = 0; k < kKindCount; ++k) edited[k] = state().edit_toggles[k] != 0;
  update_all_but_kinds(edited, true, cell);
}

void keyframer_time_changed(demon* widget) {
  const int start = anim_get_start_time();
  const int end = anim_get_end_time();
  int cell;
  // The null test keeps a null widget from matching a slider that was never set; it is then
  // handled as the key time field. Each branch updates the other control, not the one that
  // changed.
  if (widget && widget == widgets().time_slider) {
    const float f = widgets().get_time_slider ? widgets().get_time_slider() : 0.0f;
    // Truncates toward start instead of rounding: from 0 to 99, a slider at 0.5 gives 49.5 and so
    // cell 49.
    cell = start + static_cast<int>(std::trunc(static_cast<float>(end - start) * f));
    if (widgets().show_key_time) widgets().show_key_time(cell);
  } else {
    cell = widgets().get_key_time ? widgets().get_key_time() : anim().current_cell;
    if (widgets().show_time_slider) widgets().show_time_slider(time_slider_value(cell));
  }
  if (widgets().play_roll_crawl && widgets().play_roll_crawl(255, cell)) return;
  if (anim().first) {
    // current is chosen before the scene is shown and the label written, as both work from it.
    anim().current = master_keyframe_for_cell(cell);
    anim().current_cell = cell;
    keyframer_set_image_time(cell, 0);
    keyframer_show_time(anim().current, cell, inq_previewing(), 0);
    keyframer_update_key_label();
  } else {
    keyframer_set_image_time(cell, 0);
    anim().current_cell = cell;
    keyframer_show_time(nullptr, cell, inq_previewing(), 1);
  }
  refresh_menus(0);
}

void keyframer_step_forward() { step_one_cell(1); }

void keyframer_step_back() {
  // Cell 0 is the lower limit for stepping, whatever the start time is.
  if (anim().current_cell == 0) return;
  step_one_cell(-1);
}

void keyframe_slider_changed() {
  if (!anim().first) return;
  const int index = widgets().get_keyframe_slider ? widgets().get_keyframe_slider() : state().keyframe_slider_value;
  // The slider's value is a key index, not a cell. An index that no key carries leaves the time
  // line untouched.
  master_keyframe* key = anim().first;
  while (key && key->index != index) key = key->next;
  if (!key) return;
  anim().current = key;
  anim().current_cell = key->cell;
  // Held at 255 only around keyframer_show_time and lowered before the label and widgets are
  // updated.
  set_titler_selecting_moves_block(255);
  hidden([key](int visible) {
    keyframer_show_time(key, key->cell, 0, 0);
    set_titler_selecting_moves_block(0);
    keyframer_update_key_label();
    keyframer_set_window_visibility(visible);
  });
  keyframer_update_time_widgets(0);
}

void keyframer_next_keyframe_button() { jump_to_key(goto_next_master_keyframe); }
void keyframer_prev_keyframe_button() { jump_to_key(goto_previous_master_keyframe); }

void keyframer_update_key_label() {
  keyframer_state& s = state();
  const master_keyframe* m = anim().current;
  const int c = anim().current_cell;
  const int n = anim().count;
  char text[sizeof s.key_label];
  if (!m) {
    std::snprintf(text, sizeof text, "-- no keyframes --");
    s.keyframe_slider_value = 0;
  } else {
    // The current key may lie on either side of the cell, and both give the same text. With keys
    // of index 1 at cell 10 and index 2 at cell 30, cell 20 reads "Between key 1 and 2/2" from
    // either key; cell 5 reads "Before key 1/2" and cell 40 "After key 2/2".
    if (c == m->cell)
      std::snprintf(text, sizeof text, "At key %d/%d", m->index, n);
    else if (c < m->cell && m->prev)
      std::snprintf(text, sizeof text, "Between key %d and %d/%d", m->prev->index, m->index, n);
    else if (c < m->cell)
      std::snprintf(text, sizeof text, "Before key %d/%d", m->index, n);
    else if (m->next)
      std::snprintf(text, sizeof text, "Between key %d and %d/%d", m->index, m->next->index, n);
    else
      std::snprintf(text, sizeof text, "After key %d/%d", m->index, n);
    // keyframe_slider_changed falls back on this value when the widgets record has no procedure to
    // read the slider.
    s.keyframe_slider_value = m->index;
  }
  std::snprintf(s.key_label, sizeof s.key_label, "%s", text);
  if (widgets().show_keyframe_slider) widgets().show_keyframe_slider(s.keyframe_slider_value);
  // Keys came or went: the time slider is drawn again, its marks with it.
  if (widgets().time_slider) send_message(widgets().time_slider, kMsgDemonDraw);
  if (widgets().set_key_label) widgets().set_key_label(s.key_label);

  // Stops at the first block that answers yes, so one keyed block is enough to light the icon,
  // selected or not.
  auto any_block = [c](int code) {
    if (set* b = blocks())
      for (object* o = b->live; o; o = o->next)
        if (answers(o, code, c)) return true;
    return false;
  };
  // Listed in kind order, which must match names and the icon index passed to the widget.
  const bool on[kKindCount] = {
      s.cam && answers(&s.cam->base.header, kMsgGetOnKeyframe, c) != 0,
      any_block(52),
      any_block(kMsgBlockGetOnStyleKeyframe),
      at_lights_keyframe(c) != 0,
      at_background_keyframe(c) != 0,
      at_warp_keyframe(c) != 0,
  };
  static const char* const names[kKindCount] = {"CameraKeyframe",      "MotionKeyframe",     "StyleKeyframe",
                                                "LightsKeyframe",      "BackgroundKeyframe", "WarpKeyframe"};
  for (int k = 0; k < kKindCount; ++k) {
    s.key_icons[k] = on[k] ? names[k] : "NoKeyframe";
    if (widgets().set_key_icon) widgets().set_key_icon(k, s.key_icons[k]);
  }
  public_configure_renderer();
}

// no_menus skips the object and light panels but still moves the key time and slider. The result
// is 0 on both paths.
int keyframer_update_time_widgets(int no_menus) {
  show_key_time_and_slider(anim().current_cell);
  if (!no_menus) refresh_menus(1);
  return 0;
}

}  // namespace orvane::keyframing
