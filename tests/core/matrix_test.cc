// Matrix tests. The independent checks use Eigen with row-major maps: our
// points are row vectors, so a rotation block here is the transpose of the
// column-vector rotation matrix Eigen builds.
#include <gtest/gtest.h>

#include <Eigen/Dense>
#include <Eigen/Geometry>
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "core/vector.h"

namespace orvane {
namespace {

using Mat4 = Eigen::Matrix<float, 4, 4, Eigen::RowMajor>;
using Mat3 = Eigen::Matrix<float, 3, 3, Eigen::RowMajor>;
using Map4 = Eigen::Map<const Mat4>;
using Map3 = Eigen::Map<const Mat3>;

constexpr float kHalfPi = 1.5707963705062866f;

Eigen::Vector3d to_eigen(const vector& v) { return Eigen::Vector3d(v.x, v.y, v.z); }
vector from_eigen(const Eigen::Vector3d& v) {
  return {static_cast<float>(v.x()), static_cast<float>(v.y()), static_cast<float>(v.z())};
}

// The upper 3 x 3 block as a row-vector rotation in double.
Eigen::Matrix3d block3(const matrix m) { return Map4(m).block<3, 3>(0, 0).cast<double>(); }

void expect_rotation(const matrix m, double tol) {
  const Eigen::Matrix3d r = block3(m);
  EXPECT_TRUE((r * r.transpose()).isApprox(Eigen::Matrix3d::Identity(), tol)) << r;
  EXPECT_NEAR(r.determinant(), 1.0, tol);
  EXPECT_EQ(m[3], 0.0f);
  EXPECT_EQ(m[7], 0.0f);
  EXPECT_EQ(m[11], 0.0f);
  EXPECT_EQ(m[15], 1.0f);
}

// Exact element-wise equality.
bool same(const float* a, const float* b, int n) {
  for (int i = 0; i < n; ++i) {
    if (a[i] != b[i]) return false;
  }
  return true;
}

vector apply(const matrix m, vector v) {
  vector out;
  matrix_multiply_vector(m, &v, &out);
  return out;
}

void expect_vec_near(const vector& a, const vector& b, double tol) {
  EXPECT_NEAR(a.x, b.x, tol);
  EXPECT_NEAR(a.y, b.y, tol);
  EXPECT_NEAR(a.z, b.z, tol);
}

std::vector<vector> random_unit_vectors(int n, unsigned seed) {
  std::mt19937 rng(seed);
  std::uniform_real_distribution<float> u(-1.0f, 1.0f);
  std::vector<vector> out;
  while (static_cast<int>(out.size()) < n) {
    vector v = {u(rng), u(rng), u(rng)};
    if (vector_length(&v) < 0.1f) continue;
    vector_normalize(&v);
    out.push_back(v);
  }
  return out;
}

// Random affine matrix: column 3 is 0, 0, 0, 1.
void random_affine(std::mt19937& rng, matrix m) {
  std::uniform_real_distribution<float> u(-3.0f, 3.0f);
  for (int i = 0; i < 16; ++i) m[i] = u(rng);
  m[3] = m[7] = m[11] = 0.0f;
  m[15] = 1.0f;
}

TEST(Matrix, BuildersFillTheStatedElements) {
  matrix m;
  for (float& e : m) e = 7.0f;
  reset_matrix(m);
  for (float e : m) EXPECT_EQ(e, 0.0f);
  identity_matrix(m);
  EXPECT_TRUE(Map4(m).isIdentity(0.0f));

  translate_matrix(m, 5, 6, 7);
  EXPECT_EQ(m[12], 5.0f);
  EXPECT_EQ(m[13], 6.0f);
  EXPECT_EQ(m[14], 7.0f);
  for (int i = 0; i < 12; ++i) EXPECT_EQ(m[i], (i % 5 == 0) ? 1.0f : 0.0f) << i;

  scale_matrix(m, 2, 3, 4);
  EXPECT_EQ(m[0], 2.0f);
  EXPECT_EQ(m[5], 3.0f);
  EXPECT_EQ(m[10], 4.0f);
  EXPECT_EQ(m[15], 1.0f);
  EXPECT_EQ(m[12], 0.0f);

  matrix c;
  copy_matrix(m, c);
  EXPECT_TRUE(same(c, m, 16));
}

TEST(Matrix, MultIsAThenBAndMayAlias) {
  std::mt19937 rng(7);
  for (int i = 0; i < 20; ++i) {
    matrix a, b, out;
    random_affine(rng, a);
    random_affine(rng, b);
    matrix_mult(a, b, out);
    const Mat4 expect = Map4(a) * Map4(b);
    EXPECT_TRUE(Map4(out).isApprox(expect, 1e-5f));

    matrix a2, b2;
    copy_matrix(a, a2);
    copy_matrix(b, b2);
    matrix_mult(a2, b, a2);
    EXPECT_TRUE(same(a2, out, 16));
    matrix_mult(a, b2, b2);
    EXPECT_TRUE(same(b2, out, 16));
  }

  // Column 3 of the inputs is never read and is written as 0, 0, 0, 1.
  matrix a, b, out;
  std::mt19937 rng2(3);
  random_affine(rng2, a);
  random_affine(rng2, b);
  matrix ref;
  matrix_mult(a, b, ref);
  a[3] = 9.0f, a[7] = -2.0f, a[11] = 4.0f, a[15] = 0.5f;
  b[3] = 1.0f, b[7] = 8.0f, b[11] = -3.0f, b[15] = 6.0f;
  matrix_mult(a, b, out);
  EXPECT_TRUE(same(out, ref, 16));
  EXPECT_EQ(out[3], 0.0f);
  EXPECT_EQ(out[7], 0.0f);
  EXPECT_EQ(out[11], 0.0f);
  EXPECT_EQ(out[15], 1.0f);
}

TEST(Matrix, PointsAreRowVectorsAndScaleComesBeforeTranslation) {
  matrix t, s, st;
  translate_matrix(t, 5, 6, 7);
  const vector p = {1, 2, 3};
  const vector moved = apply(t, p);
  EXPECT_EQ(moved.x, 6.0f);
  EXPECT_EQ(moved.y, 8.0f);
  EXPECT_EQ(moved.z, 10.0f);

  scale_matrix(s, 2, 2, 2);
  matrix_mult(s, t, st);
  const vector q = apply(st, p);
  EXPECT_EQ(q.x, 7.0f);
  EXPECT_EQ(q.y, 10.0f);
  EXPECT_EQ(q.z, 13.0f);

  // matrix_multiply_vector may write over its input.
  vector r = p;
  matrix_multiply_vector(st, &r, &r);
  expect_vec_near(r, q, 0.0);
}

TEST(Matrix, RotationAboutZTurnsXTowardY) {
  const float angle = kHalfPi;
  matrix m;
  rot_matrix_angle(&angle, m);
  expect_vec_near(apply(m, {1, 0, 0}), {0, 1, 0}, 1e-7);
  expect_vec_near(apply(m, {0, 1, 0}), {-1, 0, 0}, 1e-7);

  // Same as the axis form with (0, 0, 1).
  for (float a : {0.0f, 0.3f, -1.2f, 2.9f, kHalfPi}) {
    matrix r, aa;
    rot_matrix_angle(&a, r);
    vector z = {0, 0, 1};
    matrix_angle_axis(aa, std::cos(static_cast<double>(a)), std::sin(static_cast<double>(a)), &z);
    EXPECT_TRUE(same(r, aa, 16)) << a;
  }
}

TEST(Matrix, AngleAxisMatchesEigen) {
  const std::vector<vector> axes = random_unit_vectors(30, 11);
  std::mt19937 rng(5);
  std::uniform_real_distribution<double> angle(-M_PI, M_PI);
  for (const vector& unit : axes) {
    const double a = angle(rng);
    // Unnormalised axis: the operation normalises it in place.
    vector axis;
    vector_scale(&unit, &axis, 3.5);
    matrix m;
    matrix_angle_axis(m, std::cos(a), std::sin(a), &axis);
    EXPECT_NEAR(vector_length(&axis), 1.0, 1e-6);
    const Eigen::Matrix3d col = Eigen::AngleAxisd(a, to_eigen(unit).normalized()).toRotationMatrix();
    EXPECT_TRUE(block3(m).isApprox(col.transpose(), 1e-5)) << block3(m) << "\n" << col.transpose();
    expect_rotation(m, 1e-5);
    EXPECT_EQ(m[12], 0.0f);
    EXPECT_EQ(m[13], 0.0f);
    EXPECT_EQ(m[14], 0.0f);
  }

  // A zero axis gives the diagonal c, c, c, 1.
  vector zero = {0, 0, 0};
  matrix m;
  matrix_angle_axis(m, 0.25, 0.9, &zero);
  for (int i = 0; i < 16; ++i) {
    const float expect = (i == 15) ? 1.0f : (i % 5 == 0) ? 0.25f : 0.0f;
    EXPECT_EQ(m[i], expect) << i;
  }
}

TEST(Matrix, VectorVectorMatrixTurnsFromOntoTo) {
  const std::vector<vector> from = random_unit_vectors(25, 21);
  const std::vector<vector> to = random_unit_vectors(25, 22);
  for (size_t i = 0; i < from.size(); ++i) {
    vector f, t;
    vector_scale(&from[i], &f, 2.0);  // lengths do not matter
    vector_scale(&to[i], &t, 0.5);
    matrix m;
    vector_vector_matrix(&f, &t, m);
    expect_rotation(m, 1e-5);
    expect_vec_near(apply(m, from[i]), to[i], 1e-5);
    // The shortest turn is unique away from opposite directions.
    const Eigen::Matrix3d col =
        Eigen::Quaterniond::FromTwoVectors(to_eigen(from[i]), to_eigen(to[i])).toRotationMatrix();
    EXPECT_TRUE(block3(m).isApprox(col.transpose(), 1e-5)) << i;
  }

  // Onto itself: the identity within rounding.
  for (const vector& v : from) {
    matrix m;
    vector_vector_matrix(&v, &v, m);
    EXPECT_TRUE(Map4(m).isApprox(Mat4::Identity(), 1e-6f));
  }
}

TEST(Matrix, VectorVectorMatrixOppositeDirections) {
  // (0, 0, -1) onto (0, 0, 1): X and Y tie, X wins: a half turn about x.
  const vector mz = {0, 0, -1}, pz = {0, 0, 1};
  matrix m;
  vector_vector_matrix(&mz, &pz, m);
  expect_vec_near(apply(m, mz), pz, 1e-6);
  expect_vec_near(apply(m, {1, 0, 0}), {1, 0, 0}, 1e-6);
  expect_vec_near(apply(m, {0, 1, 0}), {0, -1, 0}, 1e-6);

  struct Case {
    vector from;
    bool exact;   // the cross product comes out exactly 0
    vector axis;  // then the half-turn axis the tie rules pick
  };
  const Case cases[] = {
      {{1, 0, 0}, true, {0, 1, 0}},  // Y and Z tie: Y
      {{0, 1, 0}, true, {1, 0, 0}},  // X and Z tie: X
      {{0, 0, 1}, true, {1, 0, 0}},  // X and Y tie: X
      {{1, 1, 1}, true, {1, 0, 0}},  // all tie: X
      {{0.2f, 0.1f, 0.9f}, false, {}},
      {{0.3f, 0.9f, 0.2f}, false, {}},
      {{-0.7f, 0.05f, 0.3f}, false, {}},
  };
  for (const Case& c : cases) {
    vector to;
    vector_scale(&c.from, &to, -3.0);
    vector_vector_matrix(&c.from, &to, m);
    expect_rotation(m, 1e-5);
    vector a = c.from;
    vector_normalize(&a);
    vector minus_a;
    vector_scale(&a, &minus_a, -1.0);
    expect_vec_near(apply(m, a), minus_a, 1e-5);
    if (!c.exact) continue;
    // The half-turn axis is the part of the picked axis perpendicular to a;
    // it stays where it is.
    Eigen::Vector3d e = to_eigen(c.axis);
    const Eigen::Vector3d n = (e - e.dot(to_eigen(a)) * to_eigen(a)).normalized();
    expect_vec_near(apply(m, from_eigen(n)), from_eigen(n), 1e-5);
  }
}

// Regression: directions a rounding error away from opposite gave a cross
// product above the exact-opposite threshold but pointing anywhere, and the
// turn missed its target.
TEST(Matrix, VectorVectorMatrixNearlyOppositeDirections) {
  const std::vector<vector> from = random_unit_vectors(40, 51);
  const std::vector<vector> noise = random_unit_vectors(40, 52);
  for (size_t i = 0; i < from.size(); ++i) {
    for (double eps : {0.0, 1e-7, 1e-6, 1e-4}) {
      vector to;
      vector_scale(&from[i], &to, -1.0);
      vector bump;
      vector_scale(&noise[i], &bump, eps);
      vector_add(&to, &bump, &to);
      vector_normalize(&to);
      matrix m;
      vector_vector_matrix(&from[i], &to, m);
      expect_rotation(m, 1e-5);
      expect_vec_near(apply(m, from[i]), to, 2e-5);
    }
  }
}

TEST(Matrix, VectorVectorMatrixAxisTurnsFromTowardTo) {
  const std::vector<vector> axes = random_unit_vectors(20, 31);
  std::mt19937 rng(9);
  std::uniform_real_distribution<double> angle(0.05, M_PI - 0.05);
  for (const vector& k : axes) {
    // from perpendicular to the axis; to = from turned by +a about the axis.
    const Eigen::Vector3d ke = to_eigen(k);
    const Eigen::Vector3d fe = ke.unitOrthogonal();
    const double a = angle(rng);
    const Eigen::Vector3d te = Eigen::AngleAxisd(a, ke) * fe;
    const vector from = from_eigen(fe), to = from_eigen(te);
    for (double sign : {1.0, -1.0}) {
      // The axis against from x to is reversed, so the turn is the same.
      vector axis = k;
      vector_scale(&k, &axis, sign * 2.0);
      matrix m;
      vector_vector_matrix_axis(&from, &to, m, &axis);
      expect_rotation(m, 1e-5);
      expect_vec_near(apply(m, from), to, 1e-5);
      const Eigen::Matrix3d col = Eigen::AngleAxisd(a, ke).toRotationMatrix();
      EXPECT_TRUE(block3(m).isApprox(col.transpose(), 1e-5));
      EXPECT_EQ(axis.x, static_cast<float>(k.x * sign * 2.0));  // caller's axis untouched
    }
  }

  // The angle is the full angle between from and to, even off the plane.
  const vector from = {1, 0, 0}, to = {0, 1, 1}, axis = {0, 0, 1};
  matrix m;
  vector_vector_matrix_axis(&from, &to, m, &axis);
  const float angle_seen = std::atan2(m[1], m[0]);
  EXPECT_NEAR(angle_seen, M_PI / 2.0, 1e-6);
}

TEST(Matrix, FrameFromDirectionUpAndPosition) {
  const std::vector<vector> dirs = random_unit_vectors(25, 41);
  const std::vector<vector> ups = random_unit_vectors(25, 42);
  for (size_t i = 0; i < dirs.size(); ++i) {
    const Eigen::Vector3d d = to_eigen(dirs[i]);
    // An up perpendicular to the direction makes the frame unique.
    const Eigen::Vector3d u = (to_eigen(ups[i]) - to_eigen(ups[i]).dot(d) * d).normalized();
    vector direction;
    vector_scale(&dirs[i], &direction, 4.0);
    const vector up = from_eigen(u * 2.0);
    const vector position = {static_cast<float>(i), -2.5f, 10.0f};
    matrix m;
    z_out_y_up_orig_pos_matrix(&direction, &up, &position, m);
    expect_rotation(m, 1e-4);
    // Rows are the images of the axes: y = up, z = direction, x = y x z.
    Eigen::Matrix3d expect;
    expect.row(0) = u.cross(d);
    expect.row(1) = u;
    expect.row(2) = d;
    EXPECT_TRUE(block3(m).isApprox(expect, 1e-4)) << i << "\n" << block3(m) << "\n" << expect;
    EXPECT_EQ(m[12], position.x);
    EXPECT_EQ(m[13], position.y);
    EXPECT_EQ(m[14], position.z);
  }

  // Up along the direction: still a proper frame along z.
  const vector direction = {0, 0.6f, 0.8f}, origin = {0, 0, 0};
  matrix m;
  z_out_y_up_orig_pos_matrix(&direction, &direction, &origin, m);
  expect_rotation(m, 1e-5);
  expect_vec_near(apply(m, {0, 0, 1}), direction, 1e-6);
}

// Regression: an up vector slanted against the direction turned y by the whole
// angle between y and up, past the nearest position, rolling the frame.
TEST(Matrix, FrameWithSlantedUpDoesNotRoll) {
  const vector direction = {0, 0.6f, 0.8f}, up = {0, 1, 0}, origin = {0, 0, 0};
  matrix m;
  z_out_y_up_orig_pos_matrix(&direction, &up, &origin, m);
  expect_vec_near(apply(m, {1, 0, 0}), {1, 0, 0}, 1e-6);
  expect_vec_near(apply(m, {0, 1, 0}), {0, 0.8f, -0.6f}, 1e-6);

  const std::vector<vector> dirs = random_unit_vectors(25, 61);
  const std::vector<vector> ups = random_unit_vectors(25, 62);
  for (size_t i = 0; i < dirs.size(); ++i) {
    const Eigen::Vector3d d = to_eigen(dirs[i]);
    const Eigen::Vector3d u = (to_eigen(ups[i]) - to_eigen(ups[i]).dot(d) * d).normalized();
    z_out_y_up_orig_pos_matrix(&dirs[i], &ups[i], &origin, m);
    Eigen::Matrix3d expect;
    expect.row(0) = u.cross(d);
    expect.row(1) = u;
    expect.row(2) = d;
    EXPECT_TRUE(block3(m).isApprox(expect, 1e-4)) << i << "\n" << block3(m) << "\n" << expect;
  }
}

TEST(Matrix, ConcatAppendsOnTheRight) {
  // The translation is rotated with the rest, since the rotation comes after.
  const vector v = {1, 2, 3};
  const vector direction = {1, 0, 0};
  matrix m;
  identity_matrix(m);
  concat_translate(&v, m);
  concat_minus_z_out(&direction, m);
  matrix r;
  vector_vector_matrix(&minus_z_vector, &direction, r);
  expect_vec_near({m[12], m[13], m[14]}, apply(r, v), 1e-6);
  expect_vec_near(apply(m, {0, 0, -1}), {1 + apply(r, v).x, apply(r, v).y, apply(r, v).z}, 1e-6);

  // concat_translate on a rotation moves after rotating.
  const float angle = kHalfPi;
  rot_matrix_angle(&angle, m);
  concat_translate(&v, m);
  expect_vec_near(apply(m, {1, 0, 0}), {1, 3, 3}, 1e-6);
}

TEST(Matrix, ConcatBestUpYTurnsYTowardTheDirection) {
  struct Case {
    vector direction;
    vector up;
  };
  const Case cases[] = {
      {{1, 0, 0}, {0, 0, 1}},  {{1, 0, 0}, {0, 0, -1}},  {{-1, 0, 0}, {0, 0, 1}},
      {{0.6f, 0.8f, 0}, {0, 0, 2}}, {{0.6f, -0.8f, 0}, {0, 0, 1}}, {{0, 1, 0}, {0, 0, 1}},
  };
  for (const Case& c : cases) {
    matrix m;
    identity_matrix(m);
    vector up = c.up;
    concat_best_up_y(&c.direction, &up, m);
    EXPECT_NEAR(vector_length(&up), 1.0, 1e-7);  // normalised in place
    expect_rotation(m, 1e-5);
    expect_vec_near(apply(m, up_vector), c.direction, 1e-6);
    expect_vec_near(apply(m, up), up, 1e-6);  // the turn is about up
  }

  // On a matrix that already turns y, the turn continues from where y is.
  const float angle = 0.4f;
  matrix m;
  rot_matrix_angle(&angle, m);
  const vector direction = {-1, 0, 0};
  vector up = {0, 0, 1};
  concat_best_up_y(&direction, &up, m);
  expect_vec_near(apply(m, up_vector), direction, 1e-6);
}

// Regression: the y direction was carried through the matrix with its
// translation, so a translated matrix turned by a wrong angle.
TEST(Matrix, ConcatBestUpYIgnoresTheTranslation) {
  const vector direction = {1, 0, 0};
  vector up = {0, 0, 1};
  matrix m;
  translate_matrix(m, 5, 6, 7);
  concat_best_up_y(&direction, &up, m);
  expect_rotation(m, 1e-5);
  const vector origin = apply(m, {0, 0, 0});
  vector y = apply(m, up_vector);
  vector_subtract(&y, &origin, &y);
  expect_vec_near(y, direction, 1e-6);
  // The translation is turned with the rest, since the turn comes after it.
  expect_vec_near(origin, {6, -5, 7}, 1e-5);
}

// Inverse checks over random, affine and edge-case matrices.
struct InverseCase {
  const char* name;
  float m[16];
};

TEST(Matrix, InverseMatchesEigen) {
  std::vector<InverseCase> cases = {
      {"identity", {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}},
      {"zero top-left", {0, 1, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}},
      {"pivot only in last row", {0, 1, 2, 0, 0, 3, 1, 0, 0, 0, 1, 4, 5, 0, 0, 1}},
      {"affine", {2, 0, 0, 0, 0, 0.5f, 0, 0, 0, 0, -3, 0, 10, -4, 7, 1}},
      {"full 4 x 4", {4, 1, -2, 0.5f, 1, 3, 0, 1, -2, 0, 5, 2, 0.5f, 1, 2, 6}},
      {"tiny scale", {1e-3f, 0, 0, 0, 0, 1e-3f, 0, 0, 0, 0, 1e-3f, 0, 1, 2, 3, 1}},
  };
  std::mt19937 rng(17);
  std::uniform_real_distribution<float> u(-1.0f, 1.0f);
  for (int i = 0; i < 30; ++i) {
    InverseCase c = {"random", {}};
    for (int k = 0; k < 16; ++k) c.m[k] = u(rng) + ((k % 5 == 0) ? 3.0f : 0.0f);
    cases.push_back(c);
  }
  for (int i = 0; i < 10; ++i) {
    InverseCase c = {"rigid", {}};
    const float angle = u(rng) * 3.0f;
    vector axis = {u(rng), u(rng), u(rng) + 1.5f};
    matrix_angle_axis(c.m, std::cos(angle), std::sin(angle), &axis);
    const vector t = {u(rng) * 5, u(rng) * 5, u(rng) * 5};
    concat_translate(&t, c.m);
    cases.push_back(c);
  }

  for (const InverseCase& c : cases) {
    matrix inv;
    testing::internal::CaptureStdout();
    matrix_inv(c.m, inv);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "") << c.name;
    const Mat4 expect = Map4(c.m).inverse();
    EXPECT_TRUE(Map4(inv).isApprox(expect, 1e-4f)) << c.name << "\n" << Map4(inv) << "\n" << expect;
    EXPECT_TRUE((Map4(c.m) * Map4(inv)).isApprox(Mat4::Identity(), 1e-4f)) << c.name;

    // The inverse may be written over the matrix itself.
    matrix same_storage;
    copy_matrix(c.m, same_storage);
    matrix_inv(same_storage, same_storage);
    EXPECT_TRUE(same(same_storage, inv, 16)) << c.name;
  }
}

TEST(Matrix, InverseOfSingularMatrixPrintsOnce) {
  struct Case {
    const char* name;
    float m[16];
    int first_bad_column;
  };
  const Case cases[] = {
      {"zero first column", {0, 1, 2, 3, 0, 5, 6, 7, 0, 9, 1, 2, 0, 4, 5, 6}, 0},
      {"two equal rows", {1, 2, 3, 0, 1, 2, 3, 0, 0, 0, 1, 0, 0, 0, 0, 1}, 1},
      {"zero matrix", {}, 0},
  };
  for (const Case& c : cases) {
    matrix inv;
    testing::internal::CaptureStdout();
    matrix_inv(c.m, inv);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "error in inv matrix\n") << c.name;
    for (float e : inv) EXPECT_TRUE(std::isfinite(e)) << c.name;
    if (c.first_bad_column == 0) {
      EXPECT_TRUE(Map4(inv).isIdentity(0.0f)) << c.name;
    }
  }
}

