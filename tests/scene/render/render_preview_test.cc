// The bag's preview through the headless graphics layer.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>

#include "platform/gfx/gfx.h"
#include "render_fixture.h"
#include "scene/attributes.h"

namespace orvane::render_test {
namespace {

// Draws small triangle bags with draw_triangle_bag into an 8 by 6 headless window and checks
// single pixels read back from it. The fixture builds on the bag-emptying one and opens and clears
// the window before each test, so a test only has to build its object, draw it and compare words.
class PreviewTest : public RenderTest {
 protected:
  void SetUp() override {
    RenderTest::SetUp();
    setenv("ORVANE_DISPLAY", "headless", 1);
    gfx::reset();
    gfx::init();
    gfx::prefposition(0, 7, 0, 5);
    gfx::noborder();
    gfx::winopen("preview");
    gfx::RGBmode();
    gfx::gconfig();
    // The window spans pixels 0 to 7 and 0 to 5, so this range gives one unit per pixel with whole
    // coordinates at pixel centres: vertex (1, 1) lands mid-pixel.
    gfx::ortho2(-0.5f, 7.5f, -0.5f, 5.5f);
    gfx::cpack(0);
    gfx::clear();
  }
  void TearDown() override {
    gfx::reset();
    RenderTest::TearDown();
  }
  // Reads a one-pixel rectangle and packs it with red in the low byte, so opaque orange reads
  // 0xff007fff.
  static uint32_t word(int x, int y) {
    uint8_t b[4];
    gfx::lrectread(x, y, x, y, b);
    return gfx::abgr_word(b);
  }
};

// x, y, const_Z, and colour entries carrying the kinds the preview reads.
r_object* preview_object(bool per_vertex_colour) {
  r_object* o = r_open_object(1, 6, per_vertex_colour ? 5 : 2);
  r_object_set_attrib(o, null_attribute, nullptr, 0, 1, 0);
  r_object_set_attrib(o, null_attribute, nullptr, 0, 1, 1);
  r_object_set_attrib(o, const_Z, nullptr, 1, 0, 9);
  if (per_vertex_colour) {
    r_object_set_attrib(o, linear_RGB, nullptr, 0, 1, 2);
    r_object_set_attrib(o, null_attribute, nullptr, 0, 1, 3);
    r_object_set_attrib(o, null_attribute, nullptr, 0, 1, 4);
  } else {
    r_object_set_attrib(o, const_RGB, nullptr, 1.0, 0, 2);
    r_object_set_attrib(o, null_attribute, nullptr, 0.5, 0, 3);
    r_object_set_attrib(o, null_attribute, nullptr, 0.0, 0, 4);
  }
  vector a = {0, 0, 0}, b = {7, 0, 0}, c = {0, 5, 0};
  r_create_triangle(o, &a, &b, &c, -1, -1, -1);
  // Vertices are addressed by their offset in values, five each (x, y, r, g, b), hence 0, 5 and
  // 10.
  if (per_vertex_colour)
    for (int v = 0; v < 3; v++) r_vertex_set_rgb(o, v * 5, 0, 0, 1);
  r_close_object(o);
  return o;
}

TEST_F(PreviewTest, OneColourObjectsAreFilledInTheirColour) {
  preview_object(false);
  int count = 0;
  r_object* objects = r_get_object_bag(&count);
  draw_triangle_bag(objects, count);
  EXPECT_EQ(word(1, 1), 0xff007fffu);  // red 255, green trunc(127.5), blue 0
  EXPECT_EQ(word(7, 5), 0u);           // outside: the cleared colour
}

TEST_F(PreviewTest, PerVertexColoursGoToEachCorner) {
  preview_object(true);
  int count = 0;
  r_object* objects = r_get_object_bag(&count);
  draw_triangle_bag(objects, count);
  EXPECT_EQ(word(1, 1) & 0x00ffffffu, 0x00ff0000u);  // blue
}

TEST_F(PreviewTest, ObjectsWithoutPlaceKindsDrawNothing) {
  r_object* o = r_open_object(1, 3, 2);
  r_object_set_attrib(o, null_attribute, nullptr, 0, 1, 5);
  r_object_set_attrib(o, null_attribute, nullptr, 0, 1, 6);
  r_object_set_attrib(o, const_Z, nullptr, 1, 0, 7);
  vector a = {0, 0, 0}, b = {7, 0, 0}, c = {0, 5, 0};
  r_create_triangle(o, &a, &b, &c, -1, -1, -1);
  // White is made current first, so anything drawn by mistake would show against the cleared 0.
  gfx::RGBcolor(255, 255, 255);
  draw_triangle_bag(o, 1);
  EXPECT_EQ(word(1, 1), 0u);
}

}  // namespace
}  // namespace orvane::render_test
