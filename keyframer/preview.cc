// Preview playback in the edit window: the master keyframes cell by cell,
// or the camera along the roll or crawl path; every frame drawn straight
// into the back buffer and flipped. Runs inside the preview button's
// procedure and polls for a stop after every frame.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "core/event_loop.h"
#include "core/generic_demon.h"
#include "core/gl.h"
#include "core/plane_geometry.h"
#include "core/smpte.h"
#include "keyframer/helpers.h"
#include "keyframer/driver.h"
#include "keyframer/go_to_time.h"
#include "keyframer/panel.h"
#include "scene/camera.h"
#include "scene/object3d.h"
#include "scene/view_demon.h"
#include "text/block_agent.h"
#include "text/text_block.h"
#include "titler/editor/titler_services.h"
#include "titler/tools/background.h"
#include "titler/tools/lights_panel.h"
#include "titler/tools/title_safe.h"
#include "widgets/classes/widgets.h"

namespace orvane::keyframing {

namespace {

// Walks the live list of the block set and switches each outline the same way; with no set it does
// nothing. Playback turns the outlines off before its first frame and on again afterwards,
// whatever each block showed before.
void outline_blocks(bool on) {
  if (set* s = blocks())
    for (object* o = s->live; o; o = o->next) {
      auto* b = reinterpret_cast<text_block*>(o);
      if (on)
        text_block_outline_on(b);
      else
        text_block_outline_off(b);
    }
}

// Sends the draw message at once, because a preview runs inside this button's procedure and its
// label has to change before the loop starts.
void label_preview(const char* text) {
  toggleswitch* b = panel().preview;
  if (!b) return;
  copy_bounded(b->label, kLabelSize, text);
  send_message(b, kMsgDemonDraw);
}

// The elapsed time of the countdown clock since the reading.
int elapsed_ms(int start) { return std::abs(gl_get_time() - start); }
// At 30 frames a second this is 0.03, so 500 ms of elapsed time make 15 cells.
double frames_per_ms() { return get_smpte_frame_rate() / 1000.0; }

// One frame of the camera's view, drawn into the back buffer and flipped.
void draw_frame(camera* c, bool draw_blocks) {
  if (!c) return;
  // This plane setting holds from before the view begins until after the flip, so the clear, the
  // blocks and the flip all work on the same planes.
  gl_set_the_planes(8);
  begin_camera_view(c, true);
  // Set up once for all: a block given the camera to set up would clear
  // the view over the blocks before it.
  if (draw_blocks)
    if (set* s = blocks())
      for (object* o = s->live; o; o = o->next) send_message(o, kMsgDraw, nullptr, c);
  gl_flip_buffers();
  gl_set_the_planes(4);
  end_camera_view(c);
}

// Both directions test the same conditions, so in full colour, or without a view, neither the
// switch to double buffering nor the switch back takes place.
void double_buffer(bool on) {
  if (gl_full_color() || !state().view) return;
  if (on)
    view_demon_border_double_buffer(state().view);
  else
    view_demon_border_single_buffer(state().view);
}

// The stored duration is only the starting value: when the mode's field exists it is asked for its
// own and may overwrite it. A mode other than roll reads the crawl's duration.
int roll_crawl_duration() {
  const bool roll = state().mode == kModeRoll;
  demon* field = roll ? panel().roll_duration : panel().crawl_duration;
  int cells = roll ? state().roll_duration : state().crawl_duration;
  if (field) send_message(field, kMsgGetValue, nullptr, &cells);
  return cells;
}

// Takes the address of the group's first kid, so that sorting can put another agent at the head of
// the list.
void sort_agents() {
  if (demon* group = keyframer_agent_group()) sort_block_agents(&group->first_kid);
}

// The edit window while a preview runs: pointer motion and buttons go to it
// and do nothing.
struct taken_window {
  // A null window means that nothing was taken, and give_back then does nothing.
  generic_demon* window = nullptr;
  event_filter* filter = nullptr;
  method kept[3] = {};
};
// The order matters: kept[i] holds the procedure that belongs to kTakenWords[i].
constexpr int kTakenWords[3] = {kGenB1Down, kGenB1Double, kGenLocMove};

taken_window take_edit_window() {
  taken_window t;
  view_demon* v = state().view;
  t.window = v ? static_cast<generic_demon*>(v->parent) : nullptr;
  if (!t.window) return t;
  t.filter = push_event_filter(t.window, 5);
  for (int i = 0; i < 3; ++i) {
    t.kept[i] = t.window->procedures[kTakenWords[i]];
    t.window->procedures[kTakenWords[i]] = null_method;
  }
  return t;
}

// Has to run once for every window taken, on each way out of the playback loop; otherwise the
// window keeps its null procedures and goes on ignoring the pointer.
void give_back(const taken_window& t) {
  if (!t.window) return;
  for (int i = 0; i < 3; ++i) t.window->procedures[kTakenWords[i]] = t.kept[i];
  if (t.filter) remove_event_filter(t.filter);
}

// The current key becomes the last one at or before the cell, which relies on the list being in
// cell order. With keys at 0, 10 and 20, cell 15 selects the key at 10; a cell before the first
// key selects the first.
void show_cell(int cell) {
  anim().current_cell = cell;
  keyframer_set_image_time(cell, 0);
  master_keyframe* key = anim().first;
  for (master_keyframe* k = anim().first; k && k->cell <= cell; k = k->next) key = k;
  anim().current = key;
  keyframer_show_time(key, cell, 1, 1);
  keyframer_update_time_widgets(1);
}

// Places the camera at the fraction c / duration of the path, so duration must be above zero. With
// a duration of 60, cell 15 lies a quarter of the way along, cell 0 at the start and cell 60 at
// the end.
void roll_crawl_frame(int c, int duration, const vector& start, const vector& delta) {
  anim().current_cell = c;
  keyframer_set_image_time(c, 0);
  camera* cam = state().cam;
  if (cam) {
    const float t = static_cast<float>(c) / static_cast<float>(duration);
    vector p = {start.x + delta.x * t, start.y + delta.y * t, start.z + delta.z * t};
    send_message(&cam->base.header, kMsgSetPosition, nullptr, &p);
    draw_frame(cam, true);
  }
  titler_draw_title_safe(state().view);
  keyframer_update_time_widgets(1);
}

}  // namespace

// A poll result of 1 stops the preview wherever the pointer is; a result of 2 counts only while
// the pointer is inside the preview button's box.
int preview_stop_requested() {
  const int polled = gl_refresh_escape_left_mouse_check();
  if (polled == 1) return 1;
  if (polled != 2) return 0;
  toggleswitch* b = panel().preview;
  if (!b) return 0;
  int16_t at[2] = {0, 0};
  gl_get_valuator(&at[0], &at[1]);
  if (!in_box(b->box, at)) return 0;
  // Records the button as the kid under the cursor at every level up to the root, in agreement
  // with the pointer position just tested.
  for (demon* d = b; d->parent; d = d->parent) d->parent->kid_under_cursor = d;
  return 1;
}

void play_keyframes() {
  keyframer_state& s = state();
  s.previewing = 1;
  // The call returns 0 only in keyframe mode, which leaves the keys to be played below. In the
  // other modes it has already run the preview or found nothing to play.
  if (play_roll_crawl(0, 0) || !anim().first) {
    s.previewing = 0;
    return;
  }
  label_preview("stop");
  double_buffer(true);
  outline_blocks(false);
  // Each key lasts until the next one and the last key lasts one cell: keys at 0, 10 and 25 get
  // 10, 15 and 1.
  for (master_keyframe* k = anim().first; k; k = k->next) k->duration = k->next ? k->next->cell - k->cell : 1;
  const taken_window taken = take_edit_window();
  if (gl_full_color()) draw_frame(s.cam, false);
  titler_draw_title_safe(s.view);
  titler_overlay_clear_off();

  master_keyframe* last = anim().first;
  while (last->next) last = last->next;
  int passes = 0;
  bool leave = false;
  // Each turn is one pass with its clock restarted. Swing runs every second pass backwards, so
  // without real time the end cells are shown twice in a row.
  while (!leave) {
    const int clock = gl_init_time();
    const int first = anim().first->cell;
    const int span = last->cell - first;
    const bool reverse = s.playback == kPlaybackSwing && passes % 2 == 1;
    ++passes;
    bool stop = false;
    for (int i = 0; s.real_time ? !stop : i <= span; ++i) {
      int cell;
      if (!s.real_time) {
        cell = reverse ? first + span - i : first + i;
        if (i == span) stop = true;
      } else {
        // In real time the cell comes from the clock and not from i, so slow drawing skips cells
        // instead of stretching the pass. With keys from 10 to 40 at 30 frames a second, 500 ms
        // give cell 25.
        const int f = static_cast<int>(std::trunc(elapsed_ms(clock) * frames_per_ms()));
        const int c = reverse ? span - f : f;
        if (!reverse && c >= span - 1) {
          cell = first + span;
          stop = true;
        } else if (reverse && c <= 0) {
          cell = first;
          stop = true;
        } else {
          cell = first + c;
        }
      }
      show_cell(cell);
      // Polled before the end-of-pass test, since this is the only way out of a playback kind that
      // repeats.
      if (preview_stop_requested()) {
        leave = true;
        break;
      }
      if (stop) {
        if (s.playback == kPlaybackNormal) leave = true;
        break;
      }
    }
  }

  s.previewing = 0;
  titler_overlay_clear_on();
  give_back(taken);
  if (s.view) send_message(s.view, kMsgViewResetSliders);
  sort_agents();
  double_buffer(false);
  outline_blocks(true);
  keyframing::update_object_keyframe_data(get_curr_keyframe_object(), 0);
  update_lights_data();
  if (s.view) {
    gl_clear_over();
    if (demon* group = keyframer_agent_group()) send_message(group, kMsgDraw);
  }
  anim().current = last;
  keyframer_update_key_label();
  int16_t x = 0, y = 0;
  gl_get_valuator(&x, &y);
  gl_set_valuator(x + 1, y);
  gl_set_valuator(x, y);
  label_preview("preview");
}

// A nonzero position_only draws the one given cell instead of playing. The result is 0 only in
// keyframe mode; 1 is also returned when there are no blocks or no duration, so it does not prove
// that anything was drawn.
int play_roll_crawl(int position_only, int cell) {
  keyframer_state& s = state();
  if (s.mode == kModeKeyframe) return 0;
  set* b = blocks();
  if (!b || !b->live) return 1;
  const int duration = roll_crawl_duration();
  // Keeps the division by duration in roll_crawl_frame valid.
  if (duration <= 0) return 1;
  outline_blocks(false);
  vector start = {}, end = {};
  compute_roll_crawl_path(&start, &end);
  const vector delta = {end.x - start.x, end.y - start.y, end.z - start.z};
  if (!position_only) label_preview("stop");
  if (inq_previewing()) double_buffer(true);
  if (gl_full_color() && !position_only) draw_frame(s.cam, false);
  titler_draw_title_safe(s.view);
  titler_overlay_clear_off();

  if (position_only) {
    roll_crawl_frame(cell < 0 ? 0 : cell > duration ? duration : cell, duration, start, delta);
  } else {
    int passes = 0;
    bool leave = false;
    while (!leave) {
      const int clock = gl_init_time();
      const bool reverse = s.playback == kPlaybackSwing && passes % 2 == 1;
      ++passes;
      for (int i = 0; i <= duration; ++i) {
        if (s.real_time) {
          const int f = static_cast<int>(std::trunc(elapsed_ms(clock) * frames_per_ms()));
          // The clock's count replaces the loop's own, capped so that the end of the path is drawn
          // and the end tests below are met. With a duration of 60 at 30 frames a second, 2500 ms
          // give 75, which becomes 60.
          i = f < duration ? f : duration;
        }
        roll_crawl_frame(reverse ? duration - i : i, duration, start, delta);
        // Worked out before the poll but acted on after it, so a stop asked for on the last frame
        // still ends a repeating preview.
        const bool again = s.playback != kPlaybackNormal && i == duration;
        if (preview_stop_requested()) {
          leave = true;
          break;
        }
        if (again) break;
        if (i + 1 > duration) {
          leave = true;
          break;
        }
      }
    }
  }

  titler_overlay_clear_on();
  outline_blocks(true);
  s.previewing = 0;
  if (!inq_previewing()) double_buffer(false);
  keyframing::update_object_keyframe_data(get_curr_keyframe_object(), 0);
  if (s.view) {
    send_message(s.view, kMsgViewResetSliders);
    gl_clear_over();
    if (demon* group = keyframer_agent_group()) send_message(group, kMsgDraw);
  }
  sort_agents();
  if (!position_only) label_preview("preview");
  return 1;
}

// Switching on brings the picture to the current cell straight away; switching off leaves it as it
// is.
void toggle_update_images() {
  keyframer_state& s = state();
  s.update_images = s.update_images ? 0 : 255;
  if (!s.update_images) return;
  keyframer_set_image_time(anim().current_cell, 0);
  if (!anim().current || s.mode != kModeKeyframe) {
    play_roll_crawl(255, anim().current_cell);
  } else {
    keyframer_show_time(anim().current, anim().current_cell, 0, 1);
    keyframer_update_key_label();
    keyframer_update_time_widgets(0);
  }
}

void toggle_real_time() { state().real_time = state().real_time ? 0 : 255; }

void set_playback_kind(int kind) {
  // Kinds outside the range are ignored, so the previous choice stays.
  if (kind >= kPlaybackNormal && kind <= kPlaybackSwing) state().playback = static_cast<playback_kind>(kind);
}

}  // namespace orvane::keyframing
