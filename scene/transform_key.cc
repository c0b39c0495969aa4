/*
 * Blends animation keys into an in-between transform and turns a transform into a matrix. Each
 * interpolator works on the segment from the second key to the third, with the outer two only
 * shaping the tangents; a missing outer key is replaced by its inner neighbour. Positions, scales
 * and local origins share one Hermite curve, angles have a scalar one, and orientations go through
 * quaternions or a roll about z. There is no shared state: results go only to the caller's output.
 */
#include "scene/transform_key.h"

#include <cmath>

#include "core/plane_geometry.h"
#include "scene/quaternion.h"

namespace orvane {

namespace {

struct hermite_basis {
  float h00, h01, h10, h11;
};

// Weights of the two end points (h00, h01) and of the two end tangents (h10, h11). At t = 0.5 they
// are 0.5, 0.5, 0.125 and -0.125; at 0 and 1 only one end point counts, so the curve passes
// through its keys.
hermite_basis hermite(float t) {
  float s = t * t;
  float c = s * t;
  return {2.0f * c - 3.0f * s + 1.0f, 3.0f * s - 2.0f * c, c - 2.0f * s + t, c - s};
}

vector hermite_sum(const hermite_basis& h, const vector& p1, const vector& p2, const vector& t1,
                   const vector& t2) {
  return {h.h00 * p1.x + h.h01 * p2.x + h.h10 * t1.x + h.h11 * t2.x,
          h.h00 * p1.y + h.h01 * p2.y + h.h10 * t1.y + h.h11 * t2.y,
          h.h00 * p1.z + h.h01 * p2.z + h.h10 * t1.z + h.h11 * t2.z};
}

vector difference(const vector& a, const vector& b) {
  vector out;
  vector_subtract(&a, &b, &out);
  return out;
}

float length(const vector& v) { return vector_length(&v); }

// Chord through the neighbours, with the length of the segment.
vector chord_tangent(const vector& from, const vector& to, float len) {
  vector d = difference(to, from);
  vector_normalize(&d);
  vector out;
  vector_scale(&d, &out, len);
  return out;
}

// Writes p1 to out before reading the other points, so out may be p1 but must not be p0, p2 or p3.
// That early write is also the answer when p2 is null, t is outside 0 ... 1 or the two keys
// coincide.
void position_curve(const vector* p0, const vector* p1, const vector* p2, const vector* p3,
                    const matrix m1, const matrix m2, double t, vector* out) {
  float tf = static_cast<float>(t);
  vector a = *p1;
  *out = a;
  if (p2 == nullptr || tf < 0.0f || tf > 1.0f) return;
  vector b = *p2;
  // With both neighbours missing, each tangent becomes b - a and the weights add up to t, which
  // gives a straight line at constant speed.
  vector before = p0 ? *p0 : a;
  vector after = p3 ? *p3 : b;
  if (points_equal(&a, &b)) return;

  // Scaling both chords to the segment's length lets a distant neighbour change the direction of
  // the curve but not its strength.
  float len = length(difference(a, b));
  vector t1 = chord_tangent(before, b, len);
  vector t2 = chord_tangent(a, after, len);
  if (m1) matrix_multiply_vector(m1, &t1, &t1);
  if (m2) matrix_multiply_vector(m2, &t2, &t2);
  *out = hermite_sum(hermite(tf), a, b, t1, t2);
}

const vector* scale_of(const transform_state* k) { return k ? &k->scale : nullptr; }

// Roll in radians that turns +y onto up, ignoring z: (0, 1) gives 0 and (-1, 0) gives pi/2.
// up_of_roll is the inverse for unit vectors in the xy plane.
float roll_of_up(const vector& up) {
  return static_cast<float>(std::atan2(-static_cast<double>(up.x), static_cast<double>(up.y)));
}

vector up_of_roll(float angle) {
  return {static_cast<float>(-std::sin(angle)), static_cast<float>(std::cos(angle)), 0.0f};
}

}  // namespace

// Combines scale, then the rotation taking +y to up, then translation, so the position is not
// scaled or rotated. Reads neither forward nor angle; a caller that changes the angle must update
// up as well.
void transform_state_to_matrix(const transform_state* state, matrix out) {
  matrix s, rz, t;
  scale_matrix(s, state->scale.x, state->scale.y, state->scale.z);
  vector y_dir = {0.0f, 1.0f, 0.0f};
  vector z_dir = {0.0f, 0.0f, 1.0f};
  vector up = state->up;
  vector_vector_matrix_axis(&y_dir, &up, rz, &z_dir);
  translate_matrix(t, state->position.x, state->position.y, state->position.z);
  matrix_mult(s, rz, out);
  matrix_mult(out, t, out);
  // An up vector lying along x gives a quarter turn whose cosine should be
  // exactly 0, not a rounding remainder.
  if (std::fabs(static_cast<double>(state->up.y)) < 1.5e-4) {
    out[0] = 0.0f;
    out[5] = 0.0f;
  }
}

// Leaves t1 and t2 unwritten when p2 is null.
void get_position_key_tangents(const vector* p0, const vector* p1, const vector* p2,
                               const vector* p3, vector* t1, vector* t2) {
  if (p2 == nullptr) return;
  vector a = *p1;
  vector b = *p2;
  vector before = p0 ? *p0 : a;
  vector after = p3 ? *p3 : b;

  if (length(difference(a, b)) < 1.5e-4) {
    *t1 = *t2 = {100.0f, 0.0f, 0.0f};
    return;
  }
  // A neighbour lying on the opposite key leaves a chord without direction, so the segment itself
  // serves for both tangents, z included.
  if (length(difference(before, b)) < 1.5e-4 || length(difference(after, a)) < 1.5e-4) {
    *t1 = *t2 = difference(b, a);
    return;
  }
  vector u = difference(b, before);
  vector v = difference(after, a);
  vector d = difference(a, b);
  // From here the tangents are flat: directions and length are measured in xy only. For p0 = (0,
  // 0, 0), p1 = (3, 4, 0), p2 = (6, 0, 0), t1 is (5, 0, 0).
  u.z = v.z = d.z = 0.0f;
  float len = length(d);
  vector_normalize(&u);
  vector_normalize(&v);
  vector_scale(&u, t1, len);
  vector_scale(&v, t2, len);
}

void interpolate_position_key(const vector* p0, const vector* p1, const vector* p2,
                              const vector* p3, double t, vector* out) {
  position_curve(p0, p1, p2, p3, nullptr, nullptr, t, out);
}

void interpolate_position_key_tangents(const vector* p0, const vector* p1, const vector* p2,
                                       const vector* p3, const matrix m1, const matrix m2,
                                       double t, vector* out) {
  position_curve(p0, p1, p2, p3, m1, m2, t, out);
}

// Blends angles as plain numbers without wrapping, so turns beyond a full circle survive. Unlike
// the position curve, it leaves out untouched when t is outside 0 ... 1.
void interpolate_angle_key(const transform_state* k0, const transform_state* k1,
                           const transform_state* k2, const transform_state* k3, double t,
                           float* out) {
  float a1 = k1->angle;
  if (k2 == nullptr) {
    *out = a1;
    return;
  }
  float tf = static_cast<float>(t);
  if (tf < 0.0f || tf > 1.0f) return;
  float a2 = k2->angle;
  float a0 = k0 ? k0->angle : a1;
  float a3 = k3 ? k3->angle : a2;
  if (a1 == a2) {
    *out = a1;
    return;
  }
  // Tangents are the plain differences across the neighbours. With k0 missing and angles 0, 10,
  // 30, t = 0.5 gives 5 + 1.25 - 3.75 = 2.5.
  hermite_basis h = hermite(tf);
  *out = h.h00 * a1 + h.h01 * a2 + h.h10 * (a2 - a0) + h.h11 * (a3 - a1);
}

// Treats the three factors as a point on the position curve, so a scale may swing outside the
// range of its two keys.
void interpolate_scale_key(const transform_state* k0, const transform_state* k1,
                           const transform_state* k2, const transform_state* k3, double t,
                           vector* out) {
  interpolate_position_key(scale_of(k0), scale_of(k1), scale_of(k2), scale_of(k3), t, out);
}

void interpolate_local_origin_key(const transform_origin_state* r0,
                                  const transform_origin_state* r1,
                                  const transform_origin_state* r2,
                                  const transform_origin_state* r3, double t, vector* out) {
  interpolate_position_key(r0 ? &r0->local_origin : nullptr, &r1->local_origin,
                           r2 ? &r2->local_origin : nullptr, r3 ? &r3->local_origin : nullptr,
                           t, out);
}

void interpolate_pos_orient_key(const transform_state* k0, const transform_state* k1,
                                const transform_state* k2, const transform_state* k3,
                                double t, transform_state* out) {
  // The local copy keeps this correct when out is k1; out's angle is not changed.
  if (k2 == nullptr) {
    const transform_state k = *k1;
    out->forward = k.forward;
    out->up = k.up;
    out->position = k.position;
    out->scale = k.scale;
    return;
  }
  // Copies, so that out may be one of the keys.
  const transform_state key1 = *k1;
  const transform_state key2 = *k2;
  const transform_state key0 = k0 ? *k0 : key1;
  const transform_state key3 = k3 ? *k3 : key2;
  const transform_state* keys[4] = {&key0, &key1, &key2, &key3};

  vector up_sum;
  vector_add(&key1.up, &key2.up, &up_sum);
  // This branch sets angle and up but leaves forward alone; the quaternion branch sets forward and
  // up but leaves angle alone.
  if (length(up_sum) < 1e-5) {
    // Opposite up vectors have no quaternion path between them worth taking:
    // roll about z instead.
    transform_state rolled[4];
    for (int i = 0; i < 4; ++i) {
      rolled[i] = *keys[i];
      rolled[i].angle = roll_of_up(keys[i]->up);
    }
    interpolate_angle_key(&rolled[0], &rolled[1], &rolled[2], &rolled[3], t, &out->angle);
    out->up = up_of_roll(out->angle);
  } else {
    quaternion q[4];
    for (int i = 0; i < 4; ++i) q_fwd_up_to_q(&keys[i]->forward, &keys[i]->up, &q[i]);
    // q and -q are the same rotation, so each one takes the sign nearer its predecessor; otherwise
    // the blend could go the long way round. The loop must run upwards, as each step compares with
    // an already adjusted neighbour.
    for (int i = 1; i < 4; ++i) {
      quaternion negated;
      q_minus(&q[i], &negated);
      if (q_dist(&q[i - 1], &negated) < q_dist(&q[i - 1], &q[i])) q[i] = negated;
    }
    quaternion r;
    q_bezier(&q[0], &q[1], &q[2], &q[3], t, &r);
    q_q_to_fwd_up(&r, &out->forward, &out->up);
    vector_normalize(&out->forward);
    vector_normalize(&out->up);
  }
  interpolate_position_key(&key0.position, &key1.position, &key2.position, &key3.position, t,
                           &out->position);
  interpolate_scale_key(&key0, &key1, &key2, &key3, t, &out->scale);
}

// Takes orientation from the angles alone: the keys' up vectors are ignored and forward is not
// written, except without k2, when the whole of k1 is copied.
void interpolate_pos_angle_key(const transform_state* k0, const transform_state* k1,
                               const transform_state* k2, const transform_state* k3,
                               double t, transform_state* out) {
  if (k2 == nullptr) {
    *out = *k1;
    return;
  }
  const transform_state key1 = *k1;
  const transform_state key2 = *k2;
  const transform_state key0 = k0 ? *k0 : key1;
  const transform_state key3 = k3 ? *k3 : key2;
  // Must come before up, which is derived from the new angle.
  interpolate_angle_key(&key0, &key1, &key2, &key3, t, &out->angle);
  out->up = up_of_roll(out->angle);
  interpolate_position_key(&key0.position, &key1.position, &key2.position, &key3.position, t,
                           &out->position);
  interpolate_scale_key(&key0, &key1, &key2, &key3, t, &out->scale);
}

}  // namespace orvane
