// Anti-aliasing against an outside reference: the same flat-coloured,
// non-overlapping triangles rendered by this renderer and by Cairo over the
// same background, compared per pixel.
//
// Tolerance. A pixel that no triangle edge touches must match exactly. A
// pixel touched by k edges may differ by up to k * 23/64 of the colour step
// |fg - bg| per channel, plus 2 levels: each edge crossing a pixel costs at
// most the subpixels it passes through, which the coverage tables count as
// covered (at most 15 of 64), plus the quantisation of its crossing points to
// 1/8 pixel (at most 8 of 64); the 2 levels cover 12-bit truncation against
// Cairo's rounding. Over all edge pixels the mean error must stay below 1/8
// of the colour step, and the tables only over-cover, so the mean is >= 0.
#include <cairo.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include "render_fixture.h"

namespace orvane::render_test {
namespace {

struct coloured_triangle {
  std::array<point2, 3> p;
  int r, g, b;  // 0 ... 255
};

// Whether the segment a-b meets the closed square [x, x+1] x [y, y+1].
bool segment_meets_pixel(point2 a, point2 b, int x, int y) {
  double t0 = 0, t1 = 1;
  double dx = b.x - a.x, dy = b.y - a.y;
  const double p[4] = {-dx, dx, -dy, dy};
  const double q[4] = {a.x - x, x + 1 - a.x, a.y - y, y + 1 - a.y};
  for (int i = 0; i < 4; i++) {
    if (p[i] == 0) {
      if (q[i] < 0) return false;
    } else {
      double t = q[i] / p[i];
      if (p[i] < 0)
        t0 = std::max(t0, t);
      else
        t1 = std::min(t1, t);
    }
  }
  return t0 <= t1;
}

double min_angle(const std::array<point2, 3>& p) {
  double m = 180;
  for (int i = 0; i < 3; i++) {
    point2 a = p[i], b = p[(i + 1) % 3], c = p[(i + 2) % 3];
    double ux = b.x - a.x, uy = b.y - a.y, vx = c.x - a.x, vy = c.y - a.y;
    double cosv = (ux * vx + uy * vy) / std::sqrt((ux * ux + uy * uy) * (vx * vx + vy * vy));
    m = std::min(m, std::acos(std::clamp(cosv, -1.0, 1.0)) * 180 / M_PI);
  }
  return m;
}

// One random triangle in each 10 x 10 cell, so none overlap.
std::vector<coloured_triangle> cell_triangles(int width, int height, unsigned seed, bool shaped) {
  std::mt19937 rng(seed);
  std::uniform_real_distribution<double> u(0, 1);
  std::uniform_int_distribution<int> level(0, 255);
  std::vector<coloured_triangle> out;
  for (int cy = 0; cy < height / 10; cy++) {
    for (int cx = 0; cx < width / 10; cx++) {
      coloured_triangle t;
      do {
        for (auto& p : t.p) p = {cx * 10 + 0.25 + u(rng) * 9.5, cy * 10 + 0.25 + u(rng) * 9.5};
      } while (shaped && min_angle(t.p) < 15);
      t.r = level(rng), t.g = level(rng), t.b = level(rng);
      out.push_back(t);
    }
  }
  return out;
}

struct comparison {
  int worst_excess = 0;  // over the tolerance, in levels (<= 0 passes)
  int interior_mismatches = 0;
  double mean_edge_error = 0;  // in units of the colour step, signed
  double mean_abs_edge_error = 0;
};

comparison compare_with_cairo(const std::vector<coloured_triangle>& triangles, int width,
                              int height) {
  const int bg[3] = {40, 90, 200};
  r_destroy_object_bag();
  for (const coloured_triangle& t : triangles)
    flat_object({t.p}, {t.r / 255.0, t.g / 255.0, t.b / 255.0});
  frame f(width, height, {bg[0] / 255.0, bg[1] / 255.0, bg[2] / 255.0}, 255);
  EXPECT_EQ(f.render(), kRenderDone);

  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
  cairo_t* cr = cairo_create(surface);
  cairo_set_source_rgb(cr, bg[0] / 255.0, bg[1] / 255.0, bg[2] / 255.0);
  cairo_paint(cr);
  for (const coloured_triangle& t : triangles) {
    cairo_set_source_rgb(cr, t.r / 255.0, t.g / 255.0, t.b / 255.0);
    cairo_move_to(cr, t.p[0].x, t.p[0].y);
    cairo_line_to(cr, t.p[1].x, t.p[1].y);
    cairo_line_to(cr, t.p[2].x, t.p[2].y);
    cairo_close_path(cr);
    cairo_fill(cr);
  }
  cairo_surface_flush(surface);
  const unsigned char* data = cairo_image_surface_get_data(surface);
  int stride = cairo_image_surface_get_stride(surface);

  comparison c;
  double sum = 0, sum_abs = 0;
  int n = 0;
  for (int y = 0; y < height; y++) {
    for (int x = 0; x < width; x++) {
      uint32_t word;
      std::memcpy(&word, data + y * stride + 4 * x, 4);
      const int theirs[3] = {static_cast<int>((word >> 16) & 255),
                             static_cast<int>((word >> 8) & 255), static_cast<int>(word & 255)};
      const int ours[3] = {f.red(x, y), f.green(x, y), f.blue(x, y)};
      // Edges touching this pixel, and the largest colour step among them.
      int edges = 0;
      double step[3] = {0, 0, 0};
      for (const coloured_triangle& t : triangles) {
        int k = 0;
        for (int e = 0; e < 3; e++) k += segment_meets_pixel(t.p[e], t.p[(e + 1) % 3], x, y);
        if (!k) continue;
        edges += k;
        const int fg[3] = {t.r, t.g, t.b};
        for (int ch = 0; ch < 3; ch++)
          step[ch] = std::max(step[ch], std::fabs(fg[ch] - bg[ch] + 0.0));
      }
      for (int ch = 0; ch < 3; ch++) {
        int d = ours[ch] - theirs[ch];
        if (edges == 0) {
          c.interior_mismatches += d != 0;
          continue;
        }
        double tolerance = edges * (23.0 / 64) * step[ch] + 2;
        c.worst_excess =
            std::max(c.worst_excess, static_cast<int>(std::ceil(std::abs(d) - tolerance)));
        if (step[ch] >= 32) {
          // Signed coverage error, from the channel with a clear step.
          double sign = 0;
          for (const coloured_triangle& t : triangles) {
            const int fg[3] = {t.r, t.g, t.b};
            if (std::fabs(fg[ch] - bg[ch] + 0.0) == step[ch]) sign = fg[ch] > bg[ch] ? 1 : -1;
          }
          sum += sign * d / step[ch];
          sum_abs += std::abs(d) / step[ch];
          n++;
        }
      }
    }
  }
  c.mean_edge_error = n ? sum / n : 0;
  c.mean_abs_edge_error = n ? sum_abs / n : 0;
  cairo_destroy(cr);
  cairo_surface_destroy(surface);
  return c;
}

using CairoReference = RenderTest;

TEST_F(CairoReference, WellShapedTrianglesMatchWithinTheEdgeBudget) {
  comparison c = compare_with_cairo(cell_triangles(160, 120, 7, true), 160, 120);
  EXPECT_EQ(c.interior_mismatches, 0);
  EXPECT_LE(c.worst_excess, 0);
  EXPECT_LT(c.mean_abs_edge_error, 0.125);
  EXPECT_GE(c.mean_edge_error, 0.0);
  RecordProperty("mean_abs_edge_error", std::to_string(c.mean_abs_edge_error));
  RecordProperty("mean_edge_error", std::to_string(c.mean_edge_error));
}

TEST_F(CairoReference, SliversStayWithinTheEdgeBudget) {
  comparison c = compare_with_cairo(cell_triangles(160, 120, 21, false), 160, 120);
  EXPECT_EQ(c.interior_mismatches, 0);
  EXPECT_LE(c.worst_excess, 0);
}

}  // namespace
}  // namespace orvane::render_test
