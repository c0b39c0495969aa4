/*
 * Checks how a character's outline becomes a command list and a triangle cache, and how such a
 * list is drawn. The output functions, the graphics table and the mesh callback are settings that
 * outlast a call, so a test sets the ones it needs first. triangulate_character fills the outputs
 * whose function is set, while the converter and drawing tests feed vertices and lists in by hand
 * and log what comes out. In a list, values from 0 up are vertex indices and negative ones are
 * commands.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "geometry/flatten.h"
#include "geometry/tmesh.h"
#include "geometry_test_util.h"

namespace orvane {
namespace {

using testing::internal::CaptureStderr;
using testing::internal::GetCapturedStderr;

TEST(Tmesh, PlaceholderSquareWithBothOutputs) {
  character c{};
  add_square_char(&c);
  ASSERT_EQ(vectorize_character(&c, 10.0), 0);
  set_tmesh_function(append_tmesh_command);
  set_triangulate_function(append_triangle);
  ASSERT_EQ(triangulate_character(&c), 0);
  ASSERT_EQ(c.tmesh_length, 10);
  // -1 opens the list, -3 begins a strip, -5 swaps, -4 ends the strip and -2 closes the list. The
  // swap after 0, 1, 3 makes vertex 2 join 3 and 1, which gives the second triangle, 2, 3, 1.
  EXPECT_EQ(std::vector<int16_t>(c.tmesh, c.tmesh + 10), (std::vector<int16_t>{-1, -3, 0, 1, 3, -5, 2, -5, -4, -2}));
  EXPECT_EQ(c.draw_fn, draw_tmesh);
  ASSERT_NE(c.triangles, nullptr);
  EXPECT_EQ(c.triangles->triangle_count, 2);
  EXPECT_EQ(std::vector<int16_t>(c.triangles->indices, c.triangles->indices + 6),
            (std::vector<int16_t>{0, 1, 3, 2, 3, 1}));
  EXPECT_EQ(c.triangles->vertices, c.vertices);

  // Tmesh only frees the cache; triangles only leave the list alone.
  retmesh_font(nullptr);
  set_tmesh_function(append_tmesh_command);
  set_triangulate_function(nullptr);
  ASSERT_EQ(triangulate_character(&c), 0);
  EXPECT_EQ(c.triangles, nullptr);
  // The pointer is kept to show that the list stays in place when only triangles are asked for.
  int16_t* list = c.tmesh;
  set_tmesh_function(nullptr);
  set_triangulate_function(append_triangle);
  ASSERT_EQ(triangulate_character(&c), 0);
  EXPECT_EQ(c.tmesh, list);
  EXPECT_NE(c.triangles, nullptr);
  free_character_arrays(&c);
}

TEST(Tmesh, SpaceGetsNeitherOutput) {
  character space{};
  set_tmesh_function(append_tmesh_command);
  set_triangulate_function(append_triangle);
  EXPECT_EQ(triangulate_character(&space), 0);
  EXPECT_EQ(space.tmesh, nullptr);
  EXPECT_EQ(space.triangles, nullptr);
}

TEST(Tmesh, FailedPolygonKeepsWhatWasFinished) {
  // Two squares sharing a corner position fail with a duplicate point before
  // any piece is finished; the list then holds only its opening entry.
  character c = make_loop_character({{{0, 0}, {10, 0}, {10, 10}, {0, 10}}, {{10, 10}, {20, 10}, {20, 20}, {10, 20}}});
  set_tmesh_function(append_tmesh_command);
  set_triangulate_function(append_triangle);
  CaptureStderr();
  EXPECT_NE(triangulate_character(&c), 0);
  EXPECT_EQ(GetCapturedStderr(), "triangulate error [duplicate point]\n");
  // The closing -2 is absent, which tells this list from a complete one.
  ASSERT_EQ(c.tmesh_length, 1);
  EXPECT_EQ(c.tmesh[0], -1);
  ASSERT_NE(c.triangles, nullptr);
  EXPECT_EQ(c.triangles->triangle_count, 0);

  // The next character triangulates normally.
  character ok = make_loop_character({{{0, 0}, {10, 0}, {10, 10}, {0, 10}}});
  EXPECT_EQ(triangulate_character(&ok), 0);
  // A final -2 shows that the failure above left no half-open polygon behind.
  EXPECT_EQ(ok.tmesh[ok.tmesh_length - 1], -2);
  free_character_arrays(&c);
  free_character_arrays(&ok);
}

TEST(Tmesh, ListLongerThanItsCapIsRefused) {
  // A circle of 20000 vertices needs more than 32767 strip commands.
  const int n = 20000;
  std::vector<std::pair<float, float>> circle;
  for (int i = 0; i < n; ++i) {
    double a = 2 * 3.14159265358979 * i / n;
    // Neighbours lie about 3.14 apart on this radius, so rounding to float makes no two points
    // equal.
    circle.push_back({float(10000 * std::cos(a)), float(10000 * std::sin(a))});
  }
  character c = make_loop_character({circle});
  set_tmesh_function(append_tmesh_command);
  set_triangulate_function(append_triangle);
  CaptureStderr();
  EXPECT_LT(triangulate_character(&c), 0);
  EXPECT_EQ(GetCapturedStderr(), "triangulate error [tmesh list longer than 32767 entries]\n");
  EXPECT_EQ(c.tmesh, nullptr);
  EXPECT_EQ(c.tmesh_length, 0);
  ASSERT_NE(c.triangles, nullptr);
  // Only the overlong list is dropped: all 19998 triangles stay, and indices up to 19999 still fit
  // int16_t.
  EXPECT_EQ(c.triangles->triangle_count, n - 2);
  free_character_arrays(&c);
}

// The callback is a plain function with no place for state, so the triangles collect in this
// global, which has to be cleared before a new check.
std::vector<std::vector<intptr_t>> emitted;
void record_triangle(intptr_t a, intptr_t b, intptr_t c) { emitted.push_back({a, b, c}); }

TEST(Tmesh, ConverterFollowsTriangleMeshRules) {
  emitted.clear();
  mesh_callback(record_triangle);
  mesh_reset_failure();
  mesh_bgntmesh();
  for (intptr_t v : {1, 2, 3, 4, 5}) mesh_vert(v);  // P Q R S T
  mesh_endtmesh();
  // Each vertex after the second joins the last two. The order flips every other time, so the
  // shared edge 2-3 runs as 3-2 in the second triangle and all three keep one winding.
  EXPECT_EQ(emitted, (std::vector<std::vector<intptr_t>>{{1, 2, 3}, {4, 3, 2}, {5, 3, 4}}));
  EXPECT_FALSE(mesh_failed());

  // A strip of two vertices is reported, not fatal.
  emitted.clear();
  CaptureStderr();
  mesh_bgntmesh();
  mesh_vert(7);
  mesh_vert(8);
  mesh_endtmesh();
  EXPECT_EQ(GetCapturedStderr(), "meshout_endpoly: vert count not 3\n");
  EXPECT_TRUE(emitted.empty());
  EXPECT_TRUE(mesh_failed());

  CaptureStderr();
  mesh_callback(nullptr);
  mesh_bgntmesh();
  for (intptr_t v : {1, 2, 3}) mesh_vert(v);
  // Read before mesh_endtmesh, so the third vertex, which completes a triangle, must already have
  // caused the message.
  EXPECT_EQ(GetCapturedStderr(), "meshout_endpoly: mesh call back not defined\n");
  mesh_endtmesh();
  mesh_reset_failure();
}

std::string drawn;
void fake_bgn() { drawn += "bgn "; }
void fake_swap() { drawn += "swap "; }
void fake_end() { drawn += "end "; }
void fake_c3f(const float* c) { drawn += "c" + std::to_string(int(c[0])) + " "; }
void fake_v3f(const float* v) { drawn += "v" + std::to_string(int(v[0])) + " "; }
void fake_v2f(const float* v) { drawn += "w" + std::to_string(int(v[0])) + "," + std::to_string(int(v[1])) + " "; }

TEST(Tmesh, DrawingGoesThroughTheGraphicsCalls) {
  const tmesh_graphics fake{fake_bgn, fake_swap, fake_end, fake_c3f, fake_v3f, fake_v2f};
  set_tmesh_graphics(&fake);
  // Each x is 10 plus the index and each red value 20 plus it, so a token such as c22 shows both
  // the array and the vertex.
  const vector vertices[4] = {{10, 0, 0}, {11, 0, 0}, {12, 0, 0}, {13, 0, 0}};
  const float colours[12] = {20, 0, 0, 21, 0, 0, 22, 0, 0, 23, 0, 0};
  const int16_t list[] = {-1, -3, 0, 1, 3, -5, 2, -5, -4, -2, -3, 0};
  drawn.clear();
  // The -2 stops the drawing, so the -3 and 0 after it are ignored although the length covers
  // them.
  draw_tmesh(list, 12, vertices, nullptr);
  EXPECT_EQ(drawn, "bgn v10 v11 v13 swap v12 swap end ");
  drawn.clear();
  // Five entries end inside the strip: drawing stops there and no end call is sent.
  draw_tmesh(list, 5, vertices, colours);
  EXPECT_EQ(drawn, "bgn c20 v10 c21 v11 c23 v13 ");
  drawn.clear();
  draw_tmesh(list, 0, vertices, colours);
  draw_tmesh(list, 12, nullptr, colours);
  EXPECT_EQ(drawn, "");
  // The flat form sends two components through the same calls.
  const vector2d flat[4] = {{10, 1}, {11, 2}, {12, 3}, {13, 4}};
  draw_tmesh2d(list, 12, flat, colours);
  EXPECT_EQ(drawn, "bgn c20 w10,1 c21 w11,2 c23 w13,4 swap c22 w12,3 swap end ");
  set_tmesh_graphics(nullptr);
}

}  // namespace
}  // namespace orvane
