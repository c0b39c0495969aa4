/*
 * Computes with quaternions held as four floats: sums, products, turns of vectors, conversions to
 * and from other forms of an orientation, and curves between orientations. The larger functions
 * are built from the small ones: q_rot_v chains q_inv and q_mult, while q_bezier derives control
 * points with q_double and q_bisect and blends them by repeated q_slerp. No state is kept between
 * calls. The interpolators and q_to_mtx do not normalise their input, so lengths that may have
 * drifted need q_norm first.
 */
#include "scene/quaternion.h"

#include <cmath>
#include <cstdio>

namespace orvane {

namespace {

// Dot products of normalised vectors can leave [-1, 1] by rounding; acos
// would then give NaN.
double clamped_acos(double c) {
  if (c > 1.0) c = 1.0;
  if (c < -1.0) c = -1.0;
  return std::acos(c);
}

// The turn by (axis, w): axis normalised, then scaled to sqrt(1 - w^2).
quaternion axis_turn(vector axis, double w) {
  // w must lie in [-1, 1] or the root is NaN. The callers pass the cosine of half an angle from
  // [0, pi]; a right angle gives w = cos(45 degrees) = 0.7071 and s = 0.7071.
  double s = std::sqrt(1.0 - w * w);
  vector_normalize(&axis);
  vector_scale(&axis, &axis, s);
  return {axis.x, axis.y, axis.z, static_cast<float>(w)};
}

}  // namespace

float q_dot(const quaternion* a, const quaternion* b) {
  return a->x * b->x + a->y * b->y + a->z * b->z + a->w * b->w;
}

void q_add(const quaternion* a, const quaternion* b, quaternion* out) {
  *out = {a->x + b->x, a->y + b->y, a->z + b->z, a->w + b->w};
}

void q_sub(const quaternion* a, const quaternion* b, quaternion* out) {
  *out = {a->x - b->x, a->y - b->y, a->z - b->z, a->w - b->w};
}

float q_len_square(const quaternion* q) { return q_dot(q, q); }

float q_dist(const quaternion* a, const quaternion* b) {
  quaternion d;
  q_sub(a, b, &d);
  return static_cast<float>(std::sqrt(static_cast<double>(q_len_square(&d))));
}

void q_minus(const quaternion* q, quaternion* out) { *out = {-q->x, -q->y, -q->z, -q->w}; }

void q_copy(quaternion* destination, const quaternion* source) { *destination = *source; }

void q_scale(quaternion* q, double factor) {
  float f = static_cast<float>(factor);
  q->x *= f;
  q->y *= f;
  q->z *= f;
  q->w *= f;
}

double q_norm(quaternion* q) {
  double len = std::sqrt(static_cast<double>(q_len_square(q)));
  if (len == 0.0) return 0.0;
  q->x = static_cast<float>(q->x / len);
  q->y = static_cast<float>(q->y / len);
  q->z = static_cast<float>(q->z / len);
  q->w = static_cast<float>(q->w / len);
  return len;
}

float q_inv(quaternion* q) {
  float l = q_len_square(q);
  if (l == 0.0f) return 0.0f;
  q->x = -q->x / l;
  q->y = -q->y / l;
  q->z = -q->z / l;
  q->w = q->w / l;
  return l;
}

void q_mult(const quaternion* a, const quaternion* b, quaternion* out) {
  quaternion r;
  r.w = a->w * b->w - (a->x * b->x + a->y * b->y + a->z * b->z);
  r.x = a->w * b->x + b->w * a->x + a->y * b->z - a->z * b->y;
  r.y = a->w * b->y + b->w * a->y + a->z * b->x - a->x * b->z;
  r.z = a->w * b->z + b->w * a->z + a->x * b->y - a->y * b->x;
  *out = r;
}

void q_rot_v(const quaternion* q, vector* v) {
  quaternion inv = *q;
  // Dividing by the squared length cancels the length of q, so q need not be a unit. A zero q
  // stays zero here and turns v into the zero vector.
  q_inv(&inv);
  quaternion p = {v->x, v->y, v->z, 0.0f};
  q_mult(q, &p, &p);
  q_mult(&p, &inv, &p);
  *v = {p.x, p.y, p.z};
}

void q_print(const quaternion* q) {
  std::printf("w = %f x = %f y = %f z = %f\n", q->w, q->x, q->y, q->z);
}

void q_fwd_up_to_q(const vector* forward, const vector* up, quaternion* out) {
  vector f = *forward;
  vector u = *up;
  vector_normalize(&f);
  vector_normalize(&u);

  const vector z = {0.0f, 0.0f, 1.0f};
  const vector y = {0.0f, 1.0f, 0.0f};
  float c1 = vector_dot(&f, &z);
  double w1 = std::cos(clamped_acos(c1) / 2.0);
  // For forward exactly at -z the cross product vanishes and gives no axis, so +y is kept; w1 is
  // then about 0, which makes q1 a half turn about y.
  vector axis1 = y;
  if (!(std::fabs(c1 + 1.0) < 1e-15)) vector_cross(&z, &f, &axis1);
  quaternion q1 = axis_turn(axis1, w1);

  vector yt = y;
  q_rot_v(&q1, &yt);
  vector_normalize(&yt);

  float c2 = vector_dot(&yt, &u);
  double w2 = std::cos(clamped_acos(c2) / 2.0);
  // An up opposite to the turned +y needs a half turn about forward, which keeps forward in place.
  // A nonzero cross product lies along forward too if up is perpendicular to it; otherwise the
  // second turn also moves forward.
  vector axis2 = f;
  if (!(std::fabs(c2 + 1.0) < 1e-15)) vector_cross(&yt, &u, &axis2);
  quaternion q2 = axis_turn(axis2, w2);

  // The right factor acts first: q1 aims forward, then q2 brings up round.
  q_mult(&q2, &q1, out);
}

void q_q_to_fwd_up(const quaternion* q, vector* forward, vector* up) {
  // ci is the inverse of this conjugate, q over its squared length, so ci p c works out as q p
  // q^-1 even when q is not a unit.
  quaternion c = {-q->x, -q->y, -q->z, q->w};
  quaternion ci = c;
  q_inv(&ci);
  auto turn = [&](vector v) {
    quaternion p = {v.x, v.y, v.z, 0.0f};
    q_mult(&ci, &p, &p);
    q_mult(&p, &c, &p);
    return vector{p.x, p.y, p.z};
  };
  vector f = turn({0.0f, 0.0f, 1.0f});
  vector u = turn({0.0f, 1.0f, 0.0f});
  *forward = f;
  *up = u;
}

void q_slerp(const quaternion* p, const quaternion* q, double t, quaternion* out) {
  float tf = static_cast<float>(t);
  double a = clamped_acos(q_dot(p, q));
  double s = std::sin(a);
  double w1, w2;
  // The sine is all but zero for equal quaternions (a = 0) and for opposite ones (a = pi), so
  // linear weights replace the division. At a right angle with t = 0.5 the other branch gives both
  // weights sin(45 degrees) / 1 = 0.7071.
  if (s < 1e-15) {
    w1 = 1.0 - tf;
    w2 = tf;
  } else {
    w1 = std::sin((1.0 - tf) * a) / s;
    w2 = std::sin(tf * a) / s;
  }
  quaternion a1 = *p;
  quaternion a2 = *q;
  q_scale(&a1, w1);
  q_scale(&a2, w2);
  q_add(&a1, &a2, out);
}

// Mirrors p through q: for units at angle a, the result lies at 2a from p, beyond q.
void q_double(const quaternion* p, const quaternion* q, quaternion* out) {
  quaternion r = *q;
  q_scale(&r, 2.0 * q_dot(p, q));
  q_sub(&r, p, out);
}

void q_bisect(const quaternion* p, const quaternion* q, quaternion* out) {
  q_add(p, q, out);
  q_norm(out);
}

void q_bezier_control(const quaternion* a, const quaternion* b, const quaternion* c,
                      quaternion* out) {
  quaternion d;
  q_double(a, b, &d);
  q_bisect(&d, c, out);
}

void q_bezier(const quaternion* q0, const quaternion* q1, const quaternion* q2,
              const quaternion* q3, double t, quaternion* out) {
  // a1 sets the direction leaving q1 and a2 the one leaving q2; mirroring a2 through q2 gives the
  // arriving side. With four keys evenly spaced on one arc, a1 lands on q2 and b2 on q1.
  quaternion a1, a2, b2;
  q_bezier_control(q0, q1, q2, &a1);
  q_bezier_control(q1, q2, q3, &a2);
  q_double(&a2, q2, &b2);

  quaternion c1, c2;
  q_sub(&a1, q1, &c1);
  // A third, because a cubic Bezier leaves its end at three times the step to the next control
  // point.
  q_scale(&c1, 1.0 / 3.0);
  q_add(q1, &c1, &c1);
  q_sub(&b2, q2, &c2);
  q_scale(&c2, 1.0 / 3.0);
  q_add(q2, &c2, &c2);

  quaternion p01, p12, p23, p012, p123;
  q_slerp(q1, &c1, t, &p01);
  q_slerp(&c1, &c2, t, &p12);
  q_slerp(&c2, q2, t, &p23);
  q_slerp(&p01, &p12, t, &p012);
  q_slerp(&p12, &p23, t, &p123);
  q_slerp(&p012, &p123, t, out);
}

void q_v1_v2_q(const vector* from, const vector* to, quaternion* out) {
  double w = std::cos(clamped_acos(vector_dot(from, to)) / 2.0);
  vector axis;
  vector_cross(from, to, &axis);
  *out = axis_turn(axis, w);
}

void q_to_mtx(const quaternion* q, matrix out) {
  float x = q->x, y = q->y, z = q->z, w = q->w;
  // Row i is the image of axis i. A quarter turn about z has z = w = 0.7071, so the first row
  // becomes (0, 1, 0): +x goes to +y.
  out[0] = 1 - 2 * y * y - 2 * z * z;
  out[1] = 2 * x * y + 2 * w * z;
  out[2] = 2 * x * z - 2 * w * y;
  out[3] = 0;
  out[4] = 2 * x * y - 2 * w * z;
  out[5] = 1 - 2 * x * x - 2 * z * z;
  out[6] = 2 * y * z + 2 * w * x;
  out[7] = 0;
  out[8] = 2 * x * z + 2 * w * y;
  out[9] = 2 * y * z - 2 * w * x;
  out[10] = 1 - 2 * x * x - 2 * y * y;
  out[11] = 0;
  out[12] = out[13] = out[14] = 0;
  out[15] = 1;
}

void q_lerp(const quaternion* p, const quaternion* q, quaternion* out, double t) {
  double d = static_cast<double>(p->x) * q->x + static_cast<double>(p->y) * q->y +
             static_cast<double>(p->z) * q->z + static_cast<double>(p->w) * q->w;
  double a = clamped_acos(d);
  double w1, w2;
  if (a <= 0.01) {
    w1 = 1.0 - t;
    w2 = t;
  } else {
    w1 = std::sin((1.0 - t) * a) / std::sin(a);
    w2 = std::sin(t * a) / std::sin(a);
  }
  // Opposite quaternions give a = pi, where sin a is all but zero.
  if (!std::isfinite(w1) || !std::isfinite(w2) || std::fabs(std::sin(a)) < 1e-15) {
    w1 = 1.0 - t;
    w2 = t;
  }
  *out = {static_cast<float>(w1 * p->x + w2 * q->x), static_cast<float>(w1 * p->y + w2 * q->y),
          static_cast<float>(w1 * p->z + w2 * q->z), static_cast<float>(w1 * p->w + w2 * q->w)};
}

void q_mid(const quaternion* p, const quaternion* q, quaternion* out) {
  // For units the sum has squared length 2 + 2 p.q, so n is its length: perpendicular quaternions
  // give sqrt(2) = 1.414. A dot product rounded below -1 makes n NaN, which the negated test below
  // also catches.
  double n = std::sqrt(2.0 * (static_cast<double>(q_dot(p, q)) + 1.0));
  quaternion sum;
  q_add(p, q, &sum);
  // Opposite quaternions have no midpoint; the zero sum is returned as it is.
  if (!(n > 0.0)) {
    *out = sum;
    return;
  }
  *out = {static_cast<float>(sum.x / n), static_cast<float>(sum.y / n),
          static_cast<float>(sum.z / n), static_cast<float>(sum.w / n)};
}

}  // namespace orvane
