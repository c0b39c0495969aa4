// Tangents, ease rates and the evaluation of a block between its motion keys.
#include <cmath>
#include <cstdint>
#include <cstring>

#include "scene/container.h"
#include "text/motion_keyframe.h"
#include "text/motion_path.h"
#include "text/text_block.h"

namespace orvane {

namespace {

object_keyframe* head_of(text_block* b) { return static_cast<object_keyframe*>(b->base.base.keyframes); }

object_keyframe* last_key(text_block* b) {
  object_keyframe* k = head_of(b);
  while (k && k->next) k = k->next;
  return k;
}

bool closed(const text_block* b) { return b->path_open == 0; }

// Neighbours across the seam of a closed path, whose last key mirrors its
// first: before the first comes the second-to-last, after the last the second.
object_keyframe* before_key(text_block* b, object_keyframe* k) {
  // A lone key has no neighbour; with two keys the first one comes back as its own neighbour.
  if (k->prev || !closed(b)) return k->prev;
  object_keyframe* last = last_key(b);
  return last && last != k ? last->prev : nullptr;
}

object_keyframe* after_next(text_block* b, object_keyframe* next) {
  if (!next) return nullptr;
  if (next->next || !closed(b)) return next->next;
  object_keyframe* first = head_of(b);
  return first && first != next ? first->next : nullptr;
}

vector carried(const object_keyframe* k, const vector* p) {
  matrix m;
  transform_state_to_matrix(&k->state, m);
  vector out;
  matrix_multiply_vector(m, p, &out);
  return out;
}

float distance(const vector& a, const vector& b) {
  vector d;
  vector_subtract(&a, &b, &d);
  return std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
}

vector block_centre(text_block* b) {
  extent e = {};
  container_get_local_extent(&b->base, nullptr, &e);
  return {(e.min_x + e.max_x) / 2, (e.min_y + e.max_y) / 2, (e.min_z + e.max_z) / 2};
}

transform_origin_state pose_of(const object_keyframe* k) { return {k->state, k->local_origin}; }

// What one key's rates need: the segment lengths around it and their
// durations. The path measures arc lengths; off the path the block centre's
// local velocities stand in, over durations in thousands of frames.
struct segment_measure {
  text_block* block;
  bool on_path;
  vector centre;
  // Off the path, lengths cover a thousandth of a segment, so the duration is scaled to match and
  // length over duration is a speed per frame either way. Over 30 frames, 60 units of arc give 60
  // / 30 = 2, and a step of 0.06 gives 0.06 / 0.03 = 2.
  float duration(int32_t a, int32_t b) const {
    // Cells far apart differ by more than an int holds.
    const float dt = static_cast<float>(static_cast<int64_t>(b) - a);
    return on_path ? dt : dt * 0.001f;
  }
  // Length leaving a key along its own segment.
  float leaving(const object_keyframe* k) const {
    if (!k->next) return 0;
    if (on_path) return segment_arc_length(k, k->next);
    vector a, c;
    interpolate_mid_point(k, nullptr, 0.0, &centre, &a);
    interpolate_mid_point(k, nullptr, 0.001f, &centre, &c);
    return distance(a, c);
  }
  // Length arriving at to along the segment that starts at from.
  float arriving(const object_keyframe* from, const object_keyframe* to) const {
    if (on_path) return segment_arc_length(from, from->next ? from->next : to);
    vector a, c;
    interpolate_mid_point(to, nullptr, 0.0, &centre, &a);
    interpolate_mid_point(from, nullptr, 0.999f, &centre, &c);
    return distance(a, c);
  }
};

// Sets the ease slopes at both ends of the segment leaving k, as speed times duration over length,
// where 1 is the segment's average speed. An automatic speed between two segments is the mean of
// both: arriving at 4 and leaving at 2 units per frame gives 3, so 60 units in 30 frames start at
// 3 * 30 / 60 = 1.5. The next key's automatic speed is set here too, so the end slope need not
// wait for that key's turn.
void set_rates(text_block* b, object_keyframe* k, bool on_path) {
  const segment_measure m = {b, on_path, on_path ? vector{0, 0, 0} : block_centre(b)};
  k->start_rate = k->end_rate = 1.0f;
  object_keyframe* first = head_of(b);
  object_keyframe* last = last_key(b);
  const bool wrap = on_path && closed(b);
  object_keyframe* p = k->prev;
  object_keyframe* n = k->next;
  // Across the seam: the segment W->last arrives at the first key, and the
  // segment first->second leaves the last key.
  object_keyframe* w = wrap && !p && last != k ? last->prev : nullptr;
  // Set when the next key is the last one, which on a closed path must run on into the first
  // segment.
  object_keyframe* x = wrap && n && n == last && !n->next && first != k ? first->next : nullptr;
  if (!p && !n) return;
  const float dtn = n ? m.duration(k->time, n->time) : 0;
  const float ln = n ? m.leaving(k) : 0;
  if (p || w) {
    const float dtp = p ? m.duration(p->time, k->time) : m.duration(w->time, last->time);
    const float lp = p ? m.arriving(p, k) : m.arriving(w, last);
    // A segment without length keeps the rate of 1, since it cannot be divided by.
    if (n && ln != 0) {
      if (k->auto_speed) k->speed = (ln / dtn + lp / dtp) / 2;
      k->start_rate = k->speed * dtn / ln;
    } else if (!n) {
      if (k->auto_speed) k->speed = lp / dtp;
      if (lp != 0) k->start_rate = k->speed * dtp / lp;
    }
  } else if (ln != 0) {
    if (k->auto_speed) {
      k->start_rate = 1;
      k->speed = ln / dtn;
    } else {
      k->start_rate = k->speed * dtn / ln;
    }
  }
  if (!n) {
    k->end_rate = k->start_rate;
    return;
  }
  const float dtk = m.duration(k->time, n->time);
  // Off the path the two ends are measured apart, because the spline's velocity may differ between
  // them; one arc length serves both.
  const float lk = on_path ? ln : m.arriving(k, n);
  if (n->next || x) {
    if (lk == 0) return;
    const float dta = n->next ? m.duration(n->time, n->next->time) : m.duration(first->time, x->time);
    const float la = n->next ? m.leaving(n) : m.leaving(first);
    if (n->auto_speed) n->speed = (la / dta + lk / dtk) / 2;
    k->end_rate = n->speed * dtk / lk;
  } else {
    if (lk == 0) return;
    if (n->auto_speed) {
      k->end_rate = 1;
      n->speed = lk / dtk;
    } else {
      k->end_rate = n->speed * dtk / lk;
    }
  }
}

// The zeros of the ease slope 3A s^2 + 2B s + C; true when one lies in [0, 1].
}  // namespace

// Rates of 4 and 4 give zeros at 1/3 and 2/3, so the motion would turn back between them. Rates of
// 3 and 3 just touch zero at 1/2, and that does not count; a start rate of 0 with an end rate of 1
// does.
int motion_ease_stalls(float i0, float i1) {
  const float a = i0 + i1 - 2, bq = 3 - 2 * i0 - i1, c = i0;
  const float a3 = 3 * a, b2 = 2 * bq;
  // With i0 + i1 = 2 the slope is a straight line from i0 to i1, which has no zero between two
  // positive rates.
  if (a3 == 0) return 0;
  if (!(4 * a3 * c < b2 * b2)) return 0;
  const float root = std::sqrt(b2 * b2 - 4 * a3 * c);
  const float z1 = (-b2 + root) / (2 * a3), z2 = (-b2 - root) / (2 * a3);
  return (z1 >= 0 && z1 <= 1) || (z2 >= 0 && z2 <= 1);
}

// Where a segment's ease would stall, a key with automatic speed falls back to rates of 1, and
// automatic neighbours are scaled to match. A start rate of 4 after an end rate of 2 becomes 1
// after 0.5, so the speed still agrees across the key. The ratios must be taken before the rates
// are overwritten. A block of two keys is left alone.
void text_block_monotone_rates(text_block* b) {
  object_keyframe* first = head_of(b);
  const bool two = first && first->next && !first->next->next;
  for (object_keyframe* k = first; k; k = k->next) {
    if (!k->next || (two && k == first)) continue;
    if (!motion_ease_stalls(k->start_rate, k->end_rate)) continue;
    // A user speed of 0 leaves a zero rate; the neighbour then keeps its own.
    const bool has_b = k->prev && k->start_rate != 0;
    const bool has_a = k->end_rate != 0;
    const float bv = has_b ? k->prev->end_rate / k->start_rate : 0;
    const float av = has_a ? k->next->start_rate / k->end_rate : 0;
    if (k->auto_speed) k->start_rate = k->end_rate = 1;
    if (has_b && k->prev->auto_speed) k->prev->end_rate = bv;
    if (has_a && k->next->auto_speed) k->next->start_rate = av;
  }
}

namespace {

void store_state(text_block* b, const transform_state& s, matrix m) {
  // An up vector this close to horizontal counts as a quarter turn, whose two diagonal terms are
  // made exactly zero.
  if (std::fabs(s.up.y) < 1.5e-4f) m[0] = m[5] = 0.0f;
  object3d& o = b->base.base;
  std::memcpy(o.local, m, sizeof(matrix));
  o.header.flags |= kFlagOriented;
  o.position = s.position;
  o.forward = s.forward;
  o.up = s.up;
  o.angle = s.angle;
  o.scale = s.scale;
  object3d_touch(&o);
}

}  // namespace

// A cubic from 0 to 1 with slope i0 at the start and i1 at the end; rates of 1 and 1 give u = s.
// Steep rates can overshoot, hence the clamp: i0 = 6, i1 = 1 at s = 0.5 gives 1.125, held at 1.
float motion_ease(float i0, float i1, float s) {
  const float u = (i0 + i1 - 2) * s * s * s + (3 - 2 * i0 - i1) * s * s + i0 * s;
  return u < 0 ? 0 : u > 1 ? 1 : u;
}

// Returns 1 when the path is on and its rates have been set here, 0 when the caller still has to
// set them. Tangents not marked automatic are kept, and the last key's automatic ones become (1,
// 0, 0).
int text_block_set_tangents(text_block* b) {
  for (object_keyframe* k = head_of(b); k; k = k->next) {
    if (!k->auto_start_tangent && !k->auto_end_tangent) continue;
    object_keyframe* p0 = before_key(b, k);
    object_keyframe* p2 = k->next;
    object_keyframe* p3 = after_next(b, p2);
    vector t1 = {1, 0, 0}, t2 = {1, 0, 0};
    if (p2)
      get_position_key_tangents(p0 ? &p0->path_state.position : nullptr, &k->path_state.position,
                                &p2->path_state.position, p3 ? &p3->path_state.position : nullptr, &t1, &t2);
    if (k->auto_start_tangent) k->start_tangent = t1;
    if (k->auto_end_tangent) k->end_tangent = t2;
  }
  if (!b->path_on) return 0;
  // A second pass, because arc lengths depend on the tangents of neighbouring segments, which must
  // all be final first.
  for (object_keyframe* k = head_of(b); k; k = k->next) text_block_set_path_interpolant(b, k);
  return 1;
}

void text_block_set_interpolants(text_block* b) {
  if (text_block_set_tangents(b)) return;
  for (object_keyframe* k = head_of(b); k; k = k->next) text_block_set_interpolant(b, k);
  text_block_monotone_rates(b);
}

void text_block_set_path_interpolant(text_block* b, object_keyframe* k) { set_rates(b, k, true); }
void text_block_set_interpolant(text_block* b, object_keyframe* k) { set_rates(b, k, false); }

// A cubic Hermite curve between the path points of k and its next key, with both tangents taken
// from k. At t = 0.5 the points weigh 0.5 each and the tangents 0.125 and -0.125.
void interpolate_contact_point_tangents(const object_keyframe* k, void*, double t, vector* out) {
  if (!out) return;
  if (!k->next) {
    *out = k->path_state.position;
    return;
  }
  const float s = static_cast<float>(t);
  const float s2 = s * s, s3 = s2 * s;
  const float h00 = 2 * s3 - 3 * s2 + 1, h01 = 3 * s2 - 2 * s3, h10 = s3 - 2 * s2 + s, h11 = s3 - s2;
  const vector& p = k->path_state.position;
  const vector& q = k->next->path_state.position;
  const vector& st = k->start_tangent;
  const vector& e = k->end_tangent;
  out->x = h11 * e.x + ((h00 * p.x + h01 * q.x) + h10 * st.x);
  out->y = h11 * e.y + ((h00 * p.y + h01 * q.y) + h10 * st.y);
  out->z = 0;
}

// Adds up straight chords at steps of 0.05, so the result is an estimate that runs slightly short
// on a bend. The copies let next be redirected without touching the block's own list.
float segment_arc_length(const object_keyframe* a, const object_keyframe* b) {
  // The far end is b's path point, whatever a's next is.
  object_keyframe seg = *a;
  object_keyframe far = *b;
  seg.next = &far;
  vector from = a->path_state.position;
  float length = 0;
  for (float t = 0.05f; t <= 1.0f; t += 0.05f) {
    vector at;
    interpolate_contact_point_tangents(&seg, nullptr, t, &at);
    length += distance(at, from);
    from = at;
  }
  return length;
}

// Carries the same local point by the poses of up to four keys and runs a spline through the
// results. A missing neighbour is passed as null; the seam of a closed path is not wrapped here.
void interpolate_mid_point(const object_keyframe* k, void*, double t, const vector* local, vector* out) {
  if (!k || !local || !out) return;
  const double s = static_cast<float>(t);
  if (!k->next) {
    *out = carried(k, local);
    return;
  }
  const object_keyframe* n = k->next;
  const vector p1 = carried(k, local), p2 = carried(n, local);
  vector p0, p3;
  if (k->prev) p0 = carried(k->prev, local);
  if (n->next) p3 = carried(n->next, local);
  interpolate_position_key(k->prev ? &p0 : nullptr, &p1, &p2, n->next ? &p3 : nullptr, s, out);
}

// Unlike interpolate_mid_point, this carries each key's own local origin, so the point may shift
// within the block.
void interpolate_contact_point(const object_keyframe* k, void*, double t, vector* out) {
  if (!k || !out) return;
  const double s = static_cast<float>(t);
  if (!k->next) {
    *out = carried(k, &k->local_origin);
    return;
  }
  const object_keyframe* n = k->next;
  const vector p1 = carried(k, &k->local_origin), p2 = carried(n, &n->local_origin);
  vector p0, p3;
  if (k->prev) p0 = carried(k->prev, &k->prev->local_origin);
  if (n->next) p3 = carried(n->next, &n->next->local_origin);
  interpolate_position_key(k->prev ? &p0 : nullptr, &p1, &p2, n->next ? &p3 : nullptr, s, out);
}

void text_block_interpolate_geometry_keyframe(text_block* b, float time) {
  object_keyframe* first = head_of(b);
  if (!first) return;
  for (object_keyframe* k = first; k; k = k->next) k->path_state.forward = k->state.forward = z_axis;
  object_keyframe* last = last_key(b);
  if (closed(b)) {
    // Whole frames only; a modulo wraps far-off times in one step.
    const double clamped = std::isfinite(time) ? std::fmax(-2147483648.0, std::fmin(2147483647.0, time)) : 0.0;
    const int64_t n = static_cast<int64_t>(clamped);
    const int64_t period = static_cast<int64_t>(last->time) - first->time;
    if (period == 0) {
      time = static_cast<float>(last->time);
    } else {
      // Keys from 10 to 40 have a period of 30: time 45 becomes 15, and time 5 gives remainder -5,
      // raised to 25, hence 35. The last key's time maps to the first key, its mirror.
      int64_t r = (n - first->time) % period;
      if (r < 0) r += period;
      time = static_cast<float>(r + first->time);
    }
  }
  if (std::isnan(time)) time = static_cast<float>(first->time);
  object_keyframe* k = first;
  const float whole = std::trunc(time);
  for (object_keyframe* x = first; x && static_cast<float>(x->time) <= whole; x = x->next) k = x;
  // Truncation goes towards zero, so time -0.5 can pick a key at 0; this pulls it up to the key,
  // as it does for times before the first key.
  if (time < static_cast<float>(k->time)) time = static_cast<float>(k->time);
  if (b->path_on) {
    text_block_int_motion_path_key(b, k, time);
    return;
  }
  object_keyframe* p0 = before_key(b, k);
  object_keyframe* p2 = k->next;
  object_keyframe* p3 = after_next(b, p2);
  matrix m;
  // On a key, or past the last one, the stored pose is used as it is.
  if (!p2 || time == static_cast<float>(k->time)) {
    transform_state_to_matrix(&k->state, m);
    store_state(b, k->state, m);
    return;
  }
  const float s =
      (time - static_cast<float>(k->time)) / static_cast<float>(static_cast<int64_t>(p2->time) - k->time);
  const float u = motion_ease(k->start_rate, k->end_rate, s);
  // The pivot follows the spline of the keys' contact points.
  const vector c1 = carried(k, &k->local_origin), c2 = carried(p2, &p2->local_origin);
  vector c0, c3, target, pivot;
  if (p0) c0 = carried(p0, &p0->local_origin);
  if (p3) c3 = carried(p3, &p3->local_origin);
  interpolate_position_key(p0 ? &c0 : nullptr, &c1, &c2, p3 ? &c3 : nullptr, u, &target);
  const transform_origin_state r0 = p0 ? pose_of(p0) : transform_origin_state{};
  const transform_origin_state r1 = pose_of(k), r2 = pose_of(p2);
  const transform_origin_state r3 = p3 ? pose_of(p3) : transform_origin_state{};
  interpolate_local_origin_key(p0 ? &r0 : nullptr, &r1, &r2, p3 ? &r3 : nullptr, u, &pivot);
  // The pose is taken twice: the eased u supplies the position, the plain s everything else.
  transform_state at_s = k->state, at_u = k->state;
  const transform_state* s0 = p0 ? &p0->state : nullptr;
  const transform_state* s3 = p3 ? &p3->state : nullptr;
  if (b->path_orientation_mode == 1) {
    interpolate_pos_angle_key(s0, &k->state, &p2->state, s3, s, &at_s);
    interpolate_pos_angle_key(s0, &k->state, &p2->state, s3, u, &at_u);
  } else {
    interpolate_pos_orient_key(s0, &k->state, &p2->state, s3, s, &at_s);
    interpolate_pos_orient_key(s0, &k->state, &p2->state, s3, u, &at_u);
    // An up of (0, 1) gives 0, and an up of (-1, 0) a quarter turn.
    at_s.angle = std::atan2(-at_s.up.x, at_s.up.y);
  }
  transform_state result = at_s;
  result.position = at_u.position;
  transform_state_to_matrix(&result, m);
  vector placed;
  matrix_multiply_vector(m, &pivot, &placed);
  vector d;
  // The pivot has to land on the target. If it falls at (3, 1) and the target is (5, 1), position
  // and matrix both shift by (2, 0), which keeps them in step without rebuilding the matrix.
  vector_subtract(&target, &placed, &d);
  vector_add(&result.position, &d, &result.position);
  m[12] += d.x;
  m[13] += d.y;
  m[14] += d.z;
  store_state(b, result, m);
}

}  // namespace orvane
