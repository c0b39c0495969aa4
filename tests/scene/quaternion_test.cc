/*
 * Checks quaternion arithmetic, conversion between quaternions and forward/up frames, conversion
 * to matrices, and blending between keys. Where Eigen offers the same operation the result is
 * often compared with it; other tests use turns of a known angle made by turn(). Quaternions are
 * stored x, y, z, w, with w the cosine of half the angle, and the identity stands for forward +z
 * and up +y. Many cases aim at inputs where a formula breaks down: opposite directions, equal or
 * opposite quaternions, zero length, and dot products that round above 1.
 */
#include "scene/quaternion.h"

#include <gtest/gtest.h>

#include <Eigen/Geometry>
#include <cmath>
#include <random>

namespace orvane {
namespace {

constexpr float kTol = 1e-5f;

// Eigen's constructor takes w first, while the struct here keeps it last.
Eigen::Quaternionf to_eigen(const quaternion& q) { return {q.w, q.x, q.y, q.z}; }

void expect_quaternion(const quaternion& q, float x, float y, float z, float w, float tol = kTol) {
  EXPECT_NEAR(q.x, x, tol);
  EXPECT_NEAR(q.y, y, tol);
  EXPECT_NEAR(q.z, z, tol);
  EXPECT_NEAR(q.w, w, tol);
}

void expect_vector(const vector& v, const vector& e, float tol = kTol) {
  EXPECT_NEAR(v.x, e.x, tol);
  EXPECT_NEAR(v.y, e.y, tol);
  EXPECT_NEAR(v.z, e.z, tol);
}

quaternion turn(float angle, vector axis) {
  float len = std::sqrt(axis.x * axis.x + axis.y * axis.y + axis.z * axis.z);
  float s = std::sin(angle / 2) / len;
  return {axis.x * s, axis.y * s, axis.z * s, std::cos(angle / 2)};
}

// Orthonormal {forward, up} frames, including the awkward ones: forward
// opposite to +z, up opposite to the turned y, frames on the axes.
struct frame_case {
  vector forward, up;
};
const frame_case kFrames[] = {
    {{0, 0, 1}, {0, 1, 0}},   {{0, 0, -1}, {0, 1, 0}},  {{0, 0, 1}, {0, -1, 0}},
    {{0, 0, -1}, {0, -1, 0}}, {{1, 0, 0}, {0, 1, 0}},   {{-1, 0, 0}, {0, 0, 1}},
    {{0, 1, 0}, {0, 0, -1}},  {{0, -1, 0}, {1, 0, 0}},  {{0, 0, 1}, {1, 0, 0}},
    {{0.6f, 0, 0.8f}, {0, 1, 0}}, {{0, 0.8f, 0.6f}, {0, 0.6f, -0.8f}},
};

TEST(QuaternionOrientation, ReferenceFrameIsIdentity) {
  vector f = {0, 0, 1}, u = {0, 1, 0};
  quaternion q;
  q_fwd_up_to_q(&f, &u, &q);
  expect_quaternion(q, 0, 0, 0, 1, 0.0f);
  vector f2, u2;
  q_q_to_fwd_up(&q, &f2, &u2);
  expect_vector(f2, f, 0.0f);
  expect_vector(u2, u, 0.0f);
}

TEST(QuaternionOrientation, ForwardOppositeZIsHalfTurnAboutY) {
  // A half turn about any axis across z would take +z to -z. The one about y also leaves up at +y,
  // so no second turn is needed.
  vector f = {0, 0, -1}, u = {0, 1, 0};
  quaternion q;
  q_fwd_up_to_q(&f, &u, &q);
  expect_quaternion(q, 0, 1, 0, 0);
}

TEST(QuaternionOrientation, FramesRoundTripAsUnitQuaternions) {
  for (const frame_case& c : kFrames) {
    SCOPED_TRACE(testing::Message() << "forward " << c.forward.x << "," << c.forward.y << ","
                                    << c.forward.z << " up " << c.up.x << "," << c.up.y << ","
                                    << c.up.z);
    quaternion q;
    q_fwd_up_to_q(&c.forward, &c.up, &q);
    EXPECT_NEAR(q_len_square(&q), 1.0f, 1e-5f);
    vector f, u;
    q_q_to_fwd_up(&q, &f, &u);
    expect_vector(f, c.forward);
    expect_vector(u, c.up);
    // The same turn as Eigen's, which rotates column vectors by q v q^-1.
    Eigen::Vector3f ef = to_eigen(q) * Eigen::Vector3f(0, 0, 1);
    Eigen::Vector3f eu = to_eigen(q) * Eigen::Vector3f(0, 1, 0);
    expect_vector({ef.x(), ef.y(), ef.z()}, c.forward);
    expect_vector({eu.x(), eu.y(), eu.z()}, c.up);
  }
}

TEST(QuaternionOrientation, UpNotPerpendicularIsReachedExactly) {
  // q2 turns the carried y straight onto up, so up is kept and forward moves.
  vector f = {0, 0, 1}, u = {0, 1, 1};
  quaternion q;
  q_fwd_up_to_q(&f, &u, &q);
  vector f2, u2;
  q_q_to_fwd_up(&q, &f2, &u2);
  // The second turn is 45 degrees about x, and up comes back with length 1 although (0, 1, 1) is
  // longer.
  float r = std::sqrt(0.5f);
  expect_vector(u2, {0, r, r});
  EXPECT_NEAR(q_len_square(&q), 1.0f, 1e-5f);
}

TEST(QuaternionOrientation, RandomFramesStayFinite) {
  // The fixed seed lets a failure be repeated. Forward is neither normalised nor made
  // perpendicular to up, and the only demand is that nothing becomes NaN or infinite.
  std::mt19937 gen(7);
  std::uniform_real_distribution<float> d(-1, 1);
  for (int i = 0; i < 2000; ++i) {
    vector f = {d(gen), d(gen), d(gen)};
    // Up close to parallel to the carried y, where the cosine can round past 1.
    vector u = {d(gen) * 1e-7f, 1.0f, d(gen) * 1e-7f};
    quaternion q;
    q_fwd_up_to_q(&f, &u, &q);
    ASSERT_TRUE(std::isfinite(q.x) && std::isfinite(q.y) && std::isfinite(q.z) &&
                std::isfinite(q.w));
  }
}

TEST(QuaternionArithmetic, ProductMatchesEigen) {
  quaternion a = turn(0.7f, {1, 2, 3}), b = turn(-1.9f, {-2, 0.5f, 1});
  a.x *= 1.5f;  // not unit, so the product itself is tested
  quaternion out;
  q_mult(&a, &b, &out);
  Eigen::Quaternionf e = to_eigen(a) * to_eigen(b);
  expect_quaternion(out, e.x(), e.y(), e.z(), e.w());
  // The output is also the first factor, so each component of a has to be read before it is
  // overwritten.
  q_mult(&a, &b, &a);  // aliasing the output
  expect_quaternion(a, e.x(), e.y(), e.z(), e.w());
}

TEST(QuaternionArithmetic, InverseOfUnitIsConjugate) {
  quaternion q = turn(1.1f, {0, 1, 1});
  quaternion inv = q;
  float l = q_inv(&inv);
  EXPECT_NEAR(l, 1.0f, 1e-6f);
  expect_quaternion(inv, -q.x, -q.y, -q.z, q.w);
  quaternion p;
  q_mult(&q, &inv, &p);
  expect_quaternion(p, 0, 0, 0, 1);
}

TEST(QuaternionArithmetic, ZeroQuaternionHasNoInverseOrNorm) {
  quaternion z = {0, 0, 0, 0};
  // Zero length cannot be divided by, so both calls report 0 and leave the quaternion unchanged.
  EXPECT_EQ(q_inv(&z), 0.0f);
  EXPECT_EQ(q_norm(&z), 0.0);
  expect_quaternion(z, 0, 0, 0, 0, 0.0f);
}

TEST(QuaternionArithmetic, RotateVector) {
  quaternion id = {0, 0, 0, 1};
  vector v = {1, 2, 3};
  q_rot_v(&id, &v);
  expect_vector(v, {1, 2, 3}, 0.0f);

  quaternion q = turn(static_cast<float>(M_PI / 2), {0, 0, 1});
  vector x = {1, 0, 0};
  q_rot_v(&q, &x);
  expect_vector(x, {0, 1, 0});

  quaternion r = turn(0.8f, {1, -1, 2});
  vector w = {0.3f, -2, 5};
  q_rot_v(&r, &w);
  Eigen::Vector3f e = to_eigen(r) * Eigen::Vector3f(0.3f, -2, 5);
  expect_vector(w, {e.x(), e.y(), e.z()});
}

TEST(QuaternionArithmetic, SmallOperations) {
  quaternion a = {1, 2, 3, 4}, b = {-1, 0.5f, 2, 1};
  EXPECT_FLOAT_EQ(q_dot(&a, &b), -1 + 1 + 6 + 4);
  quaternion s;
  q_add(&a, &b, &s);
  expect_quaternion(s, 0, 2.5f, 5, 5, 0.0f);
  q_sub(&a, &b, &s);
  expect_quaternion(s, 2, 1.5f, 1, 3, 0.0f);
  EXPECT_FLOAT_EQ(q_len_square(&a), 30);
  EXPECT_FLOAT_EQ(q_dist(&a, &b), std::sqrt(4 + 2.25f + 1 + 9));
  q_minus(&a, &s);
  expect_quaternion(s, -1, -2, -3, -4, 0.0f);
  // The destination is the first argument here, unlike q_minus above, which writes its second.
  q_copy(&s, &b);
  expect_quaternion(s, -1, 0.5f, 2, 1, 0.0f);
  q_scale(&s, 2.0);
  expect_quaternion(s, -2, 1, 4, 2, 0.0f);
  // q_norm scales in place and returns the length from before, so it has to follow the checks that
  // need the original a.
  EXPECT_NEAR(q_norm(&a), std::sqrt(30.0), 1e-6);
  EXPECT_NEAR(q_len_square(&a), 1.0f, 1e-6f);
}

TEST(QuaternionMatrix, MatchesEigenForRowVectors) {
  quaternion q = turn(1.3f, {2, -1, 0.5f});
  matrix m;
  q_to_mtx(&q, m);
  // For row vectors the matrix is the transpose of Eigen's column form.
  Eigen::Matrix3f r = to_eigen(q).toRotationMatrix();
  for (int row = 0; row < 3; ++row)
    for (int col = 0; col < 3; ++col) EXPECT_NEAR(m[4 * row + col], r(col, row), kTol);
  for (int i : {3, 7, 11, 12, 13, 14}) EXPECT_EQ(m[i], 0.0f);
  EXPECT_EQ(m[15], 1.0f);
}

TEST(QuaternionSlerp, MatchesEigenOnTheShortArc) {
  quaternion p = turn(0.3f, {1, 0, 0}), q = turn(1.7f, {0, 1, 1});
  // Eigen negates one end's weight when the dot is negative and q_slerp does not, so the two agree
  // only on this side.
  ASSERT_GT(q_dot(&p, &q), 0.0f);
  for (double t : {0.0, 0.1, 0.25, 0.5, 0.8, 1.0}) {
    quaternion out;
    q_slerp(&p, &q, t, &out);
    Eigen::Quaternionf e = to_eigen(p).slerp(static_cast<float>(t), to_eigen(q));
    expect_quaternion(out, e.x(), e.y(), e.z(), e.w());
  }
}

TEST(QuaternionSlerp, TakesTheLongArcWhenSignsDisagree) {
  // No sign flip: the caller aligns signs.
  quaternion p = {0, 0, 0, 1};
  quaternion q = turn(0.5f, {0, 0, 1});
  // -q is the same rotation as q, but its 4-d angle from p is pi - 0.25 instead of 0.25. Halfway
  // along that arc w is sin(0.125), about 0.125, where the short arc would give 0.992.
  q_minus(&q, &q);
  quaternion out;
  q_slerp(&p, &q, 0.5, &out);
  EXPECT_LT(out.w, 0.5f);
}

TEST(QuaternionSlerp, WithItselfIsItself) {
  quaternion p = turn(2.0f, {0.3f, 0.1f, -1});
  // An angle of 0 between the ends makes the usual sine weights 0 / 0, so equal inputs need
  // separate handling. The 1.5 checks a t past the end as well.
  for (double t : {0.0, 0.3, 0.5, 1.0, 1.5}) {
    quaternion out;
    q_slerp(&p, &p, t, &out);
    expect_quaternion(out, p.x, p.y, p.z, p.w);
  }
}

TEST(QuaternionSlerp, OppositeQuaternionsBlendLinearly) {
  quaternion p = turn(0.9f, {1, 1, 0});
  quaternion m;
  q_minus(&p, &m);
  for (double t : {0.0, 0.25, 0.5, 1.0}) {
    quaternion out;
    q_slerp(&p, &m, t, &out);
    // The weights 1 - t on p and t on -p add up to 1 - 2t: half of p at 0.25 and all zeros at 0.5,
    // so the result is not a unit quaternion between the ends.
    float f = static_cast<float>(1 - 2 * t);
    expect_quaternion(out, f * p.x, f * p.y, f * p.z, f * p.w);
  }
}

TEST(QuaternionSlerp, DotJustAboveOneGivesNoNaN) {
  // Normalising can leave a squared length just above 1.
  quaternion p = {0.0776335001f, 0.692621827f, -0.161610961f, 0};
  // p is blended with itself so that the dot is its squared length; acos of anything above 1 is
  // NaN.
  q_norm(&p);
  quaternion out;
  q_slerp(&p, &p, 0.5, &out);
  EXPECT_TRUE(std::isfinite(out.x) && std::isfinite(out.w));
  expect_quaternion(out, p.x, p.y, p.z, p.w);
}

TEST(QuaternionBezier, EndsAndConstantPath) {
  quaternion q = turn(0.6f, {1, 2, -1});
  for (double t : {0.0, 0.2, 0.5, 0.9, 1.0}) {
    quaternion out;
    q_bezier(&q, &q, &q, &q, t, &out);
    expect_quaternion(out, q.x, q.y, q.z, q.w);
  }
  // With four different keys the curve runs from q1 at t = 0 to q2 at t = 1; q0 and q3 only shape
  // the way between.
  quaternion q0 = turn(0.1f, {0, 1, 0}), q1 = turn(0.5f, {0, 1, 0.2f});
  quaternion q2 = turn(1.2f, {0.3f, 1, 0}), q3 = turn(1.4f, {0, 1, 0});
  quaternion out;
  q_bezier(&q0, &q1, &q2, &q3, 0.0, &out);
  expect_quaternion(out, q1.x, q1.y, q1.z, q1.w);
  q_bezier(&q0, &q1, &q2, &q3, 1.0, &out);
  expect_quaternion(out, q2.x, q2.y, q2.z, q2.w);
}

TEST(QuaternionBezier, SingleAxisPathStaysOnTheAxisAndUnit) {
  // Keys evenly spaced about one axis: the curve is that rotation, nearly
  // uniform. The control points are not renormalised, so the length sags a
  // little between the keys.
  vector axis = {0, 0, 1};
  quaternion k[4];
  for (int i = 0; i < 4; ++i) k[i] = turn(0.4f * static_cast<float>(i), axis);
  for (double t = 0; t <= 1.0; t += 0.125) {
    quaternion out;
    q_bezier(&k[0], &k[1], &k[2], &k[3], t, &out);
    EXPECT_NEAR(q_len_square(&out), 1.0f, 2e-3f);
    EXPECT_NEAR(out.x, 0.0f, 1e-6f);
    EXPECT_NEAR(out.y, 0.0f, 1e-6f);
    float angle = 2 * std::atan2(out.z, out.w);
    // The keys sit at 0, 0.4, 0.8 and 1.2, and the curve spans the middle pair: t = 0.5 gives 0.6.
    EXPECT_NEAR(angle, 0.4f * (1 + static_cast<float>(t)), 1e-3f);
  }
}

TEST(QuaternionHelpers, DoubleBisectControl) {
  quaternion p = turn(0.2f, {1, 0, 0}), q = turn(0.6f, {1, 0, 0});
  quaternion d;
  // Doubling goes as far past q as p lies before it: 0.6 + (0.6 - 0.2) = 1.0.
  q_double(&p, &q, &d);
  // p reflected through q: the turn by 1.0 about the same axis.
  quaternion e = turn(1.0f, {1, 0, 0});
  expect_quaternion(d, e.x, e.y, e.z, e.w);
  quaternion b;
  q_bisect(&p, &e, &b);
  expect_quaternion(b, q.x, q.y, q.z, q.w);
  quaternion c;
  // With evenly spaced keys, doubling p through q already gives e, and the control point expected
  // is e itself.
  q_bezier_control(&p, &q, &e, &c);
  expect_quaternion(c, e.x, e.y, e.z, e.w);
}

TEST(QuaternionExtras, VectorToVector) {
  vector from = {1, 0, 0}, to = {0, 1, 0};
  quaternion q;
  q_v1_v2_q(&from, &to, &q);
  vector v = from;
  q_rot_v(&q, &v);
  expect_vector(v, to);
  // A unit vector whose dot with itself rounds above 1.
  vector u = {0.0776335001f, 0.692621827f, -0.161610961f};
  float l = std::sqrt(u.x * u.x + u.y * u.y + u.z * u.z);
  u = {u.x / l, u.y / l, u.z / l};
  q_v1_v2_q(&u, &u, &q);
  expect_quaternion(q, 0, 0, 0, 1);
}

TEST(QuaternionExtras, LerpAndMid) {
  quaternion p = turn(0.2f, {0, 1, 0}), q = turn(1.0f, {0, 1, 0});
  quaternion out;
  // The ends are 0.4 apart as 4-d vectors, so their plain average would have length cos(0.2),
  // about 0.98. The unit result expected here needs more than a plain average.
  q_lerp(&p, &q, &out, 0.5);
  quaternion e = turn(0.6f, {0, 1, 0});
  expect_quaternion(out, e.x, e.y, e.z, e.w);
  q_mid(&p, &q, &out);
  expect_quaternion(out, e.x, e.y, e.z, e.w);

  quaternion m;
  q_minus(&p, &m);
  q_lerp(&p, &m, &out, 0.25);
  expect_quaternion(out, 0.5f * p.x, 0.5f * p.y, 0.5f * p.z, 0.5f * p.w);
  // p and -p cancel in the middle, so no direction is defined there; only a finite w is asked for.
  q_mid(&p, &m, &out);
  EXPECT_TRUE(std::isfinite(out.w));
}

}  // namespace
}  // namespace orvane