TEST(Matrix, PrintShowsRowsInOrder) {
  matrix m;
  for (int i = 0; i < 16; ++i) m[i] = static_cast<float>(i) + 0.5f;
  testing::internal::CaptureStdout();
  print_matrix(m);
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "m[0][0] = 0.500000,m[0][1] = 1.500000,m[0][2] = 2.500000,m[0][3] = 3.500000\n"
            "m[1][0] = 4.500000,m[1][1] = 5.500000,m[1][2] = 6.500000,m[1][3] = 7.500000\n"
            "m[2][0] = 8.500000,m[2][1] = 9.500000,m[2][2] = 10.500000,m[2][3] = 11.500000\n"
            "m[3][0] = 12.500000,m[3][1] = 13.500000,m[3][2] = 14.500000,m[3][3] = 15.500000\n");
  matrix2d m2;
  for (int i = 0; i < 9; ++i) m2[i] = 0.5f - static_cast<float>(i);
  testing::internal::CaptureStdout();
  print_matrix2d(m2);
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "m[0][0] = 0.500000,m[0][1] = -0.500000,m[0][2] = -1.500000\n"
            "m[1][0] = -2.500000,m[1][1] = -3.500000,m[1][2] = -4.500000\n"
            "m[2][0] = -5.500000,m[2][1] = -6.500000,m[2][2] = -7.500000\n");
}

