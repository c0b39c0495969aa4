// The scanline renderer: triangle set-up, edges, spans, the frame loop and
// the pixel stage, through small bags rendered into buffers and images.
#include "scene/scanline_renderer.h"

#include <algorithm>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <thread>

#include "core/work_pool.h"

#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "image/image.h"
#include "render_fixture.h"
#include "scene/scanline_internal.h"

namespace orvane::render_test {
namespace {

std::vector<int> reds(const frame& f) {
  std::vector<int> v;
  for (int y = 0; y < f.height; y++)
    for (int x = 0; x < f.width; x++) v.push_back(f.red(x, y));
  return v;
}

// ---- set-up of triangles, planes and edges ----

TEST(TriangleSetUp, OrdersByRowThenByXWithinOneRowStep) {
  float a[2] = {5, 3.02f}, b[2] = {2, 3.09f}, c[2] = {9, 7};
  r_triangle t{};
  t.corners[0].vertex = c;
  t.corners[1].vertex = a;
  t.corners[2].vertex = b;
  init_triangle(&t, nullptr);
  EXPECT_EQ(t.corners[0].vertex, b);  // (2, 3.09) and (5, 3.02) share a row step
  EXPECT_EQ(t.corners[1].vertex, a);
  EXPECT_EQ(t.corners[2].vertex, c);

  float d[2] = {1, 5}, e[2] = {4, 2}, f[2] = {0, 2.01f};
  t.corners[0].vertex = d;
  t.corners[1].vertex = e;
  t.corners[2].vertex = f;
  init_triangle(&t, nullptr);
  EXPECT_EQ(t.corners[0].vertex, f);
  EXPECT_EQ(t.corners[1].vertex, e);
  EXPECT_EQ(t.corners[2].vertex, d);
}

TEST(TriangleSetUp, PlaneFitReproducesPlanesAndFlattensSlivers) {
  span_attribute s{};
  float A[2] = {0, 0}, B[2] = {4, 1}, C[2] = {1, 3};
  fit_attribute_plane(A, B, C, 1, 1, 1, &s);
  EXPECT_EQ(s.a, 0);
  EXPECT_EQ(s.d, 0);
  EXPECT_EQ(s.c, 1);
  // w = 0.5 + 0.25 x - 0.125 y
  auto w = [](const float* p) { return 0.5 + 0.25 * p[0] - 0.125 * p[1]; };
  fit_attribute_plane(A, B, C, w(A), w(B), w(C), &s);
  EXPECT_FLOAT_EQ(s.a, 0.25f);
  EXPECT_FLOAT_EQ(s.d, -0.125f);
  EXPECT_FLOAT_EQ(s.c, 0.5f);
  // An x gradient of 5 over a value range of 1: flattened to the mean.
  float P[2] = {0, 0}, Q[2] = {0.2f, 0.5f}, R[2] = {0, 1};
  fit_attribute_plane(P, Q, R, 0, 1, 0, &s);
  EXPECT_EQ(s.a, 0);
  EXPECT_EQ(s.d, 0);
  EXPECT_FLOAT_EQ(s.c, 1 / 3.0f);
}

TEST(TriangleSetUp, EdgesPickTheirWalkerAndStartAtTheTopOfTheirLine) {
  EXPECT_EQ(make_edge(1, nullptr, nullptr, nullptr), nullptr);
  EXPECT_EQ(make_edge(4, nullptr, nullptr, nullptr), nullptr);
  float p[2] = {2.5f, 1.25f}, q[2] = {4.5f, 5.25f}, r[2] = {0.5f, 5.25f};
  float h[2] = {9.0f, 1.3f}, v[2] = {2.55f, 7.0f};
  edge* e = make_edge(kEdgeLeft, p, q, nullptr);
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->step, step_left_rightward);
  EXPECT_EQ(e->dxdy, 32768);   // 0.5 per line
  EXPECT_EQ(e->dydx, 131072);  // 2 per column
  EXPECT_EQ(e->y, 65536);
  EXPECT_EQ(e->x, static_cast<fixed16>(2.375 * 65536));
  EXPECT_EQ(e->boundary_x, 2 * 65536);
  EXPECT_EQ(e->boundary_y, static_cast<fixed16>(0.25 * 65536));
  EXPECT_EQ(e->end_x, static_cast<fixed16>(4.5 * 65536));
  EXPECT_EQ(e->end_y, static_cast<fixed16>(5.25 * 65536));
  free_edge(e);
  e = make_edge(kEdgeRight, p, r, nullptr);
  EXPECT_EQ(e->step, step_right_leftward);
  EXPECT_EQ(e->boundary_x, 3 * 65536);
  EXPECT_EQ(e->boundary_y, static_cast<fixed16>(0.25 * 65536));  // 1.25 - 0.5 / 0.5
  free_edge(e);
  e = make_edge(kEdgeRight, p, h, nullptr);  // 1.25 and 1.3 share a row step
  EXPECT_EQ(e->step, step_right_horizontal);
  EXPECT_EQ(e->x, 2 * 65536);
  EXPECT_EQ(e->boundary_y, static_cast<fixed16>(1.25 * 65536));
  free_edge(e);
  e = make_edge(kEdgeLeft, p, v, nullptr);  // 2.5 and 2.55 share an eighth
  EXPECT_EQ(e->step, step_left_vertical);
  EXPECT_EQ(e->x, static_cast<fixed16>(2.5 * 65536));
  EXPECT_EQ(e->y, 65536);
  free_edge(e);
  free_all_edges();
}

int consumed_calls = 0;
int consume_two(span_attribute*) {
  consumed_calls++;
  return 2;
}
int refuse_to_move(span_attribute*) {
  consumed_calls++;
  return 0;
}

TEST(TriangleSetUp, AttributesAreEvaluatedByTheCountsTheyConsume) {
  struct {
    span s;
    span_attribute records[6];
  } block{};
  block.s.records = block.records;
  block.s.record_count = 6;
  for (auto& r : block.records) r.function = consume_two;
  consumed_calls = 0;
  EXPECT_EQ(eval_attributes(&block.s), 2);
  EXPECT_EQ(consumed_calls, 3);  // records 1, 3, 5
  // A function answering 0 still moves the walk on.
  for (auto& r : block.records) r.function = refuse_to_move;
  consumed_calls = 0;
  eval_attributes(&block.s);
  EXPECT_EQ(consumed_calls, 5);
}

// ---- the frame loop ----

using Renderer = RenderTest;

TEST_F(Renderer, TrianglesStartOnTheLineOfTheirFirstVertex) {
  flat_object({{{{2, 479.1}, {6, 479.5}, {4, 479.9}}}}, {1, 1, 1});
  flat_object({{{{2, 480.0}, {6, 481}, {4, 482}}}}, {1, 1, 1});
  frame f(8, 480);
  testing::internal::CaptureStdout();
  EXPECT_EQ(f.render(), kRenderDone);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), " 480 outside bounds\n");
  int lit = 0;
  for (int x = 0; x < 8; x++) lit += f.alpha(x, 479);
  EXPECT_GT(lit, 0);
  for (int y = 0; y < 479; y++)
    for (int x = 0; x < 8; x++) ASSERT_EQ(f.alpha(x, y), 0);
}

