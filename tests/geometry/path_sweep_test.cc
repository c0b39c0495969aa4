/*
 * Sweeps a rectangular template along a glyph's outline and along plain segments, then checks the
 * triangles made and the messages given on refusal. The path and template live in state shared by
 * the builder calls, so each is begun and filled before follow() makes the walls, and getfaces()
 * then makes the caps of the same path. For the glyph, walls and caps go into one STL file, which
 * admesh must find closed, with the volume that Clipper's offset area predicts.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "formats/outside_tools.h"
#include "geometry/flatten.h"
#include "geometry/path_sweep.h"
#include "geometry_test_util.h"
#include "support/mesher_test_util.h"

namespace orvane {
namespace {

using testing::internal::CaptureStderr;
using testing::internal::GetCapturedStderr;

// The objects together form one solid, since walls or caps alone would leave open edges. Nine
// significant digits are enough to bring each float back exactly.
void write_stl(const std::string& path, const std::vector<const sgiobj*>& objects) {
  std::ofstream out(path);
  out.precision(9);
  out << "solid sweep\n";
  for (const sgiobj* o : objects)
    for (int t = 0; t + sgiobj_triangle_words <= o->count; t += sgiobj_triangle_words) {
      out << "facet normal 0 0 0\nouter loop\n";
      for (int k = 0; k < 3; ++k) {
        float p[3];
        // A triangle is three corners of 9 words each, with the position in words 6 to 8, so
        // corner 1 is read from t + 15.
        std::memcpy(p, o->data + t + 9 * k + 6, sizeof p);
        out << "vertex " << p[0] << " " << p[1] << " " << p[2] << "\n";
      }
      out << "endloop\nendfacet\n";
    }
  out << "endsolid sweep\n";
}

// Returns the number after the first "label :" in the report, or -1 if there is none, which none
// of the checks below accepts. The label goes into the pattern unescaped.
double admesh_figure(const std::string& report, const std::string& label) {
  std::smatch m;
  const std::regex re(label + R"(\s*:\s*([-0-9.]+))");
  if (!std::regex_search(report, m, re)) return -1;
  return std::stod(m[1]);
}

TEST(PathSweep, GlyphSweptIntoAClosedSolidOfTheOffsetArea) {
  if (!ORVANE_TEST_HAVE_FONTS) GTEST_SKIP() << "the fonts are not part of this build";
  const std::string admesh = testtools::FindTool("admesh");
  ASSERT_FALSE(admesh.empty()) << "admesh is a test dependency (tools/setup-debian.sh)";
  const std::string path = std::string(ORVANE_TEST_FONT_DIR) + "/NimbusSans-Regular";
  qel_font* font = read_vorn_font(path.c_str(), nullptr);
  ASSERT_NE(font, nullptr);
  character* o = &font->chars['o' - font->first_code];
  ASSERT_EQ(vectorize_character(o, 2.0), 0);
  const auto runs = loop_runs_of(*o);
  ASSERT_EQ(runs.size(), 2u);
  const std::vector<vector> v = vertex_array(*o);
  // The sweep offsets to the right of the path: outlines counter-clockwise.
  const bool reverse = signed_outline_area(*o) < 0;

  const double d = 4, h = 60;
  pathbegin();
  for (auto [start, n] : runs) {
    for (int i = 0; i < n; ++i) {
      int a = start + i, b = start + (i + 1) % n;
      // Walks the loop backwards from the same first vertex: with n = 4 the segments are 0-3, 3-2,
      // 2-1, 1-0. Both loops are turned together, so the hole still runs against the outer
      // outline.
      if (reverse) a = start + (n - i) % n, b = start + (n - i - 1) % n;
      const float p0[2] = {v[a].x, v[a].y}, p1[2] = {v[b].x, v[b].y};
      ASSERT_EQ(pathsegment(p0, nullptr, p1, nullptr), 0);
    }
    pathclose();
  }
  pathnoise(0);
  tempbegin();
  const float profile[4][2] = {{0, 0}, {float(d), 0}, {float(d), float(h)}, {0, float(h)}};
  // Only three sides are drawn. The fourth, at offset 0, lies on the path itself inside the solid
  // and gets no wall, hence 3 x 2 triangles per path segment below.
  for (int k = 0; k < 3; ++k) ASSERT_EQ(tempsegment(profile[k], nullptr, profile[k + 1], nullptr), 0);
  tempclose();

  sgiobj* walls = follow();
  ASSERT_NE(walls, nullptr);
  EXPECT_EQ(objpolys(walls), 2 * 3 * int(v.size()));
  CaptureStderr();
  sgiobj* caps = getfaces();
  EXPECT_EQ(GetCapturedStderr(), "");
  ASSERT_NE(caps, nullptr);
  // Two caps of V + 2H - 2 triangles each.
  EXPECT_EQ(objpolys(caps), 2 * (int(v.size()) + 2 - 2));

  testtools::ScratchDir dir;
  write_stl(dir / "o.stl", {walls, caps});
  ASSERT_EQ(testtools::RunTool({admesh, dir / "o.stl"}, dir / "report.txt"), 0);
  std::ifstream in(dir / "report.txt");
  std::stringstream report;
  report << in.rdbuf();
  const std::string r = report.str();
  EXPECT_EQ(admesh_figure(r, "Number of parts"), 1) << r;
  EXPECT_EQ(admesh_figure(r, "Edges fixed"), 0) << r;
  EXPECT_EQ(admesh_figure(r, "Facets reversed"), 0) << r;
  EXPECT_EQ(admesh_figure(r, "Backwards edges"), 0) << r;

  using namespace mesher_test;
  // Even-odd filling makes the inner loop a hole whichever way the loops run.
  const Paths glyph = union_of(loops_to_paths(v, runs), ClipperLib::pftEvenOdd);
  const double area = area_of(offset_of(glyph, d));
  const double volume = admesh_figure(r, "Volume");
  // admesh prints six decimals of a float sum; Clipper rounds to 1/4096 unit.
  EXPECT_NEAR(volume, h * area, 1e-4 * h * area) << "area " << area;
  freesgiobj(walls);
  freesgiobj(caps);
  destroy_qel_font(font);
}

TEST(PathSweep, RefusalsComeWithTheirMessages) {
  const float a[2] = {0, 0}, b[2] = {10, 0}, zero[2] = {0, 0};
  const struct {
    const char* name;
    // A plain function pointer takes only lambdas without captures, so each case declares its own
    // points.
    void (*build)();
    const char* message;
  } cases[] = {
      {"empty template",
       [] {
         const float p[2] = {0, 0}, q[2] = {1, 0};
         pathsegment(p, nullptr, q, nullptr);
       },
       "follow: template or path has no segemets\n"},
      {"zero start tangent",
       [] {
         const float p[2] = {0, 0}, q[2] = {1, 0}, z[2] = {0, 0};
         tempsegment(p, nullptr, q, nullptr);
         pathsegment(p, z, q, nullptr);
       },
       "follow: bad poop 1\n"},
      {"zero end tangent",
       [] {
         const float p[2] = {0, 0}, q[2] = {1, 0}, z[2] = {0, 0};
         tempsegment(p, nullptr, q, nullptr);
         pathsegment(p, nullptr, q, z);
       },
       "follow: bad poop 2\n"},
      {"zero chord",
       [] {
         const float p[2] = {0, 0}, q[2] = {1, 0}, t[2] = {0, 1};
         tempsegment(p, nullptr, q, nullptr);
         // The tangents are non-zero here, so only the chord from q to q has no length.
         pathsegment(q, t, q, t);
       },
       "follow: bad poop 0 0.000000 0.000000 3\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Both are begun afresh, or segments of the previous case would remain.
    tempbegin();
    pathbegin();
    c.build();
    CaptureStderr();
    EXPECT_EQ(follow(), nullptr);
    EXPECT_EQ(GetCapturedStderr(), c.message);
  }
  // 999 segments fit; the next is refused and changes nothing.
  tempbegin();
  pathbegin();
  for (int i = 0; i < sweep_segment_cap; ++i) ASSERT_EQ(tempsegment(a, nullptr, b, nullptr), 0);
  CaptureStderr();
  EXPECT_EQ(tempsegment(a, nullptr, b, nullptr), -1);
  EXPECT_EQ(GetCapturedStderr(), "tempsegment: too many template segments\n");
  // Empties the full template but leaves the path, still empty since its own begin, to be filled
  // next.
  tempbegin();
  ASSERT_EQ(tempsegment(a, nullptr, b, nullptr), 0);
  for (int i = 0; i < sweep_segment_cap; ++i) ASSERT_EQ(pathsegment(a, nullptr, b, nullptr), 0);
  CaptureStderr();
  // The zero tangent is a probe: had this segment been stored, follow() would refuse the path as
  // in the cases above.
  EXPECT_EQ(pathsegment(a, zero, b, nullptr), -1);
  EXPECT_EQ(GetCapturedStderr(), "pathsegment: too many path segments\n");
  sgiobj* all = follow();
  ASSERT_NE(all, nullptr);
  // One template segment gives two triangles for each stored path segment.
  EXPECT_EQ(objpolys(all), 2 * sweep_segment_cap);
  freesgiobj(all);
  // Open paths make no caps.
  EXPECT_EQ(getfaces(), nullptr);
}

}  // namespace
}  // namespace orvane