// ---- Plane matrices.

vector2d apply2d(const matrix2d m, vector2d v) {
  vector2d out;
  matrix_multiply_vector2d(m, &v, &out);
  return out;
}

TEST(Matrix2d, BuildersAndComposition) {
  matrix2d t, s, r, st;
  translate_matrix2d(t, 5, -6);
  EXPECT_EQ(t[6], 5.0f);
  EXPECT_EQ(t[7], -6.0f);
  EXPECT_EQ(t[0], 1.0f);
  EXPECT_EQ(t[1], 0.0f);
  EXPECT_EQ(t[3], 0.0f);
  EXPECT_EQ(t[4], 1.0f);
  scale_matrix2d(s, 2, 3);
  EXPECT_EQ(s[0], 2.0f);
  EXPECT_EQ(s[4], 3.0f);
  EXPECT_EQ(s[8], 1.0f);

  matrix_mult2d(s, t, st);
  const vector2d p = apply2d(st, {1, 1});
  EXPECT_EQ(p.x, 7.0f);
  EXPECT_EQ(p.y, -3.0f);

  rot_matrix_angle2d(kHalfPi, r);
  const vector2d q = apply2d(r, {1, 0});
  EXPECT_NEAR(q.x, 0.0f, 1e-7);
  EXPECT_NEAR(q.y, 1.0f, 1e-7);

  matrix2d c;
  copy_matrix2d(st, c);
  EXPECT_TRUE(same(c, st, 9));

  vector2d v = {2, 3};
  identity_matrix2d(c);
  const float angle = 0.7f;
  rot_matrix_angle2d(angle, c);
  concat_translate2d(&v, c);
  const vector2d moved = apply2d(c, {1, 0});
  EXPECT_NEAR(moved.x, std::cos(0.7) + 2, 1e-6);
  EXPECT_NEAR(moved.y, std::sin(0.7) + 3, 1e-6);
}