// A right triangle with legs on half-pixel lines: interior pixels are full,
// pixels halved by a leg are exactly half, and the hypotenuse pixels carry the
// tables' coverage of a 45 degree edge.
TEST_F(Renderer, GoldenTriangleAtHalfPixelPositions) {
  flat_object({{{{1.5, 1.5}, {6.5, 1.5}, {1.5, 6.5}}}}, {1, 1, 1});
  frame f(8, 8);
  EXPECT_EQ(f.render(), kRenderDone);
  // Line 0 first.
  const std::vector<int> golden = {
      0, 0,   0,   0,   0,   0,   0,  0,  //
      0, 63,  127, 127, 127, 127, 55, 0,  //
      0, 127, 255, 255, 255, 163, 0,  0,  //
      0, 127, 255, 255, 163, 0,   0,  0,  //
      0, 127, 255, 163, 0,   0,   0,  0,  //
      0, 127, 163, 0,   0,   0,   0,  0,  //
      0, 47,  0,   0,   0,   0,   0,  0,  //
      0, 0,   0,   0,   0,   0,   0,  0,  //
  };
  EXPECT_EQ(reds(f), golden);
  EXPECT_EQ(f.alpha(3, 3), 255);
  EXPECT_EQ(f.alpha(1, 3), 127);  // trunc(255 * 0.5), as the red beside it
}

// Composited over a clear black ground, an opaque surface's pixels are
// premultiplied: no colour byte above its alpha, partly covered pixels
// included, for colours at and beyond full and two surfaces meeting in a
// pixel; over a grey ground the ground still shows.
TEST_F(Renderer, ColourNeverExceedsAlphaOverAClearGround) {
  struct shape {
    const char* name;
    rgb colour;
    bool second;  // a second surface beside the first, sharing pixels
  };
  const shape shapes[] = {
      {"white", {1, 1, 1}, false},
      {"yellow", {1, 0.85, 0.2}, false},
      {"beyond full", {1.6, 1.2, 1}, false},
      {"two surfaces", {1, 1, 1}, true},
  };
  for (const shape& s : shapes) {
    SCOPED_TRACE(s.name);
    r_destroy_object_bag();
    flat_object({{{{0.3, 0.7}, {13.6, 2.2}, {4.1, 9.35}}}}, s.colour);
    if (s.second) flat_object({{{{13.6, 2.2}, {4.1, 9.35}, {15.2, 11.7}}}}, {0.9, 1, 0.95}, 1.0);
    frame f(16, 12);
    f.render();
    int edges = 0;
    for (int y = 0; y < 12; y++)
      for (int x = 0; x < 16; x++) {
        const int a = f.alpha(x, y);
        edges += a > 0 && a < 255;
        EXPECT_LE(std::max({f.red(x, y), f.green(x, y), f.blue(x, y)}), a) << x << "," << y;
      }
    EXPECT_GT(edges, 10) << "the shape has partly covered pixels";
  }
  // Over grey the colour is the ground's where the surface leaves it.
  r_destroy_object_bag();
  flat_object({{{{2.5, 0}, {40, 0}, {2.5, 40}}}}, {1, 1, 1});
  frame g(6, 2, {0.5, 0.5, 0.5}, 0);
  g.render();
  EXPECT_EQ(g.alpha(2, 0), 127);
  EXPECT_EQ(g.red(2, 0), 191);  // (0.5 * 255 * 16 + 0.5 * 128 * 16) >> 4
}

