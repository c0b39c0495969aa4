#pragma once
// Routines on vectors of four floats (x, y, z, w); those that say nothing of
// w read and write only x, y and z. Outputs may alias inputs.
namespace orvane {

float* vnew();                       // zero-filled; null when memory runs out
float* vclone(const float v[4]);
void vcopy(const float from[4], float to[4]);
void vzero(float v[4]);
void vone(float v[4]);
void vset(float v[4], float x, float y, float z);
void vset4(float v[4], float x, float y, float z, float w);
void vprint(const float v[4]);
void vprint4(const float v[4]);
float vlength(const float v[4]);
// Scales to unit length (a zero vector stays zero); returns the old length.
float vnormal(float v[4]);
void vscale(const float v[4], float s, float out[4]);
void vmult(const float a[4], const float b[4], float out[4]);
void vadd(const float a[4], const float b[4], float out[4]);
void vsub(const float a[4], const float b[4], float out[4]);
// The normalised a + b; a unchanged when the sum is at most 1e-4 long.
void vhalf(const float a[4], const float b[4], float out[4]);
float vdot(const float a[4], const float b[4]);
void vcross(const float a[4], const float b[4], float out[4]);  // w = 0
// (normal, -normal . point).
void vplane(const float normal[4], const float point[4], float plane[4]);
// The plane through three points, normal (p1 - p2) x (p3 - p2) normalised.
void makeplane(const float p1[4], const float p2[4], const float p3[4], float plane[4]);
void vdirection(const float v[4], float out[4]);
// 2 (n . v) n - v.
void vreflect(const float v[4], const float n[4], float out[4]);
// out = a x b of 4 x 4 matrices (row vectors); out may be a or b.
void vmultmatrix(const float a[4][4], const float b[4][4], float out[4][4]);
// The 4-vector v times m.
void vtransform(const float v[4], const float m[4][4], float out[4]);
void vlerp(const float a[4], const float b[4], float t, float out[4]);
float flerp(float a, float b, float t);
int lerp(int a, int b, float t);
// (random() modulo 10000) / 10000.
float frand();
// out = v with each of x, y, z moved by (frand() - 0.5) x amount, drawn
// again until at least 0.01 long, then normalised. 1 then; 0 after
// vperturb_tries draws that stayed shorter, with out the normalised v (zero
// for a zero v).
constexpr int vperturb_tries = 100;
int vperturb(const float v[4], float out[4], float amount);
// The unit normal of a triangle by Newell's method in double precision: 1,
// or 0 and a zero normal when it is shorter than minimum.
int trinormal(const float a[4], const float b[4], const float c[4], float out[4], float minimum);

}  // namespace orvane