TEST(Matrix2d, MultMatchesEigenAndMayAlias) {
  std::mt19937 rng(77);
  std::uniform_real_distribution<float> u(-2.0f, 2.0f);
  for (int i = 0; i < 20; ++i) {
    matrix2d a, b, out;
    for (int k = 0; k < 9; ++k) {
      a[k] = u(rng);
      b[k] = u(rng);
    }
    a[2] = a[5] = b[2] = b[5] = 0.0f;
    a[8] = b[8] = 1.0f;
    matrix_mult2d(a, b, out);
    EXPECT_TRUE(Map3(out).isApprox(Map3(a) * Map3(b), 1e-5f));
    matrix_mult2d(a, b, a);
    EXPECT_TRUE(same(a, out, 9));

    // Inverse of the same kind of matrix, against Eigen; in place too.
    matrix2d inv;
    matrix_inv2d(out, inv);
    EXPECT_TRUE(Map3(inv).isApprox(Map3(out).inverse(), 1e-3f)) << Map3(out);
    matrix_inv2d(out, out);
    EXPECT_TRUE(same(out, inv, 9));
  }

  float singular[9] = {1, 2, 0, 2, 4, 0, 3, 3, 1};
  matrix2d inv;
  testing::internal::CaptureStdout();
  matrix_inv2d(singular, inv);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "error in inv matrix\n");
  float swapped[9] = {0, 1, 0, 1, 0, 0, 2, 3, 1};
  testing::internal::CaptureStdout();
  matrix_inv2d(swapped, inv);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  EXPECT_TRUE(Map3(inv).isApprox(Map3(swapped).inverse(), 1e-6f));
}

