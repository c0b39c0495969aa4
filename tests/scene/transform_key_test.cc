/*
 * Checks the matrix built from a transform state and the interpolation between keys, against
 * closed-form values, Eigen and seeded random keys. The interpolation calls take four keys in
 * order: one before, the start, the end and one after. The time t runs from 0 to 1 between the
 * middle two, while the outer two shape the tangents and may be null. Results go into an out
 * argument, which many tests fill with odd values first, so that a field left unwritten can be
 * told from one that was written.
 */
#include "scene/transform_key.h"

#include <gtest/gtest.h>

#include <Eigen/Geometry>
#include <cmath>
#include <random>

#include "scene/quaternion.h"

namespace orvane {
namespace {

constexpr float kPi = static_cast<float>(M_PI);

// A tolerance of 0 asks for equal values, which is how the tests check that a key is handed back
// as it was and not recomputed.
void expect_vector(const vector& v, const vector& e, float tol = 1e-5f) {
  EXPECT_NEAR(v.x, e.x, tol);
  EXPECT_NEAR(v.y, e.y, tol);
  EXPECT_NEAR(v.z, e.z, tol);
}

// Angle and up are stored side by side and nothing here makes them agree. A caller who wants a
// consistent roll of a must pass up as {-sin a, cos a, 0} too.
transform_state pose(vector position, vector forward, vector up, float angle = 0,
                     vector scale = {1, 1, 1}) {
  return {position, forward, up, angle, scale};
}

vector map_point(const matrix m, vector p) {
  vector out;
  matrix_multiply_vector(m, &p, &out);
  return out;
}

TEST(TransformStateMatrix, ScaleThenRollThenTranslate) {
  float a = 0.7f;
  // This up is +y turned by a about z, so it agrees with the angle field.
  transform_state s = pose({5, 6, 7}, {0, 0, 1}, {-std::sin(a), std::cos(a), 0}, a, {2, 3, 4});
  matrix m;
  transform_state_to_matrix(&s, m);
  // +y is scaled by 3, turned onto up, then moved.
  expect_vector(map_point(m, {0, 1, 0}), {5 - 3 * std::sin(a), 6 + 3 * std::cos(a), 7});
  // +x is scaled by 2 and lands on {cos a, sin a}, at right angles to up. +z below is untouched by
  // the roll: 7 + 4 = 11.
  expect_vector(map_point(m, {1, 0, 0}), {5 + 2 * std::cos(a), 6 + 2 * std::sin(a), 7});
  expect_vector(map_point(m, {0, 0, 1}), {5, 6, 11});
}

TEST(TransformStateMatrix, UpAlongXGivesExactZeros) {
  // Up along +x is a roll of -90 degrees. A float cosine of that angle leaves a residue of about
  // 4e-8, so the exact zeros below cannot come from plain trigonometry.
  transform_state s = pose({0, 0, 0}, {0, 0, 1}, {1, 0, 0});
  matrix m;
  transform_state_to_matrix(&s, m);
  EXPECT_EQ(m[0], 0.0f);
  EXPECT_EQ(m[5], 0.0f);
  expect_vector(map_point(m, {0, 1, 0}), {1, 0, 0});
}

TEST(TransformStateMatrix, RollMatchesEigen) {
  std::mt19937 gen(3);
  std::uniform_real_distribution<float> d(-1, 1);
  for (int i = 0; i < 50; ++i) {
    vector up = {d(gen), d(gen), 0};
    // Very short ups, and those almost along x, are skipped, so fewer than 50 rolls may be
    // compared.
    if (vector_length(&up) < 0.1f || std::fabs(up.y) < 1.5e-4f) continue;
    transform_state s = pose({0, 0, 0}, {0, 0, 1}, up);
    matrix m;
    transform_state_to_matrix(&s, m);
    // The roll is measured from +y, counterclockwise: up {0, 1} gives 0 and up {-1, 0} gives pi /
    // 2.
    float angle = std::atan2(-up.x, up.y);
    // Eigen turns column vectors; for row vectors the matrix is transposed.
    Eigen::Matrix3f r = Eigen::AngleAxisf(angle, Eigen::Vector3f::UnitZ()).toRotationMatrix();
    for (int row = 0; row < 3; ++row)
      for (int col = 0; col < 3; ++col) EXPECT_NEAR(m[4 * row + col], r(col, row), 1e-5f);
  }
}

TEST(TransformStateMatrix, UnnormalisedUpAndIgnoredAngle) {
  // Up has length 5 and the angle is 1, yet the points must map onto themselves: only the
  // direction of up counts, and the angle field has no effect on the matrix.
  transform_state s = pose({0, 0, 0}, {1, 0, 0}, {0, 5, 0}, 1.0f);
  matrix m;
  transform_state_to_matrix(&s, m);
  expect_vector(map_point(m, {1, 2, 3}), {1, 2, 3});
}

TEST(PositionKey, EndsAndOutOfRange) {
  vector p0 = {-1, 0, 0}, p1 = {0, 0, 0}, p2 = {1, 2, 0}, p3 = {3, 2, 1};
  // Outside 0 to 1 the result is the start key on both sides, not the nearer end: 1.5 gives p1,
  // not p2. The value 1.0 still counts as inside and gives p2.
  struct {
    double t;
    vector expected;
  } cases[] = {{0.0, p1}, {1.0, p2}, {1.5, p1}, {-0.25, p1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.t);
    vector out = {9, 9, 9};
    interpolate_position_key(&p0, &p1, &p2, &p3, c.t, &out);
    expect_vector(out, c.expected, 0.0f);
  }
  vector out = {9, 9, 9};
  // Without an end key there is no segment, so the start key is the answer for a t inside the
  // range as well.
  interpolate_position_key(&p0, &p1, nullptr, &p3, 0.5, &out);
  expect_vector(out, p1, 0.0f);
}

TEST(PositionKey, EqualPositionsStayPut) {
  // The segment has no length, so the distant neighbours must not pull the curve into a loop: the
  // point stays exactly on p1.
  vector p0 = {-4, 1, 0}, p1 = {1, 1, 1}, p3 = {8, -3, 2};
  for (double t : {0.1, 0.5, 0.9}) {
    vector out;
    interpolate_position_key(&p0, &p1, &p1, &p3, t, &out);
    expect_vector(out, p1, 0.0f);
  }
}

TEST(PositionKey, NoNeighboursFollowsTheChord) {
  vector p1 = {1, 1, 0}, p2 = {4, 5, 2};
  vector prev = p1;
  // Ten steps of 0.1 add up to slightly less than 1.0 in double, so a last pass runs just short of
  // the end key.
  for (double t = 0.1; t < 1.0; t += 0.1) {
    vector out;
    interpolate_position_key(nullptr, &p1, &p2, nullptr, t, &out);
    // On the line from p1 to p2, moving forward.
    float k = (out.x - p1.x) / 3.0f;
    // k is read back from x, so this checks the line but not the pace along it. With p2 - p1 = {3,
    // 4, 2}, y must be 1 + 4k and z must be 2k.
    expect_vector(out, {p1.x + 3 * k, p1.y + 4 * k, p1.z + 2 * k});
    EXPECT_GT(out.x, prev.x);
    prev = out;
  }
  // Both tangents are p2 - p1: the Hermite sum is then the chord at t.
  vector mid;
  // At 0.5 the tangent weights are 0.125 and -0.125, so equal tangents cancel and the midpoint is
  // left.
  interpolate_position_key(nullptr, &p1, &p2, nullptr, 0.5, &mid);
  expect_vector(mid, {2.5f, 3, 1});
}

TEST(PositionKey, TangentsFollowTheNeighbours) {
  // A neighbour before p1 on the far side bends the curve away from the chord.
  vector p0 = {0, -10, 0}, p1 = {0, 0, 0}, p2 = {10, 0, 0};
  vector out;
  interpolate_position_key(&p0, &p1, &p2, nullptr, 0.25, &out);
  EXPECT_GT(out.y, 0.0f);
  // h10 at 0.25 times |p1 - p2| along the unit chord (p2 - p0), plus the end terms.
  float t = 0.25f, s = t * t, c = s * t;
  float h01 = 3 * s - 2 * c, h10 = c - 2 * s + t, h11 = c - s;
  // The chord p2 - p0 is {10, 10, 0}, so each part of its unit vector is sqrt(0.5). The start
  // tangent is then {7.07, 7.07, 0}, and y at 0.25 is 0.1406 * 7.07, about 0.99. With no key after
  // p2, the end tangent is p2 - p1.
  float r = std::sqrt(0.5f);
  expect_vector(out, {h01 * 10 + h10 * 10 * r + h11 * 10, h10 * 10 * r, 0}, 1e-4f);
}

TEST(PositionKey, TangentMatricesCarryTheTangents) {
  vector p0 = {0, -10, 0}, p1 = {0, 0, 0}, p2 = {10, 0, 0}, p3 = {10, 10, 0};
  matrix id;
  identity_matrix(id);
  vector plain, with_identity;
  interpolate_position_key(&p0, &p1, &p2, &p3, 0.3, &plain);
  interpolate_position_key_tangents(&p0, &p1, &p2, &p3, id, id, 0.3, &with_identity);
  expect_vector(with_identity, plain, 0.0f);

  // Zero tangents (a matrix that scales them away) give the pure blend of the ends.
  matrix zero;
  scale_matrix(zero, 0, 0, 0);
  vector out;
  interpolate_position_key_tangents(&p0, &p1, &p2, &p3, zero, zero, 0.5, &out);
  expect_vector(out, {5, 0, 0});
  // Only one matrix given: the other tangent stays.
  vector one;
  // Both tangents lean 45 degrees here, so the one that is left moves y by 0.125 * 7.07, about
  // 0.88 in size.
  interpolate_position_key_tangents(&p0, &p1, &p2, &p3, nullptr, zero, 0.5, &one);
  EXPECT_NE(one.y, 0.0f);
}

TEST(ScaleAndOriginKeys, UseTheirOwnVectors) {
  transform_state k1 = pose({0, 0, 0}, {0, 0, 1}, {0, 1, 0}, 0, {1, 1, 1});
  // The position differs from the scale on every axis, so a result blended from the wrong vector
  // would show: the middle of the positions is 4.5.
  transform_state k2 = pose({9, 9, 9}, {0, 0, 1}, {0, 1, 0}, 0, {3, 1, 5});
  vector out;
  interpolate_scale_key(nullptr, &k1, &k2, nullptr, 0.5, &out);
  expect_vector(out, {2, 1, 3});
  interpolate_scale_key(nullptr, &k1, nullptr, nullptr, 0.5, &out);
  expect_vector(out, {1, 1, 1}, 0.0f);

  transform_origin_state r1 = {k1, {0, 0, 0}}, r2 = {k2, {4, -2, 0}};
  interpolate_local_origin_key(nullptr, &r1, &r2, nullptr, 0.5, &out);
  expect_vector(out, {2, -1, 0});
}

TEST(AngleKey, Cases) {
  auto key = [](float a) { return pose({0, 0, 0}, {0, 0, 1}, {0, 1, 0}, a); };
  transform_state k0 = key(-1), k1 = key(0), k2 = key(2 * kPi), k3 = key(3);
  float out = 99;
  // Angles are not wrapped: 0 to 2 pi goes through pi.
  interpolate_angle_key(nullptr, &k1, &k2, nullptr, 0.5, &out);
  EXPECT_NEAR(out, kPi, 1e-5f);
  interpolate_angle_key(&k0, &k1, nullptr, &k3, 0.5, &out);
  EXPECT_EQ(out, 0.0f);
  out = 99;
  // Past the end nothing is written, unlike the position keys, which return the start. A missing
  // end key, as above, does write the start angle.
  interpolate_angle_key(&k0, &k1, &k2, &k3, 1.01, &out);
  EXPECT_EQ(out, 99.0f);
  interpolate_angle_key(&k0, &k1, &k1, &k3, 0.5, &out);
  EXPECT_EQ(out, 0.0f);
  // Plain-difference tangents: a0 = -1, a3 = 3 on the segment 0 to 2 pi.
  interpolate_angle_key(&k0, &k1, &k2, &k3, 0.25, &out);
  float t = 0.25f, s = t * t, c = s * t;
  // The tangents are k2 - k0 = 2 pi + 1 and k3 - k1 = 3, taken without scaling to the segment.
  float expected = (3 * s - 2 * c) * 2 * kPi + (c - 2 * s + t) * (2 * kPi + 1) + (c - s) * 3;
  EXPECT_NEAR(out, expected, 1e-5f);
}

TEST(PositionKeyTangents, Cases) {
  vector p1 = {1, 1, 1}, p2 = {4, 5, 9};
  vector t1 = {7, 7, 7}, t2 = {7, 7, 7};
  // Without an end key both tangents stay as the caller left them, so a caller must set them
  // beforehand.
  get_position_key_tangents(nullptr, &p1, nullptr, nullptr, &t1, &t2);
  expect_vector(t1, {7, 7, 7}, 0.0f);

  // Coinciding keys have no direction; both tangents then get a fixed vector along x instead of
  // zero or NaN.
  get_position_key_tangents(nullptr, &p1, &p1, nullptr, &t1, &t2);
  expect_vector(t1, {100, 0, 0}, 0.0f);
  expect_vector(t2, {100, 0, 0}, 0.0f);

  // A neighbour on the far end: the segment itself, in three dimensions.
  get_position_key_tangents(&p2, &p1, &p2, nullptr, &t1, &t2);
  expect_vector(t1, {3, 4, 8}, 0.0f);
  expect_vector(t2, {3, 4, 8}, 0.0f);

  // General case: planar chords scaled to the planar segment length 5.
  vector p0 = {1, -2, 0}, p3 = {4, 9, 0};
  // The chords are {3, 7} and {3, 8} in the plane, with lengths sqrt(58) and sqrt(73). Depth is
  // dropped: z is 0 although p1 and p2 are 8 apart in z.
  get_position_key_tangents(&p0, &p1, &p2, &p3, &t1, &t2);
  expect_vector(t1, {3 * 5 / std::sqrt(58.0f), 7 * 5 / std::sqrt(58.0f), 0});
  expect_vector(t2, {3 * 5 / std::sqrt(73.0f), 8 * 5 / std::sqrt(73.0f), 0});
}

TEST(PosOrientKey, LastKeyCopiesAllButTheAngle) {
  transform_state k1 = pose({1, 2, 3}, {1, 0, 0}, {0, 0, 1}, 0.5f, {2, 2, 2});
  transform_state out = pose({0, 0, 0}, {0, 0, 0}, {0, 0, 0}, 7.0f, {0, 0, 0});
  interpolate_pos_orient_key(nullptr, &k1, nullptr, nullptr, 0.5, &out);
  expect_vector(out.position, k1.position, 0.0f);
  expect_vector(out.forward, k1.forward, 0.0f);
  expect_vector(out.up, k1.up, 0.0f);
  expect_vector(out.scale, k1.scale, 0.0f);
  // The orientation variant leaves the angle alone on the last key; the angle variant below copies
  // it too.
  EXPECT_EQ(out.angle, 7.0f);

  transform_state copy = out;
  interpolate_pos_angle_key(nullptr, &k1, nullptr, nullptr, 0.5, &copy);
  EXPECT_EQ(copy.angle, 0.5f);
}

TEST(PosOrientKey, OppositeUpsRollInThePlane) {
  transform_state k1 = pose({0, 0, 0}, {0, 0, 1}, {0, 1, 0});
  transform_state k2 = pose({2, 0, 0}, {0, 0, 1}, {0, -1, 0});
  // The odd forward must survive: when the ups are opposite, only the roll is interpolated and
  // forward is not written.
  transform_state out = pose({0, 0, 0}, {0.25f, 0.5f, 0.75f}, {0, 0, 0}, 0);
  interpolate_pos_orient_key(nullptr, &k1, &k2, nullptr, 0.5, &out);
  // Angles from the up vectors: atan2(-0, -1) = -pi for the second, so the
  // middle is -pi / 2.
  EXPECT_NEAR(out.angle, -kPi / 2, 1e-5f);
  expect_vector(out.up, {1, 0, 0});
  EXPECT_EQ(out.up.z, 0.0f);
  expect_vector(out.forward, {0.25f, 0.5f, 0.75f}, 0.0f);
  expect_vector(out.position, {1, 0, 0});
}

TEST(PosOrientKey, TakesTheShorterWayRound) {
  // 170 and 190 degrees about y: the short way passes through 180, where
  // forward is -z; without aligning signs it would swing back through +z.
  auto about_y = [](float degrees) {
    float a = degrees * kPi / 180;
    return pose({0, 0, 0}, {std::sin(a), 0, std::cos(a)}, {0, 1, 0});
  };
  transform_state k1 = about_y(170), k2 = about_y(190);
  transform_state out = k1;
  interpolate_pos_orient_key(nullptr, &k1, &k2, nullptr, 0.5, &out);
  expect_vector(out.forward, {0, 0, -1}, 1e-4f);
  expect_vector(out.up, {0, 1, 0}, 1e-4f);
}

TEST(PosOrientKey, PropertyKeysComeBackAndFramesStayUnit) {
  std::mt19937 gen(11);
  std::uniform_real_distribution<float> d(-1, 1);
  auto random_key = [&]() {
    vector f = {d(gen), d(gen), d(gen)};
    vector_normalize(&f);
    // Two cross products turn the random helper into an up at right angles to f. The angle stays 0
    // and does not match that up, so the frame has to come from the vectors.
    vector helper = {d(gen), d(gen), d(gen)};
    vector side, up;
    vector_cross(&helper, &f, &side);
    vector_normalize(&side);
    vector_cross(&f, &side, &up);
    vector_normalize(&up);
    return pose({d(gen) * 10, d(gen) * 10, d(gen) * 10}, f, up, 0,
                {1 + d(gen) * 0.5f, 1 + d(gen) * 0.5f, 1 + d(gen) * 0.5f});
  };
  for (int run = 0; run < 200; ++run) {
    SCOPED_TRACE(run);
    transform_state k[4] = {random_key(), random_key(), random_key(), random_key()};
    transform_state out = k[0];
    interpolate_pos_orient_key(&k[0], &k[1], &k[2], &k[3], 0.0, &out);
    expect_vector(out.position, k[1].position, 1e-4f);
    expect_vector(out.scale, k[1].scale, 1e-5f);
    expect_vector(out.forward, k[1].forward, 1e-4f);
    expect_vector(out.up, k[1].up, 1e-4f);
    interpolate_pos_orient_key(&k[0], &k[1], &k[2], &k[3], 1.0, &out);
    expect_vector(out.position, k[2].position, 1e-4f);
    expect_vector(out.scale, k[2].scale, 1e-5f);
    // Opposite ups are rolled in the plane without writing forward, as tested above, so nearly
    // opposite pairs are left out of this check of the end frame.
    if (vector_dot(&k[1].up, &k[2].up) > -0.999f) {
      expect_vector(out.forward, k[2].forward, 1e-4f);
      expect_vector(out.up, k[2].up, 1e-4f);
    }
    for (double t = 0.125; t < 1.0; t += 0.125) {
      interpolate_pos_orient_key(&k[0], &k[1], &k[2], &k[3], t, &out);
      EXPECT_NEAR(vector_length(&out.forward), 1.0f, 1e-5f);
      EXPECT_NEAR(vector_length(&out.up), 1.0f, 1e-5f);
      // Still a rigid frame: forward and up stay perpendicular.
      EXPECT_NEAR(vector_dot(&out.forward, &out.up), 0.0f, 1e-3f);
    }
  }
}

TEST(PosAngleKey, RollDrivesUpAndForwardStays) {
  transform_state k1 = pose({0, 0, 0}, {0, 0, 1}, {0, 1, 0}, 0);
  transform_state k2 = pose({4, 0, 0}, {0, 0, 1}, {0, 1, 0}, kPi, {3, 3, 3});
  // Forward starts as a vector that neither key holds, to show that it is left alone. Up must come
  // from the angle: pi / 2 gives {-1, 0, 0}, although both keys store {0, 1, 0}.
  transform_state out = pose({0, 0, 0}, {0.5f, 0.5f, 0}, {0, 0, 0}, 0);
  interpolate_pos_angle_key(nullptr, &k1, &k2, nullptr, 0.5, &out);
  EXPECT_NEAR(out.angle, kPi / 2, 1e-5f);
  expect_vector(out.up, {-1, 0, 0});
  expect_vector(out.forward, {0.5f, 0.5f, 0}, 0.0f);
  expect_vector(out.position, {2, 0, 0});
  expect_vector(out.scale, {2, 2, 2});
}

TEST(PosAngleKey, PropertyKeysComeBack) {
  std::mt19937 gen(5);
  std::uniform_real_distribution<float> d(-3, 3);
  for (int run = 0; run < 100; ++run) {
    transform_state k[4];
    for (auto& key : k)
      key = pose({d(gen), d(gen), d(gen)}, {0, 0, 1}, {0, 1, 0}, d(gen), {d(gen), d(gen), 1});
    transform_state out = k[0];
    interpolate_pos_angle_key(&k[0], &k[1], &k[2], &k[3], 0.0, &out);
    EXPECT_NEAR(out.angle, k[1].angle, 1e-5f);
    expect_vector(out.position, k[1].position, 1e-5f);
    // All keys store up as {0, 1, 0}, so this only holds if up is rebuilt from the angle.
    expect_vector(out.up, {-std::sin(k[1].angle), std::cos(k[1].angle), 0}, 1e-6f);
    interpolate_pos_angle_key(&k[0], &k[1], &k[2], &k[3], 1.0, &out);
    EXPECT_NEAR(out.angle, k[2].angle, 1e-5f);
    expect_vector(out.position, k[2].position, 1e-5f);
    expect_vector(out.scale, k[2].scale, 1e-5f);
  }
}

TEST(PosAngleKey, OutMayBeAKey) {
  transform_state k1 = pose({0, 0, 0}, {0, 0, 1}, {0, 1, 0}, 0);
  transform_state k2 = pose({4, 0, 0}, {0, 0, 1}, {0, 1, 0}, 1);
  // The start key is also the output, so writing one field must not spoil the input for the next.
  // At 1.0 it has to end up with the end key's position and angle.
  interpolate_pos_angle_key(nullptr, &k1, &k2, nullptr, 1.0, &k1);
  expect_vector(k1.position, {4, 0, 0});
  EXPECT_NEAR(k1.angle, 1.0f, 1e-6f);
}

}  // namespace
}  // namespace orvane