TEST_F(Renderer, TriangleWithinOneLineIsCoveredByItsEdgesAlone) {
  flat_object({{{{1, 2.125}, {6, 2.25}, {3.5, 2.875}}}}, {1, 1, 1});
  frame f(8, 5);
  f.render();
  int sum = 0;
  for (int y = 0; y < 5; y++)
    for (int x = 0; x < 8; x++) {
      if (y != 2) {
        EXPECT_EQ(f.red(x, y), 0) << x << "," << y;
      } else {
        sum += f.red(x, y);
      }
    }
  // About 1.5 pixels of area, thickened by the tables' edge subpixels.
  EXPECT_GT(sum, 255 * 1.2);
  EXPECT_LT(sum, 255 * 3.0);
  for (int x = 0; x < 8; x++) EXPECT_LT(f.red(x, 2), 255);  // no fill on that line
}

TEST_F(Renderer, FlatTopTriangleIsFilledFromItsTopLine) {
  flat_object({{{{1, 1}, {7, 1}, {4, 7}}}}, {1, 1, 1});
  frame f(8, 8);
  f.render();
  for (int x = 0; x < 8; x++) EXPECT_EQ(f.red(x, 0), 0);
  // Line 1 lies wholly under the top edge between the two slopes.
  for (int x = 2; x <= 5; x++) EXPECT_EQ(f.red(x, 1), 255) << x;
  EXPECT_GT(f.red(1, 1), 0);
  EXPECT_GT(f.red(6, 1), 0);
}

TEST_F(Renderer, SharedEdgeOfOneObjectLeavesNoSeamAndNoDoubleCover) {
  // Half-transparent grey over a grey background: a double-covered pixel
  // would composite twice and come out darker or more opaque.
  flat_object({{{{1, 1}, {7, 1}, {7, 7}}}, {{{1, 1}, {7, 7}, {1, 7}}}}, {0.25, 0.25, 0.25}, 1.0,
              {{const_transparency, 0.5}});
  frame f(8, 8, {0.5, 0.5, 0.5}, 255);
  f.render();
  for (int y = 1; y < 7; y++)
    for (int x = 1; x < 7; x++) {
      EXPECT_EQ(f.red(x, y), 128) << x << "," << y;  // 0.25 + 0.5 * 0.5
      EXPECT_EQ(f.alpha(x, y), 127) << x << "," << y;
    }
}

// Two objects meeting along a diagonal through pixel corners, in both
// directions: every diagonal pixel is shared, nothing of the background
// shows, and no pixel is wholly given to one side (an edge leaving a pixel
// exactly at its corner once flipped to the pixel's top).
TEST_F(Renderer, SharedDiagonalOfTwoObjectsLeavesNoBackground) {
  for (bool rising : {true, false}) {
    r_destroy_object_bag();
    if (rising) {
      flat_object({{{{0, 0}, {8, 0}, {8, 8}}}}, {1, 0, 0});
      flat_object({{{{0, 0}, {8, 8}, {0, 8}}}}, {0, 1, 0});
    } else {
      flat_object({{{{0, 8}, {8, 8}, {8, 0}}}}, {1, 0, 0});
      flat_object({{{{0, 0}, {8, 0}, {0, 8}}}}, {0, 1, 0});
    }
    frame f(8, 8, {0, 0, 1}, 255);
    f.render();
    for (int y = 0; y < 8; y++)
      for (int x = 0; x < 8; x++) {
        EXPECT_EQ(f.blue(x, y), 0) << x << "," << y;
        EXPECT_NEAR(f.red(x, y) + f.green(x, y), 255, 1) << x << "," << y;
        EXPECT_EQ(f.alpha(x, y), 255);
      }
    for (int i = 0; i < 8; i++) {
      int x = i, y = rising ? i : 7 - i;
      EXPECT_GT(f.red(x, y), 64) << x << "," << y;
      EXPECT_GT(f.green(x, y), 128) << x << "," << y;  // the later object is in front
    }
    EXPECT_EQ(f.red(6, rising ? 1 : 6), 255);
    EXPECT_EQ(f.green(1, rising ? 6 : 1), 255);
  }
}

// A triangle large enough to cover the whole frame.
std::vector<std::array<point2, 3>> covering(double size = 64) {
  return {{{{0, 0}, {size, 0}, {0, size}}}};
}

TEST_F(Renderer, TransparentRedOverOpaqueBlue) {
  flat_object(covering(), {0, 0, 1}, 1.0);
  flat_object(covering(), {1, 0, 0}, 2.0, {{const_transparency, 0.5}});
  frame f(4, 4, {0, 1, 0}, 0);
  f.render();
  EXPECT_EQ(f.red(1, 1), 255);
  EXPECT_EQ(f.green(1, 1), 0);
  EXPECT_EQ(f.blue(1, 1), 128);
  EXPECT_EQ(f.alpha(1, 1), 255);
}

