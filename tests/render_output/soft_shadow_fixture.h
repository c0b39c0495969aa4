#pragma once
// Soft-shadow tests: small pictures in memory, working images made from
// them, bags of flat rectangles, and a slow reference of the blur written
// the plain way, pixel by pixel.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "image/disk_machine.h"
#include "image/image.h"
#include "scene/attributes.h"
#include "scene/render_bag.h"

namespace orvane::soft_shadow_test {

// Pixels A, B, G, R; row 0 first.
struct picture {
  int w = 0, h = 0;
  std::vector<uint8_t> px;
  picture() = default;
  picture(int width, int height) : w(width), h(height), px(static_cast<size_t>(width) * height * 4, 0) {}
  uint8_t* at(int x, int y) { return &px[4 * (static_cast<size_t>(y) * w + x)]; }
  const uint8_t* at(int x, int y) const { return &px[4 * (static_cast<size_t>(y) * w + x)]; }
  bool operator==(const picture& o) const { return w == o.w && h == o.h && px == o.px; }
};

inline ImageBounds bounds_of(const picture& p) {
  return ImageBounds{0, static_cast<int16_t>(p.w), 0, static_cast<int16_t>(p.h)};
}

inline void write_picture(ImageObject* image, const picture& p) {
  for (int y = 0; y < p.h; ++y) putRgbaLine(image, y, p.at(0, y), lineSpan(p.w));
}

inline ImageObject* image_of(const picture& p) {
  ImageBounds b = bounds_of(p);
  ImageObject* image = createStoredImageObject("test image", &b);
  write_picture(image, p);
  return image;
}

inline picture picture_of(ImageObject* image, int w, int h) {
  picture p(w, h);
  for (int y = 0; y < h; ++y) getRgbaLine(image, y, p.at(0, y), lineSpan(w));
  return p;
}

// Random colours everywhere; alpha 0 as ground with an opaque block, a block
// of alpha 90 and a block of random alpha, so that flat areas and edges both
// occur.
inline picture random_picture(int w, int h, unsigned seed) {
  std::mt19937 rng(seed);
  auto rnd = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
  picture p(w, h);
  for (uint8_t& b : p.px) b = static_cast<uint8_t>(rnd(256));
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) p.at(x, y)[0] = 0;
  for (int block = 0; block < 3; ++block) {
    const int x0 = rnd(w), y0 = rnd(h), x1 = std::min(w, x0 + 2 + rnd(6)), y1 = std::min(h, y0 + 2 + rnd(5));
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x) p.at(x, y)[0] = static_cast<uint8_t>(block == 0 ? 255 : block == 1 ? 90 : rnd(256));
  }
  return p;
}

// ---- the reference blur: the two-dimensional cone, tap by tap ----

inline bool part_of(int y, int mask) { return ((mask >> ((y + 1) % 2)) & 1) != 0; }

// blur_image(under, shadow, out, size, roi, r, m, no_composite) with gain g;
// out comes in as the image's content and goes out as the result. The
// radius is taken as clamped to the larger side of the picture.
// A tap dx, dy away weighs (r - |dx|)(r - |dy|) for |dx|, |dy| < r, over the
// taps inside the region on rows of the mask. A pixel whose taps all hold
// one alpha is copied; any other gets alpha min(255, trunc(sum w a * g /
// sum w)) and each colour sum w c / sum w over the taps of non-zero alpha.
inline void reference_blur(const picture& under, const picture& shadow, picture& out, ImageBounds roi, int r,
                           int m, double g, bool no_composite) {
  const int W = shadow.w, H = shadow.h;
  const int rx0 = std::max<int>(0, roi.x0), rx1 = std::min(roi.x0 + roi.width - 1, W - 1);
  const int ry0 = std::max<int>(0, roi.y0), ry1 = std::min(roi.y0 + roi.height - 1, H - 1);
  const bool empty = roi.width <= 0 || roi.height <= 0 || rx1 < rx0 || ry1 < ry0;
  r = std::min(r, std::max(W, H));
  if (!(g >= 0)) g = 0;
  for (int y = ry0; !empty && y <= ry1; ++y) {
    if (!part_of(y, m)) continue;
    std::vector<uint8_t> row(shadow.at(0, y), shadow.at(0, y) + 4 * W);
    for (int x = rx0; r >= 1 && x <= rx1; ++x) {
      long long sa = 0, weights = 0, taps = 0, sc[3] = {0, 0, 0};
      int lowest = 255, highest = 0;
      for (int yy = std::max(ry0, y - r + 1); yy <= std::min(ry1, y + r - 1); ++yy) {
        if (!part_of(yy, m)) continue;
        for (int xx = std::max(rx0, x - r + 1); xx <= std::min(rx1, x + r - 1); ++xx) {
          const long long w = static_cast<long long>(r - std::abs(xx - x)) * (r - std::abs(yy - y));
          const uint8_t* p = shadow.at(xx, yy);
          lowest = std::min<int>(lowest, p[0]), highest = std::max<int>(highest, p[0]);
          sa += w * p[0], weights += w;
          if (p[0] == 0) continue;
          taps += w;
          for (int c = 0; c < 3; ++c) sc[c] += w * p[1 + c];
        }
      }
      if (lowest == highest) continue;
      const double a = std::trunc(static_cast<double>(sa) * g / static_cast<double>(weights));
      row[4 * x] = static_cast<uint8_t>(std::min(255.0, a));
      for (int c = 0; c < 3; ++c) row[4 * x + 1 + c] = static_cast<uint8_t>(sc[c] / taps);
    }
    std::copy(row.begin(), row.end(), out.at(0, y));
  }
  if (no_composite) return;
  for (int y = 0; y < H; ++y) {
    if (!part_of(y, m)) continue;
    if (empty || y < ry0 || y > ry1) {
      std::copy(under.at(0, y), under.at(0, y) + 4 * W, out.at(0, y));
      continue;
    }
    for (int x = rx0; x <= rx1; ++x) {
      uint8_t* p = out.at(x, y);
      const uint8_t* u = under.at(x, y);
      for (int c = 1; c < 4; ++c) p[c] = static_cast<uint8_t>(((255 - p[0]) * u[c] + p[0] * p[c]) >> 8);
    }
  }
}

