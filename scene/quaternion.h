#pragma once
// Quaternions that carry key orientations through interpolation. A turn by a
// about the unit axis n is (n sin(a/2), cos(a/2)); a vector v is turned by q as
// q (v, 0) q^-1. The reference orientation (identity) has forward (0, 0, 1)
// and up (0, 1, 0).
#include "core/vector.h"

namespace orvane {

// Vector part first, scalar last.
struct quaternion {
  float x, y, z, w;
};

float q_dot(const quaternion* a, const quaternion* b);
void q_add(const quaternion* a, const quaternion* b, quaternion* out);
void q_sub(const quaternion* a, const quaternion* b, quaternion* out);
float q_len_square(const quaternion* q);
float q_dist(const quaternion* a, const quaternion* b);
void q_minus(const quaternion* q, quaternion* out);
void q_copy(quaternion* destination, const quaternion* source);
// In place; the factor is used as a float.
void q_scale(quaternion* q, double factor);
// In place; returns the length. A zero quaternion is left as it is.
double q_norm(quaternion* q);
// In place: conjugate divided by the squared length, which is returned.
// A zero quaternion is left as it is.
float q_inv(quaternion* q);
// Hamilton product a b; out may be a or b.
void q_mult(const quaternion* a, const quaternion* b, quaternion* out);
// In place: v = vector part of q (v, 0) q^-1.
void q_rot_v(const quaternion* q, vector* v);
void q_print(const quaternion* q);

// The quaternion of an orientation: turns +z onto forward, then the turned +y
// straight onto up.
void q_fwd_up_to_q(const vector* forward, const vector* up, quaternion* out);
// Forward and up turned by q, not normalised.
void q_q_to_fwd_up(const quaternion* q, vector* forward, vector* up);
// No sign flip for the shorter arc: callers align signs first.
void q_slerp(const quaternion* p, const quaternion* q, double t, quaternion* out);
// Cubic Bezier between q1 (t = 0) and q2 (t = 1); q0 and q3 shape the ends.
void q_bezier(const quaternion* q0, const quaternion* q1, const quaternion* q2,
              const quaternion* q3, double t, quaternion* out);

// The turn of the unit vector from onto the unit vector to.
void q_v1_v2_q(const vector* from, const vector* to, quaternion* out);
// Rotation matrix of a unit quaternion for row vectors.
void q_to_mtx(const quaternion* q, matrix out);
// Spherical interpolation in double precision.
void q_lerp(const quaternion* p, const quaternion* q, quaternion* out, double t);
// Normalised midpoint of two unit quaternions.
void q_mid(const quaternion* p, const quaternion* q, quaternion* out);

// Helpers of the Bezier, exported for tests.
void q_double(const quaternion* p, const quaternion* q, quaternion* out);
void q_bisect(const quaternion* p, const quaternion* q, quaternion* out);
void q_bezier_control(const quaternion* a, const quaternion* b, const quaternion* c,
                      quaternion* out);

}  // namespace orvane
