// Vector operations of the maths library. Arithmetic is single precision;
// square roots and the trigonometry run in double and are rounded on store.
#include <cmath>

#include "core/vector.h"

namespace orvane {

const vector up_vector = {0.0f, 1.0f, 0.0f};
const vector minus_z_vector = {0.0f, 0.0f, -1.0f};

// A negative x gives NaN, as the double square root does.
float fsqrt(float x) { return static_cast<float>(std::sqrt(static_cast<double>(x))); }

// The squares are summed in single precision before the root is taken: (3, 0, 4) sums to 25 and
// gives 5. A component of 1e20 makes the sum, and so the length, infinite, while one of 1e-23
// squares to 0.
float vector_length(const vector* v) {
  const float sum = v->x * v->x + v->y * v->y + v->z * v->z;
  return static_cast<float>(std::sqrt(static_cast<double>(sum)));
}

float vector_length2d(const vector2d* v) {
  const float sum = v->x * v->x + v->y * v->y;
  return static_cast<float>(std::sqrt(static_cast<double>(sum)));
}

float vector_dot(const vector* a, const vector* b) { return a->x * b->x + a->y * b->y + a->z * b->z; }

float vector_dot2d(const vector2d* a, const vector2d* b) { return a->x * b->x + a->y * b->y; }

// Right-handed: (1, 0, 0) x (0, 1, 0) gives (0, 0, 1), and swapping the operands flips the sign.
void vector_cross(const vector* a, const vector* b, vector* out) {
  // Built in a temporary so that out may be an operand as well.
  const vector r = {a->y * b->z - b->y * a->z, a->z * b->x - b->z * a->x, a->x * b->y - b->x * a->y};
  *out = r;
}

// Signed: positive when b lies counterclockwise of a with y pointing up, as (1, 0) with (0, 1)
// gives 1.
float vector_cross2d(const vector2d* a, const vector2d* b) { return a->x * b->y - b->x * a->y; }

void vector_normalize(vector* v) {
  const float len = vector_length(v);
  // Without this a zero vector would divide 0 by 0 and become NaN.
  if (len == 0.0f) return;
  v->x /= len;
  v->y /= len;
  v->z /= len;
}

void vector_normalize2d(vector2d* v) {
  const float len = vector_length2d(v);
  if (len == 0.0f) return;
  v->x /= len;
  v->y /= len;
}

void vector_scale(const vector* src, vector* dst, double factor) {
  const float f = static_cast<float>(factor);
  dst->x = src->x * f;
  dst->y = src->y * f;
  dst->z = src->z * f;
}

void vector_scale2d(const vector2d* src, vector2d* dst, double factor) {
  const float f = static_cast<float>(factor);
  dst->x = src->x * f;
  dst->y = src->y * f;
}

void vector_add(const vector* a, const vector* b, vector* out) {
  out->x = a->x + b->x;
  out->y = a->y + b->y;
  out->z = a->z + b->z;
}

void vector_subtract(const vector* a, const vector* b, vector* out) {
  out->x = a->x - b->x;
  out->y = a->y - b->y;
  out->z = a->z - b->z;
}

void vector_add2d(const vector2d* a, const vector2d* b, vector2d* out) {
  out->x = a->x + b->x;
  out->y = a->y + b->y;
}

void vector_subtract2d(const vector2d* a, const vector2d* b, vector2d* out) {
  out->x = a->x - b->x;
  out->y = a->y - b->y;
}

void vector_rotate_angle(const vector* src, double angle, vector* dst) {
  const double a = static_cast<float>(angle);
  const double c = std::cos(a);
  const double s = std::sin(a);
  // Both are read before the first store, so when dst is src the second line still uses the old x.
  // A quarter turn takes (1, 0) to about (0, 1).
  const float x = src->x;
  const float y = src->y;
  dst->x = static_cast<float>(x * c - y * s);
  dst->y = static_cast<float>(x * s + y * c);
}

}  // namespace orvane
