// The face mesh, the outline band and the beveller on real glyphs, checked
// against Clipper: covered area, overlaps, hidden parts, orientation, clipping
// and warping.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <string>

#include "geometry/flatten.h"
#include "geometry/kept_mesh.h"
#include "geometry/mesher.h"
#include "geometry/repair.h"
#include "geometry_test_util.h"
#include "support/mesher_test_util.h"

namespace orvane {
namespace {

using namespace mesher_test;

constexpr double flatten_t = 2.0;  // font units
constexpr double stem = 80.0;      // about a regular stem

qel_font* font_named(const char* name) {
  // Loaded once for the whole run (reachable, so never reported as leaked).
  static auto& fonts = *new std::map<std::string, qel_font*>;
  auto it = fonts.find(name);
  if (it != fonts.end()) return it->second;
  std::string path = std::string(ORVANE_TEST_FONT_DIR) + "/" + name;
  qel_font* f = load_vorn_font(path.c_str(), nullptr);
  fonts[name] = f;
  return f;
}

int code_of(const qel_font* f, const char* glyph) {
  for (int i = 0; i < f->char_count && i < 256; ++i)
    if (std::strcmp(f->names->entries[i], glyph) == 0) return f->first_code + i;
  return -1;
}

// A glyph re-flattened at the test tolerance (repaired, with its triangles).
character* glyph(const char* font, const char* name, double tolerance = flatten_t) {
  qel_font* f = font_named(font);
  if (!f) return nullptr;
  int code = code_of(f, name);
  if (code < 0) return nullptr;
  if (adapt_character(f, code, float(tolerance)) < 0) return nullptr;
  character* c = &f->chars[code - f->first_code];
  if (!c->vertices || !c->loops) return nullptr;
  return c;
}

struct placement {
  double angle = 0, scale = 1, dx = 0, dy = 0;
  void matrix(float m[16]) const {
    lidentity_matrix(m);
    float c = float(std::cos(angle) * scale), s = float(std::sin(angle) * scale);
    m[0] = c, m[1] = s, m[4] = -s, m[5] = c;
    m[12] = float(dx), m[13] = float(dy);
  }
  vector apply(const vector& v) const {
    float m[16];
    matrix(m);
    vector out;
    lmatrix_multiply_vector(m, &v, &out);
    return out;
  }
};

struct band_result {
  std::vector<triangle> tris;
};

band_result mesh_band(const band_input& in, const placement& at, const extent& rect, double width, bool bevel,
                      bool with_attributes = true) {
  float m[16];
  at.matrix(m);
  set_bevelling(bevel ? 255 : 0);
  r_object* o = with_attributes ? open_shaded_object() : open_flat_object();
  vector up{0, 1, 0};
  accumulate_clipped_outline_triangle_mesh(in.vertices.data(), int(in.vertices.size()), in.loops.data(),
                                           int(in.loops.size()), in.offsets.data(),
                                           with_attributes ? in.colours.data() : nullptr,
                                           with_attributes ? in.normals.data() : nullptr, m, &rect, width, 0.0, &up);
  r_close_object(o);
  band_result r{triangles_of(r_get_curr_object())};
  r_destroy_object_bag();
  return r;
}

// The glyph's loops after the placement.
Paths placed_glyph(const band_input& in, const placement& at) {
  std::vector<vector> v;
  for (const vector& p : in.vertices) v.push_back(at.apply(p));
  return loops_to_paths(v, in.runs);
}

struct quad {
  vector q[4];  // placed, q0 q3 on the edge
  int edge;
  Path path;    // counter-clockwise
};

// Counter-clockwise when the quad is sound: a crossed wing then winds negative.
std::vector<quad> quads_of(const band_input& in, const placement& at, double width) {
  std::vector<quad> out;
  for (auto [start, n] : in.runs)
    for (int j = 0; j < n; ++j) {
      int c = start + j, s = start + (j + 1) % n;
      quad q{{at.apply(in.vertices[c]), at.apply(in.offsets[2 * c + 1]), at.apply(in.offsets[2 * s]),
              at.apply(in.vertices[s])},
             c,
             {}};
      bool ok = true;
      for (const vector& p : q.q) ok = ok && std::isfinite(p.x) && std::isfinite(p.y);
      if (!ok || (q.q[0].x == q.q[3].x && q.q[0].y == q.q[3].y)) continue;
      for (const vector& p : q.q) q.path.push_back(to_int(p.x, p.y));
      if (width > 0) ClipperLib::ReversePath(q.path);
      out.push_back(q);
    }
  return out;
}

// Plain band reference: the quads' good wings (a crossed wing winds the other
// way), clipped to the rectangle.
Paths union_of_quads(const std::vector<quad>& quads) {
  Paths all;
  for (const quad& q : quads) {
    ClipperLib::Clipper c;
    c.AddPath(q.path, ClipperLib::ptSubject, true);
    Paths wing;
    c.Execute(ClipperLib::ctUnion, wing, ClipperLib::pftPositive, ClipperLib::pftPositive);
    all.insert(all.end(), wing.begin(), wing.end());
  }
  return union_of(all);
}

double sum_area(const std::vector<triangle>& t) {
  double a = 0;
  for (const triangle& x : t) a += std::abs(x.signed_area());
  return a;
}

double distance_to_line(const vector& p, const vector& a, const vector& b) {
  double dx = b.x - a.x, dy = b.y - a.y;
  return std::abs(dx * (p.y - a.y) - dy * (p.x - a.x)) / std::hypot(dx, dy);
}

struct check_case {
  const char* font;
  const char* glyph;
};

struct band_checks {
  double width;       // band distance in font units (sign: side)
  bool bevel;
  placement at;
  extent rect;
  bool hidden = true;  // check hidden parts too
};

// Invariants 1 to 4 for one glyph and setting; returns a description of the
// first failure or an empty string.
std::string check_band(const band_input& in, const band_checks& k) {
  band_result r = mesh_band(in, k.at, k.rect, k.width, k.bevel);
  const double tol = flatten_t * k.at.scale;
  Paths rect = rect_path(k.rect.min_x, k.rect.min_y, k.rect.max_x, k.rect.max_y);
  std::vector<quad> quads = quads_of(in, k.at, k.width);
  Paths ref = k.bevel ? reference_band(placed_glyph(in, k.at), k.width * k.at.scale) : union_of_quads(quads);
  ref = boolean(ClipperLib::ctIntersection, ref, ClipperLib::pftNonZero, rect, ClipperLib::pftNonZero);
  Paths got = union_of(triangles_to_paths(r.tris));
  double perimeter = std::max(perimeter_of(ref), 1.0);
  double err = xor_area(got, ref) / perimeter;
  char buf[256];
  if (err > tol / 10) {
    std::snprintf(buf, sizeof buf, "band differs: xor/perimeter %.4f (area got %.1f, want %.1f)", err,
                  area_of(got), area_of(ref));
    return buf;
  }
  if (k.bevel) {
    double overlap = (sum_area(r.tris) - area_of(got)) / perimeter;
    if (overlap > tol / 10) {
      std::snprintf(buf, sizeof buf, "bevel overlaps itself: %.4f", overlap);
      return buf;
    }
  }
  for (const triangle& t : r.tris) {
    if (t.signed_area() < -1e-3 * tol * tol) {
      std::snprintf(buf, sizeof buf, "inverted triangle, area %g", t.signed_area());
      return buf;
    }
    for (const corner& c : t.c) {
      double len = std::sqrt(double(c.n[0]) * c.n[0] + double(c.n[1]) * c.n[1] + double(c.n[2]) * c.n[2]);
      if (std::abs(len - 1) > 1e-4 || c.n[2] <= 0) {
        std::snprintf(buf, sizeof buf, "normal (%g %g %g)", c.n[0], c.n[1], c.n[2]);
        return buf;
      }
    }
  }
  if (k.bevel && k.hidden) {
    // Each point shows the quad whose edge is nearest (lowest lift).
    double width = std::abs(k.width * k.at.scale);
    int checked = 0, wrong = 0;
    for (const triangle& t : r.tris) {
      if (std::abs(t.signed_area()) < 0.05 * width * width) continue;
      vector p{float((t.c[0].x + t.c[1].x + t.c[2].x) / 3), float((t.c[0].y + t.c[1].y + t.c[2].y) / 3), 0};
      double best = 1e30, second = 1e30;
      int best_edge = -1;
      for (const quad& q : quads) {
        if (ClipperLib::PointInPolygon(to_int(p.x, p.y), q.path) != 1) continue;
        double d = distance_to_line(p, q.q[0], q.q[3]);
        if (d < best) {
          second = best, best = d, best_edge = q.edge;
        } else if (d < second) {
          second = d;
        }
      }
      if (best_edge < 0 || second - best < 0.02 * width) continue;
      ++checked;
      int shown = int(std::lround(t.c[0].rgb[0]));
      if (shown != best_edge) ++wrong;
    }
    if (wrong > 0) {
      std::snprintf(buf, sizeof buf, "hidden parts: %d of %d samples show a farther edge", wrong, checked);
      return buf;
    }
  }
  return "";
}

extent box_of(const band_input& in, const placement& at, double margin) {
  extent e{1e30f, 1e30f, 0, -1e30f, -1e30f, 0};
  for (const vector& v : in.vertices) {
    vector p = at.apply(v);
    e.min_x = std::min(e.min_x, p.x), e.min_y = std::min(e.min_y, p.y);
    e.max_x = std::max(e.max_x, p.x), e.max_y = std::max(e.max_y, p.y);
  }
  e.min_x -= float(margin), e.min_y -= float(margin), e.max_x += float(margin), e.max_y += float(margin);
  return e;
}

// A rectangle cutting through the glyph: its lower left part.
extent cutting(const extent& e) {
  return {e.min_x - 1, e.min_y - 1, 0, e.min_x + (e.max_x - e.min_x) * 0.6f, e.min_y + (e.max_y - e.min_y) * 0.55f,
          0};
}

const check_case fixture_glyphs[] = {
    {"NimbusRoman-Regular", "/i"},       {"NimbusRoman-Regular", "/j"},        {"NimbusSans-Regular", "/i"},
    {"NimbusSans-Regular", "/j"},        {"NimbusRoman-Regular", "/A"},        {"NimbusSans-Regular", "/V"},
    {"NimbusRoman-Regular", "/W"},       {"NimbusRoman-Regular", "/T"},        {"Z003-MediumItalic", "/A"},
    {"Z003-MediumItalic", "/f"},         {"NimbusRoman-Regular", "/quotedbl"}, {"NimbusRoman-Regular", "/percent"},
    {"NimbusRoman-Regular", "/Aring"},   {"NimbusRoman-Regular", "/e"},        {"NimbusRoman-Regular", "/g"},
    {"NimbusSans-Regular", "/B"},        {"NimbusSans-Regular", "/at"},        {"NimbusRoman-Regular", "/o"},
    {"NimbusSans-Regular", "/asterisk"}, {"NimbusRoman-Regular", "/M"},        {"NimbusSans-Regular", "/ampersand"},
};

class FixtureGlyph : public testing::TestWithParam<check_case> {};

TEST_P(FixtureGlyph, BandMatchesClipperInEverySetting) {
  if (!ORVANE_TEST_HAVE_FONTS) GTEST_SKIP() << "the fonts are not part of this build";
  character* c = glyph(GetParam().font, GetParam().glyph);
  ASSERT_NE(c, nullptr) << GetParam().font << " " << GetParam().glyph;
  for (double w : {0.1 * stem, 0.5 * stem, 1.5 * stem}) {
    for (double sign : {1.0, -1.0}) {
      band_input in = band_of(*c, sign * w);
      for (bool bevel : {true, false}) {
        std::vector<placement> places{{}, {0.4, 0.05, 30, -20}};
        for (size_t pi = 0; pi < places.size(); ++pi) {
          const placement& at = places[pi];
          extent whole = box_of(in, at, 2 * w * at.scale + 10);
          for (bool cut : {false, true}) {
            if (cut && pi == 0) continue;  // rectangles through the glyph: once per setting
            band_checks k{sign * w, bevel, at, cut ? cutting(whole) : whole};
            std::string failure = check_band(in, k);
            EXPECT_EQ(failure, "") << GetParam().glyph << " width " << sign * w << (bevel ? " bevelled" : " plain")
                                   << " angle " << at.angle << (cut ? " cut" : "");
          }
        }
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Glyphs, FixtureGlyph, testing::ValuesIn(fixture_glyphs),
                         [](const testing::TestParamInfo<check_case>& info) {
                           std::string n = std::string(info.param.font) + "_" + (info.param.glyph + 1);
                           n.erase(std::remove(n.begin(), n.end(), '-'), n.end());
                           return n;
                         });

// Invariants 1, 2 and 4 over whole fonts, one width a side.
class WholeFont : public testing::TestWithParam<const char*> {};

TEST_P(WholeFont, EveryPrintableGlyph) {
  if (!ORVANE_TEST_HAVE_FONTS) GTEST_SKIP() << "the fonts are not part of this build";
  qel_font* f = font_named(GetParam());
  ASSERT_NE(f, nullptr);
  for (int code = 33; code < 127; ++code) {
    character* c = glyph(GetParam(), f->names->entries[code - f->first_code], 6.0);
    if (!c) continue;
    for (double w : {0.3 * stem, -0.3 * stem}) {
      band_input in = band_of(*c, w);
      placement at;
      band_checks k{w, true, at, box_of(in, at, 2 * std::abs(w) + 10), false};
      std::string failure = check_band(in, k);
      EXPECT_EQ(failure, "") << GetParam() << " code " << code << " width " << w;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Fonts, WholeFont, testing::Values("NimbusSans-Regular", "NimbusRoman-Italic"),
                         [](const testing::TestParamInfo<const char*>& info) {
                           std::string n = info.param;
                           n.erase(std::remove(n.begin(), n.end(), '-'), n.end());
                           return n;
                         });

// Invariant 5: the face mesh covers the glyph's even-odd area within the
// rectangle, once.
TEST(FaceMesh, CoversTheGlyphInsideTheRectangleOnce) {
  if (!ORVANE_TEST_HAVE_FONTS) GTEST_SKIP() << "the fonts are not part of this build";
  for (const check_case& g : fixture_glyphs) {
    character* c = glyph(g.font, g.glyph);
    ASSERT_NE(c, nullptr);
    ASSERT_NE(c->triangles, nullptr);
    band_input in = band_of(*c, 1);
    for (const placement& at : {placement{}, placement{-0.3, 2.0, 100, 50}}) {
      extent whole = box_of(in, at, 5);
      for (const extent& rect : {whole, cutting(whole)}) {
        float m[16];
        at.matrix(m);
        open_flat_object();
        accumulate_clipped_triangle_mesh(c->triangles, m, &rect, 1.0);
        r_close_object(r_get_curr_object());
        std::vector<triangle> tris = triangles_of(r_get_curr_object());
        r_destroy_object_bag();
        Paths ref = boolean(ClipperLib::ctIntersection, union_of(placed_glyph(in, at), ClipperLib::pftEvenOdd),
                            ClipperLib::pftNonZero, rect_path(rect.min_x, rect.min_y, rect.max_x, rect.max_y),
                            ClipperLib::pftNonZero);
        Paths got = union_of(triangles_to_paths(tris));
        double perimeter = std::max(perimeter_of(ref), 1.0);
        EXPECT_LT(xor_area(got, ref) / perimeter, 1e-3 * at.scale) << g.glyph;
        EXPECT_LT((sum_area(tris) - area_of(got)) / perimeter, 1e-3 * at.scale) << g.glyph;
      }
    }
  }
}

// Overlapping loops drawn by hand, repaired first.
TEST(BandFixtures, RepairedOverlappingLoops) {
  character c = make_loop_character({{{0, 0}, {300, 0}, {300, 300}, {0, 300}}, {{150, 150}, {450, 150}, {450, 450}, {150, 450}}});
  self_intersect_character(&c, 1);
  for (double w : {20.0, -20.0, 100.0}) {
    band_input in = band_of(c, w);
    placement at;
    for (bool bevel : {true, false}) {
      band_checks k{w, bevel, at, box_of(in, at, 2 * std::abs(w) + 10)};
      EXPECT_EQ(check_band(in, k), "") << w << (bevel ? " bevelled" : " plain");
    }
  }
  free_character_arrays(&c);
}

// A loop of one vertex (a path that moves and closes at once) changes nothing.
TEST(BandFixtures, OneVertexLoopMeshesAsWithoutIt) {
  if (!ORVANE_TEST_HAVE_FONTS) GTEST_SKIP() << "the fonts are not part of this build";
  character* c = glyph("NimbusRoman-Regular", "/o");
  ASSERT_NE(c, nullptr);
  for (double w : {30.0, -30.0}) {
    band_input plain = band_of(*c, w);
    std::vector<vector> v{{200, 200, 0}};
    v.insert(v.end(), plain.vertices.begin(), plain.vertices.end());
    std::vector<int16_t> loops{-1, 1, -3};
    loops.insert(loops.end(), plain.loops.begin(), plain.loops.end());
    band_input with = make_band_input(v, loops, w);
    placement at;
    extent rect = box_of(plain, at, 100);
    for (bool bevel : {true, false}) {
      band_result a = mesh_band(plain, at, rect, w, bevel);
      band_result b = mesh_band(with, at, rect, w, bevel);
      ASSERT_EQ(a.tris.size(), b.tris.size()) << w << bevel;
      for (size_t i = 0; i < a.tris.size(); ++i)
        for (int k = 0; k < 3; ++k) {
          EXPECT_EQ(a.tris[i].c[k].x, b.tris[i].c[k].x);
          EXPECT_EQ(a.tris[i].c[k].y, b.tris[i].c[k].y);
          EXPECT_EQ(a.tris[i].c[k].rgb[0] + 1, b.tris[i].c[k].rgb[0]);  // edges renumbered by one
        }
    }
  }
}

// At a quarter of a font unit the per mille sign's rings bevel into each
// other so much that the face pool once ran out. It must mesh whole, and
// well within a tenth of the pool's default room for faces.
TEST(BandFixtures, FinelyFlattenedPerMilleBevelsWhole) {
  if (!ORVANE_TEST_HAVE_FONTS) GTEST_SKIP() << "the fonts are not part of this build";
  character* c = glyph("NimbusRoman-Regular", "/perthousand", 0.25);
  ASSERT_NE(c, nullptr);
  band_input in = band_of(*c, 30);
  placement at;
  mesher_pool_caps tight{500, 50, 6, 100};
  set_mesher_pool_caps(&tight);
  testing::internal::CaptureStderr();
  band_checks k{30, true, at, box_of(in, at, 70), false};
  std::string failure = check_band(in, k);
  std::string err = testing::internal::GetCapturedStderr();
  set_mesher_pool_caps(nullptr);
  EXPECT_EQ(err.find("ERROR"), std::string::npos) << err;
  EXPECT_EQ(failure, "");
}

// Invariant 8: letters meshed in turn, kerned into each other, do not feel
// each other through the shared pools and settings.
TEST(BandFixtures, PairsMeshedInTurnGiveEachBandAsAlone) {
  if (!ORVANE_TEST_HAVE_FONTS) GTEST_SKIP() << "the fonts are not part of this build";
  const char* pairs[][2] = {{"/T", "/Y"}, {"/A", "/V"}, {"/T", "/o"}};
  for (auto& pair : pairs) {
    character* first = glyph("NimbusRoman-Regular", pair[0]);
    ASSERT_NE(first, nullptr);
    band_input a = band_of(*first, 25);
    character* second = glyph("NimbusRoman-Regular", pair[1]);
    ASSERT_NE(second, nullptr);
    band_input b = band_of(*second, 25);
    placement left{}, right{0, 1, first->advance.x - 150, 0};
    extent rect{-100, -300, 0, 2000, 1200, 0};
    reuse_geometry_data();
    band_result alone = mesh_band(b, right, rect, 25, true);
    mesh_band(a, left, rect, 25, true);
    band_result after = mesh_band(b, right, rect, 25, true);
    ASSERT_EQ(alone.tris.size(), after.tris.size()) << pair[0] << pair[1];
    for (size_t i = 0; i < alone.tris.size(); ++i)
      for (int k = 0; k < 3; ++k) {
        EXPECT_EQ(alone.tris[i].c[k].x, after.tris[i].c[k].x);
        EXPECT_EQ(alone.tris[i].c[k].y, after.tris[i].c[k].y);
      }
  }
}

// Invariant 9: a band cut short by an escape still has no overlap and no
// inverted triangle.
int polls = 0;
int escape_at_third() { return ++polls >= 3; }

TEST(BandFixtures, EscapedBevelIsStillSound) {
  if (!ORVANE_TEST_HAVE_FONTS) GTEST_SKIP() << "the fonts are not part of this build";
  character* c = glyph("NimbusRoman-Regular", "/g");
  ASSERT_NE(c, nullptr);
  band_input in = band_of(*c, 60);
  placement at;
  extent rect = box_of(in, at, 100);
  polls = 0;
  set_mesher_escape_function(escape_at_third);
  band_result r = mesh_band(in, at, rect, 60, true);
  set_mesher_escape_function(nullptr);
  band_result whole = mesh_band(in, at, rect, 60, true);
  EXPECT_GT(r.tris.size(), 0u);
  EXPECT_LT(r.tris.size(), whole.tris.size());
  Paths got = union_of(triangles_to_paths(r.tris));
  EXPECT_LT(sum_area(r.tris) - area_of(got), 0.1 * flatten_t * perimeter_of(got));
  for (const triangle& t : r.tris) EXPECT_GT(t.signed_area(), -1e-3);
}

// Invariant 6: an affine warp gives the affine image of the unwarped mesh,
// clipped to the rectangle; a bend keeps every vertex inside it.
const extent warp_rect{-50, -250, 0, 700, 750, 0};
void affine_warp(float u, float v, vector* p) {
  float w = warp_rect.max_x - warp_rect.min_x, h = warp_rect.max_y - warp_rect.min_y;
  p->x = warp_rect.min_x + w * (0.9f * u + 0.2f * v - 0.05f);
  p->y = warp_rect.min_y + h * (0.1f * u + 0.8f * v + 0.1f);
}
void bend_warp(float u, float v, vector* p) {
  float w = warp_rect.max_x - warp_rect.min_x, h = warp_rect.max_y - warp_rect.min_y;
  p->x = warp_rect.min_x + w * u;
  p->y = warp_rect.min_y + h * (v + 0.15f * std::sin(3.14159265f * u) * v * (1 - v));
}

Paths affine_image(const Paths& in) {
  Paths out;
  for (const Path& p : in) {
    Path q;
    for (const auto& pt : p) {
      float x = float(pt.X / clip_scale), y = float(pt.Y / clip_scale);
      vector v{0, 0, 0};
      affine_warp((x - warp_rect.min_x) / (warp_rect.max_x - warp_rect.min_x),
                  (y - warp_rect.min_y) / (warp_rect.max_y - warp_rect.min_y), &v);
      q.push_back(to_int(v.x, v.y));
    }
    out.push_back(q);
  }
  return out;
}

TEST(Warp, AffineWarpMapsFaceAndBandAndBendStaysInside) {
  if (!ORVANE_TEST_HAVE_FONTS) GTEST_SKIP() << "the fonts are not part of this build";
  character* c = glyph("NimbusRoman-Regular", "/B");
  ASSERT_NE(c, nullptr);
  band_input in = band_of(*c, 30);
  placement at;
  Paths rect = rect_path(warp_rect.min_x, warp_rect.min_y, warp_rect.max_x, warp_rect.max_y);
  for (bool bevel : {true, false}) {
    set_font_warp_function(nullptr);
    band_result flat = mesh_band(in, at, warp_rect, 30, bevel);
    set_font_warp_function(affine_warp);
    band_result bent = mesh_band(in, at, warp_rect, 30, bevel);
    set_font_warp_function(nullptr);
    Paths want = boolean(ClipperLib::ctIntersection, affine_image(union_of(triangles_to_paths(flat.tris))),
                         ClipperLib::pftNonZero, rect, ClipperLib::pftNonZero);
    Paths got = union_of(triangles_to_paths(bent.tris));
    EXPECT_LT(xor_area(got, want) / perimeter_of(want), flatten_t / 10) << bevel;
  }
  // The face.
  set_font_warp_function(affine_warp);
  float m[16];
  lidentity_matrix(m);
  open_flat_object();
  accumulate_clipped_triangle_mesh(c->triangles, m, &warp_rect);
  r_close_object(r_get_curr_object());
  std::vector<triangle> face = triangles_of(r_get_curr_object());
  r_destroy_object_bag();
  set_font_warp_function(nullptr);
  Paths want = boolean(ClipperLib::ctIntersection, affine_image(union_of(placed_glyph(in, at), ClipperLib::pftEvenOdd)),
                       ClipperLib::pftNonZero, rect, ClipperLib::pftNonZero);
  EXPECT_LT(xor_area(union_of(triangles_to_paths(face)), want) / perimeter_of(want), 1e-2);
  // A bend, with a rectangle through the glyph.
  set_font_warp_function(bend_warp);
  for (bool bevel : {true, false}) {
    extent small{100, 100, 0, 500, 500, 0};
    band_result r = mesh_band(in, at, small, 30, bevel);
    for (const triangle& t : r.tris)
      for (const corner& k : t.c) {
        EXPECT_GE(k.x, small.min_x - 1e-3);
        EXPECT_LE(k.x, small.max_x + 1e-3);
        EXPECT_GE(k.y, small.min_y - 1e-3);
        EXPECT_LE(k.y, small.max_y + 1e-3);
      }
  }
  set_font_warp_function(nullptr);
}

// What the kept meshes add again is what the mesh itself adds, vertex float
// for vertex float and corner for corner, with the tolerance it leaves; a
// mesh cut short by an escape or a pool cap is not kept, and a render object
// of another layout or a lower cap finds nothing kept.
int escape_answer_now = 0;
int escape_now() { return escape_answer_now; }

// The edge BSP walk that lets boxes carry pieces down chains and groups,
// and the faces' cutting through a tree of their pieces' bounds, must leave
// the same pieces in the same order as the walk through every node and the
// visit of every piece for every cutter: every float and corner of the
// bevelled band, bit for bit. The demo
// title's letters placed as a title places them, both band sides, and the
// benchmark's characters in font units, at up to three tolerances (the
// benchmark compares all its characters at its own three).
TEST(BevelWalk, SameTrianglesAsTheWalkThroughEveryNode) {
  if (!ORVANE_TEST_HAVE_FONTS) GTEST_SKIP() << "the fonts are not part of this build";
  const std::vector<const char*> demo = {"/O", "/r", "/v", "/a", "/n", "/e", "/T", "/i", "/t", "/l",
                                         "/A", "/d", "/m", "/o", "/y", "/p", "/three", "/D"};
  const std::vector<const char*> bench = {"/g", "/B", "/S", "/at", "/ampersand", "/Q", "/W", "/percent",
                                          "/eight", "/M", "/s", "/zero"};
  placement title;
  title.angle = 0.3, title.scale = 0.21, title.dx = 40, title.dy = 30;
  const placement font_units;
  const extent title_view{0, 0, 0, 300, 300, 0};
  const extent clipping_view{30, 25, 0, 120, 140, 0};  // cuts through the letters
  const extent bench_view{-2000, -2000, 0, 4000, 4000, 0};
  struct bevel_case {
    const char* name;
    const std::vector<const char*>* glyphs;
    double width;
    const placement* at;
    const extent* view;
    double finest;  // the many triangles of the wide bands stop sooner
  };
  const bevel_case cases[] = {
      {"demo, band inside", &demo, -stem / 3, &title, &title_view, 0.125},
      {"demo, band outside", &demo, stem / 3, &title, &title_view, 0.5},
      {"demo, clipped", &demo, -stem / 3, &title, &clipping_view, 0.125},
      {"bench", &bench, 30, &font_units, &bench_view, 0.5},
  };
  // A copy of the font of its own: flattening is only ever made finer, and
  // the other tests' glyphs keep their tolerance.
  static qel_font* const font =
      load_vorn_font((std::string(ORVANE_TEST_FONT_DIR) + "/NimbusRoman-Regular").c_str(), nullptr);
  ASSERT_NE(font, nullptr);
  for (double tolerance : {2.0, 0.5, 0.125})
    for (const bevel_case& k : cases) {
      if (tolerance < k.finest) continue;
      size_t triangles = 0;
      for (const char* name : *k.glyphs) {
        const int code = code_of(font, name);
        ASSERT_GE(code, 0) << name;
        ASSERT_GE(adapt_character(font, code, float(tolerance)), 0) << name;
        const character* c = &font->chars[code - font->first_code];
        const band_input in = band_of(*c, k.width);
        float m[16];
        k.at->matrix(m);
        const mesh_bits reference = bevel_bits(in, m, *k.view, k.width, true);
        // Pieces into the tree of boxes at its own count, and from a face's
        // second cutter on.
        for (int pieces_for_tree : {0, 1}) {
          set_pieces_for_tree(pieces_for_tree);
          const mesh_bits walked = bevel_bits(in, m, *k.view, k.width, false);
          set_pieces_for_tree(0);
          EXPECT_TRUE(walked == reference) << k.name << ", " << name << " at " << tolerance << ", tree from "
                                           << pieces_for_tree << " pieces: " << walked.corners.size() / 3
                                           << " triangles against " << reference.corners.size() / 3;
        }
        triangles += reference.corners.size() / 3;
      }
      EXPECT_GT(triangles, 100 * k.glyphs->size()) << k.name << " at " << tolerance;
    }
}

// What a mesh call added to the current object, bit for bit, and the
// mesher state it left.
struct made {
  std::vector<float> floats;
  std::vector<int32_t> corners;
  float tolerance;
  int width_positive;
  bool operator==(const made&) const = default;
};

made read_made() {
  const r_object* o = r_get_curr_object();
  made out;
  out.floats.assign(o->vertices, o->vertices + size_t(o->vertex_count) * size_t(o->floats_per_vertex));
  for (int t = 0; t < o->triangle_count; ++t)
    for (const r_corner& k : o->triangles[t].corners) out.corners.push_back(k.offset);
  out.tolerance = mesher_tolerance;
  out.width_positive = outline_width_positive;
  return out;
}

// The face or band of /g meshed into a new object, kept or plain, under a
// transform and view, from the state given; the shape-only band as a shadow
// asks for it.
enum class call { plain, kept, shape };
struct meshing {
  character* c;
  band_input in;
  const int* owner;
  made operator()(call how, bool band, const float* m, const extent& view, float left = 5e-6f, int left_sign = 0,
                  r_object* (*open)() = open_shaded_object) const {
    rewind_pools_to_start();
    mesher_tolerance = left;
    outline_width_positive = left_sign;
    open();
    const float* colours = in.colours.data();
    const float* normals = in.normals.data();
    if (!band && how == call::plain) accumulate_clipped_triangle_mesh(c->triangles, m, &view);
    if (!band && how != call::plain) kept_clipped_triangle_mesh(owner, kept_fill_face, c->triangles, m, &view);
    if (band && how == call::plain)
      accumulate_clipped_outline_triangle_mesh(in.vertices.data(), int(in.vertices.size()), in.loops.data(),
                                               int(in.loops.size()), in.offsets.data(), colours, normals, m, &view,
                                               -stem / 3, 7, nullptr);
    if (band && how != call::plain)
      (how == call::kept ? kept_clipped_outline_triangle_mesh : kept_clipped_outline_shape_mesh)(
          owner, kept_band, in.vertices.data(), int(in.vertices.size()), in.loops.data(), int(in.loops.size()),
          in.offsets.data(), colours, normals, m, &view, -stem / 3, 7, nullptr);
    made out = read_made();
    r_destroy_object_bag();
    return out;
  }
};

// What a mesh covers, as one set of paths.
Paths cover_of(const made& m) {
  std::vector<triangle> tris;
  for (size_t t = 0; t + 2 < m.corners.size(); t += 3) {
    triangle k{};
    for (int j = 0; j < 3; ++j) {
      const float* v = &m.floats[size_t(m.corners[t + size_t(j)])];
      k.c[j].x = v[0], k.c[j].y = v[1];
    }
    tris.push_back(k);
  }
  return union_of(triangles_to_paths(tris));
}

// No state a mesh before left enters a key: a face inside the view or cut
// by it, and a band (which sets both its own), are found again under
// another left tolerance and sign, add what a fresh store adds and leave
// the state the plain mesh leaves.
TEST(KeptMeshes, NoStateTheMeshBeforeLeftEntersAKey) {
  if (!ORVANE_TEST_HAVE_FONTS) GTEST_SKIP() << "the fonts are not part of this build";
  character* c = glyph("NimbusRoman-Regular", "/g");
  ASSERT_NE(c, nullptr);
  placement at;
  at.angle = 0.3, at.scale = 0.21, at.dx = 40, at.dy = 30;
  float m[16];
  at.matrix(m);
  const extent whole{-2000, -2000, 0, 4000, 4000, 0};
  const extent cutting{30, 25, 0, 120, 140, 0};
  const int owner = 0;
  const meshing mesh{c, band_of(*c, -stem / 3), &owner};
  struct state_case {
    const char* name;
    bool band;
    const extent* view;
  };
  const state_case cases[] = {
      {"face inside the view", false, &whole},
      {"face the view cuts", false, &cutting},
      {"band", true, &whole},
      {"band the view cuts", true, &cutting},
  };
  set_bevelling(255);
  for (const state_case& k : cases) {
    SCOPED_TRACE(k.name);
    forget_all_kept_meshes();
    mesh(call::kept, k.band, m, *k.view, 5e-6f, 0);
    const kept_mesh_stats first = get_kept_mesh_stats();
    const made again = mesh(call::kept, k.band, m, *k.view, 0.02f, 1);
    EXPECT_EQ(get_kept_mesh_stats().misses, first.misses);
    EXPECT_EQ(get_kept_mesh_stats().hits, first.hits + 1);
    forget_all_kept_meshes();
    EXPECT_TRUE(again == mesh(call::kept, k.band, m, *k.view, 0.02f, 1)) << "not what a fresh store adds";
    const made plain = mesh(call::plain, k.band, m, *k.view, 0.02f, 1);
    EXPECT_EQ(again.tolerance, plain.tolerance);
    EXPECT_EQ(again.width_positive, plain.width_positive);
    EXPECT_FALSE(again.corners.empty());
  }
  set_bevelling(0);
  outline_width_positive = 0;
}

// A letter's meshes are kept in its own space: every move (a crawl, a roll,
// a turn and a scale, a mirror, a camera whose view cuts the letter) finds
// them again, adds what a fresh store adds there, and covers what the plain
// mesh covers there; a face the view leaves whole is the plain mesh's
// floats. The shadow's shape-only band finds the letter's band and adds it
// without colours and normals, as the plain band given none.
TEST(KeptMeshes, MovesFindEveryMeshAgainAndCoverWhatThePlainMeshCovers) {
  if (!ORVANE_TEST_HAVE_FONTS) GTEST_SKIP() << "the fonts are not part of this build";
  character* c = glyph("NimbusRoman-Regular", "/g");
  ASSERT_NE(c, nullptr);
  const int owner = 0;
  const meshing mesh{c, band_of(*c, -stem / 3), &owner};
  const extent whole{-2000, -2000, 0, 4000, 4000, 0};
  const extent cutting{30, 25, 0, 120, 140, 0};
  struct move {
    const char* name;
    placement at;
    bool mirror;
    const extent* view;
  };
  auto placed = [](double angle, double scale, double dx, double dy) {
    placement p;
    p.angle = angle, p.scale = scale, p.dx = dx, p.dy = dy;
    return p;
  };
  const move moves[] = {
      {"first place", placed(0.3, 0.21, 40, 30), false, &whole},
      {"crawl", placed(0.3, 0.21, 43.5, 30), false, &whole},
      {"roll", placed(0.3, 0.21, 43.5, 34.25), false, &whole},
      {"turn and scale", placed(-0.7, 0.33, 60, 20), false, &whole},
      {"mirrored", placed(0.2, 0.25, 200, 40), true, &whole},
      {"camera cuts the letter", placed(0.3, 0.21, 40, 30), false, &cutting},
  };
  set_bevelling(255);
  forget_all_kept_meshes();
  for (bool band : {false, true}) {
    SCOPED_TRACE(band ? "band" : "face");
    kept_mesh_stats before = get_kept_mesh_stats();
    for (size_t i = 0; i < std::size(moves); ++i) {
      const move& k = moves[i];
      SCOPED_TRACE(k.name);
      float m[16];
      k.at.matrix(m);
      if (k.mirror) m[0] = -m[0], m[1] = -m[1];
      const made kept = mesh(call::kept, band, m, *k.view);
      const kept_mesh_stats after = get_kept_mesh_stats();
      EXPECT_EQ(after.misses, before.misses + (i == 0 ? 1 : 0));
      before = after;
      const made plain = mesh(call::plain, band, m, *k.view);
      if (!band && k.view == &whole) {
        EXPECT_TRUE(kept == plain) << "a whole face is the plain mesh's floats";
      }
      const Paths want = cover_of(plain), got = cover_of(kept);
      ASSERT_FALSE(want.empty());
      const double perimeter = std::max(perimeter_of(want), 1.0);
      EXPECT_LT(xor_area(got, want) / perimeter, 2e-3 * k.at.scale * stem) << "covers another shape";
      const int owner_fresh = 0;
      const meshing fresh{c, mesh.in, &owner_fresh};
      EXPECT_TRUE(fresh(call::kept, band, m, *k.view) == kept) << "not what a fresh store adds";
      forget_kept_meshes(&owner_fresh);
      before = get_kept_mesh_stats();
    }
  }
  // The shadow's band: the letter's, found again, its attribute floats
  // left as the plain band given no colours and normals leaves them.
  placement at = moves[0].at;
  float m[16];
  at.matrix(m);
  const made letter = mesh(call::kept, true, m, whole);
  const kept_mesh_stats start = get_kept_mesh_stats();
  const made shadow = mesh(call::shape, true, m, whole);
  EXPECT_EQ(get_kept_mesh_stats().misses, start.misses);
  EXPECT_EQ(get_kept_mesh_stats().hits, start.hits + 1);
  made shape = letter;
  for (size_t v = 0; v < shape.floats.size(); v += 8) std::fill(shape.floats.begin() + std::ptrdiff_t(v) + 2, shape.floats.begin() + std::ptrdiff_t(v) + 8, 0.0f);
  EXPECT_TRUE(shadow == shape);
  set_bevelling(0);
  outline_width_positive = 0;
  forget_all_kept_meshes();
}

// Escapes and caps: a mesh cut short is never kept; what the call adds is
// then what the plain mesh adds, and the next call without the cut meshes
// it whole.
TEST(KeptMeshes, AMeshCutShortIsNotKept) {
  if (!ORVANE_TEST_HAVE_FONTS) GTEST_SKIP() << "the fonts are not part of this build";
  character* c = glyph("NimbusRoman-Regular", "/g");
  ASSERT_NE(c, nullptr);
  placement at;
  at.angle = 0.3, at.scale = 0.21, at.dx = 40, at.dy = 30;
  float m[16];
  at.matrix(m);
  const extent view{0, 0, 0, 300, 300, 0};
  const int owner = 0;
  const meshing mesh{c, band_of(*c, -stem / 3), &owner};
  set_bevelling(255);
  forget_all_kept_meshes();
  const made whole = mesh(call::kept, true, m, view);
  ASSERT_GT(whole.corners.size(), 300u);
  EXPECT_TRUE(mesh(call::kept, true, m, view) == whole);

  // An escape at the first poll cuts the band short: kept, it would be
  // added whole later.
  forget_all_kept_meshes();
  mesh(call::kept, false, m, view);
  escape_answer_now = 1;
  set_mesher_escape_function(escape_now);
  const made stopped = mesh(call::kept, true, m, view);
  escape_answer_now = 0;
  EXPECT_LT(stopped.corners.size(), whole.corners.size());
  EXPECT_EQ(get_kept_mesh_stats().entries, 1) << "only the face";
  EXPECT_TRUE(mesh(call::kept, true, m, view) == whole);
  EXPECT_EQ(get_mesher_escape_function(), escape_now) << "the caller's escape test was lost";
  set_mesher_escape_function(nullptr);

  // A cap the band runs into: nothing cut is kept, and what was kept under
  // the old caps does not serve the new ones.
  const mesher_pool_caps lower{1, 1, 1, 1};
  set_mesher_pool_caps(&lower);
  testing::internal::CaptureStderr();
  const int64_t refused = mesher_refusal_count();
  const int entries = get_kept_mesh_stats().entries;
  const made capped = mesh(call::kept, true, m, view);
  testing::internal::GetCapturedStderr();
  if (mesher_refusal_count() > refused) {
    EXPECT_EQ(get_kept_mesh_stats().entries, entries);
    EXPECT_LT(capped.corners.size(), whole.corners.size());
  }
  set_mesher_pool_caps(nullptr);
  EXPECT_TRUE(mesh(call::kept, true, m, view) == whole);
  set_bevelling(0);
  forget_all_kept_meshes();
}

}  // namespace
}  // namespace orvane
