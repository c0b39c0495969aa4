#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include "core/gl_test_support.h"
#include "geometry/flatten.h"
#include "geometry/mesher.h"
#include "geometry/tmesh.h"
#include "geometry_test_util.h"

namespace orvane {
namespace {

using testing::internal::CaptureStderr;
using testing::internal::GetCapturedStderr;

struct owned_character {
  character c;
  owned_character(const std::vector<int16_t>& ops, const std::vector<font_point>& points)
      : c(make_outline_character(ops, points)) {}
  ~owned_character() { free_character_arrays(&c); }
};

const std::vector<font_point> square_points = {{0, 0}, {500, 0}, {500, 500}, {0, 500}};

TEST(Flatten, SquareLoops) {
  for (const auto& ops : {std::vector<int16_t>{-1, -2, -2, -2, -4, -6}, std::vector<int16_t>{-1, -2, -2, -2, -5}}) {
    owned_character s(ops, square_points);
    ASSERT_EQ(vectorize_character(&s.c, 10.0), 0);
    EXPECT_EQ(s.c.vertex_count, 4);
    EXPECT_EQ(loop_array(s.c), (std::vector<int16_t>{-1, 4, -3, -4}));
    EXPECT_EQ(s.c.extent.min_x, 0);
    EXPECT_EQ(s.c.extent.max_x, 500);
    EXPECT_EQ(s.c.extent.max_y, 500);
    EXPECT_EQ(s.c.extent.min_z, 0);
  }
}

TEST(Flatten, LoopsNeverRepeatTheirFirstVertex) {
  // A last line that ends on the start, a repeated point, a last curve that
  // ends on the start.
  owned_character lines({-1, -2, -2, -2, -2, -2, -4, -6}, {{0, 0}, {500, 0}, {500, 0}, {500, 500}, {0, 500}, {0, 0}});
  ASSERT_EQ(vectorize_character(&lines.c, 10.0), 0);
  EXPECT_EQ(loop_array(lines.c), (std::vector<int16_t>{-1, 4, -3, -4}));

  owned_character curve({-1, -2, -3, -4, -6}, {{0, 0}, {500, 0}, {500, 500}, {0, 500}, {0, 0}});
  ASSERT_EQ(vectorize_character(&curve.c, 10.0), 0);
  std::vector<vector> v = vertex_array(curve.c);
  ASSERT_GT(v.size(), 3u);
  EXPECT_FALSE(v.back().x == 0 && v.back().y == 0);
  EXPECT_EQ(curve.c.loops[1], curve.c.vertex_count);
}

TEST(Flatten, CubicsAtTheToleranceAsked) {
  // Control points at a third and two thirds of the chord: just the end point.
  owned_character even({-1, -3, -4, -6}, {{0, 0}, {100, 0}, {200, 0}, {300, 0}});
  for (double tolerance : {10.0, 0.01, 1e-9}) {
    ASSERT_EQ(vectorize_character(&even.c, tolerance), 0);
    EXPECT_EQ(even.c.vertex_count, 2) << tolerance;
  }
  // A straight cubic with uneven control points is still subdivided.
  owned_character uneven({-1, -3, -4, -6}, {{0, 0}, {290, 0}, {300, 0}, {300, 0}});
  ASSERT_EQ(vectorize_character(&uneven.c, 1.0), 0);
  EXPECT_GT(uneven.c.vertex_count, 2);
  for (int i = 0; i < uneven.c.vertex_count; ++i) EXPECT_EQ(uneven.c.vertices[i].y, 0);

  // A quarter circle: every vertex lies on the curve, finer tolerances give more.
  owned_character arc({-1, -3, -2, -4, -6}, {{1000, 0}, {1000, 552}, {552, 1000}, {0, 1000}, {0, 0}});
  int previous = 0;
  for (double tolerance : {10.0, 1.0, 0.1}) {
    ASSERT_EQ(vectorize_character(&arc.c, tolerance), 0);
    EXPECT_GT(arc.c.vertex_count, previous);
    previous = arc.c.vertex_count;
    for (int i = 1; i + 1 < arc.c.vertex_count; ++i) {
      double r = std::hypot(arc.c.vertices[i].x, arc.c.vertices[i].y);
      EXPECT_NEAR(r, 1000, 1.0);
    }
  }
}

TEST(Flatten, ToleranceGuards) {
  // Zero and negative tolerances are raised to the minimum and end; NaN and
  // infinity are refused and leave the outline as it was.
  owned_character arc({-1, -3, -2, -4, -6}, {{100, 0}, {100, 55}, {55, 100}, {0, 100}, {0, 0}});
  ASSERT_EQ(vectorize_character(&arc.c, 0.0), 0);
  int at_zero = arc.c.vertex_count;
  ASSERT_EQ(vectorize_character(&arc.c, -5.0), 0);
  EXPECT_EQ(arc.c.vertex_count, at_zero);
  ASSERT_EQ(vectorize_character(&arc.c, minimum_flatten_tolerance), 0);
  EXPECT_EQ(arc.c.vertex_count, at_zero);
  vector* before = arc.c.vertices;
  EXPECT_EQ(vectorize_character(&arc.c, std::nan("")), -1);
  EXPECT_EQ(vectorize_character(&arc.c, INFINITY), -1);
  EXPECT_EQ(arc.c.vertices, before);
}

TEST(Flatten, VertexCapIsACleanError) {
  // Four huge curves at the finest tolerance need far more than 32767 vertices.
  owned_character big({-1, -3, -3, -3, -3, -4, -6},
                      {{30000, 0}, {30000, 16000}, {16000, 30000}, {0, 30000}, {-16000, 30000}, {-30000, 16000},
                       {-30000, 0}, {-30000, -16000}, {-16000, -30000}, {0, -30000}, {16000, -30000}, {30000, -16000},
                       {30000, 0}});
  ASSERT_EQ(vectorize_character(&big.c, 10.0), 0);
  std::vector<vector> coarse = vertex_array(big.c);
  CaptureStderr();
  EXPECT_EQ(vectorize_character(&big.c, 0.0), -1);
  EXPECT_EQ(GetCapturedStderr(), "flatten error [more than 32767 vertices]\n");
  ASSERT_EQ(size_t(big.c.vertex_count), coarse.size());
  EXPECT_TRUE(equal_vectors(big.c.vertices[5], coarse[5]));
}

TEST(Flatten, OperationsThatUseMissingPointsAreRefused) {
  for (const auto& ops : {std::vector<int16_t>{-3, -4, -6}, std::vector<int16_t>{-2, -1, -4, -6},
                          std::vector<int16_t>{-1, -3, -3, -4, -6}}) {
    owned_character bad(ops, square_points);
    CaptureStderr();
    EXPECT_EQ(vectorize_character(&bad.c, 10.0), -1);
    EXPECT_EQ(GetCapturedStderr(), "flatten error [operations use missing points]\n");
    EXPECT_EQ(bad.c.vertices, nullptr);
  }
  // Unknown operations use no point and are skipped; an unclosed path is closed.
  owned_character odd({-1, 7, -2, -2, -2, -6}, square_points);
  ASSERT_EQ(vectorize_character(&odd.c, 10.0), 0);
  EXPECT_EQ(loop_array(odd.c), (std::vector<int16_t>{-1, 4, -3, -4}));
}

TEST(Flatten, FontToleranceFloorAndEmptyExtent) {
  character chars[2] = {make_outline_character({-1, -2, -2, -2, -4, -6}, square_points), character{}};
  qel_font font{};
  font.first_code = 65;
  font.last_code = 66;
  font.char_count = 2;
  font.chars = chars;
  font.extent = {1, 2, 3, 4, 5, 6};
  vectorize_font(&font, 5e-5);
  EXPECT_EQ(chars[0].vertices, nullptr);
  EXPECT_EQ(font.extent.min_x, 1);
  vectorize_font(&font, 10.0);
  EXPECT_EQ(chars[0].vertex_count, 4);
  EXPECT_EQ(font.extent.max_x, 500);
  EXPECT_EQ(font.extent.min_z, 0);
  free_character_arrays(&chars[0]);

  character empty[1] = {character{}};
  font.chars = empty;
  font.char_count = 1;
  font.last_code = 65;
  vectorize_font(&font, 10.0);
  EXPECT_EQ(font.extent.min_x, 1.7e38f);
  EXPECT_EQ(font.extent.min_y, 1.7e38f);
  EXPECT_EQ(font.extent.max_x, -2.9e37f);
  EXPECT_EQ(font.extent.max_y, -2.9e37f);
}

struct font_of_squares {
  character chars[3];
  qel_font font{};
  font_of_squares() {
    chars[0] = make_outline_character({-1, -3, -2, -4, -6}, {{0, 0}, {300, 0}, {500, 200}, {500, 500}, {0, 500}});
    chars[1] = character{};  // a space
    chars[2] = make_outline_character({-1, -2, -2, -2, -4, -6}, square_points);
    font.first_code = 65;
    font.last_code = 67;
    font.char_count = 3;
    font.chars = chars;
    for (character& c : chars) c.font = &font;
    vectorize_font(&font, display_tolerance);
    retmesh_font(&font);
  }
  ~font_of_squares() {
    for (character& c : chars) free_character_arrays(&c);
  }
};

TEST(Adapt, RenderAndDisplayStates) {
  font_of_squares f;
  character& a = f.chars[0];
  ASSERT_NE(a.tmesh, nullptr);
  EXPECT_EQ(a.triangles, nullptr);
  int display_vertices = a.vertex_count;

  EXPECT_EQ(unadapt_character(&f.font, 65, 10.0), 0);  // never adapted
  EXPECT_EQ(a.vertex_count, display_vertices);

  EXPECT_EQ(adapt_character(&f.font, 65, 0.5f), 1);
  ASSERT_NE(a.triangles, nullptr);
  EXPECT_EQ(a.tmesh, nullptr);
  EXPECT_EQ(a.triangles->tolerance, 0.5f);
  EXPECT_EQ(a.triangles->vertices, a.vertices);
  EXPECT_GT(a.vertex_count, display_vertices);
  EXPECT_EQ(a.triangles->triangle_count, a.vertex_count - 2);

  // Same or coarser tolerance: nothing is redone.
  const vector* vertices = a.vertices;
  EXPECT_EQ(adapt_character(&f.font, 65, 0.5f), 0);
  EXPECT_EQ(adapt_character(&f.font, 65, 2.0f), 0);
  EXPECT_EQ(a.vertices, vertices);
  // A finer one rebuilds.
  EXPECT_EQ(adapt_character(&f.font, 65, 0.1f), 1);
  EXPECT_EQ(a.triangles->tolerance, 0.1f);

  EXPECT_EQ(unadapt_character(&f.font, 65, 10.0), 1);
  EXPECT_EQ(a.triangles, nullptr);
  ASSERT_NE(a.tmesh, nullptr);
  EXPECT_EQ(a.vertex_count, display_vertices);

  EXPECT_EQ(adapt_character(&f.font, 64, 0.5f), 0);  // outside the code range
  EXPECT_EQ(unadapt_character(&f.font, 68, 10.0), 0);
  EXPECT_EQ(adapt_character(&f.font, 65, NAN), -1);
}

TEST(Adapt, TinyToleranceIsClamped) {
  font_of_squares f;
  EXPECT_EQ(adapt_character(&f.font, 65, 0.0f), 1);
  EXPECT_EQ(f.chars[0].triangles->tolerance, float(minimum_flatten_tolerance));
}

// A warp that bends the unit square.
void bend(float u, float v, vector* p) {
  p->x = u * 500;
  p->y = v * 500 + 40 * std::sin(u * 3.14159f);
}

TEST(Adapt, WarpedCharactersKeepUnwarpedVertices) {
  set_font_warp_function(bend);
  matrix identity;
  identity_matrix(identity);
  extent rect{0, 0, 0, 500, 500, 0};
  character c = make_outline_character({-1, -2, -2, -2, -4, -6}, square_points);
  ASSERT_EQ(adapt_unloaded_character(&c, 1.0f, identity, identity, &rect), 1);
  // The straight edges are cut for the bent shape, but stay on the square.
  EXPECT_GT(c.vertex_count, 4);
  for (int i = 0; i < c.vertex_count; ++i) {
    const vector& v = c.vertices[i];
    EXPECT_TRUE(v.x == 0 || v.x == 500 || v.y == 0 || v.y == 500) << v.x << " " << v.y;
  }
  ASSERT_NE(c.triangles, nullptr);
  EXPECT_EQ(c.triangles->triangle_count, c.vertex_count - 2);
  ASSERT_EQ(adapt_outline_unloaded_character(&c, 0.5f, identity, identity, &rect), 1);

  unadapt_unloaded_character(&c, 10.0f);
  EXPECT_EQ(c.triangles, nullptr);
  EXPECT_EQ(c.vertex_count, 4);
  ASSERT_NE(c.tmesh, nullptr);
  set_font_warp_function(nullptr);

  // Without a warp a stand-alone character is flattened plainly.
  ASSERT_EQ(adapt_unloaded_character(&c, 1.0f, identity, identity, &rect), 1);
  EXPECT_EQ(c.vertex_count, 4);
  tmesh_unloaded_character(&c);
  EXPECT_EQ(c.triangles, nullptr);
  EXPECT_NE(c.tmesh, nullptr);
  free_character_arrays(&c);
}

// The warp's rectangle cuts the square at x = 250: the fill pass clips the
// character to it, the outline pass keeps the whole outline.
TEST(Adapt, OnlyTheFillPassClipsToTheWarpRectangle) {
  set_font_warp_function(bend);
  matrix identity;
  identity_matrix(identity);
  const extent rect{0, 0, 0, 250, 500, 0};
  struct pass_case {
    const char* name;
    int (*adapt)(character*, float, const float*, const float*, const extent*);
    bool clipped;
  };
  const pass_case passes[] = {
      {"fill", adapt_unloaded_character, true},
      {"outline", adapt_outline_unloaded_character, false},
  };
  for (const pass_case& p : passes) {
    character c = make_outline_character({-1, -2, -2, -2, -4, -6}, square_points);
    ASSERT_EQ(p.adapt(&c, 1.0f, identity, identity, &rect), 1) << p.name;
    float right = 0;
    for (int i = 0; i < c.vertex_count; ++i) right = std::max(right, c.vertices[i].x);
    EXPECT_FLOAT_EQ(right, p.clipped ? 250.0f : 500.0f) << p.name;
    free_character_arrays(&c);
  }
  set_font_warp_function(nullptr);
}

// A smooth warp that turns the square into a bow tie: its top and bottom
// edges cross at u = 0.5.
void twist(float u, float v, vector* p) {
  p->x = u * 500;
  p->y = 500 * (0.5f + (v - 0.5f) * std::cos(3.14159265f * u));
}

TEST(Adapt, RepairedWarpedOutlineKeepsConsistentTriangles) {
  set_font_warp_function(twist);
  matrix identity;
  identity_matrix(identity);
  extent rect{0, 0, 0, 500, 500, 0};
  character c = make_outline_character({-1, -2, -2, -2, -4, -6}, square_points);
  CaptureStderr();
  ASSERT_EQ(adapt_unloaded_character(&c, 2.0f, identity, identity, &rect), 1);
  std::string errors = GetCapturedStderr();
  // The repair rebuilt the crossing loops, so there are no unwarped twins to
  // restore; the triangles index the vertices that exist.
  EXPECT_NE(errors.find("flatten error [repaired warped outline kept warped]"), std::string::npos) << errors;
  ASSERT_NE(c.triangles, nullptr);
  EXPECT_EQ(c.triangles->vertices, c.vertices);
  for (int i = 0; i < 3 * c.triangles->triangle_count; ++i) {
    EXPECT_GE(c.triangles->indices[i], 0);
    EXPECT_LT(c.triangles->indices[i], c.vertex_count);
  }
  set_font_warp_function(nullptr);
  free_character_arrays(&c);
}

// A character as the flattening leaves it, bit for bit.
struct flattened_state {
  std::vector<vector> vertices;
  std::vector<int16_t> loops, tmesh, indices;
  bool has_tmesh = false, has_triangles = false, borrowed = false;
  float triangle_tolerance = 0;
  int16_t flag = 0;
  tmesh_draw_function draw_fn = nullptr;
  float box[6] = {};
  int result = 0;
  bool operator==(const flattened_state& o) const {
    return vertices.size() == o.vertices.size() &&
           std::memcmp(vertices.data(), o.vertices.data(), vertices.size() * sizeof(vector)) == 0 &&
           loops == o.loops && tmesh == o.tmesh && indices == o.indices && has_tmesh == o.has_tmesh &&
           has_triangles == o.has_triangles && borrowed == o.borrowed &&
           std::memcmp(&triangle_tolerance, &o.triangle_tolerance, sizeof(float)) == 0 && flag == o.flag &&
           draw_fn == o.draw_fn && std::memcmp(box, o.box, sizeof box) == 0 && result == o.result;
  }
};

flattened_state state_of(const character& c, int result) {
  flattened_state s;
  if (c.vertices) s.vertices.assign(c.vertices, c.vertices + c.vertex_count);
  if (c.loops) s.loops.assign(c.loops, c.loops + c.loop_length);
  s.has_tmesh = c.tmesh != nullptr;
  if (c.tmesh) s.tmesh.assign(c.tmesh, c.tmesh + c.tmesh_length);
  s.has_triangles = c.triangles != nullptr;
  if (c.triangles) {
    s.triangle_tolerance = c.triangles->tolerance;
    s.indices.assign(c.triangles->indices, c.triangles->indices + 3 * c.triangles->triangle_count);
    s.borrowed = c.triangles->vertices == c.vertices;
  }
  s.flag = c.self_intersecting;
  s.draw_fn = c.draw_fn;
  const float box[6] = {c.extent.min_x, c.extent.min_y, c.extent.min_z, c.extent.max_x, c.extent.max_y, c.extent.max_z};
  std::memcpy(s.box, box, sizeof box);
  s.result = result;
  return s;
}

// Render passes and their ends over a font's characters: the forms put back
// from what was kept are the ones flattening, repairing and triangulating
// again make, through refinements, coarser asks and the display form, and
// a second round makes none anew. Bounded per character; freed with the font.
TEST(KeptFlattenings, PutBackWhatFlatteningAgainMakes) {
  if (!ORVANE_TEST_HAVE_FONTS) GTEST_SKIP() << "the fonts are not part of this build";
  const std::string path = std::string(ORVANE_TEST_FONT_DIR) + "/NimbusRoman-Regular";
  struct step {
    bool render;
    float tolerance;
  };
  // A finer ask refines, a coarser one leaves the finer form.
  const step steps[] = {{true, 2.0f}, {true, 0.5f}, {true, 3.0f}, {false, 10.0f},
                        {true, 2.0f}, {false, 10.0f}, {true, 0.7f}, {false, 10.0f}};
  const char codes[] = {'g', 'Q', '&', 'a', '8', 'O', 'B'};
  auto run = [&](qel_font* f) {
    std::vector<flattened_state> out;
    for (int round = 0; round < 2; ++round)
      for (const step& k : steps)
        for (char code : codes) {
          const int r = k.render ? adapt_character(f, code, k.tolerance) : unadapt_character(f, code, k.tolerance);
          out.push_back(state_of(f->chars[code - f->first_code], r));
        }
    return out;
  };
  set_kept_flattenings_on(false);
  qel_font* plain_font = load_vorn_font(path.c_str(), nullptr);
  ASSERT_NE(plain_font, nullptr);
  const std::vector<flattened_state> plain = run(plain_font);
  EXPECT_EQ(get_kept_flattening_stats().forms, 0);
  destroy_qel_font(plain_font);

  set_kept_flattenings_on(true);
  qel_font* kept_font = load_vorn_font(path.c_str(), nullptr);
  ASSERT_NE(kept_font, nullptr);
  const kept_flattening_stats start = get_kept_flattening_stats();
  const std::vector<flattened_state> kept = run(kept_font);
  const kept_flattening_stats end = get_kept_flattening_stats();
  ASSERT_EQ(kept.size(), plain.size());
  for (size_t i = 0; i < kept.size(); ++i)
    EXPECT_TRUE(kept[i] == plain[i]) << "step " << i / std::size(codes) << ", character "
                                     << codes[i % std::size(codes)];
  // Three render forms and the display form a character: all found again.
  EXPECT_EQ(end.misses - start.misses, 4 * int64_t(std::size(codes)));
  EXPECT_GT(end.hits, start.hits);
  EXPECT_EQ(end.forms, 4 * int(std::size(codes)));

  // A fifth tolerance puts out the least recently used form.
  for (float t : {1.5f, 1.25f, 1.1f}) {
    unadapt_character(kept_font, 'g', display_tolerance);
    adapt_character(kept_font, 'g', t);
  }
  EXPECT_EQ(get_kept_flattening_stats().forms, 4 * int(std::size(codes)));
  destroy_qel_font(kept_font);
  EXPECT_EQ(get_kept_flattening_stats().forms, 0);
  EXPECT_EQ(get_kept_flattening_stats().bytes, 0);
}

TEST(Bezier, CountAndTangent) {
  vector2d p0{0, 0}, p1{100, 0}, p2{200, 0}, p3{300, 0};
  EXPECT_EQ(bez_count2d(&p0, &p1, &p2, &p3, 1.0f), 4);
  EXPECT_EQ(bez_count2d(&p0, &p1, &p2, &p3, 0.0f), 4);  // clamped, still ends

  float control[8] = {0, 0, 0, 100, 100, 100, 100, 0};
  float tangent[2], normal[2];
  EXPECT_FLOAT_EQ(get_tangent_bez2d(control, 0, tangent), 300);
  EXPECT_FLOAT_EQ(tangent[0], 0);
  EXPECT_FLOAT_EQ(tangent[1], 1);
  get_normal_bez2d(control, 0.5f, normal);
  EXPECT_FLOAT_EQ(normal[0], 0);
  EXPECT_FLOAT_EQ(normal[1], 1);
  float flat[8] = {1, 1, 1, 1, 1, 1, 1, 1};
  EXPECT_EQ(get_tangent_bez2d(flat, 0.3f, tangent), 0);
  EXPECT_EQ(tangent[0], 0);

}

// bez_draw2d on a headless window: an arch from (10, 10) to (90, 10)
// whose top is at (50, 55).
class BezierDraw : public gltest::GlTest {
 protected:
  void SetUp() override {
    GlTest::SetUp();
    open(0, 0, 100, 100);
    gl_set_draw_value(130);
    gfx::clear();
    gl_set_draw_value(132);
  }
};

TEST_F(BezierDraw, StepsOrToleranceDrawTheCurveFromItsStart) {
  const gltest::rgb white{255, 255, 255}, black{0, 0, 0};
  const vector2d p0{10, 10}, p1{10, 70}, p2{90, 70}, p3{90, 10};
  const float tolerance = 0.5f;
  struct draw_case {
    const char* name;
    const float* tolerance;
    int steps;
    bool arch;  // else the straight chord of one step
  };
  const draw_case cases[] = {
      {"15 steps", nullptr, 15, true},
      {"tolerance", &tolerance, 0, true},
      {"one step", nullptr, 0, false},
  };
  for (const draw_case& c : cases) {
    gl_set_draw_value(130);
    gfx::clear();
    gl_set_draw_value(132);
    // The pen starts elsewhere: the drawing must move it to p0 first.
    const float away[2] = {2, 90};
    gl_move_2d(away);
    bez_draw2d(&p0, &p1, &p2, &p3, c.tolerance, c.steps);
    EXPECT_EQ(pixel(10, 10), white) << c.name;
    EXPECT_EQ(pixel(90, 10), white) << c.name;
    EXPECT_EQ(pixel(50, 55), c.arch ? white : black) << c.name;
    EXPECT_EQ(pixel(50, 10), c.arch ? black : white) << c.name;
    EXPECT_EQ(pixel(6, 50), black) << c.name;  // no line from where the pen was
  }
}

}  // namespace
}  // namespace orvane
