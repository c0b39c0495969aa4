/*
 * Tests the per-sample attribute functions, which read span_attribute records and write into slots
 * of the global array R_State. A linear function evaluates a plane, constant + x slope * R_X + y
 * slope * R_Y, at the current sample; a const one takes the constant alone. The return value is
 * the number of records used. Some functions, such as mult_alpha, linear_nz and phong, also read
 * slots filled earlier, so the order of calls matters.
 */
#include "scene/attributes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

namespace orvane {
namespace {

// Both slopes are 0, so even a linear function yields c wherever the sample is.
span_attribute constant(attribute_function f, float c, void* argument = nullptr) {
  return {f, argument, c, 0, 0};
}

class Attributes : public testing::Test {
 protected:
  // R_State is global: without this, a slot set by one test would leak into the next.
  void SetUp() override { r_state_reset(); }
};

TEST_F(Attributes, TemplateValues) {
  R_State[R_RED] = 5;
  r_state_reset();
  for (int k = 0; k < kRStateSlots; ++k) {
    // This slot holds the field mask as integer bits, so its value as a double means nothing; it
    // is read as an int32_t after the loop.
    if (k == R_FIELD) continue;
    double expected = 0;
    if (k == R_ALPHA || k == R_NZ || (k >= R_KR && k <= R_SPB)) expected = 1;
    if (k >= R_GLR && k <= R_GLB) expected = 8;
    EXPECT_EQ(R_State[k], expected) << "slot " << k;
  }
  EXPECT_EQ(r_state_field_mask(), 3);
  int32_t word;
  std::memcpy(&word, &r_state_template()[R_FIELD], sizeof word);
  EXPECT_EQ(word, 3);
  r_state_set_field_mask(1);
  EXPECT_EQ(r_state_field_mask(), 1);
}

// At (3, -2) the plane gives 0.5 + 0.25 * 3 + 0.125 * -2 = 1. The slopes of 100 would throw red
// far off if const_red read them.
TEST_F(Attributes, PlaneValueAtTheSample) {
  R_State[R_X] = 3;
  R_State[R_Y] = -2;
  span_attribute s = {linear_red, nullptr, 0.5f, 0.25f, 0.125f};
  EXPECT_EQ(linear_red(&s), 1);
  EXPECT_DOUBLE_EQ(R_State[R_RED], 0.5 + 0.75 - 0.25);
  span_attribute k = {const_red, nullptr, 0.5f, 100, 100};
  const_red(&k);
  EXPECT_DOUBLE_EQ(R_State[R_RED], 0.5);
}

TEST_F(Attributes, Depth) {
  R_State[R_X] = 0;
  R_State[R_Y] = 0;
  span_attribute s = {linear_Z, nullptr, 10, 0.25f, -0.5f};
  EXPECT_EQ(linear_Z(&s), 1);
  EXPECT_DOUBLE_EQ(R_State[R_Z], 10);
  // The depth range reaches half the sum of the absolute slopes either side of Z: (0.25 + 0.5) / 2
  // = 0.375. Signed slopes would give -0.125 and swap the ends.
  EXPECT_DOUBLE_EQ(R_State[R_ZMAX], 10.375);
  EXPECT_DOUBLE_EQ(R_State[R_ZMIN], 9.625);
  span_attribute c = constant(const_Z, 4);
  const_Z(&c);
  EXPECT_EQ(R_State[R_Z], 4);
  EXPECT_EQ(R_State[R_ZMAX], 4);
  EXPECT_EQ(R_State[R_ZMIN], 4);
}

// One-record functions that write a single value into given slots.
struct single_case {
  const char* name;
  attribute_function f;
  bool linear;
  int slots[3];
};
// The W functions share the U slot; the gray and transparency ones copy one value into three
// slots. A place holding -1 matches no slot.
const single_case kSingles[] = {
    {"linear_WX", linear_WX, true, {R_WX, -1, -1}},
    {"linear_WY", linear_WY, true, {R_WY, -1, -1}},
    {"linear_WZ", linear_WZ, true, {R_WZ, -1, -1}},
    {"const_WX", const_WX, false, {R_WX, -1, -1}},
    {"const_WY", const_WY, false, {R_WY, -1, -1}},
    {"const_WZ", const_WZ, false, {R_WZ, -1, -1}},
    {"linear_green", linear_green, true, {R_GREEN, -1, -1}},
    {"linear_blue", linear_blue, true, {R_BLUE, -1, -1}},
    {"const_green", const_green, false, {R_GREEN, -1, -1}},
    {"const_blue", const_blue, false, {R_BLUE, -1, -1}},
    {"linear_gray", linear_gray, true, {R_RED, R_GREEN, R_BLUE}},
    {"const_gray", const_gray, false, {R_RED, R_GREEN, R_BLUE}},
    {"linear_alpha", linear_alpha, true, {R_ALPHA, -1, -1}},
    {"const_alpha", const_alpha, false, {R_ALPHA, -1, -1}},
    {"linear_trans_red", linear_trans_red, true, {R_TR, -1, -1}},
    {"linear_trans_green", linear_trans_green, true, {R_TG, -1, -1}},
    {"linear_trans_blue", linear_trans_blue, true, {R_TB, -1, -1}},
    {"const_trans_red", const_trans_red, false, {R_TR, -1, -1}},
    {"const_trans_green", const_trans_green, false, {R_TG, -1, -1}},
    {"const_trans_blue", const_trans_blue, false, {R_TB, -1, -1}},
    {"linear_transparency", linear_transparency, true, {R_TR, R_TG, R_TB}},
    {"const_transparency", const_transparency, false, {R_TR, R_TG, R_TB}},
    {"linear_U", linear_U, true, {R_U, -1, -1}},
    {"const_U", const_U, false, {R_U, -1, -1}},
    {"const_V", const_V, false, {R_V, -1, -1}},
    {"linear_W", linear_W, true, {R_U, -1, -1}},
    {"const_W", const_W, false, {R_U, -1, -1}},
    {"linear_nx", linear_nx, true, {R_NX, -1, -1}},
    {"linear_ny", linear_ny, true, {R_NY, -1, -1}},
    {"const_nx", const_nx, false, {R_NX, -1, -1}},
    {"const_ny", const_ny, false, {R_NY, -1, -1}},
};

// Checks that the listed slots get the expected value and that the rest of the state keeps its
// bits, the sample position included.
TEST_F(Attributes, SingleSlotFunctions) {
  for (const single_case& c : kSingles) {
    SCOPED_TRACE(c.name);
    r_state_reset();
    R_State[R_X] = 2;
    R_State[R_Y] = 4;
    double before[kRStateSlots];
    std::memcpy(before, R_State, sizeof before);
    span_attribute s = {c.f, nullptr, 0.5f, 0.25f, -0.0625f};
    EXPECT_EQ(c.f(&s), 1);
    // At (2, 4) a linear function gives 0.5 + 0.25 * 2 - 0.0625 * 4 = 0.75.
    double expected = c.linear ? 0.5 + 0.5 - 0.25 : 0.5;
    for (int k = 0; k < kRStateSlots; ++k) {
      bool written = k == c.slots[0] || k == c.slots[1] || k == c.slots[2];
      if (written)
        EXPECT_DOUBLE_EQ(R_State[k], expected) << "slot " << k;
      else
        EXPECT_EQ(std::memcmp(&R_State[k], &before[k], sizeof(double)), 0) << "slot " << k;
    }
  }
}

TEST_F(Attributes, LinearWKeepsV) {
  R_State[R_V] = 0.7;
  span_attribute s = constant(linear_W, 0.3f);
  linear_W(&s);
  EXPECT_FLOAT_EQ(R_State[R_U], 0.3f);
  EXPECT_EQ(R_State[R_V], 0.7);
}

// These use up one record but store nothing; a stored 5 would show in the comparison.
TEST_F(Attributes, MarkersAndNull) {
  double before[kRStateSlots];
  std::memcpy(before, R_State, sizeof before);
  span_attribute s = constant(null_attribute, 5);
  EXPECT_EQ(null_attribute(&s), 1);
  EXPECT_EQ(soft_shadow(&s), 1);
  EXPECT_EQ(linear_WXYZ(&s), 1);
  EXPECT_EQ(std::memcmp(before, R_State, sizeof before), 0);
}

TEST_F(Attributes, ThreeRecordFunctions) {
  R_State[R_X] = 1;
  R_State[R_Y] = 1;
  // One record per channel: the first function reads the two records after it, whose
  // null_attribute is only a filler. At (1, 1) red is 0.1 + 0.1, green 0.2 + 0.2 and blue 0.3.
  span_attribute s[3] = {{linear_RGB, nullptr, 0.1f, 0.1f, 0},
                         {null_attribute, nullptr, 0.2f, 0, 0.2f},
                         {null_attribute, nullptr, 0.3f, 0, 0}};
  EXPECT_EQ(linear_RGB(s), 3);
  EXPECT_NEAR(R_State[R_RED], 0.2, 1e-7);
  EXPECT_NEAR(R_State[R_GREEN], 0.4, 1e-7);
  EXPECT_NEAR(R_State[R_BLUE], 0.3, 1e-7);

  struct {
    attribute_function f;
    int first;
    bool linear;
  } cases[] = {{const_RGB, R_RED, false},      {linear_trans_RGB, R_TR, true},
               {const_trans_RGB, R_TR, false}, {titler_trans_matte_RGB, R_TR, false},
               {const_KRGB, R_KR, false},      {const_SPRGB, R_SPR, false},
               {const_GLRGB, R_GLR, false}};
  for (const auto& c : cases) {
    r_state_reset();
    // The reset leaves R_Y at 0, so the second record's y slope adds nothing and 0.2 holds for
    // linear and const functions alike.
    R_State[R_X] = 1;
    EXPECT_EQ(c.f(s), 3);
    double plus = c.linear ? 1 : 0;
    EXPECT_NEAR(R_State[c.first], 0.1f + 0.1f * plus, 1e-7);
    EXPECT_NEAR(R_State[c.first + 1], 0.2f, 1e-7);
    EXPECT_NEAR(R_State[c.first + 2], 0.3f, 1e-7);
  }
  // The matte form leaves the colour alone.
  r_state_reset();
  R_State[R_RED] = 1;
  titler_trans_matte_RGB(s);
  EXPECT_EQ(R_State[R_RED], 1);
}

// Each channel is scaled by 1 - transparency, so 0.25 turns 1 into 0.75, and the transparency is
// stored too. The colour has to be in the state before the call.
TEST_F(Attributes, TitlerTransparencyDarkensTheColour) {
  R_State[R_RED] = R_State[R_GREEN] = R_State[R_BLUE] = 1;
  span_attribute s[3] = {constant(titler_trans_RGB, 0.25f), constant(null_attribute, 0.5f),
                         constant(null_attribute, 1)};
  EXPECT_EQ(titler_trans_RGB(s), 3);
  EXPECT_EQ(R_State[R_RED], 0.75);
  EXPECT_EQ(R_State[R_GREEN], 0.5);
  EXPECT_EQ(R_State[R_BLUE], 0);
  EXPECT_EQ(R_State[R_TR], 0.25);
  EXPECT_EQ(R_State[R_TG], 0.5);
  EXPECT_EQ(R_State[R_TB], 1);
}

// mult_alpha scales the alpha already there, 0.5 * 0.5 = 0.25, instead of replacing it. linear_UV
// uses two records, u = 0.25 * 2 and v = 1.
TEST_F(Attributes, MultAlphaAndUV) {
  R_State[R_ALPHA] = 0.5;
  span_attribute m = constant(mult_alpha, 0.5f);
  mult_alpha(&m);
  EXPECT_EQ(R_State[R_ALPHA], 0.25);
  R_State[R_X] = 2;
  span_attribute uv[2] = {{linear_UV, nullptr, 0, 0.25f, 0}, {null_attribute, nullptr, 1, 0, 0}};
  EXPECT_EQ(linear_UV(uv), 2);
  EXPECT_EQ(R_State[R_U], 0.5);
  EXPECT_EQ(R_State[R_V], 1);
}

// Writing NZ completes the normal: a negative z becomes 0, then the vector is scaled to length 1,
// so NX and NY must be set first. A zero vector stays zero, where dividing by its length would
// give NaN.
TEST_F(Attributes, NormalsClampAndNormalise) {
  R_State[R_NX] = 0;
  R_State[R_NY] = 0;
  span_attribute s = constant(const_nz, -0.3f);
  EXPECT_EQ(const_nz(&s), 1);
  EXPECT_EQ(R_State[R_NX], 0);
  EXPECT_EQ(R_State[R_NY], 0);
  EXPECT_EQ(R_State[R_NZ], 0);

  R_State[R_NX] = 3;
  R_State[R_NY] = 0;
  span_attribute z = constant(linear_nz, 4);
  linear_nz(&z);
  EXPECT_DOUBLE_EQ(R_State[R_NX], 0.6);
  EXPECT_DOUBLE_EQ(R_State[R_NZ], 0.8);

  // Clamping comes before scaling: (0, 2, -5) becomes (0, 2, 0), then (0, 1, 0). Scaled first, y
  // would end near 0.37.
  span_attribute n[3] = {constant(linear_nxyz, 0), constant(null_attribute, 2),
                         constant(null_attribute, -5)};
  EXPECT_EQ(linear_nxyz(n), 3);
  EXPECT_EQ(R_State[R_NX], 0);
  EXPECT_EQ(R_State[R_NY], 1);
  EXPECT_EQ(R_State[R_NZ], 0);
}

TEST_F(Attributes, GradientWarpCorners) {
  float corners[12] = {1, 0, 0,   // C0 at (0, 1)
                       0, 1, 0,   // C1 at (1, 1)
                       0, 0, 1,   // C2 at (0, 0)
                       1, 1, 1};  // C3 at (1, 0)
  // The corner colours arrive through the argument pointer and are blended by U and V. In the
  // middle each corner weighs a quarter, so red is (1 + 0 + 0 + 1) / 4 = 0.5.
  span_attribute s = constant(gradient_warp_map, 0, corners);
  struct {
    double u, v;
    float r, g, b;
  } cases[] = {{0, 0, 0, 0, 1}, {1, 1, 0, 1, 0}, {0, 1, 1, 0, 0},
               {1, 0, 1, 1, 1}, {0.5, 0.5, 0.5f, 0.5f, 0.5f}};
  for (const auto& c : cases) {
    R_State[R_U] = c.u;
    R_State[R_V] = c.v;
    EXPECT_EQ(gradient_warp_map(&s), 1);
    EXPECT_EQ(R_State[R_RED], c.r) << c.u << "," << c.v;
    EXPECT_EQ(R_State[R_GREEN], c.g);
    EXPECT_EQ(R_State[R_BLUE], c.b);
  }
}

light_parameters phong_light(int type, vector colour, vector position) {
  light_parameters p = {};
  p.on = 1;
  p.type = type;
  p.colour = colour;
  p.position = position;
  return p;
}

// The ambient colour counts squared: 0.5 * 0.5 * 1 = 0.25, where a single factor would give 0.5.
TEST_F(Attributes, PhongAmbientUsesTheSquare) {
  light_parameters amb = phong_light(kAmbientLight, {0.5f, 0.5f, 0.5f}, {0, 0, 0});
  light_list list = {&amb, nullptr};
  R_State[R_RED] = R_State[R_GREEN] = R_State[R_BLUE] = 1;
  span_attribute s = constant(phong, 0, &list);
  EXPECT_EQ(phong(&s), 1);
  EXPECT_DOUBLE_EQ(R_State[R_RED], 0.25);
  EXPECT_DOUBLE_EQ(R_State[R_BLUE], 0.25);
}

// A channel is (colour * d * K + SP * s) * light. Red comes to (0.25 + 1) * 1 = 1.25, so the
// result is not cut off at 1.
TEST_F(Attributes, PhongDiffuseAndSpecular) {
  // A light straight above the normal: d = 1, s = 1.
  light_parameters point = phong_light(kPointLight, {1, 0.5f, 0.25f}, {0, 0, 10});
  light_list list = {&point, nullptr};
  R_State[R_RED] = R_State[R_GREEN] = R_State[R_BLUE] = 0.5;
  R_State[R_KR] = 0.5;
  R_State[R_SPG] = 0;
  span_attribute s = constant(phong, 0, &list);
  phong(&s);
  // No ambient light: the colour term is 0 x colour, plus the sums.
  EXPECT_DOUBLE_EQ(R_State[R_RED], (0.5 * 1 * 0.5 + 1) * 1);
  EXPECT_DOUBLE_EQ(R_State[R_GREEN], (0.5 + 0) * 0.5);
  EXPECT_DOUBLE_EQ(R_State[R_BLUE], (0.5 + 1) * 0.25);

  // At an angle: the exponent is applied to L . R.
  r_state_reset();
  R_State[R_RED] = 1;
  // The list points at this light, so the move needs no new list. L becomes (0, 0.6, 0.8), and red
  // is 0.8 + 0.8 * 0.8 = 1.44; an exponent of 2.9 would give about 1.32.
  point.position = {0, 3, 4};
  R_State[R_GLR] = 2.9;  // truncated to 2
  phong(&s);
  double d = 0.8;
  double rz = 1.0;  // R = (0, 0, 1) for the normal (0, 0, 1)
  double sp = 0.8 * rz;
  EXPECT_NEAR(R_State[R_RED], (1 * d * 1 + sp * sp * 1) * 1, 1e-6);
}

// With an exponent of 0 the specular power is 1 whatever its base, so a light let through would
// add a full 1. Only the ambient 0.5 * 1 * 1 remains.
TEST_F(Attributes, PhongLightBehindAddsNothing) {
  light_parameters below = phong_light(kDirectionalLight, {1, 1, 1}, {0, 0, -10});
  light_parameters amb = phong_light(kAmbientLight, {1, 1, 1}, {0, 0, 0});
  light_list second = {&amb, nullptr};
  light_list first = {&below, &second};
  R_State[R_RED] = 0.5;
  // Even with a strong specular term, d <= 0 skips the light.
  R_State[R_GLR] = 0;
  span_attribute s = constant(phong, 0, &first);
  phong(&s);
  EXPECT_DOUBLE_EQ(R_State[R_RED], 0.5);
}

TEST_F(Attributes, PhongLightAtTheSampleIsNotNaN) {
  // World position left at 0 and the light at the origin: |L| = 0.
  light_parameters at_origin = phong_light(kPointLight, {1, 1, 1}, {0, 0, 0});
  light_list list = {&at_origin, nullptr};
  R_State[R_RED] = 0.5;
  span_attribute s = constant(phong, 0, &list);
  phong(&s);
  // Normalising L here would divide zero by zero. The light adds nothing instead, and without an
  // ambient light red drops to 0.
  EXPECT_TRUE(std::isfinite(R_State[R_RED]));
  EXPECT_EQ(R_State[R_RED], 0);
}

// The last ambient light in list order wins, 0.5 * 0.5 = 0.25; adding the two squares would give
// 1.25.
TEST_F(Attributes, PhongLaterAmbientReplacesEarlier) {
  light_parameters a1 = phong_light(kAmbientLight, {1, 1, 1}, {0, 0, 0});
  light_parameters a2 = phong_light(kAmbientLight, {0.5f, 0.5f, 0.5f}, {0, 0, 0});
  light_list second = {&a2, nullptr};
  light_list first = {&a1, &second};
  R_State[R_RED] = 1;
  span_attribute s = constant(phong, 0, &first);
  phong(&s);
  EXPECT_DOUBLE_EQ(R_State[R_RED], 0.25);
}

// Negative input gives 0, not the 1 found at 0 itself. From 0 to 1 the checked points lie on 1 - x
// / 2, so 0.5 gives 0.75.
TEST(FalloffTable, RangeAndEnds) {
  EXPECT_EQ(falloff_table_lookup(-0.5f), 0.0f);
  EXPECT_EQ(falloff_table_lookup(0.0f), 1.0f);
  EXPECT_EQ(falloff_table_lookup(1.0f), 0.5f);
  EXPECT_EQ(falloff_table_lookup(0.5f), 0.75f);
  // Past the table's end: its last entry, not a read beyond it.
  EXPECT_EQ(falloff_table_lookup(3.0f), 0.5f);
}

}  // namespace
}  // namespace orvane
