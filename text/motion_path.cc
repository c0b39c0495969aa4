// The motion path's controls and the block's transform on the path.
#include "text/motion_path.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "letters/services.h"
#include "scene/container.h"
#include "text/motion_keyframe.h"
#include "text/text_block.h"

namespace orvane {

namespace {

text_block* self_of(object* o) { return reinterpret_cast<text_block*>(o); }

object_keyframe*& head_of(text_block* b) { return reinterpret_cast<object_keyframe*&>(b->base.base.keyframes); }

object_keyframe* last_key(text_block* b) {
  object_keyframe* k = head_of(b);
  while (k && k->next) k = k->next;
  return k;
}

object_keyframe* find_key(text_block* b, int32_t time) {
  for (object_keyframe* k = head_of(b); k; k = k->next)
    if (k->time == time) return k;
  return nullptr;
}

// The pointer word carries an integer as its own value and must not be dereferenced.
int32_t by_value(void* word) { return static_cast<int32_t>(reinterpret_cast<intptr_t>(word)); }

// Middle of the block's extent in its own frame. This point, not the local origin, is what travels
// along the path.
vector local_centre(text_block* b) {
  extent e = {};
  container_get_local_extent(&b->base, nullptr, &e);
  return {(e.min_x + e.max_x) / 2, (e.min_y + e.max_y) / 2, (e.min_z + e.max_z) / 2};
}

vector hermite(const object_keyframe* k, double u) {
  vector p;
  interpolate_contact_point_tangents(k, nullptr, u, &p);
  return p;
}

// Modes 2 to 15, letter-following and look-at ones included, take their up vector from
// path_up_vector.
bool is_lead_mode(int mode) { return mode >= kPathRightLeads && mode <= kPathBottomLookAt; }

vector normalized(vector v) {
  vector_normalize(&v);
  return v;
}

}  // namespace

// The limit is absolute: points 0.0001 apart count as one, points 0.0002 apart as two.
int path_points_coincide(const vector* a, const vector* b) {
  vector d;
  vector_subtract(a, b, &d);
  return std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z) < 1.5e-4f ? 1 : 0;
}

void get_position_on_path(text_block*, float u, const object_keyframe* k, vector* out) {
  if (!k || !out) return;
  if (!k->next || path_points_coincide(&k->path_state.position, &k->next->path_state.position)) {
    *out = k->path_state.position;
    return;
  }
  *out = hermite(k, u);
}

void get_position_motion_path(const object_keyframe* k, void*, double u, vector* out) {
  if (!k || !out) return;
  get_position_on_path(nullptr, static_cast<float>(u), k, out);
  out->z = 0;
}

void path_up_vector(text_block* b, const vector* d, int mode, vector* up) {
  if (!d || !up) return;
  vector v = *d;
  // Look-at modes replace the travel direction with the one from the block's centre to the look-at
  // point, flattened to z 0. The centre comes from the block's present matrix, which
  // text_block_int_motion_path_key overwrites only after this call.
  if (mode >= kPathRightLookAt && mode <= kPathBottomLookAt) {
    vector q;
    if (!keyframer_get_look_at(&b->base.base, &q)) return;
    extent e = {};
    container_get_local_extent(&b->base, nullptr, &e);
    const vector lo = {e.min_x, e.min_y, e.min_z}, hi = {e.max_x, e.max_y, e.max_z};
    vector a, c;
    matrix_multiply_vector(b->base.base.local, &lo, &a);
    matrix_multiply_vector(b->base.base.local, &hi, &c);
    v = normalized({q.x - (a.x + c.x) / 2, q.y - (a.y + c.y) / 2, 0});
  }
  // Each case turns v so that the chosen side faces along it. For v = (1, 0), mode 2 gives up (0,
  // 1), an upright block with its right side ahead; mode 4 gives (0, -1), upside down with its
  // left side ahead.
  switch (mode) {
    case 2: case 6: case 10: case 12: up->x = -v.y; up->y = v.x; break;
    case 3: case 7: case 13: up->x = v.x; up->y = v.y; break;
    case 4: case 8: case 11: case 14: up->x = v.y; up->y = -v.x; break;
    case 5: case 9: case 15: up->x = -v.x; up->y = -v.y; break;
    default: break;
  }
  up->z = 0;
  // These modes never leave the block upside down. In mode 6, travel along (-1, 0) first gives up
  // (0, -1), which is flipped to (0, 1), so the opposite side leads.
  if (mode >= kPathRightLeadsBestUp && mode <= kPathBottomLeadsBestUp && up->y < 0) {
    up->x = -up->x;
    up->y = -up->y;
  }
}