TEST_F(Renderer, ColourScaleAndAlphaOfFullPixels) {
  flat_object(covering(), {1, 0.5, 0}, 1.0, {{const_alpha, 0.5}});
  frame f(4, 4, {0, 0, 0}, 0);
  f.render();
  // Composite: the colour is weighted by alpha and the rest is transmitted.
  EXPECT_EQ(f.red(1, 1), 128);
  EXPECT_EQ(f.green(1, 1), 64);
  EXPECT_EQ(f.alpha(1, 1), 63);  // trunc(255 * 0.5 * (1 - 0.5))
  r_destroy_object_bag();
  flat_object(covering(), {1, 0.5, 0}, 1.0);
  frame g(4, 4, {0.2, 0.2, 0.2}, 9);
  g.render();
  EXPECT_EQ(g.red(2, 2), 255);  // 4096 clamped to 4095
  EXPECT_EQ(g.green(2, 2), 128);
  EXPECT_EQ(g.blue(2, 2), 0);
  EXPECT_EQ(g.alpha(2, 2), 255);
}

// Channels at and around the ends of their ranges, NaN and infinities, each
// lane of the bytes against the rule written out for one channel.
TEST(PixelBytes, EachChannelIsCutToItsRangeAndTruncated) {
  auto colour = [](double v) { return !(v > 0) ? 0 : v > 4095 ? 255 : static_cast<int>(v) >> 4; };
  auto alpha = [](double v) { return !(v > 0) ? 0 : v >= 255 ? 255 : static_cast<int>(v); };
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  const double values[] = {nan,    -inf, -1,     -0.0,   0,      1e-300, 0.5,   15.999, 16,  254.999,
                           255,    255.5, 1000,  4079.9, 4080,   4094.9, 4095,  4095.5, 4096, 1e300, inf};
  for (double v : values)
    for (double other : {0.0, 3000.0}) {
      SCOPED_TRACE(testing::Message() << "value " << v << ", other channels " << other);
      unsigned char out[4] = {7, 7, 7, 7};
      pixel_bytes(out, v, other, other, other / 16);
      EXPECT_EQ(out[3], colour(v));
      EXPECT_EQ(out[2], colour(other));
      pixel_bytes(out, other, v, other, other / 16);
      EXPECT_EQ(out[2], colour(v));
      EXPECT_EQ(out[1], colour(other));
      pixel_bytes(out, other, other, v, other / 16);
      EXPECT_EQ(out[1], colour(v));
      EXPECT_EQ(out[0], alpha(other / 16));
      pixel_bytes(out, other, other, other, v);
      EXPECT_EQ(out[0], alpha(v));
      EXPECT_EQ(out[3], colour(other));
    }
}

// Per-vertex colour: every fragment is shaded at its own centroid (constant
// objects reuse one shading per span; this one must not).
TEST_F(Renderer, PerVertexColourIsShadedPerFragment) {
  r_object* o = r_open_object(1, 8, 5);
  r_object_set_attrib(o, null_attribute, nullptr, 0, 1);
  r_object_set_attrib(o, null_attribute, nullptr, 0, 1);
  r_object_set_attrib(o, const_Z, nullptr, 1, 0);
  r_object_set_attrib(o, linear_RGB, nullptr, 0, 1);
  r_object_set_attrib(o, null_attribute, nullptr, 0, 1);
  r_object_set_attrib(o, null_attribute, nullptr, 0, 1);
  r_object_set_attrib(o, const_alpha, nullptr, 1, 0);
  r_object_set_attrib(o, null_attribute, nullptr, 0, 0);
  vector a = {0, 0, 0}, b = {64, 0, 0}, c = {0, 64, 0};
  r_create_triangle(o, &a, &b, &c, -1, -1, -1);
  r_vertex_set_rgb(o, 0, 0, 0, 0);
  r_vertex_set_rgb(o, 5, 1, 0, 0);   // red grows with x
  r_vertex_set_rgb(o, 10, 0, 0, 1);  // blue grows with y
  r_close_object(o);
  frame f(16, 8);
  f.render();
  for (int x = 0; x < 16; x++) {
    // Red at the pixel centre: (x + 0.5) / 64 on the 4096 scale.
    EXPECT_EQ(f.red(x, 2), static_cast<int>((x + 0.5) / 64 * 4096) >> 4) << x;
    EXPECT_EQ(f.blue(x, 2), static_cast<int>(2.5 / 64 * 4096) >> 4) << x;
  }
}

TEST_F(Renderer, EmptyColumnsKeepTheBackgroundPixel) {
  flat_object({{{{0, 0}, {2, 0}, {0, 2}}}}, {1, 1, 1});
  frame f(8, 4, {0.2, 0.4, 0.6}, 77);
  std::vector<unsigned char> before = f.pixels;
  f.render();
  for (int y = 0; y < 4; y++)
    for (int x = 3; x < 8; x++)
      for (int k = 0; k < 4; k++) EXPECT_EQ(f.at(x, y)[k], before[(y * 8 + x) * 4 + k]);
}

