// Outside checks of the built fonts: every glyph of several faces is compared
// with FreeType's view of the face and with the GLU tessellator.

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H
#include <GL/glu.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "geometry/flatten.h"
#include "geometry/repair.h"
#include "geometry/tmesh.h"
#include "geometry_test_util.h"

namespace orvane {
namespace {

const char* const checked_faces[] = {"NimbusRoman-Regular", "NimbusSans-Regular", "NimbusRoman-Italic",
                                     "P052-BoldItalic"};

// The same face name leads to two files: the built font under test, without an extension, and the
// Type 1 face that FreeType reads as the reference.
std::string font_path(const char* face) { return std::string(ORVANE_TEST_FONT_DIR) + "/" + face; }
std::string face_path(const char* face) { return std::string(ORVANE_TEST_FACE_DIR) + "/" + face + ".t1"; }

// Owns the FreeType library and one face. If either can't be set up, face stays null, and the
// tests assert on that before using it.
struct freetype_face {
  FT_Library library = nullptr;
  FT_Face face = nullptr;
  explicit freetype_face(const std::string& path) {
    if (FT_Init_FreeType(&library) == 0 && FT_New_Face(library, path.c_str(), 0, &face) != 0) face = nullptr;
    if (face) FT_Select_Charmap(face, FT_ENCODING_UNICODE);
  }
  // The face belongs to the library, so it is released first.
  ~freetype_face() {
    if (face) FT_Done_Face(face);
    if (library) FT_Done_FreeType(library);
  }
  // The face's glyph for a code of the built font, found by its stored name.
  FT_UInt glyph_for(int code, const char* stored_name) const {
    // Printable ASCII codes equal their Unicode values and need no name.
    if (code >= 32 && code < 127) return FT_Get_Char_Index(face, code);
    // Zero is FreeType's index for a missing glyph, and the callers skip such codes.
    if (!stored_name[0]) return 0;
    // The first character of a stored name is not part of the glyph name that FreeType knows.
    std::string name = stored_name + 1;
    if (name == "broken bar") name = "brokenbar";
    FT_UInt g = FT_Get_Name_Index(face, name.c_str());
    // From 160 up, Latin-1 codes and Unicode agree, so the code itself can serve when the name is
    // unknown. Codes from 127 to 159 have no such fallback.
    return g ? g : (code >= 160 ? FT_Get_Char_Index(face, code) : 0);
  }
};

// Receives FreeType's decomposition and writes it as operation codes: -1 move, -2 line, -3 cubic
// with three points, -4 end of a contour. The user pointer carries the recorder into the static
// callbacks.
struct outline_recorder {
  std::vector<int16_t> ops;
  std::vector<font_point> points;
  bool open = false;
  static font_point p(const FT_Vector* v) { return {int16_t(v->x), int16_t(v->y)}; }
  static int move(const FT_Vector* to, void* user) {
    auto* r = static_cast<outline_recorder*>(user);
    // FreeType reports no end of contour, so a contour is closed when the next one starts. The
    // last one is left for the caller to close.
    if (r->open) r->ops.push_back(-4);
    r->ops.push_back(-1);
    r->points.push_back(p(to));
    r->open = true;
    return 0;
  }
  static int line(const FT_Vector* to, void* user) {
    auto* r = static_cast<outline_recorder*>(user);
    r->ops.push_back(-2);
    r->points.push_back(p(to));
    return 0;
  }
  static int cubic(const FT_Vector* a, const FT_Vector* b, const FT_Vector* to, void* user) {
    auto* r = static_cast<outline_recorder*>(user);
    r->ops.push_back(-3);
    r->points.push_back(p(a));
    r->points.push_back(p(b));
    r->points.push_back(p(to));
    return 0;
  }
  // A nonzero result stops the decomposition and is returned from it, so a conic would fail the
  // test's assertion.
  static int conic(const FT_Vector*, const FT_Vector*, void*) { return 1; }  // not in Type 1 faces
};

// Loads the built font named by the parameter for each test. After a skip or a failed load the
// test body doesn't run, but TearDown still does.
class OutlineChecks : public testing::TestWithParam<const char*> {
 protected:
  void SetUp() override {
    if (!ORVANE_TEST_HAVE_FONTS) GTEST_SKIP() << "the fonts are not part of this build";
    font = load_vorn_font(font_path(GetParam()).c_str(), nullptr);
    ASSERT_NE(font, nullptr) << "built font missing: " << font_path(GetParam());
    ASSERT_NE(font->names, nullptr);
  }
  void TearDown() override { destroy_qel_font(font); }
  qel_font* font = nullptr;
};

TEST_P(OutlineChecks, OperationsAndPointsEqualTheFace) {
  freetype_face ft(face_path(GetParam()));
  ASSERT_NE(ft.face, nullptr);
  ASSERT_EQ(ft.face->units_per_EM, 1000);
  int compared = 0;
  for (int i = 0; i < font->char_count; ++i) {
    const character& c = font->chars[i];
    int code = font->first_code + i;
    FT_UInt g = ft.glyph_for(code, font->names->entries[i]);
    if (!g) continue;
    // Without scaling or hinting the outline stays in the face's integer units, 1000 an em, so
    // points can be compared exactly.
    ASSERT_EQ(FT_Load_Glyph(ft.face, g, FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP), 0);
    outline_recorder r;
    FT_Outline_Funcs funcs{};
    funcs.move_to = outline_recorder::move;
    funcs.line_to = outline_recorder::line;
    funcs.conic_to = outline_recorder::conic;
    funcs.cubic_to = outline_recorder::cubic;
    ASSERT_EQ(FT_Outline_Decompose(&ft.face->glyph->outline, &funcs, &r), 0) << code;
    // Closes the last contour and ends the outline with -6. Two contours thus give one -4 before
    // the second -1, and -4 -6 at the end.
    if (r.open) {
      r.ops.push_back(-4);
      r.ops.push_back(-6);
    }
    if (r.ops.empty()) {
      // An empty glyph: nothing stored, so the loader gave the square unless
      // it is the space.
      if (code == 32) {
        EXPECT_EQ(c.ops, nullptr);
      }
      continue;
    }
    ASSERT_EQ(std::vector<int16_t>(c.ops, c.ops + c.op_count), r.ops) << "code " << code;
    ASSERT_EQ(c.point_count, int(r.points.size())) << "code " << code;
    for (size_t k = 0; k < r.points.size(); ++k) {
      ASSERT_EQ(c.points[k].x, r.points[k].x) << "code " << code;
      ASSERT_EQ(c.points[k].y, r.points[k].y) << "code " << code;
    }
    EXPECT_NEAR(c.advance.x, ft.face->glyph->metrics.horiAdvance, 0.5) << "code " << code;
    ++compared;
  }
  // Codes without a glyph are skipped above, so this bound keeps the test from passing on an
  // almost empty comparison.
  EXPECT_GT(compared, 200);
}

// The GLU tessellator's triangles for the same loops (odd winding).
struct glu_result {
  // Sums over all triangles so far; corner holds the x, y pairs of the triangle still being
  // collected.
  double area = 0;
  int triangles = 0;
  bool error = false;
  std::vector<double> corner;
};
// Owns the vertices made by glu_combine. GLU keeps pointers to them until the polygon is finished,
// so they can be freed only after that.
std::vector<std::vector<double>*> glu_combined;

void glu_begin(GLenum, void*) {}
// Does nothing, yet has to be registered: with an edge flag callback GLU emits separate triangles
// only, no fans or strips, and glu_vertex relies on that.
void glu_edge(GLboolean, void*) {}
void glu_vertex(void* vertex, void* user) {
  auto* r = static_cast<glu_result*>(user);
  const double* v = static_cast<const double*>(vertex);
  r->corner.push_back(v[0]);
  r->corner.push_back(v[1]);
  // Six numbers complete a triangle. Corners (0, 0), (4, 0), (0, 3) give |4 * 3 - 0 * 0| / 2 = 6;
  // the absolute value makes the winding irrelevant.
  if (r->corner.size() == 6) {
    const double* t = r->corner.data();
    r->area += std::abs((t[2] - t[0]) * (t[5] - t[1]) - (t[3] - t[1]) * (t[4] - t[0])) / 2;
    r->triangles++;
    r->corner.clear();
  }
}
void glu_end(void*) {}
void glu_error(GLenum, void* user) { static_cast<glu_result*>(user)->error = true; }
// Called where edges cross or vertices merge. GLU later passes the pointer stored in out to
// glu_vertex, so the new vertex must stay alive beyond this call.
void glu_combine(GLdouble coords[3], void*[4], GLfloat[4], void** out, void*) {
  auto* v = new std::vector<double>{coords[0], coords[1], coords[2]};
  glu_combined.push_back(v);
  *out = v->data();
}

glu_result glu_triangulate(const character& c) {
  glu_result r;
  GLUtesselator* tess = gluNewTess();
  // The _DATA forms hand each callback the pointer given to gluTessBeginPolygon, which is how the
  // results reach r.
  gluTessCallback(tess, GLU_TESS_BEGIN_DATA, reinterpret_cast<_GLUfuncptr>(glu_begin));
  gluTessCallback(tess, GLU_TESS_EDGE_FLAG_DATA, reinterpret_cast<_GLUfuncptr>(glu_edge));
  gluTessCallback(tess, GLU_TESS_VERTEX_DATA, reinterpret_cast<_GLUfuncptr>(glu_vertex));
  gluTessCallback(tess, GLU_TESS_END_DATA, reinterpret_cast<_GLUfuncptr>(glu_end));
  gluTessCallback(tess, GLU_TESS_ERROR_DATA, reinterpret_cast<_GLUfuncptr>(glu_error));
  gluTessCallback(tess, GLU_TESS_COMBINE_DATA, reinterpret_cast<_GLUfuncptr>(glu_combine));
  gluTessProperty(tess, GLU_TESS_WINDING_RULE, GLU_TESS_WINDING_ODD);
  gluTessNormal(tess, 0, 0, 1);
  // Sized once and kept until the end, since GLU holds pointers into it. Each vertex passes the
  // same address as position and as data, so glu_vertex gets three doubles back.
  std::vector<double> coords(size_t(c.vertex_count) * 3);
  for (int i = 0; i < c.vertex_count; ++i) {
    coords[3 * i] = c.vertices[i].x;
    coords[3 * i + 1] = c.vertices[i].y;
    coords[3 * i + 2] = 0;
  }
  gluTessBeginPolygon(tess, &r);
  for (auto [start, n] : loop_runs_of(c)) {
    gluTessBeginContour(tess);
    for (int k = start; k < start + n; ++k) gluTessVertex(tess, &coords[3 * k], &coords[3 * k]);
    gluTessEndContour(tess);
  }
  gluTessEndPolygon(tess);
  gluDeleteTess(tess);
  for (auto* v : glu_combined) delete v;
  glu_combined.clear();
  return r;
}

TEST_P(OutlineChecks, FacesCoverTheEvenOddAreaLikeGlu) {
  // The triangulator's output goes through a function that is set globally, so it is chosen here
  // before any character is processed.
  set_triangulate_function(append_triangle);
  set_tmesh_function(nullptr);
  int checked = 0;
  for (double tolerance : {display_tolerance, 1.0}) {
    for (int i = 0; i < font->char_count; ++i) {
      character& c = font->chars[i];
      if (!c.ops) continue;
      // The order matters: the curves are flattened to loops, the loops are repaired, and only
      // then are they triangulated. The second tolerance starts again from the stored operations.
      ASSERT_EQ(vectorize_character(&c, tolerance), 0);
      ASSERT_EQ(self_intersect_character(&c, 1), 0) << "code " << font->first_code + i;
      ASSERT_EQ(triangulate_character(&c), 0) << "code " << font->first_code + i;
      std::vector<int16_t> triples(c.triangles->indices, c.triangles->indices + 3 * c.triangles->triangle_count);
      double ours = triangle_area(vertex_array(c), triples);
      double even_odd = signed_outline_area(c);
      glu_result glu = glu_triangulate(c);
      ASSERT_FALSE(glu.error);
      // Makes the tolerance relative to the area, with a floor of 1 so that a tiny or empty
      // outline doesn't divide by almost nothing.
      double scale = std::max(1.0, even_odd);
      EXPECT_NEAR(ours / scale, even_odd / scale, 1e-6) << "code " << font->first_code + i;
      EXPECT_NEAR(ours / scale, glu.area / scale, 1e-6) << "code " << font->first_code + i;
      // Each outer loop with its holes (V vertices, H holes) gives V + 2H - 2
      // triangles: V + 2L - 4C over L loops of which C are outer.
      std::vector<vector> v = vertex_array(c);
      int loops = 0, outer = 0;
      for (auto [start, n] : loop_runs_of(c)) {
        ++loops;
        // After the repair a loop's direction tells its role: positive area is an outer loop, the
        // others are holes.
        if (loop_area(v, start, start + n) > 0) ++outer;
      }
      // A square with a square hole has V = 8, L = 2 and C = 1, which gives 8 + 4 - 4 = 8
      // triangles.
      EXPECT_EQ(c.triangles->triangle_count, c.vertex_count + 2 * loops - 4 * outer) << "code " << font->first_code + i;
      ++checked;
    }
  }
  EXPECT_GT(checked, 400);
}

// Coverage of the flattened loops over a pixel grid by the even-odd rule:
// 16 scanlines a pixel, spans measured exactly along each scanline.
std::vector<float> rasterise(const character& c, int left, int top, int width, int rows, double units_per_pixel) {
  std::vector<float> coverage(size_t(width) * rows, 0);
  auto runs = loop_runs_of(c);
  const int samples = 16;
  for (int row = 0; row < rows; ++row) {
    for (int sy = 0; sy < samples; ++sy) {
      // Row 0 is the top row and y decreases downwards. With top = 10 and 15.625 units a pixel,
      // its first scanline lies at (10 - 0.03125) * 15.625 = 155.76.
      double y = (top - row - (sy + 0.5) / samples) * units_per_pixel;
      std::vector<double> crossings;
      for (auto [start, n] : runs)
        for (int k = 0; k < n; ++k) {
          const vector& a = c.vertices[start + k];
          const vector& b = c.vertices[start + (k + 1) % n];
          // An end exactly on the scanline counts as below it, so a vertex shared by two edges
          // isn't counted twice when the outline passes through. Horizontal edges never qualify,
          // so the division can't be by zero.
          if ((a.y > y) != (b.y > y)) crossings.push_back(a.x + (y - a.y) * (double(b.x) - a.x) / (double(b.y) - a.y));
        }
      std::sort(crossings.begin(), crossings.end());
      // Closed loops cross a scanline an even number of times, so sorted crossings pair up into
      // the inside spans of the even-odd rule.
      for (size_t k = 0; k + 1 < crossings.size(); k += 2) {
        double x0 = crossings[k] / units_per_pixel - left, x1 = crossings[k + 1] / units_per_pixel - left;
        // A span from 1.25 to 3.5 gives column 1 an overlap of 0.75, column 2 a full 1 and column
        // 3 0.5, each divided by 16. Parts outside the grid are dropped.
        for (int col = std::max(0, int(std::floor(x0))); col < width && col < x1; ++col) {
          double overlap = std::min(x1, col + 1.0) - std::max(x0, double(col));
          if (overlap > 0) coverage[size_t(row) * width + col] += float(overlap / samples);
        }
      }
    }
  }
  return coverage;
}

TEST_P(OutlineChecks, RasterMatchesFreeTypeAt64PixelsPerEm) {
  freetype_face ft(face_path(GetParam()));
  ASSERT_NE(ft.face, nullptr);
  ASSERT_EQ(FT_Set_Pixel_Sizes(ft.face, 64, 64), 0);
  const double units_per_pixel = 1000.0 / 64;
  double worst = 1.0;
  double total_min = 0, total_max = 0;
  int checked = 0;
  for (int i = 0; i < font->char_count; ++i) {
    character& c = font->chars[i];
    int code = font->first_code + i;
    FT_UInt g = ft.glyph_for(code, font->names->entries[i]);
    if (!g || !c.ops) continue;
    // Hinting would move FreeType's outline onto the pixel grid, while the flattened loops are not
    // hinted.
    ASSERT_EQ(FT_Load_Glyph(ft.face, g, FT_LOAD_NO_HINTING | FT_LOAD_RENDER), 0);
    const FT_Bitmap& bitmap = ft.face->glyph->bitmap;
    if (bitmap.width == 0 || bitmap.rows == 0) continue;
    ASSERT_EQ(vectorize_character(&c, 1.0), 0);
    int width = int(bitmap.width), rows = int(bitmap.rows);
    // One pixel of margin on every side catches coverage FreeType does not have.
    int left = ft.face->glyph->bitmap_left - 1, top = ft.face->glyph->bitmap_top + 1;
    std::vector<float> ours = rasterise(c, left, top, width + 2, rows + 2, units_per_pixel);
    double sum_min = 0, sum_max = 0;
    for (int row = 0; row < rows + 2; ++row)
      for (int col = 0; col < width + 2; ++col) {
        double theirs = 0;
        // The bitmap sits one pixel in from the grid's edges, hence the -1 on both indices. In the
        // margin theirs stays 0, so stray coverage of ours lowers the ratio.
        if (row >= 1 && row <= rows && col >= 1 && col <= width)
          theirs = bitmap.buffer[(row - 1) * bitmap.pitch + (col - 1)] / 255.0;
        double mine = ours[size_t(row) * (width + 2) + col];
        sum_min += std::min(mine, theirs);
        sum_max += std::max(mine, theirs);
      }
    // Coverage intersection over union.
    double iou = sum_max > 0 ? sum_min / sum_max : 1.0;
    // Summing over the face weights glyphs by their ink, so small glyphs with mostly edge pixels
    // count for little and the total can meet a stricter bound than each glyph.
    total_min += sum_min;
    total_max += sum_max;
    worst = std::min(worst, iou);
    EXPECT_GT(iou, 0.95) << "code " << code;
    ++checked;
  }
  EXPECT_GT(total_min / total_max, 0.985);
  EXPECT_GT(checked, 200);
  RecordProperty("worst_iou", std::to_string(worst));
  RecordProperty("total_iou", std::to_string(total_min / total_max));
}

INSTANTIATE_TEST_SUITE_P(BuiltFonts, OutlineChecks, testing::ValuesIn(checked_faces),
                         [](const testing::TestParamInfo<const char*>& info) {
                           // Test names may not contain dashes, so NimbusRoman-Regular becomes
                           // NimbusRomanRegular.
                           std::string name = info.param;
                           name.erase(std::remove(name.begin(), name.end(), '-'), name.end());
                           return name;
                         });

}  // namespace
}  // namespace orvane
