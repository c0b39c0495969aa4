/*
 * Checks the float vector and matrix routines against the same sums done by Eigen in double, and
 * against small cases worked by hand. cases() supplies the inputs, e() turns a float vector into
 * an Eigen one, and expect_near compares with a tolerance that grows with the result. The
 * generators have fixed seeds, so a failure can be repeated.
 */
#include <Eigen/Dense>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <random>
#include <vector>

#include "geometry/vector_routines.h"

namespace orvane {
namespace {

using V3 = Eigen::Vector3d;
using M4 = Eigen::Matrix<double, 4, 4, Eigen::RowMajor>;

// The fourth component is dropped, so a test that cares about it has to check it separately.
V3 e(const float v[4]) { return {v[0], v[1], v[2]}; }

// Random vectors, and the edge cases: zero, axes, opposite, tiny and large.
std::vector<std::vector<float>> cases() {
  // The square of 3e18 is 9e36, still below the float limit of about 3.4e38, while the square of
  // 1e-20 falls under the smallest normal float.
  std::vector<std::vector<float>> out = {{0, 0, 0, 0},     {1, 0, 0, 0},        {0, -1, 0, 1},
                                         {0, 0, 1e-20f, 2}, {3e18f, -2e18f, 1e18f, 0}, {-1, 1, -1, 1}};
  std::mt19937 rng(7);
  std::uniform_real_distribution<float> d(-10, 10);
  for (int i = 0; i < 20; ++i) out.push_back({d(rng), d(rng), d(rng), d(rng)});
  return out;
}

void expect_near(const V3& got, const V3& want, double relative) {
  // Below length 1 the tolerance is absolute, since a result near zero has no useful relative
  // error.
  const double scale = std::max(1.0, want.norm());
  EXPECT_LE((got - want).norm(), relative * scale) << got.transpose() << " vs " << want.transpose();
}

TEST(VectorRoutines, AgainstEigen) {
  const auto all = cases();
  for (const auto& av : all)
    for (const auto& bv : all) {
      const float* a = av.data();
      const float* b = bv.data();
      // The nines make a component that a routine fails to write show up.
      float out[4] = {9, 9, 9, 9};
      vcross(a, b, out);
      expect_near(e(out), e(a).cross(e(b)), 1e-6);
      EXPECT_EQ(out[3], 0);
      // The tolerance scales with both lengths, not with the dot product, because large terms can
      // cancel to a small sum.
      EXPECT_NEAR(vdot(a, b), e(a).dot(e(b)), 1e-5 * std::max(1.0, e(a).norm() * e(b).norm()));
      vadd(a, b, out);
      expect_near(e(out), e(a) + e(b), 1e-6);
      vsub(a, b, out);
      expect_near(e(out), e(a) - e(b), 1e-6);
      vmult(a, b, out);
      expect_near(e(out), e(a).cwiseProduct(e(b)), 1e-6);
      // A zero b gives a zero normal, and the expected reflection is then just -a.
      const V3 n = e(b).norm() > 0 ? V3(e(b).normalized()) : V3::Zero();
      const float nf[4] = {float(n.x()), float(n.y()), float(n.z()), 0};
      vreflect(a, nf, out);
      expect_near(e(out), 2 * n.dot(e(a)) * n - e(a), 1e-5);
      vhalf(a, b, out);
      const V3 sum = e(a) + e(b);
      // Opposite vectors leave no direction to normalise, so vhalf is expected to give a itself,
      // at its own length.
      expect_near(e(out), sum.norm() <= 1e-4 ? e(a) : V3(sum.normalized()), 1e-5);
    }
  // Outputs may be inputs.
  float v[4] = {1, 2, 3, 4};
  const float w[4] = {0, 0, 1, 0};
  // Storing the first result, 2, over v[0] before reading it would make y -2 instead of -1.
  vcross(v, w, v);
  EXPECT_EQ(e(v), V3(2, -1, 0));
}

TEST(VectorRoutines, MatrixProductsAreRowVectorProducts) {
  std::mt19937 rng(3);
  std::uniform_real_distribution<float> d(-3, 3);
  float a[4][4], b[4][4], out[4][4];
  M4 ea, eb;
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) ea(i, j) = a[i][j] = d(rng), eb(i, j) = b[i][j] = d(rng);
  vmultmatrix(a, b, out);
  const M4 product = ea * eb;
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) EXPECT_NEAR(out[i][j], product(i, j), 1e-4);
  vmultmatrix(a, b, a);  // in place
  // Comparing bytes demands that working in place changes nothing, not even the rounding.
  EXPECT_EQ(std::memcmp(a, out, sizeof out), 0);
  const float v[4] = {1, -2, 0.5f, 1};
  float t[4];
  vtransform(v, b, t);
  const Eigen::RowVector4d want = Eigen::RowVector4d(1, -2, 0.5, 1) * eb;
  for (int j = 0; j < 4; ++j) EXPECT_NEAR(t[j], want(j), 1e-4);
}

