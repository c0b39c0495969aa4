// Flattening and triangulating every glyph of a built font at the display
// tolerance, against the GLU tessellator on the same flattened loops.

#include <GL/glu.h>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "geometry/flatten.h"
#include "geometry/tmesh.h"

namespace {

using namespace orvane;

// The static is filled by the lambda on the first call only, so all four benchmarks share one font
// and work on the same character records. A font that cannot be read ends the process with status
// 1, so callers need no null check.
qel_font* bench_font() {
  static qel_font* font = [] {
    std::string path = std::string(ORVANE_BENCH_FONT_DIR) + "/NimbusRoman-Regular";
    qel_font* f = read_vorn_font(path.c_str(), nullptr);
    if (!f) {
      std::fprintf(stderr, "geometry_bench: built font %s.kfnt not found\n", path.c_str());
      std::exit(1);
    }
    return f;
  }();
  return font;
}

// GLU's output is only counted, as ours is only collected.
int glu_vertices = 0;
// Owns the vertices made by glu_combine. GLU hands their addresses back through glu_vertex, so
// they have to live until gluTessEndPolygon returns; glu_triangulate then frees them.
std::vector<std::vector<double>*> combined;
void glu_begin(GLenum) {}
// Does nothing, but having it registered makes GLU emit separate triangles only, with no fans or
// strips. glu_vertices therefore grows by three for each triangle.
void glu_edge(GLboolean) {}
void glu_vertex(void*) { ++glu_vertices; }
void glu_end() {}
// Called where edges cross or points coincide. Only the position is kept; the neighbours and
// weights are ignored because the vertices carry no other data.
void glu_combine(GLdouble coords[3], void*[4], GLfloat[4], void** out) {
  auto* v = new std::vector<double>{coords[0], coords[1], coords[2]};
  combined.push_back(v);
  *out = v->data();
}

GLUtesselator* make_tess() {
  GLUtesselator* tess = gluNewTess();
  gluTessCallback(tess, GLU_TESS_BEGIN, reinterpret_cast<_GLUfuncptr>(glu_begin));
  gluTessCallback(tess, GLU_TESS_EDGE_FLAG, reinterpret_cast<_GLUfuncptr>(glu_edge));
  gluTessCallback(tess, GLU_TESS_VERTEX, reinterpret_cast<_GLUfuncptr>(glu_vertex));
  gluTessCallback(tess, GLU_TESS_END, reinterpret_cast<_GLUfuncptr>(glu_end));
  gluTessCallback(tess, GLU_TESS_COMBINE, reinterpret_cast<_GLUfuncptr>(glu_combine));
  // With the odd rule a loop inside another is a hole whichever way it runs.
  gluTessProperty(tess, GLU_TESS_WINDING_RULE, GLU_TESS_WINDING_ODD);
  // The loops lie in z = 0, so giving the normal spares GLU working out a plane for each glyph.
  gluTessNormal(tess, 0, 0, 1);
  return tess;
}

void glu_triangulate(GLUtesselator* tess, const character& c, std::vector<double>& coords) {
  // The full size is set before any address is taken: GLU holds pointers into coords until the
  // polygon ends, and growing it midway would leave them dangling.
  coords.resize(size_t(c.vertex_count) * 3);
  for (int i = 0; i < c.vertex_count; ++i) {
    coords[3 * i] = c.vertices[i].x;
    coords[3 * i + 1] = c.vertices[i].y;
    coords[3 * i + 2] = 0;
  }
  gluTessBeginPolygon(tess, nullptr);
  int index = 0;
  // A loop entry is -1, its vertex count and one value not read here; -4 ends the list. With {-1,
  // 4, a, -1, 3, b, -4}, i goes 0, 3, 6 and the contours take vertices 0..3 and 4..6.
  for (int i = 0; i < c.loop_length && c.loops[i] != -4; ++i) {
    if (c.loops[i] != -1) continue;
    int n = c.loops[i + 1];
    gluTessBeginContour(tess);
    // index runs on across contours, since the vertices of all loops are stored one after another.
    for (int k = 0; k < n; ++k, ++index) gluTessVertex(tess, &coords[3 * index], &coords[3 * index]);
    gluTessEndContour(tess);
    i += 2;
  }
  gluTessEndPolygon(tess);
  for (auto* v : combined) delete v;
  combined.clear();
}

void flatten_all(qel_font* font) {
  for (int i = 0; i < font->char_count; ++i) vectorize_character(&font->chars[i], display_tolerance);
}

void BM_FlattenAndTriangulate_Orvane(benchmark::State& state) {
  qel_font* font = bench_font();
  set_triangulate_function(append_triangle);
  set_tmesh_function(nullptr);
  for (auto _ : state) {
    // Flattening is inside the timed loop here, unlike in the BM_Triangulate pair.
    flatten_all(font);
    for (int i = 0; i < font->char_count; ++i) triangulate_character(&font->chars[i]);
  }
  state.SetItemsProcessed(state.iterations() * font->char_count);
}
BENCHMARK(BM_FlattenAndTriangulate_Orvane);

void BM_FlattenAndTriangulate_Glu(benchmark::State& state) {
  qel_font* font = bench_font();
  GLUtesselator* tess = make_tess();
  std::vector<double> coords;
  for (auto _ : state) {
    flatten_all(font);
    for (int i = 0; i < font->char_count; ++i)
      if (font->chars[i].vertices) glu_triangulate(tess, font->chars[i], coords);
  }
  // glu_vertices is never reset; it is only passed here so that the counting counts as used.
  benchmark::DoNotOptimize(glu_vertices);
  gluDeleteTess(tess);
  state.SetItemsProcessed(state.iterations() * font->char_count);
}
BENCHMARK(BM_FlattenAndTriangulate_Glu);

// The triangulation alone, on loops flattened once.
void BM_Triangulate_Orvane(benchmark::State& state) {
  qel_font* font = bench_font();
  flatten_all(font);
  set_triangulate_function(append_triangle);
  set_tmesh_function(nullptr);
  for (auto _ : state)
    for (int i = 0; i < font->char_count; ++i) triangulate_character(&font->chars[i]);
  state.SetItemsProcessed(state.iterations() * font->char_count);
}
BENCHMARK(BM_Triangulate_Orvane);

void BM_Triangulate_Glu(benchmark::State& state) {
  qel_font* font = bench_font();
  // Done before the loop, so its cost stays out of the timing.
  flatten_all(font);
  GLUtesselator* tess = make_tess();
  std::vector<double> coords;
  for (auto _ : state)
    for (int i = 0; i < font->char_count; ++i)
      if (font->chars[i].vertices) glu_triangulate(tess, font->chars[i], coords);
  benchmark::DoNotOptimize(glu_vertices);
  gluDeleteTess(tess);
  state.SetItemsProcessed(state.iterations() * font->char_count);
}
BENCHMARK(BM_Triangulate_Glu);

}  // namespace
