// The per-frame driver and the roll and crawl path.
#include "keyframer/driver.h"

#include <algorithm>

#include "core/object.h"
#include "core/truth.h"
#include "keyframer/warp_keys.h"
#include "titler/editor/render_panel_services.h"
#include "scene/camera.h"
#include "scene/view_demon.h"
#include "text/text_block.h"
#include "titler/editor/titler_services.h"
#include "titler/tools/light_keys.h"

namespace orvane::keyframing {

// Refilled by each get_keyframe call outside keyframe mode, which returns its address; a caller
// that needs the values longer must copy them.
master_keyframe canned_keyframe = {};
int32_t expanded_offset = 0;
int32_t expanded_count = 0;

namespace {

set* block_set() { return state().block_set ? *state().block_set : nullptr; }

float axis_of(const vector& v, int axis) { return axis == 0 ? v.x : v.y; }
void set_axis(vector& v, int axis, float value) { (axis == 0 ? v.x : v.y) = value; }

}  // namespace

// Has to run before get_keyframe in the roll and crawl modes, since it sets the offset, the count
// and the path used there. Answers 0 in keyframe mode when there are no keys.
int expand_keyframes() {
  const keyframer_state& s = state();
  if (s.mode == kModeKeyframe && !anim().first) return 0;
  expanded_offset = anim_get_start_time();
  const int end = anim_get_end_time();
  // Equal start and end times count as one cell, which keeps the division in get_keyframe away
  // from zero.
  expanded_count = end == expanded_offset ? 1 : end - expanded_offset;
  if (s.mode != kModeKeyframe) {
    compute_roll_crawl_path(&state().path_start, &state().path_end);
  } else {
    // Keys at cells 0, 15 and 40 get durations 15, 25 and 1.
    for (master_keyframe* k = anim().first; k; k = k->next) k->duration = k->next ? k->next->cell - k->cell : 1;
  }
  return kTrue;
}

// Outside keyframe mode it returns a key for position_camera to apply. In keyframe mode it moves
// camera, warp mesh and lights itself and returns null, which position_camera ignores.
master_keyframe* get_keyframe(int frame, int field, int step) {
  keyframer_state& s = state();
  if (s.mode != kModeKeyframe) {
    if (s.cam) {
      send_message(&s.cam->base.header, kMsgCameraGetWindow, nullptr, canned_keyframe.window);
      send_message(&s.cam->base.header, kMsgGetOrientation, nullptr, canned_keyframe.orientation);
    }
    const int e = std::clamp(frame - expanded_offset, 0, std::max(expanded_count, 0));
    // With offset 10 and count 30, frame 25 at field 1 gives 15.5 / 30, about 0.517; frame 40 at
    // field 0 reaches 1, the end of the path.
    const float t = (static_cast<float>(e) + 0.5f * static_cast<float>(field)) / static_cast<float>(expanded_count);
    const vector& a = s.path_start;
    const vector& b = s.path_end;
    canned_keyframe.position = {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t};
    return &canned_keyframe;
  }
  // The second field lies half a step later: frame 10, field 1, step 2 is time 11.
  float time = static_cast<float>(frame) + 0.5f * static_cast<float>(field) * static_cast<float>(step);
  if (s.camera_animation && s.cam) {
    // The keyframe message is given a double, whereas the warp and light calls take the float.
    double at = time;
    send_message(&s.cam->base.header, kMsgInterpolateKeyframe, nullptr, &at);
    if (s.view) send_message(s.view, kMsgViewResetSliders);
  }
  keyframer_warp_mesh_at_time(&time);
  renderer_interpolate_lights(&time);
  return nullptr;
}

void position_camera(master_keyframe* key, camera* c, void*) {
  if (!key || !c) return;
  send_message(&c->base.header, kMsgSetPosition, nullptr, &key->position);
  send_message(&c->base.header, kMsgCameraSetWindow, nullptr, key->window);
  send_message(&c->base.header, kMsgSetOrientation, nullptr, key->orientation);
}

void interpolate_objects(int frame, int field, int step) {
  if (state().mode != kModeKeyframe) return;
  render_preproc_reveal(1.0);
  set* blocks = block_set();
  if (!blocks) return;
  // Same formula as in get_keyframe, so blocks and camera are set for the same moment.
  double time = static_cast<float>(frame) + 0.5f * static_cast<float>(field) * static_cast<float>(step);
  for (object* o = blocks->live; o; o = o->next) send_message(o, kMsgInterpolateKeyframe, nullptr, &time);
}

// Without a block set or a camera both ends keep their former values. Otherwise they start at the
// camera position, and only the axis of motion changes: y for a roll, x for a crawl.
void compute_roll_crawl_path(vector* start, vector* end) {
  set* blocks = block_set();
  camera* c = state().cam;
  if (!blocks || !c) return;
  const keyframer_state& s = state();
  const bool roll = s.mode == kModeRoll;
  const int axis = roll ? 1 : 0;
  // With a positive sign the camera travels from the highest edge of the text to the lowest, so
  // the text seems to move the opposite way.
  const float sign = roll ? (s.roll_direction == 1 ? -1.0f : 1.0f) : (s.crawl_direction == 1 ? 1.0f : -1.0f);
  const bool start_off = roll ? s.off_screen[0] : s.off_screen[2];
  const bool end_off = roll ? s.off_screen[1] : s.off_screen[3];

  send_message(&c->base.header, kMsgGetPosition, nullptr, start);
  *end = *start;
  float window[6] = {};
  send_message(&c->base.header, kMsgCameraGetWindow, nullptr, window);

  float lowest = 1.7e38f, highest = -2.9e37f;
  bool lettered = false;
  for (object* o = blocks->live; o; o = o->next) {
    void* first_letter = nullptr;
    send_message(o, kMsgBlockFirstLetter, nullptr, &first_letter);
    // Blocks without letters do not stretch the path.
    if (!first_letter) continue;
    extent e = {};
    text_block_detailed_extent(reinterpret_cast<text_block*>(o), &e);
    const vector corners[4] = {
        {e.min_x, e.min_y, 0}, {e.min_x, e.max_y, 0}, {e.max_x, e.max_y, 0}, {e.max_x, e.min_y, 0}};
    for (const vector& p : corners) {
      lowest = std::min(lowest, axis_of(p, axis));
      highest = std::max(highest, axis_of(p, axis));
    }
    lettered = true;
  }
  // With no lettered block the search limits still hold their seed values, which must not reach
  // the path.
  if (lettered) {
    set_axis(*start, axis, sign > 0 ? highest : lowest);
    set_axis(*end, axis, sign > 0 ? lowest : highest);
  }
  const float size = roll ? window[kWindowHeight] : window[kWindowWidth];
  // Moves the start half a window beyond the text. For a positive roll over text from -500 to 300
  // with a window 480 high, the path runs from 540 to -740 when both flags are set.
  if (start_off) set_axis(*start, axis, axis_of(*start, axis) + sign * size / 2);
  if (end_off) set_axis(*end, axis, axis_of(*end, axis) - sign * size / 2);
}

}  // namespace orvane::keyframing