TEST(VectorRoutines, PlanesNormalsAndNewell) {
  float p1[4] = {0, 0, 1, 0}, p2[4] = {1, 0, 1, 0}, p3[4] = {0, 1, 1, 0}, plane[4];
  // The fourth value is minus the normal dot a point: for p1 that is -(-1 * 1) = 1, so points with
  // z = 1 give 0.
  makeplane(p1, p2, p3, plane);
  // (p1 - p2) x (p3 - p2) = (-1, 0, 0) x (-1, 1, 0) = (0, 0, -1).
  EXPECT_EQ(std::vector<float>(plane, plane + 4), (std::vector<float>{0, 0, -1, 1}));
  float v[4] = {3, 4, 0, 7};
  // vnormal returns the length from before scaling, here that of a 3-4-5 triangle, and leaves v
  // with length 1.
  EXPECT_FLOAT_EQ(vnormal(v), 5);
  EXPECT_FLOAT_EQ(vlength(v), 1);
  float zero[4] = {0, 0, 0, 0};
  EXPECT_EQ(vnormal(zero), 0);
  EXPECT_EQ(e(zero), V3::Zero());

  // Newell sums coordinates, so far from the origin it cancels: near ones only.
  std::vector<std::vector<float>> all;
  // This drops the entry near 3e18; the zero vector and the 1e-20 one stay.
  for (const auto& v : cases())
    if (e(v.data()).norm() < 1e3) all.push_back(v);
  for (size_t i = 0; i + 2 < all.size(); ++i) {
    const float *a = all[i].data(), *b = all[i + 1].data(), *c = all[i + 2].data();
    const V3 want = (e(b) - e(a)).cross(e(c) - e(a));
    float n[4];
    const int ok = trinormal(a, b, c, n, 1e-6f);
    if (want.norm() < 1e-6) {
      EXPECT_EQ(ok, 0);
      EXPECT_EQ(e(n), V3::Zero());
    } else {
      EXPECT_EQ(ok, 1);
      expect_near(e(n), want.normalized(), 1e-5);
    }
  }
  // Below the minimum: no normal.
  const float a[4] = {0, 0, 0}, b[4] = {1e-3f, 0, 0}, c[4] = {0, 1e-3f, 0};
  float n[4] = {5, 5, 5, 5};
  // Two edges of 1e-3 give a cross product of length 1e-6, which lies under this limit and above
  // the 1e-7 used next.
  EXPECT_EQ(trinormal(a, b, c, n, 1e-3f), 0);
  EXPECT_EQ(e(n), V3::Zero());
  EXPECT_EQ(trinormal(a, b, c, n, 1e-7f), 1);
  EXPECT_EQ(e(n), V3(0, 0, 1));
}

TEST(VectorRoutines, PerturbEndsForAZeroVector) {
  srandom(1);
  const float zero[4] = {0, 0, 0, 0};
  float out[4] = {9, 9, 9, 9};
  EXPECT_EQ(vperturb(zero, out, 0), 0);
  EXPECT_EQ(e(out), V3::Zero());
  const float up[4] = {0, 0, 2, 0};
  EXPECT_EQ(vperturb(up, out, 0.2f), 1);
  EXPECT_NEAR(e(out).norm(), 1, 1e-6);
  EXPECT_GT(out[2], 0.9f);
  for (int i = 0; i < 100; ++i) {
    const float f = frand();
    EXPECT_GE(f, 0);
    EXPECT_LT(f, 1);
  }
  // The exact value is 2.5, so lerp gives a whole number, where flerp keeps the fraction: 1 + 0.25
  // * 2 = 1.5.
  EXPECT_EQ(lerp(0, 10, 0.25f), 2);
  EXPECT_FLOAT_EQ(flerp(1, 3, 0.25f), 1.5f);
  const float a[4] = {0, 0, 0, 0}, b[4] = {4, 8, -4, 2};
  float m[4];
  vlerp(a, b, 0.5f, m);
  EXPECT_EQ(std::vector<float>(m, m + 4), (std::vector<float>{2, 4, -2, 1}));
}

}  // namespace
}  // namespace orvane
