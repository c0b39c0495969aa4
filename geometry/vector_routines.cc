/*
 * Float vector, plane and matrix arithmetic on arrays supplied by the caller. Routines that store
 * through vset change x, y and z and leave the fourth float of the output alone, while those using
 * vset4 or vcopy write all four. An output may be the same array as an input, because inputs are
 * read before the elements they share with it are overwritten.
 */
#include "geometry/vector_routines.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace orvane {

// The caller owns the block and releases it with std::free. It is null when allocation fails,
// which vclone passes on.
float* vnew() { return static_cast<float*>(std::calloc(4, sizeof(float))); }

float* vclone(const float v[4]) {
  float* c = vnew();
  if (c) vcopy(v, c);
  return c;
}

void vcopy(const float from[4], float to[4]) { std::memmove(to, from, 4 * sizeof(float)); }
void vzero(float v[4]) { vset4(v, 0, 0, 0, 0); }
void vone(float v[4]) { vset4(v, 1, 1, 1, 1); }
void vset(float v[4], float x, float y, float z) { v[0] = x, v[1] = y, v[2] = z; }
void vset4(float v[4], float x, float y, float z, float w) { v[0] = x, v[1] = y, v[2] = z, v[3] = w; }
void vprint(const float v[4]) { std::printf("x: %f y: %f z: %f\n", v[0], v[1], v[2]); }
void vprint4(const float v[4]) { std::printf("x: %f y: %f z: %f w: %f\n", v[0], v[1], v[2], v[3]); }
float vlength(const float v[4]) { return std::sqrt(vdot(v, v)); }

// Returns the length before scaling: (3,4,0) becomes (0.6,0.8,0) and gives 5. A zero vector is
// left as it is, avoiding a division by zero.
float vnormal(float v[4]) {
  const float length = vlength(v);
  if (length > 0) vscale(v, 1 / length, v);
  return length;
}

void vscale(const float v[4], float s, float out[4]) { vset(out, v[0] * s, v[1] * s, v[2] * s); }
void vmult(const float a[4], const float b[4], float out[4]) { vset(out, a[0] * b[0], a[1] * b[1], a[2] * b[2]); }
void vadd(const float a[4], const float b[4], float out[4]) { vset(out, a[0] + b[0], a[1] + b[1], a[2] + b[2]); }
void vsub(const float a[4], const float b[4], float out[4]) { vset(out, a[0] - b[0], a[1] - b[1], a[2] - b[2]); }

void vhalf(const float a[4], const float b[4], float out[4]) {
  float sum[4];
  vadd(a, b, sum);
  // Opposite inputs such as (1,0,0) and (-1,0,0) cancel and leave no direction to normalise, so a
  // is returned instead.
  if (vlength(sum) <= 1e-4f) {
    vset(out, a[0], a[1], a[2]);
    return;
  }
  vnormal(sum);
  vset(out, sum[0], sum[1], sum[2]);
}

float vdot(const float a[4], const float b[4]) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

void vcross(const float a[4], const float b[4], float out[4]) {
  vset4(out, a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0], 0);
}

// Points p on the plane satisfy dot(normal, p) + w = 0. Normal (0,0,1) through (0,0,5) gives
// (0,0,1,-5).
void vplane(const float normal[4], const float point[4], float plane[4]) {
  vset4(plane, normal[0], normal[1], normal[2], -vdot(normal, point));
}

// Seen from the side the normal points to, p1, p2, p3 run clockwise: (1,0,0), (0,0,0), (0,1,0)
// give normal (0,0,1). Collinear points give a zero normal.
void makeplane(const float p1[4], const float p2[4], const float p3[4], float plane[4]) {
  float a[4], b[4], n[4];
  vsub(p1, p2, a);
  vsub(p3, p2, b);
  vcross(a, b, n);
  vnormal(n);
  vplane(n, p1, plane);
}

void vdirection(const float v[4], float out[4]) {
  vset(out, v[0], v[1], v[2]);
  vnormal(out);
}

// Expects a unit n and a v pointing away from the surface: (1,1,0) about (0,1,0) gives (-1,1,0).
void vreflect(const float v[4], const float n[4], float out[4]) {
  const float d = 2 * vdot(n, v);
  vset(out, d * n[0] - v[0], d * n[1] - v[1], d * n[2] - v[2]);
}

// Vectors are rows, as in vtransform, so the product applies a first and then b.
void vmultmatrix(const float a[4][4], const float b[4][4], float out[4][4]) {
  float r[4][4];
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) r[i][j] = a[i][0] * b[0][j] + a[i][1] * b[1][j] + a[i][2] * b[2][j] + a[i][3] * b[3][j];
  std::memcpy(out, r, sizeof r);
}

void vtransform(const float v[4], const float m[4][4], float out[4]) {
  float r[4];
  for (int j = 0; j < 4; ++j) r[j] = v[0] * m[0][j] + v[1] * m[1][j] + v[2] * m[2][j] + v[3] * m[3][j];
  vcopy(r, out);
}

void vlerp(const float a[4], const float b[4], float t, float out[4]) {
  for (int k = 0; k < 4; ++k) out[k] = a[k] * (1 - t) + b[k] * t;
}
float flerp(float a, float b, float t) { return a * (1 - t) + b * t; }
// The cast truncates toward zero: lerp(0, 10, 0.99) is 9.
int lerp(int a, int b, float t) { return int(a * (1 - t) + b * t); }

// Yields steps of 0.0001 from 0 to 0.9999, never 1.
float frand() { return float(random() % 10000) / 10000.0f; }

int vperturb(const float v[4], float out[4], float amount) {
  float p[4] = {0, 0, 0, v[3]};
  for (int tries = 0; tries < vperturb_tries; ++tries) {
    // Each try starts again from v and shifts a component by at most half of amount.
    for (int k = 0; k < 3; ++k) p[k] = v[k] + (frand() - 0.5f) * amount;
    if (vlength(p) >= 0.01f) {
      vdirection(p, out);
      return 1;
    }
  }
  // No noise can lift a (near) zero vector: give it back as it is.
  vdirection(v, out);
  return 0;
}

// Sums over the three edges in double; the length of the sum is twice the triangle's area, and
// that is what minimum is compared with. Corners counter-clockwise in the xy plane give a normal
// along +z.
int trinormal(const float a[4], const float b[4], const float c[4], float out[4], float minimum) {
  const float* p[3] = {a, b, c};
  double n[3] = {0, 0, 0};
  for (int i = 0; i < 3; ++i) {
    const float* u = p[i];
    const float* w = p[(i + 1) % 3];
    n[0] += (double(u[1]) - w[1]) * (double(u[2]) + w[2]);
    n[1] += (double(u[2]) - w[2]) * (double(u[0]) + w[0]);
    n[2] += (double(u[0]) - w[0]) * (double(u[1]) + w[1]);
  }
  const double length = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
  if (length < minimum) {
    vset(out, 0, 0, 0);
    return 0;
  }
  vset(out, float(n[0] / length), float(n[1] / length), float(n[2] / length));
  return 1;
}

}  // namespace orvane
