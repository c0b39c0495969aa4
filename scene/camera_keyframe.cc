// Camera keyframes: the sorted key list, the ease slopes that make the
// camera's speed through each key continuous (or equal to a typed speed), and
// the interpolation of position and window size between keys.

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <initializer_list>

#include "scene/camera.h"
#include "scene/transform_key.h"

namespace orvane {

namespace {

camera* self_of(object* o) { return reinterpret_cast<camera*>(o); }
// Returns a reference, so assigning to the result changes the camera's list head.
camera_keyframe*& head_of(camera* c) {
  return reinterpret_cast<camera_keyframe*&>(c->base.keyframes);
}
// The pointer's value is the frame number and is not dereferenced. Null therefore means frame 0,
// which is why the handlers do not reject it.
int frame_of(void* value) { return static_cast<int>(reinterpret_cast<intptr_t>(value)); }

const vector* position_or_null(const camera_keyframe* k) { return k ? &k->position : nullptr; }

// The position curve from a to b (a's predecessor and b's successor shape it).
vector segment_point(const camera_keyframe* a, const camera_keyframe* b, double u) {
  vector out;
  interpolate_position_key(position_or_null(a->prev), &a->position, &b->position,
                           position_or_null(b->next), u, &out);
  return out;
}

float distance(const vector& a, const vector& b) {
  vector d;
  vector_subtract(&a, &b, &d);
  return vector_length(&d);
}

// In double: keys a file places at the ends of the int range are further
// apart than an int holds.
double frames_between(const camera_keyframe* a, const camera_keyframe* b) {
  return static_cast<double>(b->frame) - a->frame;
}

// The frames covered by a thousandth of the segment, matching the 0.001 steps of end_gap and
// start_gap, so that gap / dt is a speed in units per frame. A straight, even 100 units over 50
// frames gives 0.1 / 0.05 = 2.
double dt(const camera_keyframe* a, const camera_keyframe* b) { return frames_between(a, b) * 0.001; }

// Distance from a segment's end key to the curve just before it, and from its
// start key to the curve just after it.
float end_gap(const camera_keyframe* a, const camera_keyframe* b) {
  return distance(b->position, segment_point(a, b, 0.999));
}
float start_gap(const camera_keyframe* a, const camera_keyframe* b) {
  return distance(a->position, segment_point(a, b, 0.001));
}

// True if the ease with end slopes a and b does not turn back between 0 and 1. A, B and a are the
// coefficients of its derivative, A t^2 + B t + a, and a real root in the range is a turning
// point. Slopes 3 and 3 just pass (B^2 = 4Aa = 144), while 4 and 4 fail with roots at 1/3 and 2/3.
// Roots exactly at 0 or 1 count too, so slopes 0 and 1 give false.
bool monotone(float a, float b) {
  const float A = 3.0f * (a + b - 2.0f);
  const float B = 2.0f * (3.0f - 2.0f * a - b);
  if (!(4.0f * A * a < B * B) || A == 0.0f) return true;
  const double root = std::sqrt(static_cast<double>(B) * B - 4.0 * A * a);
  for (double x : {(-B + root) / (2.0 * A), (-B - root) / (2.0 * A)})
    if (x >= 0.0 && x <= 1.0) return false;
  return true;
}

// The neighbour's slope becomes the ratio, unless the ratio has no value.
void take_ratio(float& slope, float numerator, float denominator) {
  if (denominator != 0.0f) slope = numerator / denominator;
}

float clamp01(float u) { return u < 0.0f ? 0.0f : (u > 1.0f ? 1.0f : u); }

// Keeps the size above zero, since set_camera_transforms divides by width and height.
float clamp_size(float v) {
  if (!(v >= 1e-4f)) return 1e-4f;  // also NaN
  return v > 1e10f ? 1e10f : v;
}

camera_keyframe* find_first(camera* c, int frame) {
  for (camera_keyframe* k = head_of(c); k; k = k->next)
    if (k->frame == frame) return k;
  return nullptr;
}

// Differs from find_first only if several keys share the frame; then the later one is returned.
camera_keyframe* find_last(camera* c, int frame) {
  camera_keyframe* found = nullptr;
  for (camera_keyframe* k = head_of(c); k; k = k->next)
    if (k->frame == frame) found = k;
  return found;
}

// Does not free the key. Its links are cleared, so a caller walking the list must fetch the next
// key beforehand.
void unlink(camera* c, camera_keyframe* k) {
  if (k->prev)
    k->prev->next = k->next;
  else
    head_of(c) = k->next;
  if (k->next) k->next->prev = k->prev;
  k->next = k->prev = nullptr;
}

// Links k before `after`'s successor; a null `after` makes k the head.
void link_after(camera* c, camera_keyframe* after, camera_keyframe* k) {
  k->prev = after;
  k->next = after ? after->next : head_of(c);
  if (k->next) k->next->prev = k;
  if (after)
    after->next = k;
  else
    head_of(c) = k;
}

}  // namespace

camera_keyframe* alloc_camera_keyframe() {
  // Pairs with std::free below. The camera frees the keys it drops, so a key handed to it must
  // come from here.
  return static_cast<camera_keyframe*>(std::calloc(1, sizeof(camera_keyframe)));
}

void free_camera_keyframe(camera_keyframe* key) { std::free(key); }

// The cubic that runs from 0 at t = 0 to 1 at t = 1 with slopes a and b there. Slopes of 1 give t
// itself; slopes of 0 give 0.15625 at t = 0.25.
float camera_ease(float a, float b, float t) {
  return (a + b - 2.0f) * t * t * t + (3.0f - 2.0f * a - b) * t * t + a * t;
}

// Sets the slopes of the segment that starts at k. A slope is the wanted speed at a key divided by
// the speed the curve has there when u runs evenly, so 1 means no correction. Where the curve does
// not move near a key, the gap is 0 and the slope stays 1. A lone key keeps slopes of 1.
void camera_set_interpolant(camera*, camera_keyframe* k) {
  k->position_ease_start = k->position_ease_end = 1.0f;
  k->window_ease_start = k->window_ease_end = 1.0f;
  camera_keyframe* p = k->prev;
  camera_keyframe* n = k->next;
  if (!p && !n) return;

  float s = 1.0f;
  if (p && n) {
    const float in = end_gap(p, k), out = start_gap(k, n);
    if (out != 0.0f) {
      // An automatic speed is the mean of the two sides. With 1 unit per frame coming in and 3
      // going out, v is 2 and s is 2/3.
      const float v = static_cast<float>((out / dt(k, n) + in / dt(p, k)) * 0.5);
      if (k->auto_speed) k->speed = v;
      s = static_cast<float>(k->speed * dt(k, n) / out);
    }
  } else if (p) {
    const float in = end_gap(p, k);
    if (in != 0.0f) {
      if (k->auto_speed) k->speed = static_cast<float>(in / dt(p, k));
      s = static_cast<float>(k->speed * dt(p, k) / in);
    }
  } else {
    const float out = start_gap(k, n);
    if (out != 0.0f) {
      if (k->auto_speed) k->speed = static_cast<float>(out / dt(k, n));
      s = static_cast<float>(k->speed * dt(k, n) / out);
    }
  }
  k->position_ease_start = k->window_ease_start = s;

  float e = s;
  if (n) {
    e = 1.0f;
    const float end = end_gap(k, n);
    if (end != 0.0f) {
      float v = n->speed;
      // An automatic speed at n is worked out here too, because the head-to-tail pass has not
      // reached n yet and its stored speed may be out of date.
      if (n->auto_speed) {
        v = static_cast<float>(end / dt(k, n));
        if (n->next)
          v = static_cast<float>((v + start_gap(n, n->next) / dt(n, n->next)) * 0.5);
        n->speed = v;
      }
      e = static_cast<float>(v * dt(k, n) / end);
    }
  }
  k->position_ease_end = k->window_ease_end = e;
}

// The first pass sets slopes from speeds; the second corrects segments whose ease would run
// backwards. It needs the slopes of both neighbours, so it cannot be merged into the first.
void camera_set_interpolants(camera* c) {
  camera_keyframe* head = head_of(c);
  for (camera_keyframe* k = head; k; k = k->next) camera_set_interpolant(c, k);
  for (camera_keyframe* k = head; k && k->next; k = k->next) {
    camera_keyframe* p = k->prev;
    camera_keyframe* n = k->next;
    if (k == head && !n->next) continue;
    // Copies are taken before the changes below, since the ratios need k's slopes as they were
    // before being reset to 1.
    const float p_pos_end = p ? p->position_ease_end : 0.0f;
    const float p_win_end = p ? p->window_ease_end : 0.0f;
    const float n_pos_start = n->position_ease_start, n_win_start = n->window_ease_start;
    const float k_pos_start = k->position_ease_start, k_pos_end = k->position_ease_end;
    const float k_win_start = k->window_ease_start, k_win_end = k->window_ease_end;
    if (!monotone(k_pos_start, k_pos_end)) {
      if (k->auto_speed) k->position_ease_start = k->position_ease_end = 1.0f;
      // Scales the neighbour by the same factor as k to keep the speed through the shared key
      // even: if p ends with 2 and k starts with 4, k becomes 1 and p 0.5.
      if (p && p->auto_speed) take_ratio(p->position_ease_end, p_pos_end, k_pos_start);
      if (n->auto_speed) take_ratio(n->position_ease_start, n_pos_start, k_pos_end);
    }
    if (!monotone(k_win_start, k_win_end)) {
      // The window slopes are corrected whatever auto_speed says, as a typed speed concerns
      // position only.
      k->window_ease_start = k->window_ease_end = 1.0f;
      if (p) take_ratio(p->window_ease_end, p_win_end, k_win_start);
      take_ratio(n->window_ease_start, n_win_start, k_win_end);
    }
  }
}

int camera_add_keyframe(object* self, void*, void* argument, void*) {
  camera* c = self_of(self);
  auto* key = static_cast<camera_keyframe*>(argument);
  if (!key) return 0;
  key->next = key->prev = nullptr;
  camera_keyframe* head = head_of(c);
  if (!head) {
    // The first key has no segment, so its speed is left to be computed once a second key arrives.
    key->auto_speed = 1;
    head_of(c) = key;
    return 0;
  }
  if (camera_keyframe* old = find_first(c, key->frame)) {
    // A replacement takes over the old key's speed settings. A key at a new frame keeps its own,
    // so the caller must have set them.
    key->speed = old->speed;
    key->auto_speed = old->auto_speed;
    key->prev = old->prev;
    key->next = old->next;
    if (key->prev)
      key->prev->next = key;
    else
      head_of(c) = key;
    if (key->next) key->next->prev = key;
    free_camera_keyframe(old);
  } else {
    camera_keyframe* after = nullptr;
    for (camera_keyframe* k = head; k && k->frame < key->frame; k = k->next) after = k;
    link_after(c, after, key);
  }
  camera_set_interpolants(c);
  return 0;
}

int camera_del_keyframe(object* self, void*, void* argument, void*) {
  camera* c = self_of(self);
  camera_keyframe* k = find_first(c, frame_of(argument));
  if (!k) return 0;
  unlink(c, k);
  camera_set_interpolants(c);
  free_camera_keyframe(k);
  return 0;
}

int camera_reset_keyframe(object* self, void*, void* argument, void*) {
  camera* c = self_of(self);
  if (!argument) return 0;
  const int from = static_cast<const int*>(argument)[0];
  const int to = static_cast<const int*>(argument)[1];
  if (from == to) return 0;
  camera_keyframe* moved = find_last(c, from);
  if (!moved) return 0;
  // Runs after the source key is known to exist, so a failed move leaves the key at the target
  // frame alone.
  if (camera_keyframe* taken = find_first(c, to)) {
    unlink(c, taken);
    free_camera_keyframe(taken);
  }
  // Unlinked before the search, which could otherwise pick the moved key as its own predecessor.
  // With keys 10, 20 and 30, moving 10 to 25 searches 20 and 30 and links after 20.
  unlink(c, moved);
  camera_keyframe* after = nullptr;
  for (camera_keyframe* k = head_of(c); k && k->frame < to; k = k->next) after = k;
  link_after(c, after, moved);
  moved->frame = to;
  camera_set_interpolants(c);
  return 0;
}

int camera_set_keyframe_speed(object* self, void* sender, void* argument, void*) {
  camera* c = self_of(self);
  if (!argument) return 0;
  const float speed = *static_cast<const float*>(argument);
  // A speed of 0 is allowed (the camera stops at the key); no other
  // non-finite or negative speed makes a curve.
  if (!std::isfinite(speed) || speed < 0.0f) return 0;
  camera_keyframe* k = find_first(c, frame_of(sender));
  // An automatic key refuses a typed speed, since the next rebuild would overwrite it. Turn the
  // flag off first.
  if (!k || (!k->prev && !k->next) || k->auto_speed) return 0;
  k->speed = speed;
  camera_set_interpolants(c);
  return 0;
}

int camera_get_keyframe_speed(object* self, void* sender, void* argument, void*) {
  if (!argument) return 0;
  camera_keyframe* k = find_first(self_of(self), frame_of(sender));
  *static_cast<float*>(argument) = (k && (k->prev || k->next)) ? k->speed : -1.0f;
  return 0;
}

int camera_set_auto_keyframe_speed(object* self, void* sender, void* argument, void*) {
  camera* c = self_of(self);
  if (!argument) return 0;
  const int flag = *static_cast<const int*>(argument);
  const int frame = frame_of(sender);
  for (camera_keyframe* k = head_of(c); k; k = k->next)
    if (k->frame == frame) k->auto_speed = flag;
  // Turning the flag off needs no rebuild: the last computed speed stays in the key and now counts
  // as typed.
  if (flag) camera_set_interpolants(c);
  return 0;
}

int camera_get_auto_keyframe_speed(object* self, void* sender, void* argument, void*) {
  if (!argument) return 0;
  camera_keyframe* k = find_last(self_of(self), frame_of(sender));
  *static_cast<int*>(argument) = k ? k->auto_speed : 1;
  return 0;
}

int camera_get_on_keyframe(object* self, void* sender, void* argument, void*) {
  if (argument) *static_cast<int*>(argument) = find_first(self_of(self), frame_of(sender)) ? 1 : 0;
  return 0;
}

int camera_int_keyframe(object* self, void*, void* argument, void*) {
  camera* c = self_of(self);
  camera_keyframe* head = head_of(c);
  if (!head || !argument) return 0;
  const double time = *static_cast<const double*>(argument);
  float window[6];
  send_message(self, kMsgCameraGetWindow, nullptr, window);

  const double whole = std::trunc(time);
  camera_keyframe* k = head;
  // Relies on the list being sorted: k ends as the last key at or before the time. Past the final
  // key there is no successor, so its values hold.
  for (camera_keyframe* e = head; e && e->frame <= whole; e = e->next) k = e;

  vector position = k->position;
  vector size = {k->window[kWindowWidth], k->window[kWindowHeight], 0.0f};
  if (camera_keyframe* n = k->next) {
    // With keys at 10 and 20, time 12.5 gives t = 0.25.
    const float t = static_cast<float>((time - k->frame) / frames_between(k, n));
    const float u = clamp01(camera_ease(k->position_ease_start, k->position_ease_end, t));
    const float uw = clamp01(camera_ease(k->window_ease_start, k->window_ease_end, t));
    position = segment_point(k, n, u);
    auto size_of = [](const camera_keyframe* e) {
      return vector{e->window[kWindowWidth], e->window[kWindowHeight], 0.0f};
    };
    const vector s1 = size_of(k), s2 = size_of(n);
    // The size travels as a vector so that it can use the same curve as the position. s0 and s3
    // are filled only if the neighbour exists, and null is passed otherwise.
    vector s0, s3;
    if (k->prev) s0 = size_of(k->prev);
    if (n->next) s3 = size_of(n->next);
    interpolate_position_key(k->prev ? &s0 : nullptr, &s1, &s2, n->next ? &s3 : nullptr, uw, &size);
  }
  window[kWindowWidth] = clamp_size(size.x);
  window[kWindowHeight] = clamp_size(size.y);
  // Sent as messages rather than stored directly, so that the handlers rebuild the matrices.
  send_message(self, kMsgSetPosition, nullptr, &position);
  send_message(self, kMsgCameraSetWindow, nullptr, window);
  return 0;
}

}  // namespace orvane