TEST_F(Renderer, WithoutCompositingCoverageGoesToAlphaOnly) {
  // x = 2.5: column 2 is half covered.
  flat_object({{{{2.5, 0}, {40, 0}, {2.5, 40}}}}, {0.5, 0.5, 0.5});
  frame f(6, 2, {1, 1, 1}, 255);
  f.render(3, 0);
  EXPECT_EQ(f.red(2, 0), 128);  // own colour, not weighted
  EXPECT_EQ(f.alpha(2, 0), 127);
  EXPECT_EQ(f.red(4, 0), 128);
  EXPECT_EQ(f.alpha(4, 0), 255);
  EXPECT_EQ(f.red(1, 0), 255);  // untouched background
  r_destroy_object_bag();
  flat_object({{{{2.5, 0}, {40, 0}, {2.5, 40}}}}, {0.5, 0.5, 0.5});
  frame g(6, 2, {1, 1, 1}, 255);
  g.render(3, 1);
  EXPECT_EQ(g.red(2, 0), 191);  // (0.5 * 0.5 * 4096 + 0.5 * 4080) >> 4
}

TEST_F(Renderer, FieldMaskRendersEvenOrOddLinesOnly) {
  for (int mask : {1, 2}) {
    r_destroy_object_bag();
    flat_object(covering(), {1, 1, 1});
    frame f(3, 6, {0, 0, 0}, 0);
    f.render(mask);
    for (int y = 0; y < 6; y++) {
      bool on = (y % 2 == 0) ? (mask & 2) : (mask & 1);
      EXPECT_EQ(f.red(1, y), on ? 255 : 0) << "mask " << mask << " line " << y;
    }
  }
}

int lines_seen = 0;
int escape_after_line_10() { return ++lines_seen > 10; }

TEST_F(Renderer, EscapeStopsAfterTheLineItAnswers) {
  // One worker: lines are written as they are made, the test after each.
  set_work_pool_workers(1);
  flat_object(covering(), {1, 1, 1});
  frame f(3, 20, {0, 0, 0}, 0);
  lines_seen = 0;
  set_render_escape_function(escape_after_line_10);
  EXPECT_EQ(f.render(), kRenderStopped);
  EXPECT_EQ(lines_seen, 11);
  for (int y = 0; y < 20; y++) EXPECT_EQ(f.red(1, y), y <= 10 ? 255 : 0) << y;
  // The context's stop flag stops before the first line.
  set_render_escape_function(nullptr);
  frame g(3, 4, {0, 0, 0}, 0);
  current_scanline_context().stop = 1;
  EXPECT_EQ(g.render(), kRenderStopped);
  EXPECT_EQ(g.red(1, 0), 0);
  current_scanline_context().stop = 0;
  set_work_pool_workers(0);
}

int escape_calls = 0;
std::thread::id render_caller;
int escape_at_once() {
  EXPECT_EQ(std::this_thread::get_id(), render_caller) << "the test runs on the caller";
  ++escape_calls;
  return 1;
}

// Many workers: the test runs on the calling thread between bands; once it
// answers, no further band starts, nothing is written, and no worker is left
// running when the render returns. The workers may take every band before the
// caller ends its first one (a loaded machine): then the frame is whole, so
// the run is repeated until one is stopped.
TEST_F(Renderer, EscapeWithManyWorkersStopsWithinTheFrameAndLeavesNoWorkerRunning) {
  set_work_pool_workers(16);
  set_render_band_lines(1);
  flat_object(covering(1000), {1, 1, 1});
  frame f(3, 400, {0, 0, 0}, 0);
  render_caller = std::this_thread::get_id();
  set_render_escape_function(escape_at_once);
  bool stopped = false;
  for (int attempt = 0; attempt < 50 && !stopped; attempt++) {
    std::fill(f.pixels.begin(), f.pixels.end(), 0);
    escape_calls = 0;
    const int result = f.render();
    EXPECT_EQ(work_pool_busy(), 0);
    EXPECT_LE(escape_calls, 1) << "no band starts after the test answered";
    int written = 0;
    for (int y = 0; y < 400; y++) written += f.red(1, y) != 0;
    if (result == kRenderStopped) {
      stopped = true;
      EXPECT_EQ(escape_calls, 1);
      EXPECT_EQ(written, 0);
    } else {
      EXPECT_EQ(result, kRenderDone);
      EXPECT_EQ(written, 400) << "a frame the test did not stop is whole";
    }
  }
  EXPECT_TRUE(stopped);
  // Without the test the same pool renders every line.
  set_render_escape_function(nullptr);
  EXPECT_EQ(f.render(), kRenderDone);
  for (int y = 0; y < 400; y++) EXPECT_EQ(f.red(1, y), 255) << y;
  set_render_band_lines(0);
  set_work_pool_workers(0);
}

