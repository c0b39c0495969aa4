/*
 * Keeps the titler's four lights, ambient light and soft shadow, each with its own list of keys by
 * cell, and works out their values at a given time. Values flow one way: a key list is
 * interpolated into the_lights.state, copied from there into the_lights.current, and the letter
 * lights and GL objects are then rebuilt. Key edits follow the selection flags in the state, while
 * loading and duration changes ignore them. Interpolation depends on lists in ascending cell
 * order, which insert_key keeps and append_key leaves to its caller.
 */
#include "titler/tools/light_keys.h"

#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "core/demon.h"
#include "core/object.h"
#include "core/vector.h"
#include "letters/letter.h"
#include "titler/editor/render_panel_services.h"
#include "letters/services.h"
#include "scene/object3d.h"
#include "titler/editor/sketch_mode.h"
#include "titler/editor/titler.h"
#include "titler/tools/lights_panel.h"

namespace orvane {

// One record shared by every function here: state holds the values being edited and the key lists,
// current the published values, copy the last copied state, saved the selection flags at the last
// paste.
lights_record the_lights = {};

namespace {

constexpr float kPi = 3.14159265358979f;

light_state& state() { return the_lights.state; }

// Fills only the published values, not the state. Lights 0 and 2 start black, 1 dim grey and 3
// white, at 315, 225, 135 and 45 degrees in radians.
void set_defaults(current_lights* c) {
  const float colours[4][3] = {{0, 0, 0}, {0.35f, 0.35f, 0.35f}, {0, 0, 0}, {1, 1, 1}};
  const float angles[4] = {7 * kPi / 4, 5 * kPi / 4, 3 * kPi / 4, kPi / 4};
  std::memcpy(c->colour, colours, sizeof colours);
  std::memcpy(c->angle, angles, sizeof angles);
  for (float& a : c->ambient) a = 0.1f;
}

void copy3(float* to, const float* from) { std::memcpy(to, from, 3 * sizeof(float)); }

// Float to int rounding toward zero, inside int (and 0 for NaN): values
// from title files may be anything.
int truncated(double v) {
  // NaN fails both range tests below, and casting it to int is undefined, so it is caught first.
  if (std::isnan(v)) return 0;
  // An out-of-range cast is undefined too, so the limits are pinned before the cast: 3e9 gives
  // INT_MAX.
  if (v >= 2147483647.0) return INT_MAX;
  if (v <= -2147483648.0) return INT_MIN;
  return static_cast<int>(v);
}

template <class K>
void free_list(K** head) {
  for (K* k = *head; k;) {
    // The link is read before the node is freed.
    K* n = k->next;
    std::free(k);
    k = n;
  }
  *head = nullptr;
}

// Walks the whole list without stopping at a larger cell, so the answer does not depend on order.
template <class K>
K* key_at(K* head, int cell) {
  for (K* k = head; k; k = k->next)
    if (k->cell == cell) return k;
  return nullptr;
}

template <class K>
void unlink(K** head, K* k) {
  if (k->previous) k->previous->next = k->next;
  else *head = k->next;
  if (k->next) k->next->previous = k->previous;
  // Cleared links matter to move_key: insert_key leaves them alone when the list is empty, and
  // leaves next alone when it adds at the end, so stale ones would survive.
  k->previous = k->next = nullptr;
}

// In cell order; a key already at the cell is replaced and freed.
template <class K>
void insert_key(K** head, K* key) {
  // The key must arrive with null links here, as new_key and unlink leave it.
  if (!*head) {
    *head = key;
    return;
  }
  for (K* k = *head;; k = k->next) {
    // Stops at the first key at or after the new cell. With keys 5, 10 and 20, a new 10 takes the
    // old 10's place and a new 12 goes in before 20.
    if (k->cell == key->cell || k->cell > key->cell) {
      key->previous = k->previous;
      if (k->previous) k->previous->next = key;
      else *head = key;
      if (k->cell == key->cell) {
        key->next = k->next;
        if (k->next) k->next->previous = key;
        // The old node goes only after both its neighbours point at the new key.
        std::free(k);
      } else {
        key->next = k;
        k->previous = key;
      }
      return;
    }
    // Every key lies before the new cell, so it becomes the tail.
    if (!k->next) {
      k->next = key;
      key->previous = k;
      return;
    }
  }
}

// Adds at the tail whatever the cell, and overwrites both links, so a node copied from elsewhere
// may carry any.
template <class K>
void append_key(K** head, K* key) {
  K* last = *head;
  while (last && last->next) last = last->next;
  key->previous = last;
  key->next = nullptr;
  if (last) last->next = key;
  else *head = key;
}

template <class K>
K* new_key(int cell) {
  // calloc gives null links and zero values, and pairs with the std::free used on removal. On
  // failure null comes back and callers drop the key without a report.
  K* k = static_cast<K*>(std::calloc(1, sizeof(K)));
  if (k) k->cell = cell;
  return k;
}

void insert_light(light_keyframe** head, const float rgb[3], float angle, int cell) {
  light_keyframe* k = new_key<light_keyframe>(cell);
  if (!k) return;
  k->red = rgb[0];
  k->green = rgb[1];
  k->blue = rgb[2];
  k->angle = angle;
  insert_key(head, k);
}

// The values come from the state at the time of the call, so the state must be up to date first.
void insert_shadow(int cell) {
  shadow_keyframe* k = new_key<shadow_keyframe>(cell);
  if (!k) return;
  k->size = state().soft_shadow_size;
  k->intensity = state().soft_shadow_intensity;
  insert_key(&state().shadow_keys, k);
}

// ---- interpolation ----

// Where a list is looked at: a cell, or a render's fractional time whose
// truncation picks the keys and whose exact value blends them.
struct when {
  // With exact false the time is ignored and the whole cell does the blending.
  int cell;
  float time;
  bool exact;
};

// Share of the way from key c0 to key c1. For keys at 10 and 20, time 12.5 gives 2.5 / 10 = 0.25.
// The differences are taken in 64 bits, since far-apart cells could overflow an int. The keys must
// not share a cell, or the span is zero.
float factor(const when& w, int32_t c0, int32_t c1) {
  const float span = static_cast<float>(static_cast<int64_t>(c1) - c0);
  const float along =
      w.exact ? w.time - static_cast<float>(c0) : static_cast<float>(static_cast<int64_t>(w.cell) - c0);
  return along / span;
}

float blend(float a, float b, float u) { return a + (b - a) * u; }

// The key whose values hold at the cell, with the key to blend towards
// when the cell lies between two; null for an empty list.
template <class K>
const K* locate(const K* k, int cell, const K** next) {
  *next = nullptr;
  // Before the first key, that key's values hold, so nothing is extrapolated.
  if (!k || cell < k->cell) return k;
  for (;; k = k->next) {
    // On a key, or past the last one, the values hold unblended and next stays null.
    if (k->cell == cell || !k->next) return k;
    // With keys 10, 20 and 30, cell 25 passes 10 and stops at 20, with 30 as the key to blend
    // towards.
    if (k->next->cell > cell) {
      *next = k->next;
      return k;
    }
  }
}

bool interpolate_light(const light_keyframe* head, const when& w, float rgb[3], float* angle) {
  const light_keyframe* b = nullptr;
  const light_keyframe* a = locate(head, w.cell, &b);
  // An empty list leaves the outputs untouched, so an unkeyed light keeps the value it has in the
  // state.
  if (!a) return false;
  if (!b) {
    rgb[0] = a->red, rgb[1] = a->green, rgb[2] = a->blue;
    *angle = a->angle;
    return true;
  }
  const float u = factor(w, a->cell, b->cell);
  rgb[0] = blend(a->red, b->red, u);
  rgb[1] = blend(a->green, b->green, u);
  rgb[2] = blend(a->blue, b->blue, u);
  *angle = blend(a->angle, b->angle, u);
  return true;
}

bool interpolate_shadow(const shadow_keyframe* head, const when& w, float* size, float* intensity) {
  const shadow_keyframe* b = nullptr;
  const shadow_keyframe* a = locate(head, w.cell, &b);
  if (!a) return false;
  if (!b) {
    *size = a->size;
    *intensity = a->intensity;
    return true;
  }
  const float u = factor(w, a->cell, b->cell);
  *size = blend(a->size, b->size, u);
  *intensity = blend(a->intensity, b->intensity, u);
  return true;
}

// The size goes over in whole pixels, while the intensity is handed over by address, straight from
// the state.
void set_soft_shadow_from_state() {
  titler_set_soft_shadow(soft_shadow_pixels(state().soft_shadow_size), &state().soft_shadow_intensity);
}

// Brings state and published values to one moment. With skip_selected, the selected items keep
// their state values, so edits to them not yet keyed survive a change of cell.
void interpolate(const when& w, bool skip_selected) {
  light_state& s = state();
  // Set once any list had keys. Each call below stands before the "|| walked", so that
  // short-circuiting cannot skip it.
  bool walked = false;
  for (int i = 0; i < 4; ++i)
    if (!(skip_selected && s.light_selected[i]))
      walked = interpolate_light(s.light_keys[i], w, s.colour[i], &s.angle[i]) || walked;
  if (!(skip_selected && s.ambient_selected)) {
    // Ambient light shares the light key type but has no direction, so its angle is thrown away.
    float unused = 0;
    walked = interpolate_light(s.ambient_keys, w, s.ambient, &unused) || walked;
  }
  if (!(skip_selected && s.shadow_selected))
    walked = interpolate_shadow(s.shadow_keys, w, &s.soft_shadow_size, &s.soft_shadow_intensity) || walked;
  publish_light_state();
  // The letters are rebuilt only when some list had keys and the keyframer's colour update is on;
  // the published values and the soft shadow are refreshed regardless.
  if (inq_keyframer_color_update() && walked) {
    init_letter_lights();
    titler_destroy_gl_objects(the_lights.t);
  }
  set_soft_shadow_from_state();
}

// ---- list walks ----

template <class F>
void each_light_list(F f) {
  // Passes the address of each head, so the callback can relink or empty the list. Shadow keys are
  // another type, and callers that need them handle them separately.
  for (int i = 0; i < 4; ++i) f(&state().light_keys[i], state().light_selected[i]);
  f(&state().ambient_keys, state().ambient_selected);
}

// Keys at the cell in the lists whose selected flag is as wanted (-1: any).
int keyed_at(int cell, int wanted) {
  // Both sides are reduced to true or false, so any nonzero flag counts as selected.
  auto fits = [wanted](int32_t selected) { return wanted < 0 || (selected != 0) == (wanted != 0); };
  int found = 0;
  each_light_list([&](light_keyframe** head, int32_t selected) {
    if (fits(selected) && key_at(*head, cell)) found = 1;
  });
  if (fits(state().shadow_selected) && key_at(state().shadow_keys, cell)) found = 1;
  return found;
}

// Moves the first key found at the source cell and does nothing if there is none. A key already at
// the target gives way to it.
template <class K>
void move_key(K** head, int from, int to) {
  K* moved = key_at(*head, from);
  if (!moved) return;
  for (K* k = *head; k;) {
    K* n = k->next;
    // The moved key itself is spared, which matters if both cells are equal.
    if (k != moved && k->cell == to) {
      unlink(head, k);
      std::free(k);
    }
    k = n;
  }
  // Taken out before its cell changes, then put back through insert_key, so the list stays in
  // order.
  unlink(head, moved);
  moved->cell = to;
  insert_key(head, moved);
}

template <class K>
void delete_key(K** head, int cell) {
  if (K* k = key_at(*head, cell)) {
    unlink(head, k);
    std::free(k);
  }
}

// Scales the distance from the origin, which itself stays put. Cell 15 about origin 10 at scale
// 1.5 gives 17.5, cut to 17.
int scaled_cell(int cell, float scale, int origin) {
  const float o = static_cast<float>(origin);
  return truncated((static_cast<float>(cell) - o) * scale + o);
}

}  // namespace

void lights_forget() {
  // Frees the keys first, because the reset below drops the only heads that lead to them.
  clear_light_keyframes();
  the_lights = {};
  set_defaults(&the_lights.current);
  the_lights.state.soft_shadow_size = 3.0f;
  the_lights.state.soft_shadow_intensity = 1.0f;
}

namespace {
// The record as the program starts with it.
struct initial_lights {
  // Runs during static initialisation, after the_lights, which is defined earlier in the same
  // file.
  initial_lights() { lights_forget(); }
} initialised;
}  // namespace

// ---- queries ----

void titler_current_lights(vector colours[4], float angles[4], vector* ambient) {
  // Reads the published values, not the state. Each output may be null and is then skipped.
  const current_lights& c = the_lights.current;
  for (int i = 0; i < 4; ++i) {
    if (colours) colours[i] = {c.colour[i][0], c.colour[i][1], c.colour[i][2]};
    if (angles) angles[i] = c.angle[i];
  }
  if (ambient) *ambient = {c.ambient[0], c.ambient[1], c.ambient[2]};
}

int titler_light_keys_changing() {
  int changing = 0;
  // A single key in any light or ambient list is enough, even if nothing varies; shadow keys do
  // not count.
  each_light_list([&](light_keyframe** head, int32_t) { changing = changing || *head; });
  return changing;
}

void titler_get_shadows(float* size, float* intensity) {
  if (size) *size = state().soft_shadow_size;
  if (intensity) *intensity = state().soft_shadow_intensity;
}

int titler_lights_animated() {
  int animated = 0;
  // Compares each key with the first of its list, so a lone key or several equal ones do not count
  // as animated. The memcmp covers red, green and blue, which must stay adjacent in the struct.
  each_light_list([&](light_keyframe** head, int32_t) {
    const light_keyframe* first = *head;
    for (const light_keyframe* k = first; k && !animated; k = k->next)
      animated = std::memcmp(&k->red, &first->red, 3 * sizeof(float)) != 0 || k->angle != first->angle;
  });
  return animated;
}

int titler_softness_animated() {
  const shadow_keyframe* first = state().shadow_keys;
  for (const shadow_keyframe* k = first; k; k = k->next)
    if (k->size != first->size || k->intensity != first->intensity) return 1;
  return 0;
}

int at_lights_keyframe(int cell) { return keyed_at(cell, -1); }
int at_selected_lights_keyframe(int cell) { return keyed_at(cell, 1); }
int at_unselected_lights_keyframe(int cell) { return keyed_at(cell, 0); }

int any_lights_selected() {
  const light_state& s = state();
  for (int32_t f : s.light_selected)
    if (f) return 1;
  return s.ambient_selected || s.shadow_selected ? 1 : 0;
}

int lights_copy_data() { return the_lights.current.copied; }

// ---- interpolation ----

void titler_interpolate_lights(int cell) { interpolate({cell, 0, false}, false); }
void titler_interpolate_unselected_lights(int cell) { interpolate({cell, 0, false}, true); }

void renderer_interpolate_lights(const float* time) {
  if (!time) return;
  // The truncated time picks the keys and the fraction is kept for the blend: 12.5 looks up cell
  // 12.
  interpolate({truncated(*time), *time, true}, false);
}

// ---- keyframe edits ----

void insert_selected_light_keyframes(int cell) {
  // Keys what the state holds now, replacing any key of a selected item at that cell. Ambient keys
  // get angle 0.
  light_state& s = state();
  for (int i = 0; i < 4; ++i)
    if (s.light_selected[i]) insert_light(&s.light_keys[i], s.colour[i], s.angle[i], cell);
  if (s.ambient_selected) insert_light(&s.ambient_keys, s.ambient, 0.0f, cell);
  if (s.shadow_selected) insert_shadow(cell);
}

// Unlike publish_light_state, copies only the selected items, so the published values of the
// others stay as they were.
void publish_selected_lights() {
  light_state& s = state();
  current_lights& c = the_lights.current;
  for (int i = 0; i < 4; ++i)
    if (s.light_selected[i]) {
      copy3(c.colour[i], s.colour[i]);
      c.angle[i] = s.angle[i];
    }
  if (s.ambient_selected) copy3(c.ambient, s.ambient);
  if (s.shadow_selected) set_soft_shadow_from_state();
  init_letter_lights();
  titler_destroy_gl_objects(the_lights.t);
}

void add_light_keyframes() {
  insert_selected_light_keyframes(anim_get_curr_time());
  publish_selected_lights();
}

void delete_lights_keyframes(int cell) {
  each_light_list([&](light_keyframe** head, int32_t selected) {
    if (selected) delete_key(head, cell);
  });
  if (state().shadow_selected) delete_key(&state().shadow_keys, cell);
}

void change_lights_time(const int cells[2]) {
  // Nothing to move when both cells are the same.
  if (!cells || cells[0] == cells[1]) return;
  each_light_list([&](light_keyframe** head, int32_t selected) {
    if (selected) move_key(head, cells[0], cells[1]);
  });
  if (state().shadow_selected) move_key(&state().shadow_keys, cells[0], cells[1]);
}

void change_duration_light_keyframes(const float* scale, const int* origin) {
  if (!scale || !origin) return;
  // Applies to every list, selected or not.
  each_light_list([&](light_keyframe** head, int32_t) {
    for (light_keyframe* k = *head; k; k = k->next) k->cell = scaled_cell(k->cell, *scale, *origin);
  });
  for (shadow_keyframe* k = state().shadow_keys; k; k = k->next) k->cell = scaled_cell(k->cell, *scale, *origin);
}

int copy_lights_keyframes() {
  if (!any_lights_selected()) return 0;
  the_lights.current.copied = 1;
  // Copies the selection flags too, and paste uses them to choose what to apply. The list heads
  // are copied as bare pointers into the live lists, so they must not be followed or freed through
  // the copy.
  the_lights.copy = state();
  return 1;
}

// Changes state values only: it adds no key and publishes nothing. The present selection is saved
// first for deselect_copied_lights.
void paste_lights_data() {
  if (!the_lights.current.copied) return;
  light_state& s = state();
  const light_state& c = the_lights.copy;
  light_selection& saved = the_lights.saved;
  std::memcpy(saved.light, s.light_selected, sizeof saved.light);
  saved.ambient = s.ambient_selected;
  saved.shadow = s.shadow_selected;
  for (int i = 0; i < 4; ++i)
    if (c.light_selected[i]) {
      copy3(s.colour[i], c.colour[i]);
      s.angle[i] = c.angle[i];
    }
  if (c.ambient_selected) copy3(s.ambient, c.ambient);
  if (c.shadow_selected) {
    s.soft_shadow_size = c.soft_shadow_size;
    s.soft_shadow_intensity = c.soft_shadow_intensity;
  }
}

void deselect_copied_lights() {
  light_state& s = state();
  const light_selection& saved = the_lights.saved;
  // Puts back the flags as the last paste found them.
  std::memcpy(s.light_selected, saved.light, sizeof saved.light);
  s.ambient_selected = saved.ambient;
  s.shadow_selected = saved.shadow;
}

// ---- title files ----

void clear_light_keyframes() {
  // Taken by reference, so that free_list nulls the real head and not a local copy.
  for (light_keyframe*& head : state().light_keys) free_list(&head);
  free_list(&state().ambient_keys);
  free_list(&state().shadow_keys);
}

void load_in_light_keyframe(int index, const light_keyframe* key) {
  // A negative index means ambient and 0 to 3 a light; anything higher is ignored.
  if (!key || index > 3) return;
  light_keyframe* k = new_key<light_keyframe>(key->cell);
  if (!k) return;
  *k = *key;
  // The struct copy also brought in the caller's links, which append_key overwrites. Keys are
  // stored in call order, so they must arrive by ascending cell.
  append_key(index < 0 ? &state().ambient_keys : &state().light_keys[index], k);
}

void load_in_shadow_keyframe(const shadow_keyframe* key) {
  if (!key) return;
  shadow_keyframe* k = new_key<shadow_keyframe>(key->cell);
  if (!k) return;
  *k = *key;
  append_key(&state().shadow_keys, k);
}

// Replaces all values, angles included, but leaves the key lists alone. They are published before
// the letters are relit.
void V15_titler_load_in_lights(const float colours[4][3], const float angles[4], const float ambient[3],
                               double size, double intensity) {
  light_state& s = state();
  std::memcpy(s.colour, colours, sizeof s.colour);
  std::memcpy(s.angle, angles, sizeof s.angle);
  copy3(s.ambient, ambient);
  s.soft_shadow_size = static_cast<float>(size);
  s.soft_shadow_intensity = static_cast<float>(intensity);
  publish_light_state();
  relight_letters(the_lights.t);
  update_lights_data();
  set_soft_shadow_from_state();
}

void titler_load_in_lights(const float c1[3], const float c2[3], const float c3[3], const float c4[3],
                           const float ambient[3]) {
  light_state& s = state();
  // The arguments are in a different order from the state: the first two go to lights 2 and 3, the
  // last two to 0 and 1. Angles and soft shadow keep their values.
  copy3(s.colour[2], c1);
  copy3(s.colour[3], c2);
  copy3(s.colour[0], c3);
  copy3(s.colour[1], c4);
  copy3(s.ambient, ambient);
  current_lights& c = the_lights.current;
  std::memcpy(c.colour, s.colour, sizeof c.colour);
  copy3(c.ambient, s.ambient);
  relight_letters(the_lights.t);
  if (c.dialog) send_message(c.dialog, kMsgDemonDraw);
}

// ---- shared with the dialog ----

void publish_light_state() {
  current_lights& c = the_lights.current;
  std::memcpy(c.colour, state().colour, sizeof c.colour);
  std::memcpy(c.angle, state().angle, sizeof c.angle);
  copy3(c.ambient, state().ambient);
}

// Drops the fraction: 3.7 gives 3, and NaN gives 0.
int soft_shadow_pixels(float size) { return truncated(size); }

void relight_letters(titler* t) {
  init_letter_lights();
  titler_destroy_gl_objects(t);
  if (!t || !t->letter_set) return;
  for (object* o = t->letter_set->live; o; o = o->next) {
    // Each live letter is asked for its attributes and handed the same ones back; the pointer
    // starts null in case the letter does not fill it in.
    void* attributes = nullptr;
    send_message(o, kMsgGetAttributes, nullptr, &attributes);
    send_message(o, kMsgSetAttributes, nullptr, attributes);
  }
}

}  // namespace orvane
