// The mesher's settings and its own small vector library (single precision,
// the square roots in double).
#include <cmath>

#include "geometry/mesher.h"

namespace orvane {

// Holds the mesher's per-thread settings and a small set of float vector and matrix helpers.
// Settings are read at each call, so a change affects the next call on the same thread. The side
// and on-line tests work in x and y alone and take their slack from mesher_tolerance; the other
// helpers depend only on their arguments.
constinit thread_local float mesher_tolerance = 5e-6f;
constinit thread_local int outline_width_positive = 0;

namespace {
thread_local int16_t bevelling = 0;
thread_local mesher_escape_function escape_fn = nullptr;
}  // namespace

// Only the low 16 bits are kept: 1 reads back as 1, but 65536 reads back as 0.
void set_bevelling(int flag) { bevelling = int16_t(flag & 0xffff); }
int16_t get_bevelling() { return bevelling; }
void set_mesher_escape_function(mesher_escape_function fn) { escape_fn = fn; }
mesher_escape_function get_mesher_escape_function() { return escape_fn; }
int mesher_escape_requested() { return escape_fn ? escape_fn() : 0; }

// The whole result is computed before out is written, so out may be a or b; subtract, scale and
// cross keep this too.
void lvector_add(const vector* a, const vector* b, vector* out) {
  *out = {a->x + b->x, a->y + b->y, a->z + b->z};
}
void lvector_subtract(const vector* a, const vector* b, vector* out) {
  *out = {a->x - b->x, a->y - b->y, a->z - b->z};
}
void lvector_scale(const vector* src, vector* dst, double factor) {
  *dst = {float(src->x * factor), float(src->y * factor), float(src->z * factor)};
}
void lvector_cross(const vector* a, const vector* b, vector* out) {
  *out = {a->y * b->z - b->y * a->z, a->z * b->x - b->z * a->x, a->x * b->y - b->x * a->y};
}
float lvector_dot(const vector* a, const vector* b) { return a->x * b->x + a->y * b->y + a->z * b->z; }
float lvector_length(const vector* v) {
  float s = v->x * v->x + v->y * v->y + v->z * v->z;
  return float(std::sqrt(double(s)));
}
// Returns the length from before the division; a zero vector stays as it is and gives 0.
float lvector_normalize(vector* v) {
  float l = lvector_length(v);
  if (l != 0.0f) *v = {v->x / l, v->y / l, v->z / l};
  return l;
}
int lpoints_equal(const vector* a, const vector* b) {
  return a->x == b->x && a->y == b->y && a->z == b->z ? 255 : 0;
}

namespace {
float cross2(const vector* p, const vector* a, const vector* b) {
  return (b->x - a->x) * (p->y - a->y) - (b->y - a->y) * (p->x - a->x);
}
}  // namespace

// The cross product is distance times the length of ab, so the threshold is an area, not a
// distance. Within it, both side tests return 0.
int lleft_side(const vector* p, const vector* a, const vector* b) {
  return cross2(p, a, b) > mesher_tolerance * mesher_tolerance ? 1 : 0;
}
int lright_side(const vector* p, const vector* a, const vector* b) {
  return cross2(p, a, b) < -(mesher_tolerance * mesher_tolerance) ? 1 : 0;
}

float ldist_point_line(const vector* p, const vector* a, const vector* b) {
  float dx = b->x - a->x, dy = b->y - a->y;
  float px = p->x - a->x, py = p->y - a->y;
  float l2 = dx * dx + dy * dy;
  // t is not clamped, so the line is endless: p (3, 4) against (0, 0)-(1, 0) has t = 3 and
  // distance 4.
  float t = l2 != 0.0f ? (px * dx + py * dy) / l2 : 0.0f;
  float ex = px - t * dx, ey = py - t * dy;
  return float(std::sqrt(double(ex * ex + ey * ey)));
}
int lon_line(const vector* p, const vector* a, const vector* b) {
  return ldist_point_line(p, a, b) < mesher_tolerance ? 1 : 0;
}

// Column-major with the translation in m[12] to m[14]; the bottom row is ignored and nothing is
// divided by w.
void lmatrix_multiply_vector(const float* m, const vector* v, vector* out) {
  vector r{m[0] * v->x + m[4] * v->y + m[8] * v->z + m[12], m[1] * v->x + m[5] * v->y + m[9] * v->z + m[13],
           m[2] * v->x + m[6] * v->y + m[10] * v->z + m[14]};
  *out = r;
}
void lreset_matrix(float* m) {
  for (int i = 0; i < 16; ++i) m[i] = 0.0f;
}
void lidentity_matrix(float* m) {
  lreset_matrix(m);
  m[0] = m[5] = m[10] = m[15] = 1.0f;
}

float lvector_length2d(const vector* v) { return float(std::sqrt(double(v->x * v->x + v->y * v->y))); }
// A column-major 3 x 3 with the translation in m[6] and m[7]; out->z is left untouched.
void lmatrix_multiply_vector2d(const float* m, const vector* in, vector* out) {
  float x = m[6] + m[0] * in->x + m[3] * in->y;
  float y = m[7] + m[1] * in->x + m[4] * in->y;
  out->x = x;
  out->y = y;
}

}  // namespace orvane