// ---- the alpha helpers, from the text ----

inline picture with_zero_alpha(picture p) {
  for (int i = 0; i < p.w * p.h; ++i) p.px[4 * i] = 0;
  return p;
}
inline void add_alpha(const picture& saved, picture& image) {
  for (int i = 0; i < image.w * image.h; ++i)
    image.px[4 * i] = static_cast<uint8_t>(std::min(255, image.px[4 * i] + saved.px[4 * i]));
}
inline void blend_alpha(const picture& saved, const picture& under, picture& image) {
  for (int i = 0; i < image.w * image.h; ++i) {
    uint8_t* p = &image.px[4 * i];
    const int a = p[0];
    if (saved.px[4 * i] != 0)
      for (int c = 1; c < 4; ++c) p[c] = static_cast<uint8_t>((under.px[4 * i + c] * (255 - a) + p[c] * a) / 255);
    p[0] = static_cast<uint8_t>(std::min(255, a + saved.px[4 * i]));
  }
}

// ---- bags ----

// A flat-coloured axis-aligned rectangle (two triangles) at a constant
// depth; with `soft` it carries the soft_shadow attribute.
inline r_object* rectangle(float x0, float y0, float x1, float y1, double r, double g, double b, bool soft,
                           double z = 1.0) {
  r_object* o = r_open_object(1, soft ? 7 : 6, 2);
  r_object_set_attrib(o, null_attribute, nullptr, 0, 1);
  r_object_set_attrib(o, null_attribute, nullptr, 0, 1);
  r_object_set_attrib(o, const_Z, nullptr, z, 0);
  r_object_set_attrib(o, const_RGB, nullptr, r, 0);
  r_object_set_attrib(o, null_attribute, nullptr, g, 0);
  r_object_set_attrib(o, null_attribute, nullptr, b, 0);
  if (soft) r_object_set_attrib(o, soft_shadow, nullptr, 0, 0);
  const vector p[4] = {{x0, y0, 0}, {x1, y0, 0}, {x1, y1, 0}, {x0, y1, 0}};
  r_create_triangle(o, &p[0], &p[1], &p[2], -1, -1, -1);
  r_create_triangle(o, &p[0], &p[2], &p[3], -1, -1, -1);
  r_close_object(o);
  return o;
}

// A rectangle (two triangles sharing a diagonal) whose depth is the plane
// z = c + a x + d y, so that two of them can pass through each other.
inline r_object* sloped_rectangle(float x0, float y0, float x1, float y1, double c, double a, double d, double r,
                                  double g, double b) {
  r_object* o = r_open_object(1, 6, 3);
  r_object_set_attrib(o, null_attribute, nullptr, 0, 1);
  r_object_set_attrib(o, null_attribute, nullptr, 0, 1);
  r_object_set_attrib(o, linear_Z, nullptr, 0, 1);
  r_object_set_attrib(o, const_RGB, nullptr, r, 0);
  r_object_set_attrib(o, null_attribute, nullptr, g, 0);
  r_object_set_attrib(o, null_attribute, nullptr, b, 0);
  const float xy[4][2] = {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}};
  int corner[4];
  for (int k = 0; k < 4; ++k) {
    const vector p = {xy[k][0], xy[k][1], 0};
    corner[k] = r_create_vertex(o, &p);
    r_vertex_set_attrib(o, corner[k], 2, c + a * xy[k][0] + d * xy[k][1]);
  }
  r_create_triangle(o, nullptr, nullptr, nullptr, corner[0], corner[1], corner[2]);
  r_create_triangle(o, nullptr, nullptr, nullptr, corner[0], corner[2], corner[3]);
  r_close_object(o);
  return o;
}

// A soft-shadow object without vertices or triangles.
inline r_object* empty_soft_object() {
  r_object* o = r_open_object(1, 7, 2);
  r_object_set_attrib(o, null_attribute, nullptr, 0, 1);
  r_object_set_attrib(o, null_attribute, nullptr, 0, 1);
  r_object_set_attrib(o, const_Z, nullptr, 1, 0);
  r_object_set_attrib(o, const_RGB, nullptr, 1, 0);
  r_object_set_attrib(o, null_attribute, nullptr, 0, 0);
  r_object_set_attrib(o, null_attribute, nullptr, 0, 0);
  r_object_set_attrib(o, soft_shadow, nullptr, 0, 0);
  r_close_object(o);
  return o;
}

}  // namespace orvane::soft_shadow_test
