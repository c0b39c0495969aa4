/*
 * Checks how light objects are built from a parameter block and how a list of them colours a
 * surface point. block() fills the parameters, create_light() makes a placed 3d object from them,
 * and the fixture collects such objects in the array that get_color_surface_light() reads. A
 * colour test adds its lights first and then calls colour(), which evaluates one point at the
 * origin. The fixture deletes the lights afterwards.
 */
#include "scene/light.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

namespace orvane {
namespace {

void expect_vector(const vector& v, const vector& e, float tol = 1e-6f) {
  EXPECT_NEAR(v.x, e.x, tol);
  EXPECT_NEAR(v.y, e.y, tol);
  EXPECT_NEAR(v.z, e.z, tol);
}

light_parameters block(int type, vector colour, vector position = {0, 0, 0},
                       vector direction = {0, 0, 1}) {
  light_parameters p = {};
  p.on = 1;
  p.type = type;
  p.colour = colour;
  p.position = position;
  p.direction = direction;
  std::strcpy(p.name, "light 0");
  return p;
}

TEST(LightObject, ClassSetAndPlacement) {
  // The direction has length 2 and comes back as a forward of length 1, so it is normalised on the
  // way in.
  light_parameters p = block(kDirectionalLight, {1, 1, 1}, {3, 4, 5}, {0, 0, -2});
  light* l = create_light(nullptr, &p);
  ASSERT_NE(l, nullptr);
  ASSERT_NE(Light_Class, nullptr);
  ASSERT_NE(Light_Set, nullptr);
  EXPECT_EQ(l->base.header.owner, Light_Set);
  EXPECT_STREQ(Light_Class->name, "Light ");
  EXPECT_EQ(Light_Class->superclass, Object3d_Class);
  EXPECT_EQ(Light_Class->slots[kMsgGetPosition], object3d_get_position);
  EXPECT_EQ(Light_Set->objects_per_block, 5);

  expect_vector(l->base.position, {3, 4, 5});
  expect_vector(l->base.forward, {0, 0, -1});
  // up = z x forward, not normalised; the light is not oriented.
  expect_vector(l->base.up, {0, 0, 0});
  EXPECT_EQ(l->base.local[0], 1);
  EXPECT_EQ(l->base.local[12], 3);
  EXPECT_EQ(l->base.local[14], 5);
  EXPECT_STREQ(l->parameters.name, "light 0");
  EXPECT_EQ(l->parameters.type, kDirectionalLight);

  // Rewriting the block does not move the object.
  l->parameters.position = {9, 9, 9};
  expect_vector(l->base.position, {3, 4, 5});
  delete_object(&l->base.header);
}

class SurfaceColour : public testing::Test {
 protected:
  light* add(const light_parameters& p) {
    light* l = create_light(nullptr, &p);
    lights_[count_++] = l;
    return l;
  }
  void TearDown() override {
    for (int i = 0; i < count_; ++i) delete_object(&lights_[i]->base.header);
  }
  vector colour(const vector& base, vector normal = {0, 0, 1}, vector eye = {0, 0, 10}) {
    // out starts at 9 in each channel, so a call that did not write its result would not pass for
    // black.
    vector point = {0, 0, 0}, out = {9, 9, 9};
    get_color_surface_light(lights_, count_, &point, &normal, &eye, &base, &out);
    return out;
  }
  light* lights_[8] = {};
  int count_ = 0;
};

TEST_F(SurfaceColour, NoLightsIsBlack) { expect_vector(colour({1, 1, 1}), {0, 0, 0}); }

TEST_F(SurfaceColour, AmbientScalesTheBase) {
  add(block(kAmbientLight, {0.2f, 0.2f, 0.2f}));
  expect_vector(colour({1, 0.5f, 0.25f}), {0.2f, 0.1f, 0.05f});
}

TEST_F(SurfaceColour, DirectionalHeadOnAndAtAnAngle) {
  add(block(kDirectionalLight, {1, 1, 1}, {0, 0, 1}));
  expect_vector(colour({1, 1, 1}), {1, 1, 1});
  // Seen from the side: L . R = s, out = 0.5 + 0.5 s^3.
  float a = 0.5f;
  vector eye = {10 * std::sin(a), 0, 10 * std::cos(a)};
  float s = std::cos(a);
  // With a = 0.5, s is about 0.878 and s^3 about 0.676, so e is about 0.838: 0.5 diffuse plus
  // 0.338 specular.
  float e = 0.5f + 0.5f * s * s * s;
  expect_vector(colour({1, 1, 1}, {0, 0, 1}, eye), {e, e, e}, 1e-5f);
  // A base of 0 keeps only the specular half.
  float spec = 0.5f * s * s * s;
  expect_vector(colour({0, 0, 0}, {0, 0, 1}, eye), {spec, spec, spec}, 1e-5f);
}

TEST_F(SurfaceColour, LightBehindTheSurfaceAddsNothing) {
  // Only the position differs from the head-on case; the direction is still +z, so the position
  // decides which side is lit.
  add(block(kDirectionalLight, {1, 1, 1}, {0, 0, -1}));
  expect_vector(colour({1, 1, 1}), {0, 0, 0});
}

TEST_F(SurfaceColour, ChannelsClampToOne) {
  add(block(kDirectionalLight, {1, 1, 1}, {0, 0, 1}));
  // Red would reach 1.8 and green 1.1 without the clamp, while blue lands on 1 with no ambient
  // share.
  add(block(kAmbientLight, {0.8f, 0.1f, 0}));
  vector out = colour({1, 1, 1});
  EXPECT_EQ(out.x, 1.0f);
  EXPECT_EQ(out.y, 1.0f);
  EXPECT_EQ(out.z, 1.0f);
}

TEST_F(SurfaceColour, ReservedTypesContributeNothing) {
  // These types sit on both sides of the ambient light, so they must be skipped without ending the
  // walk over the list.
  add(block(4, {1, 1, 1}));
  add(block(kAmbientLight, {0.5f, 0.5f, 0.5f}));
  add(block(5, {1, 1, 1}));
  expect_vector(colour({1, 1, 1}), {0.5f, 0.5f, 0.5f});
}

TEST_F(SurfaceColour, OffLightsAreIgnored) {
  light_parameters p = block(kAmbientLight, {1, 1, 1});
  p.on = 0;
  add(p);
  expect_vector(colour({1, 1, 1}), {0, 0, 0});
}

}  // namespace
}  // namespace orvane
