// The current warp mesh, the "warp active" switch and the warp keyframes.
#include "keyframer/warp_keys.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "core/demon.h"
#include "core/object.h"
#include "core/widget_services.h"
#include "geometry/mesher.h"
#include "keyframer/keyframer.h"
#include "scene/transform_key.h"
#include "titler/editor/titler.h"
#include "titler/editor/titler_services.h"
#include "widgets/dialogs/dialogs.h"

namespace orvane::keyframing {

namespace {

// Holds the current warp mesh, the keys that animate it and the switch that turns warping on. For
// a given time, keyframer_warp_mesh_at_time has interpolate_walk write the mesh into current_mesh
// and then calls compute_warp_mesh with the keyframer camera. Interpolation overwrites
// current_mesh, so an edit lasts only if insert_warp_keyframe stores it as a key. That function
// and reset_warp_keyframe_time keep cells ascending and unique, which the walk relies on.
// Interpolation, key lookup, rescaling and the crossing check do nothing while inq_warp_mesh_on is
// 0.
warp_mesh_state current_mesh = [] {
  warp_mesh_state m;
  init_warp_mesh_state(&m);
  return m;
}();
warp_keyframe* warp_keys = nullptr;
int warp_switch = 0;

void copy_mesh(const warp_mesh_state& from) { current_mesh = from; }

// The walk shared by the cell and the time interpolation: n decides the
// bracket, time the fraction.
void interpolate_walk(int n, float time) {
  if (!inq_warp_mesh_on() || !warp_keys) return;
  for (warp_keyframe* k = warp_keys; k;) {
    // Before the first key and after the last the nearest key's mesh is held, and exactly on a key
    // its mesh is copied without blending.
    if ((k == warp_keys && n < k->cell) || n == k->cell || (!k->next && k->cell < n)) {
      copy_mesh(k->mesh);
      return;
    }
    warp_keyframe* s = k->next;
    if (s && n < s->cell) {
      // At either end of the list the missing outer neighbour is replaced by the bracket's own
      // key, so all four keys passed on are non-null.
      const warp_keyframe* k0 = k->prev ? k->prev : k;
      const warp_keyframe* k3 = s->next ? s->next : s;
      // Keys at 10 and 20 with time 12.5 give n = 12 and t = 0.25. The divisor cannot be zero,
      // because n lies strictly between the two cells here.
      const float t = (time - static_cast<float>(k->cell)) / static_cast<float>(s->cell - k->cell);
      interpolate_warp_mesh_state(k0, k, s, k3, t, &current_mesh);
      return;
    }
    k = s;
  }
}

void* show_note(const char* text) { return inform(text, 1, 500, 500); }

// Takes the handle by reference and clears it, so a second call does nothing.
void remove_note(void*& note) {
  if (!note) return;
  send_message(static_cast<object*>(note), kMsgDestroy);
  note = nullptr;
}

int ask(const char* text) { return ask_yes_no(text); }

}  // namespace

void set_warp_mesh_on(int on) {
  warp_switch = on ? 1 : 0;
  if (widgets().show_warp_active) widgets().show_warp_active(warp_switch);
  // The font hook follows the raw switch and ignores TEXT mode, unlike inq_warp_mesh_on.
  set_font_warp_function(warp_switch ? warp_mesh_get_point2d : nullptr);
}

int inq_warp_mesh_on() {
  if (!warp_switch) return 0;
  titler* t = state().t;
  // Keyboard mode 1 suspends the warp without changing the switch. With no titler, the switch
  // alone decides.
  return t && titler_keyboard_mode(t) == 1 ? 0 : 1;
}

int inq_warp_mesh_on_text_mode() { return warp_switch; }

warp_mesh_state* keyframer_get_warp_mesh_state() { return &current_mesh; }

warp_keyframe* keyframer_get_warp_mesh_keyframe_list() { return warp_keys; }

warp_keyframe** keyframer_warp_keyframe_head() { return &warp_keys; }

void set_warp_keyframe_list(warp_keyframe* first) {
  for (warp_keyframe* k = warp_keys; k;) {
    warp_keyframe* next = k->next;
    std::free(k);
    k = next;
  }
  warp_keys = first;
}

// Stores its own copy of the mesh, so later edits to the source do not reach the key. A key
// already at the cell is replaced and freed, and the head is updated when the new key comes first.
void insert_warp_keyframe(warp_keyframe** head, const warp_mesh_state* mesh, int cell) {
  warp_keyframe* key = static_cast<warp_keyframe*>(std::calloc(1, sizeof(warp_keyframe)));
  key->mesh = *mesh;
  key->cell = cell;
  if (!*head) {
    *head = key;
    return;
  }
  for (warp_keyframe* k = *head; k; k = k->next) {
    if (k->cell == cell) {
      key->prev = k->prev;
      key->next = k->next;
      if (k->prev) k->prev->next = key;
      if (k->next) k->next->prev = key;
      if (*head == k) *head = key;
      std::free(k);
      return;
    }
    if (cell < k->cell) {
      key->next = k;
      key->prev = k->prev;
      if (k->prev) k->prev->next = key;
      k->prev = key;
      if (*head == k) *head = key;
      return;
    }
    if (!k->next) {
      k->next = key;
      key->prev = k;
      return;
    }
  }
}

// Moves the key at cells[0] to cells[1], replacing a key already there. With keys at 10, 20 and
// 30, moving 10 to 30 finds 20 before, nothing after and the old 30 displaced, leaving 20 and 30.
// Does nothing if no key stands at the old cell.
void reset_warp_keyframe_time(const int cells[2]) {
  const int old_cell = cells[0], new_cell = cells[1];
  warp_keyframe* key = nullptr;
  for (warp_keyframe* k = warp_keys; k; k = k->next)
    if (k->cell == old_cell) key = k;
  if (!key) return;
  warp_keyframe* before = nullptr;
  warp_keyframe* after = nullptr;
  warp_keyframe* displaced = nullptr;
  for (warp_keyframe* k = warp_keys; k; k = k->next) {
    // The moving key must not be picked as its own neighbour, which would link it to itself.
    if (k == key) continue;
    if (k->cell < new_cell) before = k;
    if (k->cell > new_cell && !after) after = k;
    if (k->cell == new_cell) displaced = k;
  }
  // The key leaves its old place before it is linked between its new neighbours; linking first
  // would overwrite the prev and next needed to close the gap.
  if (key->prev) key->prev->next = key->next;
  if (key->next) key->next->prev = key->prev;
  if (warp_keys == key) warp_keys = key->next;
  key->prev = before;
  key->next = after;
  if (before)
    before->next = key;
  else
    warp_keys = key;
  if (after) after->prev = key;
  key->cell = new_cell;
  // The key that stood at the new cell is out of the chain now: free it.
  std::free(displaced);
}

// Answers 0 while the warp is not in effect, even if a key stands at the cell.
int at_warp_keyframe(int cell) {
  if (!inq_warp_mesh_on()) return 0;
  for (warp_keyframe* k = warp_keys; k; k = k->next)
    if (k->cell == cell) return 1;
  return 0;
}

void keyframer_interpolate_warp_mesh(int cell) { interpolate_walk(cell, static_cast<float>(cell)); }

// The truncated time picks the pair of keys, and the full time sets the fraction between them.
void keyframer_interpolate_warp_mesh_at(float time) {
  interpolate_walk(static_cast<int>(std::trunc(time)), time);
}

void keyframer_warp_mesh_at_time(const float* time) {
  if (!time) return;
  keyframer_interpolate_warp_mesh_at(*time);
  compute_warp_mesh(state().cam);
}

// Blends the 16 control points one by one as positions with z at 0. A missing k0 falls back to k1,
// a missing k2 to k1 and a missing k3 to k2.
void interpolate_warp_mesh_state(const warp_keyframe* k0, const warp_keyframe* k1, const warp_keyframe* k2,
                                 const warp_keyframe* k3, float t, warp_mesh_state* out) {
  for (int i = 0; i < 16; ++i) {
    auto position = [i](const warp_keyframe* k) { return vector{k->mesh.points[i].x, k->mesh.points[i].y, 0}; };
    const vector p1 = position(k1);
    const vector p0 = k0 ? position(k0) : p1;
    const vector p2 = k2 ? position(k2) : p1;
    const vector p3 = k3 ? position(k3) : p2;
    vector result = p1;
    interpolate_position_key(&p0, &p1, k2 ? &p2 : nullptr, &p3, t, &result);
    out->points[i] = {result.x, result.y};
  }
}

int change_duration_warp_keyframes(const float* scale, const int* origin) {
  if (!inq_warp_mesh_on() || !scale || !origin) return 0;
  for (warp_keyframe* k = warp_keys; k; k = k->next) {
    // With origin 10 and scale 1.5, a key at 30 moves to 20 * 1.5 + 10 = 40, while a key at the
    // origin stays put.
    const float cell = static_cast<float>(k->cell - *origin) * *scale + static_cast<float>(*origin);
    k->cell = clamp_cells(cell);
  }
  return 1;
}

void next_mesh_keyframe() {
  // One past the end means nothing found, so a key on the end cell still counts and later ones are
  // ignored. With end 50 and keys at 20 and 60, cell 30 stays where it is.
  const int end = anim_get_end_time() + 1;
  int target = end;
  for (warp_keyframe* k = warp_keys; k; k = k->next)
    if (anim().current_cell < k->cell && k->cell < target) target = k->cell;
  // keyframer_update_time moves only to a cell that also has a master keyframe; otherwise the time
  // stays.
  if (target != end) keyframer_update_time(target);
}

void prev_mesh_keyframe() {
  // One before the start means nothing found, so a key on the start cell can still be reached.
  const int start = anim_get_start_time() - 1;
  int target = start;
  for (warp_keyframe* k = warp_keys; k; k = k->next)
    if (k->cell < anim().current_cell && k->cell > target) target = k->cell;
  if (target != start) keyframer_update_time(target);
}

// Walks the animated mesh frame by frame, and by half frames when fields is set, until it crosses
// itself. With no keys, the current mesh is tested once; with a single key, nothing is tested. No
// crossing, or a yes to continuing, gives 0.
int check_warp_mesh_animation(int fields, int step) {
  if (!upref_check_warp_mesh() || !inq_warp_mesh_on()) return 0;
  if (step < 1) step = 1;
  void* note = show_note("Checking warp mesh, turn off toggle in preferences panel to prevent this check.");
  int answer = -1;  // no crossing yet; then 1 stop, 0 go on
  // The check ends at the first crossing, whatever the answer.
  auto crosses = [&](const char* format, int frame) {
    if (!check_warp_mesh()) return false;
    // The note is removed before the question appears; the later remove_note then finds null.
    remove_note(note);
    char question[160];
    std::snprintf(question, sizeof question, format, frame);
    answer = ask(question) ? 0 : 1;
    return true;
  };
  auto at = [](float time) { keyframer_warp_mesh_at_time(&time); };
  auto walk = [&] {
    for (warp_keyframe* k = warp_keys; k && k->next; k = k->next)
      for (int64_t f = k->cell; f < k->next->cell; f += step) {
        const int frame = static_cast<int>(f);
        at(static_cast<float>(frame));
        if (!fields) {
          if (crosses("Warp mesh crosses itself on frame %d.\nDo you wish to continue?", frame)) return;
          continue;
        }
        if (crosses("Warp mesh crosses itself on first field of frame %d.\nDo you wish to continue?", frame)) return;
        at(static_cast<float>(frame) + 0.5f);
        if (crosses("Warp mesh crosses itself on second field of frame %d.\nDo you wish to continue?", frame)) return;
      }
  };
  if (warp_keys && warp_keys->next)
    walk();
  else if (!warp_keys)
    // The question names the current cell: the mesh is the one shown there.
    crosses("Warp mesh crosses itself %d.\nDo you wish to continue?", anim().current_cell);
  remove_note(note);
  return answer == 1 ? 1 : 0;
}

// Resets only the current mesh and asks for a redraw. The keys remain, so the next interpolation
// with the warp in effect replaces the reset mesh.
void reset_warp_mesh() {
  init_warp_mesh_state(&current_mesh);
  if (demon* group = keyframer_agent_group()) send_message(group, kMsgDemonDraw);
}

}  // namespace orvane::keyframing
