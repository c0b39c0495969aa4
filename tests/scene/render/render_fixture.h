#pragma once
// Small bags for renderer tests: flat-coloured objects at a constant or
// linear depth, rendered into a plain buffer over a solid background.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <initializer_list>
#include <vector>

#include "scene/attributes.h"
#include "scene/render_bag.h"
#include "scene/scanline_renderer.h"

namespace orvane::render_test {

struct rgb {
  double r, g, b;
};

struct point2 {
  double x, y;
};

// A bag object: x, y, const_Z, const_RGB (3 entries), optional extras.
// Extras are constant attributes appended after the colour, e.g.
// const_transparency.
struct extra_attribute {
  attribute_function function;
  double value;
};

inline r_object* flat_object(const std::vector<std::array<point2, 3>>& triangles, rgb colour,
                             double z = 1.0, std::initializer_list<extra_attribute> extras = {}) {
  int n = 6 + static_cast<int>(extras.size());
  r_object* o = r_open_object(1, n, 2);
  r_object_set_attrib(o, null_attribute, nullptr, 0, 1);
  r_object_set_attrib(o, null_attribute, nullptr, 0, 1);
  r_object_set_attrib(o, const_Z, nullptr, z, 0);
  r_object_set_attrib(o, const_RGB, nullptr, colour.r, 0);
  r_object_set_attrib(o, null_attribute, nullptr, colour.g, 0);
  r_object_set_attrib(o, null_attribute, nullptr, colour.b, 0);
  for (const extra_attribute& e : extras) r_object_set_attrib(o, e.function, nullptr, e.value, 0);
  for (const auto& t : triangles) {
    vector p[3];
    for (int k = 0; k < 3; k++) p[k] = {static_cast<float>(t[k].x), static_cast<float>(t[k].y), 0};
    r_create_triangle(o, &p[0], &p[1], &p[2], -1, -1, -1);
  }
  r_close_object(o);
  return o;
}

// An object whose depth is a per-vertex value (linear_Z): x, y, z per vertex.
struct point3 {
  double x, y, z;
};
inline r_object* linear_depth_object(const std::vector<std::array<point3, 3>>& triangles,
                                     rgb colour) {
  r_object* o = r_open_object(1, 6, 3);
  r_object_set_attrib(o, null_attribute, nullptr, 0, 1);
  r_object_set_attrib(o, null_attribute, nullptr, 0, 1);
  r_object_set_attrib(o, linear_Z, nullptr, 0, 1);
  r_object_set_attrib(o, const_RGB, nullptr, colour.r, 0);
  r_object_set_attrib(o, null_attribute, nullptr, colour.g, 0);
  r_object_set_attrib(o, null_attribute, nullptr, colour.b, 0);
  for (const auto& t : triangles) {
    int corners[3];
    for (int k = 0; k < 3; k++) {
      vector p = {static_cast<float>(t[k].x), static_cast<float>(t[k].y), 0};
      corners[k] = r_create_vertex(o, &p);
      r_vertex_set_attrib(o, corners[k], 2, t[k].z);
    }
    r_create_triangle(o, nullptr, nullptr, nullptr, corners[0], corners[1], corners[2]);
  }
  r_close_object(o);
  return o;
}

// A buffer of 4-byte A, B, G, R pixels, line 0 first.
struct frame {
  int width, height;
  std::vector<unsigned char> pixels;
  frame(int w, int h, rgb background = {0, 0, 0}, int alpha = 0)
      : width(w), height(h), pixels(w * h * 4) {
    for (int i = 0; i < w * h; i++) {
      pixels[4 * i + 0] = static_cast<unsigned char>(alpha);
      pixels[4 * i + 1] = static_cast<unsigned char>(background.b * 255 + 0.5);
      pixels[4 * i + 2] = static_cast<unsigned char>(background.g * 255 + 0.5);
      pixels[4 * i + 3] = static_cast<unsigned char>(background.r * 255 + 0.5);
    }
  }
  const unsigned char* at(int x, int y) const { return &pixels[(y * width + x) * 4]; }
  int red(int x, int y) const { return at(x, y)[3]; }
  int green(int x, int y) const { return at(x, y)[2]; }
  int blue(int x, int y) const { return at(x, y)[1]; }
  int alpha(int x, int y) const { return at(x, y)[0]; }
  // Renders the whole bag.
  int render(int field_mask = 3, short composite = 1) {
    int count = 0;
    r_object* objects = r_get_object_bag(&count);
    ImageBounds b{0, static_cast<int16_t>(width), 0, static_cast<int16_t>(height)};
    return render_triangle_bag_buffer(objects, count, pixels.data(), &b, field_mask, composite);
  }
};

// Empties the bag around each test.
class RenderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    r_destroy_object_bag();
    current_scanline_context().stop = 0;
    set_render_escape_function(nullptr);
  }
  void TearDown() override {
    r_destroy_object_bag();
    current_scanline_context().stop = 0;
    set_render_escape_function(nullptr);
  }
};

}  // namespace orvane::render_test
