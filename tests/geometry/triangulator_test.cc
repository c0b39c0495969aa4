/*
 * Drives the polygon triangulator through its begin, vertex and end calls and checks its strip
 * commands, triangles, area and error text. run() feeds the loops, collects both outputs and then
 * clears the triangulator, because an open polygon or collected output would carry over to the
 * next call. Calls out of order are made directly, since run() keeps them in order. Areas are
 * worked out from the input points, which the triangle indices refer to.
 */
#include <gtest/gtest.h>

#include <vector>

#include "geometry/tmesh.h"
#include "geometry/triangulator.h"
#include "geometry_test_util.h"

namespace orvane {
namespace {

using testing::internal::CaptureStderr;
using testing::internal::GetCapturedStderr;

struct loop_input {
  std::vector<std::pair<float, float>> points;
};

// Runs one polygon through the triangulator with both outputs collected.
struct run_result {
  int result;
  std::vector<int16_t> commands;
  std::vector<int16_t> triangles;
  std::string errors;
};

// Results are or-ed together, so one failing step is enough to make the total non-zero. index runs
// on across loops, so the triangle indices fit a vertex array made by joining the loops in order.
run_result run(const std::vector<loop_input>& loops, int mode = 4) {
  set_tmesh_function(append_tmesh_command);
  set_triangulate_function(append_triangle);
  reset_tmesh_collection();
  CaptureStderr();
  int result = in_bgnpoly(0);
  int index = 0;
  for (const auto& loop : loops) {
    result |= in_bgnloop(mode);
    for (auto [x, y] : loop.points) in_vertex(x, y, index++);
    result |= in_endloop();
  }
  result |= in_endpoly();
  // Braces evaluate left to right, and both outputs are taken before the clear below.
  // GetCapturedStderr also ends the capture, so it must run exactly once per run.
  run_result r{result, collected_tmesh_commands(), collected_triangles(), GetCapturedStderr()};
  clear_triangulate_storage();
  // A failed polygon can stay open, and in_bgnpoly refuses to start while one is.
  abandon_triangulation();
  return r;
}

const std::vector<std::pair<float, float>> unit_square = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};

TEST(Triangulator, SquareGivesOneStrip) {
  run_result r = run({{unit_square}});
  EXPECT_EQ(r.result, 0);
  EXPECT_EQ(r.commands, (std::vector<int16_t>{-1, -3, 0, 1, 3, -5, 2, -5, -4, -2}));
  EXPECT_EQ(r.triangles, (std::vector<int16_t>{0, 1, 3, 2, 3, 1}));
  EXPECT_EQ(r.errors, "");
}

TEST(Triangulator, ClockwiseSquareIsReversedFirst) {
  run_result r = run({{{{0, 0}, {0, 1}, {1, 1}, {1, 0}}}});
  EXPECT_EQ(r.result, 0);
  // The vertices are listed in input order: reversing the loop inside must not change which index
  // a point has.
  EXPECT_DOUBLE_EQ(triangle_area({{0, 0, 0}, {0, 1, 0}, {1, 1, 0}, {1, 0, 0}}, r.triangles), 1.0);
  EXPECT_EQ(r.triangles.size(), 6u);
}

TEST(Triangulator, SquareWithHoleCoversTheRingOnly) {
  std::vector<std::pair<float, float>> outer = {{0, 0}, {10, 0}, {10, 10}, {0, 10}};
  std::vector<std::pair<float, float>> hole_ccw = {{3, 3}, {7, 3}, {7, 7}, {3, 7}};
  std::vector<std::pair<float, float>> hole_cw = {{3, 3}, {3, 7}, {7, 7}, {7, 3}};
  for (const auto& hole : {hole_ccw, hole_cw}) {
    // With the loop above, this tries all four pairings of winding, so the result may not depend
    // on either direction.
    for (const auto& first : {outer, std::vector<std::pair<float, float>>(outer.rbegin(), outer.rend())}) {
      run_result r = run({{first}, {hole}});
      ASSERT_EQ(r.result, 0) << r.errors;
      std::vector<vector> v;
      for (auto [x, y] : first) v.push_back({x, y, 0});
      for (auto [x, y] : hole) v.push_back({x, y, 0});
      // The area alone could come out right with triangles misplaced over the hole, so their
      // centroids are checked too.
      EXPECT_NEAR(triangle_area(v, r.triangles), 100.0 - 16.0, 1e-9);
      // No triangle has its centroid inside the hole.
      for (size_t t = 0; t < r.triangles.size(); t += 3) {
        double cx = (v[r.triangles[t]].x + v[r.triangles[t + 1]].x + v[r.triangles[t + 2]].x) / 3;
        double cy = (v[r.triangles[t]].y + v[r.triangles[t + 1]].y + v[r.triangles[t + 2]].y) / 3;
        EXPECT_FALSE(cx > 3 && cx < 7 && cy > 3 && cy < 7);
      }
    }
  }
}

TEST(Triangulator, NestedIslandInHoleIsFilled) {
  std::vector<std::pair<float, float>> outer = {{0, 0}, {20, 0}, {20, 20}, {0, 20}};
  std::vector<std::pair<float, float>> hole = {{4, 4}, {16, 4}, {16, 16}, {4, 16}};
  std::vector<std::pair<float, float>> island = {{8, 8}, {12, 8}, {12, 12}, {8, 12}};
  // All three loops wind counter-clockwise, so nesting alone tells solid from hole; the filled
  // area is 400 - 144 + 16 = 272.
  run_result r = run({{outer}, {hole}, {island}});
  ASSERT_EQ(r.result, 0) << r.errors;
  std::vector<vector> v;
  for (const auto* loop : {&outer, &hole, &island})
    for (auto [x, y] : *loop) v.push_back({x, y, 0});
  EXPECT_NEAR(triangle_area(v, r.triangles), 400.0 - 144.0 + 16.0, 1e-9);
}

TEST(Triangulator, ConcaveShapesCoverTheirArea) {
  // A comb with teeth to the right and left exercises merge and split vertices.
  std::vector<std::pair<float, float>> comb = {{0, 0}, {10, 0}, {10, 2}, {3, 2}, {3, 4}, {10, 4},
                                               {10, 6}, {3, 6},  {3, 8}, {10, 8}, {10, 10}, {0, 10}};
  std::vector<std::pair<float, float>> left_comb;
  // Mirroring x also reverses the winding, hence the abs around loop_area below. The area stays
  // 100 - 2 * 14 = 72, two notches of 7 by 2.
  for (auto [x, y] : comb) left_comb.push_back({10 - x, y});
  for (const auto& shape : {comb, left_comb}) {
    run_result r = run({{shape}});
    ASSERT_EQ(r.result, 0) << r.errors;
    std::vector<vector> v;
    for (auto [x, y] : shape) v.push_back({x, y, 0});
    EXPECT_NEAR(triangle_area(v, r.triangles), std::abs(loop_area(v)), 1e-9);
    // A simple polygon of n vertices splits into n - 2 triangles, here 10 for 12.
    EXPECT_EQ(r.triangles.size() / 3, shape.size() - 2);
  }
}

TEST(Triangulator, ZeroAreaTrianglesOfCollinearChainsAreEmitted) {
  // The bottom edge has two collinear interior vertices.
  run_result r = run({{{{0, 0}, {1, 0}, {2, 0}, {3, 0}, {3, 1}, {0, 1}}}});
  ASSERT_EQ(r.result, 0) << r.errors;
  // Six vertices less two: a triangle flattened onto the bottom edge counts like the others.
  EXPECT_EQ(r.triangles.size() / 3, 4u);
}

TEST(Triangulator, Errors) {
  struct error_case {
    const char* name;
    std::vector<loop_input> loops;
    const char* message;
  };
  std::vector<error_case> cases = {
      {"shared point", {{unit_square}, {{{1, 1}, {2, 1}, {2, 2}}}}, "duplicate point"},
      {"collinear triangle", {{{{0, 0}, {1, 1}, {2, 2}}}}, "vertex/edge intersection"},
  };
  for (const auto& c : cases) {
    run_result r = run(c.loops);
    EXPECT_NE(r.result, 0) << c.name;
    EXPECT_EQ(r.errors, std::string("triangulate error [") + c.message + "]\n") << c.name;
    // -2 closes a complete list, so a failed polygon must not have emitted one.
    EXPECT_EQ(std::count(r.commands.begin(), r.commands.end(), int16_t(-2)), 0) << c.name;
  }
}

TEST(Triangulator, CallsOutOfOrder) {
  CaptureStderr();
  ASSERT_EQ(in_bgnpoly(0), 0);
  in_vertex(0, 0, 0);
  // The vertex and in_endloop both come outside a loop, yet the two together give only one
  // message.
  EXPECT_NE(in_endloop(), 0);
  EXPECT_NE(in_bgnpoly(0), 0);
  EXPECT_EQ(GetCapturedStderr(),
            "triangulate error [missing in_bgnloop]\ntriangulate error [missing in_endpoly]\n");
  abandon_triangulation();

  CaptureStderr();
  EXPECT_NE(in_bgnloop(0), 0);
  EXPECT_NE(in_endpoly(), 0);
  EXPECT_EQ(GetCapturedStderr(),
            "triangulate error [missing in_bgnpoly]\ntriangulate error [missing in_bgnpoly]\n");

  CaptureStderr();
  ASSERT_EQ(in_bgnpoly(0), 0);
  ASSERT_EQ(in_bgnloop(4), 0);
  // None of the refused calls closes anything, so the loop stays open through all three, and the
  // last message names both missing calls.
  EXPECT_NE(in_bgnloop(4), 0);
  EXPECT_NE(in_endpoly(), 0);
  EXPECT_NE(in_bgnpoly(0), 0);
  EXPECT_EQ(GetCapturedStderr(),
            "triangulate error [missing in_endloop]\ntriangulate error [missing in_endloop]\n"
            "triangulate error [missing in_endloop/in_endpoly]\n");
  // Without this, the polygon left open would make the next in_bgnpoly fail.
  abandon_triangulation();
}

TEST(Triangulator, LoopModesOrientBeforeClassifying) {
  // Mode 3 keeps a clockwise outer loop, which the sweep then rejects; mode 1
  // makes it counter-clockwise first.
  std::vector<std::pair<float, float>> cw = {{0, 0}, {0, 1}, {1, 1}, {1, 0}};
  EXPECT_NE(run({{cw}}, 3).result, 0);
  EXPECT_EQ(run({{cw}}, 1).result, 0);
  EXPECT_EQ(run({{cw}}, 2).result, 0);
  // Mode 0 fails even for a loop that is already counter-clockwise.
  EXPECT_NE(run({{unit_square}}, 0).result, 0);
}

}  // namespace
}  // namespace orvane