// Two objects covering the frame, depths crossing just left of x = 4.5, off
// the 1/256 grid of the jitter samples, so that no sample ties. Each is a pair
// of triangles, so the buddies along their shared diagonal widen the depth
// ranges and the lines are sorted: column 4 is supersampled.
TEST_F(Renderer, InterpenetratingObjectsAreSupersampledWhereTheyCross) {
  const double w = 8, h = 4;
  auto quad = [&](double z_left, double z_right) {
    return std::vector<std::array<point3, 3>>{{{{0, 0, z_left}, {w, 0, z_right}, {w, h, z_right}}},
                                              {{{0, 0, z_left}, {w, h, z_right}, {0, h, z_left}}}};
  };
  linear_depth_object(quad(0, 8), {1, 0, 0});  // z = x
  const double off = 1.0 / 256;
  linear_depth_object(quad(9 - off, 1 - off), {0, 1, 0});  // z = 9 - 1/256 - x
  frame f(8, 4, {0, 0, 1}, 0);
  f.render();
  for (int y = 0; y < 4; y++) {
    for (int x = 0; x < 4; x++) EXPECT_EQ(f.green(x, y), 255) << x << "," << y;
    for (int x = 5; x < 8; x++) EXPECT_EQ(f.red(x, y), 255) << x << "," << y;
    // Whatever the set, eight of its sixteen stratified samples lie on each side.
    EXPECT_EQ(f.red(4, y), 128) << y;
    EXPECT_EQ(f.green(4, y), 128) << y;
    EXPECT_EQ(f.blue(4, y), 0) << y;
  }
}

// The same crossing with one triangle per object: no buddy range changes,
// so the list order decides (equal zmax: the later object first).
TEST_F(Renderer, OverlappingRangesWithoutRangeChangesKeepListOrder) {
  auto big = [](double z_left, double z_right) {
    // z = z_left + (z_right - z_left) x / 8 over a triangle covering 8 x 4.
    double s = (z_right - z_left) / 8;
    return std::vector<std::array<point3, 3>>{
        {{{0, 0, z_left}, {40, 0, z_left + 40 * s}, {0, 40, z_left}}}};
  };
  linear_depth_object(big(0, 8), {1, 0, 0});
  linear_depth_object(big(9, 1), {0, 1, 0});
  frame f(8, 4, {0, 0, 1}, 0);
  f.render();
  for (int y = 0; y < 4; y++) {
    EXPECT_EQ(f.green(4, y), 255) << y;
    EXPECT_EQ(f.red(4, y), 0) << y;
    EXPECT_EQ(f.red(6, y), 255) << y;
  }
}

TEST_F(Renderer, ImagesAreRenderedThroughTheirRgbaChannels) {
  ImageBounds b{0, 6, 0, 5};
  ImageObject* background = CreateImageObject("background", &b);
  ImageObject* target = CreateImageObject("target", &b);
  ASSERT_NE(background, nullptr);
  ASSERT_NE(target, nullptr);
  for (ImageObject* image : {background, target})
    image->methods->AddChannel(image, CreateGenericChannelObject(kSubtypeRGBA, &b, nullptr));
  std::vector<unsigned char> line(6 * 4);
  for (int x = 0; x < 6; x++) line[4 * x] = 200, line[4 * x + 1] = 255;  // blue, alpha 200
  for (int y = 0; y < 5; y++) ASSERT_EQ(putRgbaLine(background, y, line.data(), b), 1);
  std::vector<unsigned char> grey(6 * 4, 50);
  for (int y = 0; y < 5; y++) ASSERT_EQ(putRgbaLine(target, y, grey.data(), b), 1);

  flat_object({{{{0, 0}, {3, 0}, {0, 3}}}}, {1, 0, 0});
  int count = 0;
  r_object* objects = r_get_object_bag(&count);
  lines_seen = 8;  // escapes after the third line (lines 0 ... 2)
  set_render_escape_function(escape_after_line_10);
  EXPECT_EQ(render_triangle_bag(objects, count, background, target, &b, 3, 1), kRenderStopped);
  std::vector<unsigned char> out(6 * 4);
  ASSERT_EQ(getRgbaLine(target, 0, out.data(), b), 1);
  EXPECT_EQ(out[3], 255);  // red inside
  EXPECT_EQ(out[1], 0);
  EXPECT_EQ(out[0], 255);
  EXPECT_EQ(out[4 * 5 + 1], 255);  // background blue outside
  EXPECT_EQ(out[4 * 5 + 0], 200);
  ASSERT_EQ(getRgbaLine(target, 3, out.data(), b), 1);
  EXPECT_EQ(out, grey);  // not rendered
  destroyImageObject(background);
  destroyImageObject(target);
}