// Finds the path point and the orientation for the time, builds the block's matrix from them and
// stores both the matrix and the matching fields. Without a next key, the block rests at k's own
// pose.
void text_block_int_motion_path_key(text_block* b, object_keyframe* k, double time) {
  if (!b || !k) return;
  const float t = static_cast<float>(time);
  const int mode = b->path_orientation_mode;
  const vector c = local_centre(b);
  transform_state final_state;
  vector p;
  float along = 0;  // the eased parameter the letters start from
  if (object_keyframe* n = k->next) {
    // Linear share of the segment: between keys at 10 and 30, time 15 gives 0.25. The difference
    // is taken in 64 bits so that distant times can't overflow. Position uses the eased u, while
    // the state interpolation is given s.
    const float s = (t - static_cast<float>(k->time)) / static_cast<float>(static_cast<int64_t>(n->time) - k->time);
    float u;
    if (path_points_coincide(&k->path_state.position, &n->path_state.position)) {
      p = k->path_state.position;
      u = s;
    } else {
      u = motion_ease(k->start_rate, k->end_rate, s);
      p = hermite(k, u);
    }
    along = u;
    const transform_state* s0 = k->prev ? &k->prev->path_state : nullptr;
    const transform_state* s3 = n->next ? &n->next->path_state : nullptr;
    final_state = k->path_state;
    if (mode == kPathInterpolate)
      interpolate_pos_orient_key(s0, &k->path_state, &n->path_state, s3, s, &final_state);
    else
      interpolate_pos_angle_key(s0, &k->path_state, &n->path_state, s3, s, &final_state);
    if (is_lead_mode(mode)) {
      vector d;
      // At the ends the stored tangents give the direction, since a sample on each side would
      // reach outside the segment. Elsewhere two points 0.002 apart in u are subtracted; only the
      // direction counts, as d is normalized.
      if (u == 0) {
        d = k->start_tangent;
      } else if (u == 1) {
        d = k->end_tangent;
      } else {
        const vector ahead = hermite(k, static_cast<double>(u) + 0.001), behind = hermite(k, static_cast<double>(u) - 0.001);
        vector_subtract(&ahead, &behind, &d);
      }
      d = normalized(d);
      path_up_vector(b, &d, mode, &final_state.up);
    }
    // The angle has to agree with the up vector chosen above, except in mode 1, where the
    // interpolated angle itself is the result.
    if (mode != kPathInterpolateAngles) final_state.angle = std::atan2(-final_state.up.x, final_state.up.y);
  } else {
    final_state = k->path_state;
    p = k->path_state.position;
    if (is_lead_mode(mode)) {
      // No segment starts here, so the block keeps the direction in which it arrived; a lone key
      // has only its start tangent.
      const vector d = normalized(k->prev ? k->prev->end_tangent : k->start_tangent);
      path_up_vector(b, &d, mode, &final_state.up);
    }
  }
  // The order matters: the local centre goes to the origin, is scaled and turned about that point,
  // and is then carried to p. With centre (2, 1, 0), scale 1, no turn and p (10, 5, 0), the local
  // origin lands at (8, 4, 0), which becomes the object's position.
  matrix m, step, r;
  identity_matrix(m);
  translate_matrix(m, -c.x, -c.y, -c.z);
  identity_matrix(step);
  scale_matrix(step, final_state.scale.x, final_state.scale.y, final_state.scale.z);
  matrix_mult(m, step, m);
  const vector y_axis = {0, 1, 0}, z = {0, 0, 1};
  vector_vector_matrix_axis(&y_axis, &final_state.up, r, &z);
  matrix_mult(m, r, m);
  identity_matrix(step);
  translate_matrix(step, p.x, p.y, p.z);
  matrix_mult(m, step, m);
  // For a quarter turn these two entries should vanish, so rounding residue is replaced by exact
  // zeros.
  if (std::fabs(final_state.up.y) < 1.5e-4f) m[0] = m[5] = 0.0f;
  object3d& o = b->base.base;
  std::memcpy(o.local, m, sizeof(matrix));
  o.header.flags |= kFlagOriented;
  o.position = {m[12], m[13], m[14]};
  o.forward = final_state.forward;
  o.up = final_state.up;
  o.angle = final_state.angle;
  o.scale = final_state.scale;
  object3d_touch(&o);
  if (mode == kPathLettersFollowRight || mode == kPathLettersFollowLeft) text_block_letters_follow_path(b, along, k);
}

// An angle derived from up lies within half a turn either way; mode 1 returns the stored angle,
// which can hold more.
int text_block_get_angle(object* self, void*, void* argument, void*) {
  if (!argument) return 0;
  const object3d& o = self_of(self)->base.base;
  *static_cast<float*>(argument) =
      self_of(self)->path_orientation_mode == kPathInterpolateAngles ? o.angle : std::atan2(-o.up.x, o.up.y);
  return 0;
}

