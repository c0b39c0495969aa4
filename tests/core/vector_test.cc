/*
 * Checks the three- and two-component vector routines against values worked out by hand or with
 * the standard maths functions. Results come back through an output pointer, or in place when
 * normalizing, so the cases also cover an output that is one of the inputs, and a zero vector.
 * Equality is exact where the same bits are expected, and approximate where rounding enters.
 */
#include "core/vector.h"

#include <gtest/gtest.h>

#include <cmath>

namespace orvane {
namespace {

constexpr float kHalfPi = 1.5707963705062866f;

TEST(Vector, LengthDotAndCross) {
  const vector a = {3.0f, 4.0f, 12.0f};
  EXPECT_FLOAT_EQ(vector_length(&a), 13.0f);
  const vector2d a2 = {3.0f, 4.0f};
  EXPECT_FLOAT_EQ(vector_length2d(&a2), 5.0f);
  EXPECT_FLOAT_EQ(fsqrt(2.0f), static_cast<float>(std::sqrt(2.0)));

  const vector b = {-1.0f, 2.0f, 0.5f};
  EXPECT_FLOAT_EQ(vector_dot(&a, &b), -3.0f + 8.0f + 6.0f);
  const vector2d b2 = {-1.0f, 2.0f};
  EXPECT_FLOAT_EQ(vector_dot2d(&a2, &b2), 5.0f);
  EXPECT_FLOAT_EQ(vector_cross2d(&a2, &b2), 3.0f * 2.0f - (-1.0f) * 4.0f);

  // Right-handed: x cross y = z.
  const vector x = {1, 0, 0}, y = {0, 1, 0};
  vector z;
  vector_cross(&x, &y, &z);
  EXPECT_EQ(z.x, 0.0f);
  EXPECT_EQ(z.y, 0.0f);
  EXPECT_EQ(z.z, 1.0f);
  vector c;
  vector_cross(&a, &b, &c);
  EXPECT_FLOAT_EQ(c.x, 4.0f * 0.5f - 2.0f * 12.0f);
  EXPECT_FLOAT_EQ(c.y, 12.0f * -1.0f - 0.5f * 3.0f);
  EXPECT_FLOAT_EQ(c.z, 3.0f * 2.0f - (-1.0f) * 4.0f);
}

TEST(Vector, OutputsMayAliasInputs) {
  const vector a0 = {1.5f, -2.0f, 3.0f}, b = {0.25f, 4.0f, -1.0f};
  vector sum, diff, scaled, cross;
  // These reference results go to separate outputs, and the aliased calls below must match them
  // exactly.
  vector_add(&a0, &b, &sum);
  vector_subtract(&a0, &b, &diff);
  vector_scale(&a0, &scaled, -2.5);
  vector_cross(&a0, &b, &cross);

  vector a = a0;
  vector_add(&a, &b, &a);
  EXPECT_EQ(a.x, sum.x);
  EXPECT_EQ(a.y, sum.y);
  EXPECT_EQ(a.z, sum.z);
  a = a0;
  vector_subtract(&a, &b, &a);
  EXPECT_EQ(a.x, diff.x);
  EXPECT_EQ(a.z, diff.z);
  a = a0;
  vector_scale(&a, &a, -2.5);
  EXPECT_EQ(a.x, scaled.x);
  EXPECT_EQ(a.y, scaled.y);
  a = a0;
  // Each component of a cross product needs the other two of both inputs, so writing a result
  // before all are read would spoil the next one.
  vector_cross(&a, &b, &a);
  EXPECT_EQ(a.x, cross.x);
  EXPECT_EQ(a.y, cross.y);
  EXPECT_EQ(a.z, cross.z);

  vector2d p = {1.0f, 2.0f};
  const vector2d q = {0.5f, -4.0f};
  vector_add2d(&p, &q, &p);
  EXPECT_EQ(p.x, 1.5f);
  EXPECT_EQ(p.y, -2.0f);
  vector_subtract2d(&p, &q, &p);
  EXPECT_EQ(p.x, 1.0f);
  EXPECT_EQ(p.y, 2.0f);
  vector_scale2d(&p, &p, 3.0);
  EXPECT_EQ(p.x, 3.0f);
  EXPECT_EQ(p.y, 6.0f);
}

TEST(Vector, NormalizeLeavesZeroAlone) {
  vector zero = {0.0f, 0.0f, 0.0f};
  // A zero vector has length 0, and dividing by that would give NaN in each component.
  vector_normalize(&zero);
  EXPECT_EQ(zero.x, 0.0f);
  EXPECT_EQ(zero.y, 0.0f);
  EXPECT_EQ(zero.z, 0.0f);
  vector2d zero2 = {0.0f, 0.0f};
  vector_normalize2d(&zero2);
  EXPECT_EQ(zero2.x, 0.0f);
  EXPECT_EQ(zero2.y, 0.0f);

  vector v = {2.0f, -3.0f, 6.0f};
  vector_normalize(&v);
  EXPECT_FLOAT_EQ(v.x, 2.0f / 7.0f);
  EXPECT_FLOAT_EQ(v.y, -3.0f / 7.0f);
  EXPECT_FLOAT_EQ(v.z, 6.0f / 7.0f);
  vector2d v2 = {-6.0f, 8.0f};
  vector_normalize2d(&v2);
  EXPECT_FLOAT_EQ(v2.x, -0.6f);
  EXPECT_FLOAT_EQ(v2.y, 0.8f);
}

TEST(Vector, RotateAngleTurnsXTowardYAndKeepsZ) {
  const vector src = {1.0f, 0.0f, 5.0f};
  vector dst = {9.0f, 9.0f, -7.0f};
  vector_rotate_angle(&src, kHalfPi, &dst);
  // kHalfPi is a float slightly above the true value, so the cosine is about -4e-8 rather than 0.
  EXPECT_NEAR(dst.x, 0.0f, 1e-7);
  EXPECT_FLOAT_EQ(dst.y, 1.0f);
  // The z kept is the one already in the destination, not the 5 of the source, so callers must set
  // it themselves.
  EXPECT_EQ(dst.z, -7.0f);

  const vector p = {2.0f, 1.0f, 0.0f};
  vector q;
  vector_rotate_angle(&p, -0.3, &q);
  EXPECT_NEAR(q.x, 2.0 * std::cos(-0.3) - std::sin(-0.3), 1e-6);
  EXPECT_NEAR(q.y, 2.0 * std::sin(-0.3) + std::cos(-0.3), 1e-6);
}

TEST(Vector, ConstantDirections) {
  EXPECT_EQ(up_vector.x, 0.0f);
  EXPECT_EQ(up_vector.y, 1.0f);
  EXPECT_EQ(up_vector.z, 0.0f);
  EXPECT_EQ(minus_z_vector.x, 0.0f);
  EXPECT_EQ(minus_z_vector.y, 0.0f);
  EXPECT_EQ(minus_z_vector.z, -1.0f);
}

}  // namespace
}  // namespace orvane