TEST(Matrix2d, VectorVectorTurnsBOntoA) {
  const vector2d pairs[][2] = {
      {{1, 0}, {0, 1}}, {{3, 4}, {-1, 0.5f}}, {{-2, -2}, {2, 2}}, {{0.1f, 5}, {0.1f, 5}}};
  for (const auto& ab : pairs) {
    matrix2d m;
    vector_vector_matrix2d(&ab[0], &ab[1], m);
    vector2d b = ab[1];
    vector2d a = ab[0];
    vector_normalize2d(&b);
    vector_normalize2d(&a);
    const vector2d turned = apply2d(m, b);
    EXPECT_NEAR(turned.x, a.x, 1e-6);
    EXPECT_NEAR(turned.y, a.y, 1e-6);
    EXPECT_EQ(m[8], 1.0f);
    EXPECT_EQ(m[6], 0.0f);
  }
}

TEST(Matrix2d, CopyIntoSpaceActsOnXAndY) {
  matrix2d m2;
  rot_matrix_angle2d(0.9f, m2);
  const vector2d t = {4, -1};
  concat_translate2d(&t, m2);
  matrix m;
  for (float& e : m) e = 5.0f;
  copy_matrix2d_3d(m2, m);
  const vector2d p2 = apply2d(m2, {2, 3});
  const vector p = apply(m, {2, 3, 7});
  EXPECT_EQ(p.x, p2.x);
  EXPECT_EQ(p.y, p2.y);
  EXPECT_EQ(p.z, 7.0f);
  EXPECT_EQ(m[15], 1.0f);
  EXPECT_EQ(m[3], 0.0f);
}

}  // namespace
}  // namespace orvane