int text_block_set_motion_path(object* self, void*, void* argument, void*) {
  text_block* b = self_of(self);
  const int32_t on = by_value(argument);
  if (on == b->path_on) return 0;
  b->path_on = on;
  if (object_keyframe* k = find_key(b, 0)) k->auto_speed = 1;
  text_block_set_interpolants(b);
  return 0;
}

int text_block_get_motion_path(object* self, void*, void* argument, void*) {
  if (argument) *static_cast<int32_t*>(argument) = self_of(self)->path_on;
  return 0;
}

int text_block_get_motion_path_tangents(object* self, void*, void* argument, void*) {
  text_block* b = self_of(self);
  path_key_tangents* t = static_cast<path_key_tangents*>(argument);
  if (!t) return 0;
  // A tangent is valid only if its flag is set on return. Both flags stay 0 when no key has the
  // given time.
  t->has_in = t->has_out = 0;
  object_keyframe* k = find_key(b, t->time);
  if (!k) return 0;
  const bool closed = b->path_open == 0;
  object_keyframe* first = head_of(b);
  object_keyframe* last = last_key(b);
  if (k->next) {
    t->out_tangent = k->start_tangent;
    t->point = k->path_state.position;
    t->has_out = 1;
  } else if (closed && k != first) {
    // The last key of a closed path starts no segment of its own, so it reports the one leaving
    // the first key. In the same way, the first key reports the tangent arriving at the last.
    t->out_tangent = first->start_tangent;
    t->point = first->path_state.position;
    t->has_out = 1;
  }
  if (k->prev) {
    t->in_tangent = k->prev->end_tangent;
    t->point = k->path_state.position;
    t->has_in = 1;
  } else if (closed && k != last && last->prev) {
    t->in_tangent = last->prev->end_tangent;
    t->point = last->path_state.position;
    t->has_in = 1;
  }
  if (!k->prev && !k->next) t->point = k->path_state.position;
  return 0;
}

int text_block_set_motion_path_tangents(object* self, void*, void* argument, void*) {
  text_block* b = self_of(self);
  const path_key_tangents* t = static_cast<const path_key_tangents*>(argument);
  if (!t) return 0;
  object_keyframe* k = find_key(b, t->time);
  if (!k) return 0;
  // The pose moves by the same offset as the path point, so the distance between the two is kept.
  vector d;
  vector_subtract(&t->point, &k->path_state.position, &d);
  auto move_point = [&](object_keyframe* x) {
    vector_add(&x->state.position, &d, &x->state.position);
    x->path_state.position = t->point;
  };
  move_point(k);
  if (k->next && t->has_out) {
    k->auto_start_tangent = 0;
    k->start_tangent = t->out_tangent;
  } else if (!k->next && t->has_in) {
    k->auto_start_tangent = 0;
    k->start_tangent = t->in_tangent;
  }
  if (k->prev && t->has_in) {
    k->prev->auto_end_tangent = 0;
    k->prev->end_tangent = t->in_tangent;
  }
  if (b->path_open == 0) {
    object_keyframe* first = head_of(b);
    object_keyframe* last = last_key(b);
    if (k == first && last != k) {
      // The segment arriving at the first key of a closed path is stored in the key before the
      // last. When that key is the first itself, its end tangent is left alone.
      object_keyframe* w = last->prev;
      if (t->has_in && w && w != first) {
        w->auto_end_tangent = 0;
        w->end_tangent = t->in_tangent;
      }
      move_point(last);
    } else if (k == last && first != k) {
      if (t->has_out && first->next != k) {
        first->auto_start_tangent = 0;
        first->start_tangent = t->out_tangent;
      }
      move_point(first);
    }
  }
  return 0;
}

int text_block_get_motion_path_ori_mode(object* self, void*, void* argument, void*) {
  const text_block* b = self_of(self);
  if (argument) *static_cast<int32_t*>(argument) = b->path_on ? b->path_orientation_mode : 0;
  return 0;
}

int text_block_set_motion_path_ori_mode(object* self, void*, void* argument, void*) {
  text_block* b = self_of(self);
  const int32_t mode = by_value(argument);
  if (mode < 0 || mode > kPathBottomLookAt) return 0;
  // With the path off, only the two interpolating modes are accepted; other modes leave the
  // setting unchanged.
  if (b->path_on || mode == kPathInterpolate || mode == kPathInterpolateAngles) b->path_orientation_mode = mode;
  return 0;
}