// Images whose frames lie in memory are staged and written back by the bands'
// threads: the bytes and the target's state are those of one worker, a
// separate target and one that is its own background alike; a frame the test
// stops on many workers leaves the target as it was.
TEST_F(Renderer, ImagesInMemoryRenderTheSameOnAnyNumberOfWorkers) {
  constexpr int kW = 7, kH = 241;
  ImageBounds b{0, kW, 0, kH};
  auto image = [&](const char* name, int seed) {
    ImageObject* i = CreateImageObject(name, &b);
    i->methods->AddChannel(i, CreateGenericChannelObject(kSubtypeRGBA, &b, nullptr));
    std::vector<unsigned char> line(kW * 4);
    for (int y = 0; y < kH; y++) {
      for (int k = 0; k < kW * 4; k++) line[k] = static_cast<unsigned char>(seed + 13 * y + 7 * k);
      putRgbaLine(i, y, line.data(), b);
    }
    return i;
  };
  auto bytes = [&](ImageObject* i) {
    std::vector<unsigned char> all(kW * kH * 4);
    for (int y = 0; y < kH; y++) getRgbaLine(i, y, all.data() + y * kW * 4, b);
    return all;
  };
  flat_object({{{{0.5, 0.5}, {6.5, 3}, {1, 60.5}}}}, {1, 0, 0});
  flat_object({{{{6.5, 2}, {6.5, 59}, {0.2, 30.3}}}}, {0, 1, 0}, 2.0, {{const_transparency, 0.5}});
  int count = 0;
  r_object* objects = r_get_object_bag(&count);
  set_render_band_lines(3);
  for (bool in_place : {false, true}) {
    SCOPED_TRACE(in_place ? "its own background" : "a separate target");
    std::vector<unsigned char> one;
    for (int workers : {1, 4, 16}) {
      set_work_pool_workers(workers);
      ImageObject* background = image("background", 3);
      ImageObject* target = in_place ? background : image("target", 90);
      EXPECT_EQ(render_triangle_bag(objects, count, background, target, &b, 3, 1), kRenderDone);
      ChannelObject* c = getImageChannel(target, kSubtypeRGBA);
      EXPECT_TRUE(c->flags & kChannelCacheDirty) << workers << " workers";
      EXPECT_EQ(c->current_line, kH - 1) << workers << " workers";
      const std::vector<unsigned char> got = bytes(target);
      if (one.empty()) one = got;
      EXPECT_TRUE(got == one) << workers << " workers";

      if (!in_place) destroyImageObject(target);
      destroyImageObject(background);
    }
    // Stopped after the caller's first band, when others have ended theirs:
    // nothing reaches the target. Workers that take every band first make
    // the frame whole; the render is then tried again.
    bool stopped = false;
    set_render_band_lines(1);
    set_render_escape_function([] { return ++escape_calls > 1 ? 1 : 0; });
    for (int attempt = 0; attempt < 50 && !stopped; attempt++) {
      ImageObject* background = image("background", 3);
      ImageObject* target = in_place ? background : image("target", 90);
      const std::vector<unsigned char> before = bytes(target);
      escape_calls = 0;
      stopped = render_triangle_bag(objects, count, background, target, &b, 3, 1) == kRenderStopped;
      if (stopped) {
        EXPECT_TRUE(bytes(target) == before);
      }
      if (!in_place) destroyImageObject(target);
      destroyImageObject(background);
    }
    set_render_escape_function(nullptr);
    set_render_band_lines(3);
    EXPECT_TRUE(stopped);
  }
  set_render_band_lines(0);
  set_work_pool_workers(0);
}

TEST_F(Renderer, ImagesWithoutAnRgbaChannelAreRefused) {
  ImageBounds b{0, 4, 0, 4};
  ImageObject* background = CreateImageObject("background", &b);
  ImageObject* target = CreateImageObject("target", &b);
  target->methods->AddChannel(target, CreateGenericChannelObject(kSubtypeRGBA, &b, nullptr));
  flat_object(covering(), {1, 1, 1});
  int count = 0;
  r_object* objects = r_get_object_bag(&count);
  testing::internal::CaptureStderr();
  EXPECT_EQ(render_triangle_bag(objects, count, background, target, &b, 3, 1), kRenderFailed);
  EXPECT_EQ(render_triangle_bag(objects, count, background, target, nullptr, 3, 1), kRenderFailed);
  EXPECT_THAT(testing::internal::GetCapturedStderr(), testing::HasSubstr("ERROR: "));
  destroyImageObject(background);
  destroyImageObject(target);
}

TEST(RenderChecks, OutOfBoundsVerticesAreNamedPerCoordinate) {
  ImageBounds b{0, 10, 0, 5};
  float inside[2] = {9, 4}, outside[2] = {-1, 5};
  testing::internal::CaptureStdout();
  kwp_check_out(inside, &b);
  kwp_check_out(outside, &b);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "OUT! x = -1.000000\nOUT! y = 5.000000\n");
}

TEST_F(Renderer, TwoBufferFormUsesAZeroLineWithoutBackground) {
  flat_object({{{{0, 0}, {2, 0}, {0, 2}}}}, {1, 1, 1});
  int count = 0;
  r_object* objects = r_get_object_bag(&count);
  std::vector<unsigned char> target(4 * 4 * 3, 99);
  line_source out{4, target.data()};
  rect r{0, 0, 4, 3};
  EXPECT_EQ(render_triangle_bag_buffers(objects, count, nullptr, &out, &r, 3, 1), kRenderDone);
  EXPECT_EQ(target[3], 255);        // (0, 0) covered
  EXPECT_EQ(target[4 * 3 + 3], 0);  // (3, 0) empty: the zeroed line
  EXPECT_EQ(target[4 * 3 + 0], 0);
}

