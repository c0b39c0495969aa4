#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "geometry/repair.h"
#include "geometry/tmesh.h"
#include "geometry_test_util.h"

namespace orvane {
namespace {

using testing::internal::CaptureStderr;
using testing::internal::GetCapturedStderr;

using loop = std::vector<std::pair<float, float>>;

// A loop that zigzags across a square n times, then n times down it: n x n
// crossings.
loop weave_of(int n) {
  loop weave;
  for (int i = 0; i < n; ++i) {
    weave.push_back({0, float(i * 10)});
    weave.push_back({float(n * 10), float(i * 10 + 5)});
  }
  for (int i = 0; i < n; ++i) {
    weave.push_back({float(n * 10 - i * 10 - 3), float(n * 10)});
    weave.push_back({float(n * 10 - i * 10 - 8), -5});
  }
  return weave;
}

struct repaired {
  character c;
  int result;
  std::string errors;
  explicit repaired(const std::vector<loop>& loops, int fix = 1, int16_t flag = 0) : c(make_loop_character(loops)) {
    c.self_intersecting = flag;
    CaptureStderr();
    result = self_intersect_character(&c, fix);
    errors = GetCapturedStderr();
  }
  ~repaired() { free_character_arrays(&c); }
  size_t loop_count() const { return loop_runs_of(c).size(); }
};

// The rebuilt outline has the loop array's form and lies in z = 0.
void expect_well_formed(const character& c) {
  int total = 0;
  int i = 0;
  for (; i < c.loop_length && c.loops[i] != -4; i += 3) {
    ASSERT_EQ(c.loops[i], -1);
    ASSERT_GT(c.loops[i + 1], 0);
    ASSERT_EQ(c.loops[i + 2], -3);
    total += c.loops[i + 1];
  }
  ASSERT_EQ(i, c.loop_length - 1);
  EXPECT_EQ(total, c.vertex_count);
  for (int k = 0; k < c.vertex_count; ++k) EXPECT_EQ(c.vertices[k].z, 0);
}

// Triangulating the repaired outline must succeed and cover its area.
void expect_triangulates(character& c, double area) {
  set_tmesh_function(nullptr);
  set_triangulate_function(append_triangle);
  ASSERT_EQ(triangulate_character(&c), 0);
  std::vector<int16_t> triples(c.triangles->indices, c.triangles->indices + 3 * c.triangles->triangle_count);
  EXPECT_NEAR(triangle_area(vertex_array(c), triples), area, 0.01);
}

const loop square_a = {{0, 0}, {10, 0}, {10, 10}, {0, 10}};

TEST(Repair, SoundCharacterIsLeftAlone) {
  repaired r({square_a, {{3, 3}, {3, 7}, {7, 7}, {7, 3}}}, 1, 1);
  EXPECT_EQ(r.result, 0);
  EXPECT_EQ(r.c.self_intersecting, 0);
  EXPECT_EQ(r.c.vertex_count, 8);
  EXPECT_EQ(r.errors, "");

  // Without fix, a character not known to cross is not even tested.
  repaired crossing({square_a, {{5, 5}, {15, 5}, {15, 15}, {5, 15}}}, 0, 0);
  EXPECT_EQ(crossing.result, 0);
  EXPECT_EQ(crossing.c.vertex_count, 8);
  EXPECT_EQ(crossing.loop_count(), 2u);
  EXPECT_EQ(crossing.c.self_intersecting, 0);
}

TEST(Repair, DetectedDefects) {
  struct defect_case {
    const char* name;
    std::vector<loop> loops;
  };
  for (const defect_case& d : std::vector<defect_case>{
           {"two-vertex loop", {{{0, 0}, {10, 0}}}},
           {"repeat at 1 and 2", {{{0, 0}, {10, 0}, {10, 0}, {10, 10}, {0, 10}}}},
           {"repeat at 0 and 1", {{{0, 0}, {0, 0}, {10, 0}, {10, 10}, {0, 10}}}},
           {"crossing loops", {square_a, {{5, 5}, {15, 5}, {15, 15}, {5, 15}}}},
           {"figure eight", {{{0, 0}, {10, 10}, {10, 0}, {0, 6}}}},
       }) {
    repaired r(d.loops);
    EXPECT_EQ(r.result, 1) << d.name;
    EXPECT_EQ(r.c.self_intersecting, 1) << d.name;
    expect_well_formed(r.c);
  }
}

TEST(Repair, CrossingLoopsBecomeTheirUnion) {
  repaired r({square_a, {{5, 5}, {15, 5}, {15, 15}, {5, 15}}});
  ASSERT_EQ(r.result, 1);
  expect_well_formed(r.c);
  EXPECT_EQ(r.loop_count(), 1u);
  EXPECT_EQ(r.c.vertex_count, 8);
  EXPECT_NEAR(signed_outline_area(r.c), 175.0, 1e-3);
  expect_triangulates(r.c, 175.0);

  // Without fix, a character flagged as crossing is repaired the same way.
  repaired again({square_a, {{5, 5}, {15, 5}, {15, 15}, {5, 15}}}, 0, 1);
  EXPECT_EQ(again.result, 1);
  EXPECT_EQ(again.loop_count(), 1u);
  EXPECT_EQ(again.c.self_intersecting, 1);
}

TEST(Repair, FigureEightKeepsTheLargerLobe) {
  repaired r({{{0, 0}, {10, 10}, {10, 0}, {0, 6}}});
  ASSERT_EQ(r.result, 1);
  EXPECT_EQ(r.loop_count(), 1u);
  // The lobes meet at (3.75, 3.75); the right one (31.25 against 11.25) stays.
  EXPECT_NEAR(std::abs(signed_outline_area(r.c)), 0.5 * 10 * 6.25, 1e-3);
  EXPECT_EQ(r.c.vertex_count, 3);
  for (int i = 0; i < r.c.vertex_count; ++i) EXPECT_GE(r.c.vertices[i].x, 3.75f);
}

TEST(Repair, UntouchedLoopIsKeptAsItWas) {
  loop far = {{100, 100}, {100, 120}, {120, 120}, {120, 100}};  // clockwise on purpose
  repaired r({square_a, {{5, 5}, {15, 5}, {15, 15}, {5, 15}}, far});
  ASSERT_EQ(r.result, 1);
  ASSERT_EQ(r.loop_count(), 2u);
  auto runs = loop_runs_of(r.c);
  auto [start, n] = runs[1];
  ASSERT_EQ(n, 4);
  for (int k = 0; k < 4; ++k) {
    EXPECT_EQ(r.c.vertices[start + k].x, far[k].first);
    EXPECT_EQ(r.c.vertices[start + k].y, far[k].second);
  }
}

TEST(Repair, SharedEdgeInOppositeDirectionsIsRemoved) {
  repaired r({square_a, {{10, 0}, {20, 0}, {20, 10}, {10, 10}}});
  ASSERT_EQ(r.result, 1);
  expect_well_formed(r.c);
  EXPECT_EQ(r.loop_count(), 1u);
  EXPECT_NEAR(signed_outline_area(r.c), 200.0, 0.01);
  expect_triangulates(r.c, 200.0);
}

TEST(Repair, VerticesAtOnePositionAreMovedApart) {
  repaired r({square_a, {{10, 10}, {20, 10}, {20, 20}, {10, 20}}});
  ASSERT_EQ(r.result, 1);
  EXPECT_EQ(r.loop_count(), 2u);
  // Each corner moves 0.0005 into the angle between its own two edges.
  const float step = 0.0005f / std::sqrt(2.0f);
  bool found_a = false, found_b = false;
  for (int i = 0; i < r.c.vertex_count; ++i) {
    const vector& v = r.c.vertices[i];
    if (std::abs(v.x - (10 - step)) < 1e-5 && std::abs(v.y - (10 - step)) < 1e-5) found_a = true;
    if (std::abs(v.x - (10 + step)) < 1e-5 && std::abs(v.y - (10 + step)) < 1e-5) found_b = true;
    EXPECT_FALSE(v.x == 10 && v.y == 10);
  }
  EXPECT_TRUE(found_a);
  EXPECT_TRUE(found_b);
  expect_triangulates(r.c, 200.0);
}

TEST(Repair, VertexOnAnEdgeIsNudgedOff) {
  repaired r({square_a, {{10, 5}, {15, 0}, {15, 10}}});
  ASSERT_EQ(r.result, 1);
  EXPECT_EQ(r.loop_count(), 2u);
  bool nudged = false;
  for (int i = 0; i < r.c.vertex_count; ++i) {
    const vector& v = r.c.vertices[i];
    if (std::abs(v.x - 10.0005f) < 1e-5 && v.y == 5) nudged = true;
  }
  EXPECT_TRUE(nudged);
  expect_triangulates(r.c, 100.0 + 25.0);
}

// Random tangles of crossing, touching and overlapping loops on a small grid:
// the repair and the triangulator end cleanly and leave a well-formed outline.
TEST(Repair, RandomTanglesEndCleanly) {
  std::vector<std::vector<loop>> cases = {
      // Once left a vertex whose edge had already left the sweep.
      {{{5, 1}, {7, 5}, {1, 7}, {8, 4}, {9, 6}}, {{5, 3}, {9, 5}, {3, 4}, {4, 1}, {0, 3}, {7, 1}, {9, 6}, {5, 1}, {7, 7}}}};
  std::mt19937 rng(1234);
  for (int s = 0; s < 300; ++s) {
    std::vector<loop> loops(1 + rng() % 3);
    for (loop& l : loops) {
      int n = 3 + int(rng() % 8);
      for (int k = 0; k < n; ++k) {
        float x = float(rng() % 10);
        float y = float(rng() % 10);
        l.push_back({x, y});
      }
    }
    cases.push_back(loops);
  }
  set_tmesh_function(append_tmesh_command);
  set_triangulate_function(append_triangle);
  for (size_t k = 0; k < cases.size(); ++k) {
    SCOPED_TRACE(k);
    repaired r(cases[k]);
    expect_well_formed(r.c);
    CaptureStderr();
    triangulate_character(&r.c);
    GetCapturedStderr();
  }
  // The triangulator is usable again afterwards.
  repaired sound({square_a});
  expect_triangulates(sound.c, 100.0);
}

TEST(Repair, AWeaveOfEdgesCrossingEachOtherIsGivenUpNotGrownWithoutEnd) {
  // Each of the n x n crossings adds nodes compared with every other node.
  const int n = 160;
  repaired r({weave_of(n)});
  EXPECT_EQ(r.result, 1);
  EXPECT_EQ(r.c.self_intersecting, 1);
  EXPECT_NE(r.errors.find("fix font error [more than 32767 vertices]"), std::string::npos) << r.errors;
  // The outline is kept as it was.
  ASSERT_EQ(r.c.vertex_count, 4 * n);
  EXPECT_EQ(r.c.vertices[1].x, float(n * 10));
  expect_well_formed(r.c);
}

// The grid's answer to "does it need repair" is the all-pairs answer, on
// outlines small enough to be compared pair by pair and large enough for the
// grid: fine circles, one nearly touching or touching another, a circle
// crossing itself once, zigzags, long edges beside short ones, and random
// tangles (most cross), each also scaled onto a coarse integer grid where
// vertices repeat and edges touch.
TEST(Repair, TheGridFindsWhatEveryPairFinds) {
  auto circle = [](float cx, float cy, float r, int n, float twist = 0) {
    loop l;
    for (int k = 0; k < n; ++k) {
      const double a = 2 * M_PI * k / n + (k == n / 2 ? twist : 0);
      l.push_back({cx + r * float(std::cos(a)), cy + r * float(std::sin(a))});
    }
    return l;
  };
  std::vector<std::vector<loop>> cases = {
      {circle(0, 0, 100, 400)},
      {circle(0, 0, 100, 400), circle(201, 0, 100, 400)},
      {circle(0, 0, 100, 400), circle(200, 0, 100, 400)},
      {circle(0, 0, 100, 400), circle(0, 0, 50, 300)},
      {circle(0, 0, 100, 401, 3.1f)},
      {circle(0, 0, 100, 300), {{-500, -500}, {500, -500}, {500, 0.0f}, {-500, 0.0f}}},
  };
  loop zigzag;
  for (int i = 0; i < 200; ++i) zigzag.push_back({float(i), float(i % 2) * 30});
  zigzag.push_back({200, -10});
  zigzag.push_back({0, -10});
  cases.push_back({zigzag});
  loop crossed_zigzag = zigzag;
  crossed_zigzag.back() = {150, 40};
  cases.push_back({crossed_zigzag});
  std::mt19937 rng(99);
  for (int s = 0; s < 60; ++s) {
    std::vector<loop> loops(1 + rng() % 3);
    for (loop& l : loops) {
      const int n = 20 + int(rng() % 120);
      for (int k = 0; k < n; ++k) l.push_back({float(rng() % 1000), float(rng() % 1000)});
    }
    cases.push_back(loops);
  }
  // Random stars: radii at rising angles make simple loops, irregular enough
  // that edges come close; some have a second star inside or beside them.
  for (int s = 0; s < 40; ++s) {
    auto star = [&](float cx, float cy, float r) {
      loop l;
      const int n = 40 + int(rng() % 200);
      for (int k = 0; k < n; ++k) {
        const double a = 2 * M_PI * k / n;
        const float radius = r * (0.3f + float(rng() % 1000) / 1430.0f);
        l.push_back({cx + radius * float(std::cos(a)), cy + radius * float(std::sin(a))});
      }
      return l;
    };
    std::vector<loop> loops = {star(0, 0, 500)};
    if (s % 3 == 1) loops.push_back(star(0, 0, 100));
    if (s % 3 == 2) loops.push_back(star(float(900 + s * 5), 0, 500));
    cases.push_back(loops);
  }
  const size_t shaped = cases.size();
  for (size_t k = 0; k < shaped; ++k) {
    std::vector<loop> coarse = cases[k];
    for (loop& l : coarse)
      for (auto& [x, y] : l) x = std::round(x / 7), y = std::round(y / 7);
    cases.push_back(coarse);
  }
  int crossing = 0, sound = 0;
  for (size_t k = 0; k < cases.size(); ++k) {
    SCOPED_TRACE(k);
    character c = make_loop_character(cases[k]);
    const bool all_pairs = outline_self_intersects(&c, true);
    EXPECT_EQ(outline_self_intersects(&c), all_pairs);
    crossing += all_pairs;
    sound += !all_pairs;
    free_character_arrays(&c);
  }
  // Both answers occur.
  EXPECT_GT(crossing, 10);
  EXPECT_GT(sound, 10);
}

// The repair through the grid and the position index gives the rings the
// comparison of every pair gives, message for message: random tangles on
// coarse and fine grids (crossings, shared and overlapping edges, vertices
// at one position, pinches), weaves of long crossing edges, and
// tangles far apart that the grid keeps in different cells.
TEST(Repair, TheGridRepairsAsEveryPairRepairs) {
  std::vector<std::vector<loop>> cases;
  std::mt19937 rng(4321);
  for (int s = 0; s < 120; ++s) {
    const int grid = s % 4 == 0 ? 6 : s % 4 == 1 ? 12 : s % 4 == 2 ? 40 : 1000;
    const int most = s % 5 == 0 ? 18 : 9;
    std::vector<loop> loops(1 + rng() % 4);
    float shift = 0;
    for (loop& l : loops) {
      const int n = 3 + int(rng() % most);
      if (s % 7 == 0) shift += float(grid) * 3;
      for (int k = 0; k < n; ++k) l.push_back({shift + float(rng() % grid), float(rng() % grid)});
    }
    cases.push_back(loops);
  }
  for (int n : {8, 20}) cases.push_back({weave_of(n)});
  struct outcome {
    int result;
    int16_t flag;
    std::string errors;
    std::vector<int16_t> loops;
    std::vector<float> xy;
    bool operator==(const outcome&) const = default;
  };
  auto repair = [](const std::vector<loop>& loops, bool all_pairs) {
    set_repair_all_pairs(all_pairs);
    character c = make_loop_character(loops);
    outcome o;
    CaptureStderr();
    o.result = self_intersect_character(&c, 1);
    o.errors = GetCapturedStderr();
    o.flag = c.self_intersecting;
    o.loops = loop_array(c);
    for (int k = 0; k < c.vertex_count; ++k) o.xy.push_back(c.vertices[k].x), o.xy.push_back(c.vertices[k].y);
    free_character_arrays(&c);
    set_repair_all_pairs(false);
    return o;
  };
  int repaired_count = 0, rebuilt = 0;
  for (size_t k = 0; k < cases.size(); ++k) {
    SCOPED_TRACE(k);
    const outcome every = repair(cases[k], true);
    const outcome grid = repair(cases[k], false);
    EXPECT_TRUE(grid == every) << every.errors << " / " << grid.errors;
    repaired_count += every.result;
    rebuilt += every.result && every.errors.empty();
  }
  EXPECT_GT(repaired_count, 100);
  EXPECT_GT(rebuilt, 50);
}

TEST(Repair, FontPassRepairsEveryCharacter) {
  character chars[2] = {make_loop_character({square_a, {{5, 5}, {15, 5}, {15, 15}, {5, 15}}}),
                        make_loop_character({square_a})};
  qel_font font{};
  font.char_count = 2;
  font.last_code = 1;
  font.chars = chars;
  self_intersect_font(&font, 1);
  EXPECT_EQ(chars[0].self_intersecting, 1);
  EXPECT_EQ(loop_runs_of(chars[0]).size(), 1u);
  EXPECT_EQ(chars[1].self_intersecting, 0);
  for (character& c : chars) free_character_arrays(&c);
}

}  // namespace
}  // namespace orvane