// Reverses the travel in place, without allocating keys. Times are exchanged end for end: keys A,
// B, C at 0, 10, 40 become C, B, A at 0, 10, 40, so the first leg still takes 10. Does nothing
// when the path is off or has no keys.
int text_block_reverse_motion_path(object* self, void*, void*, void*) {
  text_block* b = self_of(self);
  if (!b->path_on || !head_of(b)) return 0;
  std::vector<object_keyframe*> keys;
  for (object_keyframe* k = head_of(b); k; k = k->next) keys.push_back(k);
  const size_t n = keys.size();
  struct tangents {
    vector start, end;
    int32_t auto_start, auto_end;
  };
  // The old tangents are copied first because each key reads its neighbour's, which the loop may
  // already have overwritten.
  std::vector<tangents> old(n);
  for (size_t i = 0; i < n; ++i)
    old[i] = {keys[i]->start_tangent, keys[i]->end_tangent, keys[i]->auto_start_tangent, keys[i]->auto_end_tangent};
  for (size_t i = 0; i < n / 2; ++i) std::swap(keys[i]->time, keys[n - 1 - i]->time);
  // The stretch from key i - 1 to key i is now travelled from key i: its
  // new start tangent is the old end tangent negated, and the other way.
  for (size_t i = 0; i < n; ++i) {
    object_keyframe* k = keys[i];
    const tangents& from = old[(i + n - 1) % n];
    const tangents& last = old[n - 1];
    k->start_tangent = {-from.end.x, -from.end.y, -from.end.z};
    k->auto_start_tangent = from.auto_end;
    // A segment with start (1, 0, 0) and end (0, 2, 0) becomes one with start (0, -2, 0) and end
    // (-1, 0, 0). Key 0 becomes the last key and starts no segment; both its tangents come from
    // the old last key's end tangent.
    const vector& e = i == 0 ? last.end : from.start;
    k->end_tangent = {-e.x, -e.y, -e.z};
    k->auto_end_tangent = i == 0 ? last.auto_end : from.auto_start;
  }
  for (object_keyframe* k : keys) std::swap(k->next, k->prev);
  head_of(b) = keys[n - 1];
  return 0;
}

int text_block_get_motion_path_open(object* self, void* sender, void* argument, void*) {
  text_block* b = self_of(self);
  if (object_keyframe* last = last_key(b); last && sender) *static_cast<int32_t*>(sender) = last->time;
  if (argument) *static_cast<int32_t*>(argument) = b->path_open;
  return 0;
}

int text_block_set_motion_path_open(object* self, void* sender, void* argument, void*) {
  text_block* b = self_of(self);
  const int32_t open = by_value(argument);
  object_keyframe* first = head_of(b);
  if (!first) return 0;
  if (open) {
    // Set before the delete message, so that its handler already sees an open path.
    b->path_open = open;
    object_keyframe* last = last_key(b);
    // The closing copy goes again; a lone key is no copy, and stays.
    if (last != first && path_points_coincide(&first->path_state.position, &last->path_state.position))
      send_message(self, kMsgDeleteKeyframe, nullptr, reinterpret_cast<void*>(static_cast<intptr_t>(last->time)));
    return 0;
  }
  if (!first->next) {
    b->path_open = 1;
    return 0;
  }
  // The closing key comes after the last; any other time leaves the path
  // open, which the caller reads back.
  if (by_value(sender) <= last_key(b)->time) return 0;
  object_keyframe* copy = alloc_object_keyframe();
  if (!copy) return 0;
  *copy = *first;
  // The struct copy also brought the first key's links, which must not lead into the list from a
  // key that is not yet in it.
  copy->next = copy->prev = nullptr;
  copy->time = by_value(sender);
  copy->auto_start_tangent = 0;
  // The path is marked closed before the key is added, so the add handler works on a closed path.
  // The former last key now starts the closing segment, so its end tangent becomes automatic.
  b->path_open = 0;
  last_key(b)->auto_end_tangent = 1;
  first->auto_start_tangent = 1;
  send_message(self, kMsgAddKeyframe, nullptr, copy);
  return 0;
}

// Poses the block at the given time, compares where its centre lands with where it was, and then
// puts the block's bytes back. The answer is also 0 without keys or when the copy can't be
// allocated.
void text_block_get_on_path(text_block* b, int time, int* out) {
  if (!out) return;
  *out = 0;
  if (!b || !head_of(b)) return;
  const vector c0 = local_centre(b);
  const vector c = {c0.x, c0.y, c0.z};
  vector before, after;
  matrix_multiply_vector(b->base.base.local, &c, &before);
  text_block* saved = static_cast<text_block*>(std::malloc(sizeof(text_block)));
  if (!saved) return;
  std::memcpy(saved, b, sizeof(text_block));
  double t = time;
  send_message(&b->base.base.header, kMsgInterpolateKeyframe, nullptr, &t);
  matrix_multiply_vector(b->base.base.local, &c, &after);
  // Interpolation may destroy the display list, so its present handle is kept across the restore;
  // the saved one could name a list that is gone.
  const int32_t list = b->display_list;
  std::memcpy(b, saved, sizeof(text_block));
  b->display_list = list;
  std::free(saved);
  vector d;
  vector_subtract(&before, &after, &d);
  *out = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z) < 1.5e-4f ? 1 : 0;
}

}  // namespace orvane