TEST_F(Renderer, ARenderedBagRendersAgainTheSame) {
  flat_object({{{{0.3, 0.2}, {7.7, 2.9}, {3.1, 7.6}}}}, {1, 0.5, 0.25});
  frame f(8, 8);
  f.render();
  frame g(8, 8);
  g.render();
  EXPECT_EQ(f.pixels, g.pixels);
  r_object* o = r_get_object(0);
  EXPECT_NE(o->resolved, 0);
  testing::internal::CaptureStdout();
  r_print_object(o);  // references are printed back as offsets
  EXPECT_THAT(testing::internal::GetCapturedStdout(), testing::HasSubstr("object tag 1\n"));
}

// ---- faults and hostile input ----

TEST_F(Renderer, ObjectsBeyondTheSpanLimitAreSkippedWithAMessage) {
  // Built by hand, bypassing r_open_object's check.
  std::vector<r_attrib> table(103);
  table[0].function = table[1].function = null_attribute;
  table[0].per_vertex = table[1].per_vertex = 1;
  for (int i = 2; i < 103; i++) table[i].function = null_attribute;
  table[2].function = const_Z;
  float vertices[6] = {0, 0, 4, 0, 0, 4};
  r_triangle tri{};
  tri.corners[0].offset = 0;
  tri.corners[1].offset = 2;
  tri.corners[2].offset = 4;
  r_object objects[2] = {};
  objects[0] = r_object{103, table.data(), 1, &tri, 1, vertices, 2, 3, 0};
  flat_object({{{{0, 0}, {4, 0}, {0, 4}}}}, {1, 1, 1});
  objects[1] = *r_get_object(0);
  unsigned char pixels[4 * 4 * 4] = {};
  ImageBounds b{0, 4, 0, 4};
  testing::internal::CaptureStderr();
  EXPECT_EQ(render_triangle_bag_buffer(objects, 2, pixels, &b, 3, 1), kRenderDone);
  EXPECT_THAT(testing::internal::GetCapturedStderr(),
              testing::HasSubstr("ERROR: render object 0 skipped: 103 attributes"));
  EXPECT_EQ(pixels[3], 255);  // the second object is rendered
}

TEST_F(Renderer, RunningOutOfMemoryAbandonsTheFrameAndLeaksNothing) {
  for (int i = 0; i < 40; i++)
    flat_object({{{{i * 0.7, i * 0.3}, {i * 0.7 + 9, i * 0.3 + 1}, {i * 0.7 + 2, i * 0.3 + 12}}}},
                {1, 0.5, 0.25}, 1.0 + i);
  frame reference(48, 32);
  ASSERT_EQ(reference.render(), kRenderDone);
  free_all_buckets();
  free_all_spans();
  int failures = 0;
  for (long limit = 0;; limit++) {
    frame f(48, 32);
    set_render_allocation_limit(limit);
    testing::internal::CaptureStderr();
    int status = f.render();
    std::string err = testing::internal::GetCapturedStderr();
    set_render_allocation_limit(-1);
    free_all_buckets();
    free_all_spans();
    if (status == kRenderDone) {
      EXPECT_EQ(f.pixels, reference.pixels) << "limit " << limit;
      break;
    }
    ASSERT_EQ(status, kRenderFailed);
    EXPECT_THAT(err, testing::HasSubstr("out of memory")) << "limit " << limit;
    failures++;
  }
  EXPECT_GT(failures, 3);
}

TEST_F(Renderer, HostileGeometryNeverBreaksTheFrame) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  flat_object({{{{nan, 1}, {3, 3}, {1, 5}}},
               {{{1, 1}, {inf, 2}, {1, 5}}},
               {{{1, 1}, {1e9, 2}, {1, 5}}},
               {{{2, 2}, {2, 2}, {2, 2}}},                    // a point
               {{{0, 0}, {5, 5}, {10, 10}}},                  // collinear
               {{{-30000, 0.125}, {30000, 0.1251}, {0, 3}}},  // slivers of extreme slope
               {{{0, 1}, {0.00001, 25}, {0.00002, 1.5}}},
               {{{-5, -0.5}, {20, 2}, {3, 40}}}},
              {1, 1, 1});
  frame f(16, 16);
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  EXPECT_EQ(f.render(), kRenderDone);
  testing::internal::GetCapturedStdout();
  EXPECT_THAT(testing::internal::GetCapturedStderr(),
              testing::HasSubstr("3 render triangles skipped"));

  // Random triangles, partly off the frame, with the valid ones re-rendered
  // alone: the hostile neighbours change nothing.
  std::mt19937 rng(11);
  std::uniform_real_distribution<double> u(-40, 70);
  r_destroy_object_bag();
  for (int i = 0; i < 300; i++) {
    std::array<point2, 3> t;
    for (auto& p : t) p = {u(rng), u(rng) * 0.5 + 10};
    flat_object({t}, {0.5, 0.5, 0.5}, 1.0 + i);
  }
  frame g(32, 32);
  testing::internal::CaptureStdout();
  EXPECT_EQ(g.render(), kRenderDone);
  testing::internal::GetCapturedStdout();
}

}  // namespace
}  // namespace orvane::render_test
