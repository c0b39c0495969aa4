/*
 * Tests the light model from its parts up: the roll-off curve, the distance factor, the soft spot
 * edge and the cone, then get_intensity, which turns a light and a surface point into a colour and
 * a light vector. Its return value is separate from the colour: an ambient light gives its colour
 * with 0, and a point outside a spot's cone gives black with 1. Preset values such as 9 and 7 in
 * the outputs show whether a call wrote them.
 */
#include "scene/light_model.h"

#include <gtest/gtest.h>

#include <cmath>

namespace orvane {
namespace {

constexpr float kDeg = static_cast<float>(M_PI / 180);

// The three channels differ, so a swapped one shows. Fields not set stay zero: no distance
// falloff, no callback, position at the origin.
light_parameters make_light(int type) {
  light_parameters p = {};
  p.on = 1;
  p.type = type;
  p.colour = {1.0f, 0.5f, 0.25f};
  return p;
}

void expect_vector(const vector& v, const vector& e, float tol = 1e-6f) {
  EXPECT_NEAR(v.x, e.x, tol);
  EXPECT_NEAR(v.y, e.y, tol);
  EXPECT_NEAR(v.z, e.z, tol);
}

// The curve is (1 - x) ^ g with x held to 0 ... 1: 0.75 ^ 2 = 0.5625, and 0.5 ^ -1 = 2.
TEST(RollOff, GammaTable) {
  struct {
    double x, g;
    float expected;
  } cases[] = {{0.25, 2, 0.5625f}, {1.5, 2, 0.0f}, {-0.1, 2, 1.0f}, {0.5, 1, 0.5f},
               {0.5, -1, 2.0f},    {0.0, 3, 1.0f}, {1.0, 2, 0.0f}};
  for (const auto& c : cases) EXPECT_FLOAT_EQ(rolloffgamma(c.x, c.g), c.expected) << c.x;
}

// The factor is (1 - distance / falloff_distance) ^ edge, with edge held to -1 ... 1. Halfway, an
// edge of 2 gives 0.5 and not 0.25, and -3 gives 2 and not 8.
TEST(RollOff, DistanceFactor) {
  light_parameters p = make_light(kPointLight);
  p.distance_falloff = 1;
  p.falloff_distance = 10;
  struct {
    double edge;
    vector point;
    float expected;
  } cases[] = {
      {1, {5, 0, 0}, 0.5f},    {1, {12, 0, 0}, 1.0f},  // beyond: 1, not 0
      {2, {5, 0, 0}, 0.5f},                            // exponent clamped to 1
      {-3, {0, 5, 0}, 2.0f},                           // clamped to -1
      {0.5, {0, 0, 10}, 1.0f},                         // at the distance itself
  };
  for (const auto& c : cases) {
    p.edge = c.edge;
    EXPECT_FLOAT_EQ(getIntensityDistance(&p, &c.point), c.expected) << c.edge;
  }
  p.falloff_distance = 1e-6;
  vector near = {0.0f, 0.0f, 0.0f};
  EXPECT_EQ(getIntensityDistance(&p, &near), 1.0f);
}

// The distance 10 is still below 10.0000001, so comparing the distances does not catch this point.
// With t rounded to 1, 1 - t is 0, and 0 to the power -1 would be infinite.
TEST(RollOff, NegativeExponentJustShortOfTheDistanceStaysFinite) {
  light_parameters p = make_light(kPointLight);
  p.distance_falloff = 1;
  p.falloff_distance = 10.0000001;  // the float distance 10 rounds to t = 1
  p.edge = -1;
  vector point = {10, 0, 0};
  float f = getIntensityDistance(&p, &point);
  EXPECT_TRUE(std::isfinite(f));
  EXPECT_EQ(f, 1.0f);
}

// The curve ends at about 0.0001, not at 0, so full darkness comes from the cone test and not from
// this polynomial.
TEST(SoftEdge, Polynomial) {
  EXPECT_EQ(g_int(0), 1.0f);
  EXPECT_FLOAT_EQ(g_int(0.5), 0.5000125f);
  EXPECT_NEAR(g_int(1), 0.0001f, 1e-6f);
}

TEST(SpotCone, FullInsideFadeAtTheEdgeNothingOutside) {
  light_parameters p = make_light(kSpotLight);
  p.cone_angle = 30;
  p.edge = 0.2;
  p.direction = {0, 0, 1};
  // Builds a unit vector that many degrees off the axis. It captures p by reference, so later
  // changes of edge take effect. With edge 0.2 the fade covers the outer fifth of the cone, 24 to
  // 30 degrees, which puts 27 halfway.
  auto at = [&](float degrees) {
    vector l = {std::sin(degrees * kDeg), 0, std::cos(degrees * kDeg)};
    return getDirectedIntensity(&p, &l);
  };
  EXPECT_EQ(at(0), 1.0f);
  EXPECT_EQ(at(23.9f), 1.0f);
  EXPECT_NEAR(at(27), g_int(0.5), 1e-4f);
  EXPECT_EQ(at(30.1f), 0.0f);
  EXPECT_EQ(at(95), 0.0f);
  // Edge 0: a hard cone; above 1: hard again.
  p.edge = 0;
  EXPECT_EQ(at(29.9f), 1.0f);
  p.edge = 1.5;
  EXPECT_EQ(at(29.9f), 1.0f);
  // Edge 1 fades from the axis outwards.
  p.edge = 1;
  EXPECT_NEAR(at(15), g_int(0.5), 1e-4f);
}

// Rounding can take the dot product of a float unit vector with itself just above 1, where acos
// gives NaN.
TEST(SpotCone, AxisCosineAboveOneIsNotNaN) {
  light_parameters p = make_light(kSpotLight);
  p.cone_angle = 10;
  p.direction = {0.0776335001f, 0.692621827f, -0.161610961f};
  float len = std::sqrt(p.direction.x * p.direction.x + p.direction.y * p.direction.y +
                        p.direction.z * p.direction.z);
  p.direction = {p.direction.x / len, p.direction.y / len, p.direction.z / len};
  EXPECT_EQ(getDirectedIntensity(&p, &p.direction), 1.0f);
}

// Being off is decided before the type matters: even type 9 gives black and 0, and l is left
// untouched.
TEST(Intensity, OffLightIsBlackWhateverItsType) {
  for (int type : {0, 1, 2, 3, 4, 5, 6, 9}) {
    light_parameters p = make_light(type);
    p.on = 0;
    vector point = {1, 2, 3}, normal = {0, 0, 1}, refl = {0, 0, 1};
    vector colour = {9, 9, 9}, l = {7, 7, 7};
    EXPECT_EQ(get_intensity(&p, &point, &normal, &refl, &colour, &l), 0);
    expect_vector(colour, {0, 0, 0});
    expect_vector(l, {7, 7, 7});
  }
}

TEST(Intensity, PointLight) {
  light_parameters p = make_light(kPointLight);
  p.position = {0, 0, 10};
  vector point = {0, 0, 5}, normal = {0, 0, 1}, refl = {0, 0, 1}, colour, l;
  EXPECT_EQ(get_intensity(&p, &point, &normal, &refl, &colour, &l), 1);
  expect_vector(l, {0, 0, -1});  // from the light toward the point
  expect_vector(colour, p.colour);

  p.distance_falloff = 1;
  p.falloff_distance = 10;
  p.edge = 1;
  // The point is 5 from the light with a falloff distance of 10, so the colour is halved.
  EXPECT_EQ(get_intensity(&p, &point, &normal, &refl, &colour, &l), 1);
  expect_vector(colour, {0.5f, 0.25f, 0.125f});

  // At the light itself the light vector stays zero.
  EXPECT_EQ(get_intensity(&p, &p.position, &normal, &refl, &colour, &l), 1);
  expect_vector(l, {0, 0, 0});
}

TEST(Intensity, SpotLight) {
  light_parameters p = make_light(kSpotLight);
  p.position = {0, 0, 0};
  p.direction = {0, 0, 1};
  p.cone_angle = 30;
  p.edge = 0.2;
  vector point = {0, 0, 5}, refl = {0, 0, 1}, colour, l;
  vector away = {0, 0, 1};  // normal . L > 0
  EXPECT_EQ(get_intensity(&p, &point, &away, &refl, &colour, &l), 1);
  expect_vector(colour, p.colour);
  // L runs from the light to the point, so this normal gives normal . L = -1 and the spot is
  // rejected with 0. The light vector is written all the same.
  vector facing = {0, 0, -1};
  colour = {9, 9, 9};
  EXPECT_EQ(get_intensity(&p, &point, &facing, &refl, &colour, &l), 0);
  expect_vector(colour, {0, 0, 0});
  expect_vector(l, {0, 0, 1});
  // Outside the cone: black, still directed.
  vector side = {5, 0, 1};
  // This normal passes the normal . L test, so the black comes from the cone: the point lies about
  // 79 degrees off the axis, against a limit of 30.
  vector n = {1, 0, 0};
  EXPECT_EQ(get_intensity(&p, &side, &n, &refl, &colour, &l), 1);
  expect_vector(colour, {0, 0, 0});
}

TEST(Intensity, AmbientLeavesTheLightVector) {
  light_parameters p = make_light(kAmbientLight);
  vector point = {1, 1, 1}, normal = {0, 0, 1}, refl = {0, 0, 1}, colour, l = {7, 7, 7};
  EXPECT_EQ(get_intensity(&p, &point, &normal, &refl, &colour, &l), 0);
  expect_vector(colour, p.colour);
  expect_vector(l, {7, 7, 7});
}

// The position serves as a direction: it is normalised as it stands, (0, 3, 4) / 5, and the point
// at x = 100 has no influence.
TEST(Intensity, DirectionalLight) {
  light_parameters p = make_light(kDirectionalLight);
  p.position = {0, 3, 4};
  vector point = {100, 0, 0}, normal = {0, 0, 1}, refl = {0, 0, 1}, colour, l;
  EXPECT_EQ(get_intensity(&p, &point, &normal, &refl, &colour, &l), 1);
  expect_vector(l, {0, 0.6f, 0.8f});
  expect_vector(colour, p.colour);
}

// Counts its calls through user and returns the normal's z as blue, which shows that both
// arguments reach the callback.
int half_colour(light_parameters* p, vector*, vector* normal, vector*, void* user, vector* out) {
  *static_cast<int*>(user) += 1;
  *out = {p->colour.x / 2, p->colour.y / 2, normal->z};
  return 1;
}

TEST(Intensity, CallbackLight) {
  light_parameters p = make_light(kCallbackLight);
  int calls = 0;
  p.callback = half_colour;
  p.user_data = &calls;
  p.position = {0, 0, 2};
  vector point = {0, 0, 0}, normal = {0, 0, 0.5f}, refl = {0, 0, 1}, colour, l;
  EXPECT_EQ(get_intensity(&p, &point, &normal, &refl, &colour, &l), 1);
  EXPECT_EQ(calls, 1);
  expect_vector(colour, {0.5f, 0.25f, 0.5f});
  expect_vector(l, {0, 0, -1});
}

// make_light leaves the callback null, so a callback type has nothing to call. The preset 9s show
// that black is really written.
TEST(Intensity, ReservedUnknownAndCallbackless) {
  // These would leave the outputs as the caller had them; they give black and 0.
  for (int type : {4, 5, 6, 7, -1}) {
    light_parameters p = make_light(type);
    vector point = {0, 0, 0}, normal = {0, 0, 1}, refl = {0, 0, 1};
    vector colour = {9, 9, 9}, l = {7, 7, 7};
    EXPECT_EQ(get_intensity(&p, &point, &normal, &refl, &colour, &l), 0) << type;
    expect_vector(colour, {0, 0, 0});
  }
}

}  // namespace
}  // namespace orvane
