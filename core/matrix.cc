// Matrix operations of the maths library: row-major, points as row vectors,
// translation in elements 12-14 (6-7 in the plane).
#include <cmath>
#include <cstdio>
#include <cstring>

#include "core/vector.h"

namespace orvane {

namespace {

constexpr int kElements = 16;
constexpr int kElements2d = 9;

// Gauss-Jordan on an n x n row-major matrix, taking the first row with a
// non-zero pivot (no magnitude search, no tolerance).
void gauss_jordan(const float* m, float* inverse, int n) {
  float w[kElements];
  float inv[kElements];
  // Copied before inverse is touched, so inverse may be m itself.
  std::memcpy(w, m, sizeof(float) * n * n);
  // Every (n + 1)th element is on the diagonal: 0, 4, 8 for n = 3 and 0, 5, 10, 15 for n = 4.
  for (int i = 0; i < n * n; ++i) inv[i] = (i % (n + 1) == 0) ? 1.0f : 0.0f;
  for (int k = 0; k < n; ++k) {
    int r = k;
    while (r < n && w[r * n + k] == 0.0f) ++r;
    // No pivot left means the matrix is singular. The caller gets only the printed line and a
    // half-reduced result, which is not an inverse.
    if (r == n) {
      std::fputs("error in inv matrix\n", stdout);
      std::memcpy(inverse, inv, sizeof(float) * n * n);
      return;
    }
    // Each row step is done to w and inv alike; that is what turns inv into the inverse as w
    // becomes the identity.
    if (r != k) {
      for (int j = 0; j < n; ++j) {
        float t = w[k * n + j];
        w[k * n + j] = w[r * n + j];
        w[r * n + j] = t;
        t = inv[k * n + j];
        inv[k * n + j] = inv[r * n + j];
        inv[r * n + j] = t;
      }
    }
    const float reciprocal = static_cast<float>(1.0 / w[k * n + k]);
    for (int j = 0; j < n; ++j) {
      w[k * n + j] *= reciprocal;
      inv[k * n + j] *= reciprocal;
    }
    // Clears column k above the pivot as well as below, so no back substitution is needed.
    for (int i = 0; i < n; ++i) {
      if (i == k) continue;
      const float f = (w[i * n + k] == 0.0f) ? 0.0f : -w[i * n + k];
      if (f == 0.0f) continue;
      for (int j = 0; j < n; ++j) {
        w[i * n + j] += f * w[k * n + j];
        inv[i * n + j] += f * inv[k * n + j];
      }
    }
  }
  std::memcpy(inverse, inv, sizeof(float) * n * n);
}

}  // namespace

void reset_matrix(matrix m) {
  for (int i = 0; i < kElements; ++i) m[i] = 0.0f;
}

void identity_matrix(matrix m) {
  for (int i = 0; i < kElements; ++i) m[i] = (i % 5 == 0) ? 1.0f : 0.0f;
}

// The size comes from the type, since a matrix parameter is only a pointer; memmove allows the two
// to overlap.
void copy_matrix(const matrix src, matrix dst) { std::memmove(dst, src, sizeof(matrix)); }

void translate_matrix(matrix m, double x, double y, double z) {
  identity_matrix(m);
  m[12] = static_cast<float>(x);
  m[13] = static_cast<float>(y);
  m[14] = static_cast<float>(z);
}

void scale_matrix(matrix m, double sx, double sy, double sz) {
  identity_matrix(m);
  m[0] = static_cast<float>(sx);
  m[5] = static_cast<float>(sy);
  m[10] = static_cast<float>(sz);
}

// The angle is in radians and turns x toward y: at a quarter turn c is 0 and s is 1, so (1, 0, 0)
// becomes (0, 1, 0).
void rot_matrix_angle(const float* angle, matrix m) {
  const double c = std::cos(static_cast<double>(*angle));
  const double s = std::sin(static_cast<double>(*angle));
  identity_matrix(m);
  m[0] = static_cast<float>(c);
  m[1] = static_cast<float>(s);
  m[4] = static_cast<float>(-s);
  m[5] = static_cast<float>(c);
}

// The cosine and sine must belong to one angle, as nothing here checks them. For the axis (0, 0,
// 1) the result is that of rot_matrix_angle.
void matrix_angle_axis(matrix m, double cosine, double sine, vector* axis) {
  const float c = static_cast<float>(cosine);
  const float s = static_cast<float>(sine);
  // Works on the caller's own axis, which the formulas below need at unit length; a caller that
  // must keep its vector passes a copy.
  vector_normalize(axis);
  const float x = axis->x;
  const float y = axis->y;
  const float z = axis->z;
  const double t = 1.0 - c;
  m[0] = static_cast<float>(x * x + (1.0 - x * x) * c);
  m[1] = static_cast<float>(x * y * t + z * s);
  m[2] = static_cast<float>(x * z * t - y * s);
  m[3] = 0.0f;
  m[4] = static_cast<float>(x * y * t - z * s);
  m[5] = static_cast<float>(y * y + (1.0 - y * y) * c);
  m[6] = static_cast<float>(y * z * t + x * s);
  m[7] = 0.0f;
  m[8] = static_cast<float>(x * z * t + y * s);
  m[9] = static_cast<float>(y * z * t - x * s);
  m[10] = static_cast<float>(z * z + (1.0 - z * z) * c);
  m[11] = 0.0f;
  m[12] = 0.0f;
  m[13] = 0.0f;
  m[14] = 0.0f;
  m[15] = 1.0f;
}

// With row vectors the product applies a first and b second. The result is built in r, so out may
// be a or b, which the concat functions rely on.
void matrix_mult(const matrix a, const matrix b, matrix out) {
  // Column 3 of the operands is taken as 0, 0, 0, 1 and never read.
  float r[kElements];
  for (int row = 0; row < 4; ++row) {
    const float* ar = a + 4 * row;
    for (int col = 0; col < 3; ++col) {
      float v = ar[0] * b[col] + ar[1] * b[4 + col] + ar[2] * b[8 + col];
      // Only row 3 has a 1 in its unread last column, so only it picks up b's translation.
      if (row == 3) v += b[12 + col];
      r[4 * row + col] = v;
    }
    r[4 * row + 3] = (row == 3) ? 1.0f : 0.0f;
  }
  std::memcpy(out, r, sizeof(r));
}

void matrix_multiply_vector(const matrix m, const vector* v, vector* out) {
  const vector r = {v->x * m[0] + v->y * m[4] + v->z * m[8] + m[12],
                    v->x * m[1] + v->y * m[5] + v->z * m[9] + m[13],
                    v->x * m[2] + v->y * m[6] + v->z * m[10] + m[14]};
  *out = r;
}

void concat_translate(const vector* v, matrix m) {
  matrix t;
  translate_matrix(t, v->x, v->y, v->z);
  // Multiplying by t on the right just adds v to elements 12 to 14, so the shift comes after
  // whatever m does and is not turned or scaled by it.
  matrix_mult(m, t, m);
}

void vector_vector_matrix(const vector* from, const vector* to, matrix m) {
  identity_matrix(m);
  vector a = *from;
  vector b = *to;
  vector_normalize(&a);
  vector_normalize(&b);
  const float c = vector_dot(&a, &b);
  vector n;
  vector_cross(&a, &b, &n);
  // For unit vectors the length of the cross product is the sine, and it is taken before n is
  // altered below.
  const float s = vector_length(&n);
  // Here the cross product is too short to give an axis. From (0, 0, 1) to (0, 0, -1) the code
  // picks e = (1, 0, 0), and with c = -1 and s = 0 the matrix has the diagonal 1, -1, -1, which
  // turns z over.
  if (s < 1e-10 && c < 0.0f) {
    // Opposite directions: turn half way about the axis least aligned with a.
    const float ax = std::fabs(a.x);
    const float ay = std::fabs(a.y);
    const float az = std::fabs(a.z);
    vector e = {0.0f, 0.0f, 1.0f};
    if (ax <= ay && ax <= az) {
      e = {1.0f, 0.0f, 0.0f};
    } else if (ay <= ax && ay <= az) {
      e = {0.0f, 1.0f, 0.0f};
    }
    const float d = vector_dot(&e, &a);
    vector along;
    vector_scale(&a, &along, d);
    // Taking out the part of e along a leaves an axis square to a, as a half turn onto the
    // opposite direction needs.
    vector_subtract(&e, &along, &n);
  } else if (c < 0.0f) {
    // Nearly opposite: the cross product is mostly rounding noise and need not
    // be perpendicular to a, so a half turn about it would miss to. Keep only
    // its part perpendicular to a.
    const float d = vector_dot(&n, &a);
    vector along;
    vector_scale(&a, &along, d);
    vector_subtract(&n, &along, &n);
  }
  matrix_angle_axis(m, c, s, &n);
}

void vector_vector_matrix_axis(const vector* from, const vector* to, matrix m, const vector* axis) {
  vector k = *axis;
  vector_normalize(&k);
  identity_matrix(m);
  vector a = *from;
  vector b = *to;
  vector_normalize(&a);
  vector_normalize(&b);
  vector n;
  vector_cross(&a, &b, &n);
  // The sine below is never negative, so the sense of the turn has to come from the axis: it is
  // flipped when it points against the cross product.
  if (vector_dot(&n, &k) < 0.0f) vector_scale(&k, &k, -1.0);
  const float c = vector_dot(&a, &b);
  // Rounding can take c a little past 1, where the square root would give NaN.
  const float s = (c * c >= 1.0) ? 0.0f : static_cast<float>(std::sqrt(1.0 - c * c));
  matrix_angle_axis(m, c, s, &k);
}

void concat_minus_z_out(const vector* direction, matrix m) {
  matrix r;
  vector_vector_matrix(&minus_z_vector, direction, r);
  matrix_mult(m, r, m);
}

void concat_best_up_y(const vector* direction, vector* up, matrix m) {
  vector d = *direction;
  vector_normalize(&d);
  // y is a direction: carried through m without m's translation, which would
  // otherwise tilt it toward the translation.
  matrix turn;
  copy_matrix(m, turn);
  turn[12] = turn[13] = turn[14] = 0.0f;
  vector y;
  matrix_multiply_vector(turn, &up_vector, &y);
  vector_normalize(&y);
  const float c = vector_dot(&d, &y);
  vector n;
  vector_cross(&y, &d, &n);
  // The length of n has no sign, so the side of up that n lies on gives the turn its direction.
  const float sign = (vector_dot(&n, up) < 0.0f) ? -1.0f : 1.0f;
  const float s = sign * vector_length(&n);
  matrix r;
  identity_matrix(r);
  // Normalises the caller's up in place, as matrix_angle_axis does with any axis.
  matrix_angle_axis(r, c, s, up);
  matrix_mult(m, r, m);
}

void z_out_y_up_orig_pos_matrix(const vector* direction, const vector* up, const vector* position,
                                matrix m) {
  static const vector plus_z = {0.0f, 0.0f, 1.0f};
  // Order matters: first z is aimed along the direction, then the frame is spun about it, which
  // leaves z where it is, and the position is added last so that neither turn moves it.
  vector_vector_matrix(&plus_z, direction, m);
  vector y;
  matrix_multiply_vector(m, &up_vector, &y);
  // The turn about the direction runs by the whole angle between y and its
  // target, so the target must lie across the direction: the part of up
  // perpendicular to it. Otherwise a slanted up would roll the frame past it.
  vector d = *direction;
  vector_normalize(&d);
  vector along, across;
  vector_scale(&d, &along, vector_dot(up, &d));
  vector_subtract(up, &along, &across);
  // An up that runs along the direction has almost nothing across it; up itself is then used. The
  // limit scales with the length of up.
  const vector* target = (vector_length(&across) > 1e-6 * vector_length(up)) ? &across : up;
  matrix r;
  vector_vector_matrix_axis(&y, target, r, direction);
  matrix_mult(m, r, m);
  concat_translate(position, m);
}

void matrix_inv(const matrix m, matrix inverse) { gauss_jordan(m, inverse, 4); }

void print_matrix(const matrix m) {
  for (int r = 0; r < 4; ++r) {
    std::printf("m[%d][0] = %f,m[%d][1] = %f,m[%d][2] = %f,m[%d][3] = %f\n", r, m[4 * r], r,
                m[4 * r + 1], r, m[4 * r + 2], r, m[4 * r + 3]);
  }
}

void identity_matrix2d(matrix2d m) {
  for (int i = 0; i < kElements2d; ++i) m[i] = (i % 4 == 0) ? 1.0f : 0.0f;
}

void copy_matrix2d(const matrix2d src, matrix2d dst) { std::memmove(dst, src, sizeof(matrix2d)); }

void translate_matrix2d(matrix2d m, double x, double y) {
  identity_matrix2d(m);
  m[6] = static_cast<float>(x);
  m[7] = static_cast<float>(y);
}

void scale_matrix2d(matrix2d m, double sx, double sy) {
  identity_matrix2d(m);
  m[0] = static_cast<float>(sx);
  m[4] = static_cast<float>(sy);
}

void rot_matrix_angle2d(float angle, matrix2d m) {
  const double c = std::cos(static_cast<double>(angle));
  const double s = std::sin(static_cast<double>(angle));
  identity_matrix2d(m);
  m[0] = static_cast<float>(c);
  m[1] = static_cast<float>(s);
  m[3] = static_cast<float>(-s);
  m[4] = static_cast<float>(c);
}

// The last column is taken as 0, 0, 1, so b's translation is added in the last row alone, and r
// lets out be a or b.
void matrix_mult2d(const matrix2d a, const matrix2d b, matrix2d out) {
  float r[kElements2d];
  r[0] = a[0] * b[0] + a[1] * b[3];
  r[1] = a[0] * b[1] + a[1] * b[4];
  r[2] = 0.0f;
  r[3] = a[3] * b[0] + a[4] * b[3];
  r[4] = a[3] * b[1] + a[4] * b[4];
  r[5] = 0.0f;
  r[6] = a[6] * b[0] + a[7] * b[3] + b[6];
  r[7] = a[6] * b[1] + a[7] * b[4] + b[7];
  r[8] = 1.0f;
  std::memcpy(out, r, sizeof(r));
}

void matrix_multiply_vector2d(const matrix2d m, const vector2d* v, vector2d* out) {
  const vector2d r = {v->x * m[0] + v->y * m[3] + m[6], v->x * m[1] + v->y * m[4] + m[7]};
  *out = r;
}

void concat_translate2d(const vector2d* v, matrix2d m) {
  matrix2d t;
  translate_matrix2d(t, v->x, v->y);
  matrix_mult2d(m, t, m);
}

void vector_vector_matrix2d(const vector2d* a, const vector2d* b, matrix2d m) {
  // Dividing by both lengths spares normalising the vectors, but neither may have length zero.
  const float lengths = vector_length2d(a) * vector_length2d(b);
  const float c = vector_dot2d(a, b) / lengths;
  const float s = vector_cross2d(a, b) / lengths;
  identity_matrix2d(m);
  m[0] = c;
  m[1] = -s;
  m[3] = s;
  m[4] = c;
}

void copy_matrix2d_3d(const matrix2d m2, matrix m) {
  // Read first so that the two may share storage without surprises.
  const float e0 = m2[0], e1 = m2[1], e3 = m2[3], e4 = m2[4], e6 = m2[6], e7 = m2[7];
  identity_matrix(m);
  m[0] = e0;
  m[1] = e1;
  m[4] = e3;
  m[5] = e4;
  // The plane's translation moves from elements 6-7 to 12-13, and z passes through unchanged.
  m[12] = e6;
  m[13] = e7;
}

void matrix_inv2d(const matrix2d m, matrix2d inverse) { gauss_jordan(m, inverse, 3); }

void print_matrix2d(const matrix2d m) {
  for (int r = 0; r < 3; ++r) {
    std::printf("m[%d][0] = %f,m[%d][1] = %f,m[%d][2] = %f\n", r, m[3 * r], r, m[3 * r + 1], r,
                m[3 * r + 2]);
  }
}

}  // namespace orvane
