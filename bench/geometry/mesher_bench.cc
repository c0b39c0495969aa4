// The mesher over every glyph of a built font at a render tolerance t, at
// t / 4 (about twice the vertices) and at t / 16 (about four times): face
// mesh, plain band and bevelled band, beside Clipper offsetting the same
// loops by the same distance. Compare Mesher_* with ClipperOffset at one
// tolerance for the ratio; the summary at the end prints each stage's growth
// per doubling of the vertices between the tolerances. The bevel runs again
// with the edge BSP walked through every node (the reference walk), after a
// check that both give every character's triangles bit for bit; the
// summary prints their ratio and the growth of the output itself. The
// faces' cutting of each other's pieces runs both ways too: through the
// tree of the pieces' boxes and by visiting every piece for every cutter;
// the summary times the three bevels interleaved, round by round, at each
// tolerance (processor time: a shared machine's load moves all three).
#include <benchmark/benchmark.h>
#include <polyclipping/clipper.hpp>

#include <cmath>
#include <cstdio>
#include <ctime>
#include <cstdlib>
#include <string>
#include <vector>

#include "geometry/flatten.h"
#include "geometry/mesher.h"
#include "scene/attributes.h"
#include "scene/render_bag.h"
#include "tests/support/mesher_test_util.h"

namespace {

using namespace orvane;

constexpr double band_width = 30.0;  // font units, about a third of a stem

struct prepared {
  qel_font* font;
  std::vector<mesher_test::band_input> bands;
  std::vector<character*> chars;
  std::vector<ClipperLib::Paths> paths;
  long vertices = 0;
};

// Tolerance index 0: t = 1 font unit; 1: t / 4; 2: t / 16.
constexpr float kTolerances[3] = {1.0f, 0.25f, 0.0625f};
prepared& glyphs(int which) {
  static prepared sets[3];
  prepared& p = sets[which];
  if (p.font) return p;
  std::string path = std::string(ORVANE_BENCH_FONT_DIR) + "/NimbusRoman-Regular";
  p.font = load_vorn_font(path.c_str(), nullptr);
  if (!p.font) {
    std::fprintf(stderr, "mesher_bench: built font %s.kfnt not found\n", path.c_str());
    std::exit(1);
  }
  float t = kTolerances[which];
  for (int code = p.font->first_code; code <= p.font->last_code; ++code) {
    if (adapt_character(p.font, code, t) < 0) continue;
    character* c = &p.font->chars[code - p.font->first_code];
    if (!c->vertices || !c->loops || !c->triangles) continue;
    p.chars.push_back(c);
    p.bands.push_back(mesher_test::band_of(*c, band_width));
    ClipperLib::Paths loops;
    for (auto [start, n] : p.bands.back().runs) {
      ClipperLib::Path q;
      for (int i = 0; i < n; ++i)
        q.push_back({ClipperLib::cInt(c->vertices[start + i].x * 1024), ClipperLib::cInt(c->vertices[start + i].y * 1024)});
      loops.push_back(q);
    }
    p.paths.push_back(loops);
    p.vertices += c->vertex_count;
  }
  return p;
}

const extent view{-2000, -2000, 0, 4000, 4000, 0};

// Processor seconds per run of each stage at each tolerance, for the
// summary's growth.
enum stage { kFace, kBand, kBevel, kBevelWithoutBag, kBevelLinearCutting, kBevelReference, kStages };
const char* const kStageNames[kStages] = {"face mesh",           "plain band",
                                          "bevelled band",       "bevelled band, no bag",
                                          "every piece, no bag", "reference walk, no bag"};
double stage_seconds[kStages][3];
double cpu_now() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}
struct stage_timer {
  stage which;
  int tolerance;
  benchmark::State& state;
  double start = cpu_now();
  ~stage_timer() {
    if (which < kStages && state.iterations() > 0) stage_seconds[which][tolerance] = (cpu_now() - start) / double(state.iterations());
  }
};

void open_object() {
  r_object* o = r_open_object(1, 3, 2);
  r_object_set_attrib(o, null_attribute, nullptr, 0, 1);
  r_object_set_attrib(o, null_attribute, nullptr, 0, 1);
  r_object_set_attrib(o, const_Z, nullptr, 1, 0);
}

void BM_Mesher_Face(benchmark::State& state) {
  prepared& p = glyphs(int(state.range(0)));
  stage_timer timer{kFace, int(state.range(0)), state};
  float m[16];
  lidentity_matrix(m);
  for (auto _ : state) {
    // One object a letter, as the letter passes open them.
    for (character* c : p.chars) {
      open_object();
      accumulate_clipped_triangle_mesh(c->triangles, m, &view);
      r_close_object(r_get_curr_object());
    }
    r_destroy_object_bag();
  }
  state.counters["vertices"] = double(p.vertices);
}

void band_all(prepared& p, int bevel) {
  float m[16];
  lidentity_matrix(m);
  set_bevelling(bevel);
  for (const mesher_test::band_input& in : p.bands) {
    open_object();
    accumulate_clipped_outline_triangle_mesh(in.vertices.data(), int(in.vertices.size()), in.loops.data(),
                                             int(in.loops.size()), in.offsets.data(), nullptr, nullptr, m, &view,
                                             band_width, 0.0, nullptr);
    r_close_object(r_get_curr_object());
  }
  r_destroy_object_bag();
}

void BM_Mesher_Band(benchmark::State& state) {
  prepared& p = glyphs(int(state.range(0)));
  stage_timer timer{kBand, int(state.range(0)), state};
  for (auto _ : state) band_all(p, 0);
  state.counters["vertices"] = double(p.vertices);
}

void BM_Mesher_Bevel(benchmark::State& state) {
  prepared& p = glyphs(int(state.range(0)));
  stage_timer timer{kBevel, int(state.range(0)), state};
  for (auto _ : state) band_all(p, 255);
  state.counters["vertices"] = double(p.vertices);
}

void BM_ClipperOffset(benchmark::State& state) {
  prepared& p = glyphs(int(state.range(0)));
  for (auto _ : state) {
    for (const ClipperLib::Paths& loops : p.paths) {
      ClipperLib::ClipperOffset o(1e6);
      o.AddPaths(loops, ClipperLib::jtMiter, ClipperLib::etClosedPolygon);
      ClipperLib::Paths out;
      o.Execute(out, -band_width * 1024);
      benchmark::DoNotOptimize(out.data());
    }
  }
  state.counters["vertices"] = double(p.vertices);
}

BENCHMARK(BM_Mesher_Face)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Mesher_Band)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Mesher_Bevel)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ClipperOffset)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);

}  // namespace

namespace {
// The mesher's own work: no render object is open, so the fans write nothing.
void BM_Mesher_FaceWithoutBag(benchmark::State& state) {
  prepared& p = glyphs(int(state.range(0)));
  float m[16];
  orvane::lidentity_matrix(m);
  orvane::r_destroy_object_bag();
  for (auto _ : state)
    for (orvane::character* c : p.chars) orvane::accumulate_clipped_triangle_mesh(c->triangles, m, &view);
  state.counters["vertices"] = double(p.vertices);
}
// The band without the bag (the bag grows its arrays in fixed steps, so a
// big letter's own triangles cost it more than linearly); a stage of kStages
// is timed for no summary.
// One pass of every band of a tolerance's glyphs, the bevel's walks as the
// stage has them.
void bands_without_bag(const prepared& p, int bevel, stage which) {
  float m[16];
  orvane::lidentity_matrix(m);
  orvane::set_bevelling(bevel);
  orvane::set_bsp_reference_walk(which == kBevelReference);
  orvane::set_face_cut_reference(which == kBevelReference || which == kBevelLinearCutting);
  orvane::r_destroy_object_bag();
  for (const orvane::mesher_test::band_input& in : p.bands)
    orvane::accumulate_clipped_outline_triangle_mesh(in.vertices.data(), int(in.vertices.size()), in.loops.data(),
                                                     int(in.loops.size()), in.offsets.data(), nullptr, nullptr, m,
                                                     &view, band_width, 0.0, nullptr);
  orvane::set_bsp_reference_walk(false);
  orvane::set_face_cut_reference(false);
  orvane::set_bevelling(0);
}
void band_without_bag(benchmark::State& state, int bevel, stage which) {
  prepared& p = glyphs(int(state.range(0)));
  stage_timer timer{which, int(state.range(0)), state};
  for (auto _ : state) bands_without_bag(p, bevel, which);
  state.counters["vertices"] = double(p.vertices);
}
void BM_Mesher_BandWithoutBag(benchmark::State& state) { band_without_bag(state, 0, kStages); }
void BM_Mesher_BevelWithoutBag(benchmark::State& state) { band_without_bag(state, 255, kBevelWithoutBag); }
// The faces cutting by visiting every piece for every cutter.
void BM_Mesher_BevelEveryPieceWithoutBag(benchmark::State& state) {
  band_without_bag(state, 255, kBevelLinearCutting);
}
// The beveller's walk before its shortcuts, beside it: the same pieces.
void BM_Mesher_BevelReferenceWithoutBag(benchmark::State& state) { band_without_bag(state, 255, kBevelReference); }
BENCHMARK(BM_Mesher_FaceWithoutBag)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Mesher_BandWithoutBag)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Mesher_BevelWithoutBag)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Mesher_BevelEveryPieceWithoutBag)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Mesher_BevelReferenceWithoutBag)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);
}  // namespace

namespace {
// Before timing the two walks: every character's bevelled band, bit for bit,
// at every tolerance.
size_t bevel_triangles[3];
bool walks_agree() {
  float m[16];
  orvane::lidentity_matrix(m);
  bool same = true;
  for (int t = 0; t < 3; ++t) {
    prepared& p = glyphs(t);
    int differ = 0;
    size_t triangles = 0;
    for (const orvane::mesher_test::band_input& in : p.bands) {
      const auto reference = orvane::mesher_test::bevel_bits(in, m, view, band_width, true);
      differ += !(orvane::mesher_test::bevel_bits(in, m, view, band_width, false) == reference);
      triangles += reference.corners.size() / 3;
    }
    std::printf("t/%-2d: %zu characters, %zu triangles, %d differ from the reference walk\n", int(1 / kTolerances[t]),
                p.bands.size(), triangles, differ);
    bevel_triangles[t] = triangles;
    same = same && differ == 0;
  }
  return same;
}
}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  // --no_walk_check: straight to the timing (a run under a profiler).
  const bool check = !(argc > 1 && std::string(argv[1]) == "--no_walk_check");
  if (check && !walks_agree()) {
    std::fprintf(stderr, "mesher_bench: the walks' triangles differ\n");
    return 1;
  }
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::printf("\nmesher growth per doubling of the vertices (processor time)\n");
  for (int k = 0; k < kStages; ++k) {
    for (int t = 1; t < 3; ++t) {
      const double a = stage_seconds[k][t - 1], b = stage_seconds[k][t];
      if (!(a > 0) || !(b > 0)) continue;
      const double va = double(glyphs(t - 1).vertices), vb = double(glyphs(t).vertices);
      std::printf("  %-22s t/%-2d -> t/%-2d: %8.0f -> %8.0f vertices, %.4f -> %.4f s, growth %.2f (n^%.2f)\n",
                  kStageNames[k], int(1 / kTolerances[t - 1]), int(1 / kTolerances[t]), va, vb, a, b,
                  std::pow(b / a, 1 / std::log2(vb / va)), std::log(b / a) / std::log(vb / va));
    }
  }
  std::printf("\nbevel output per doubling of the vertices (the same for both walks: a bound on any walk)\n");
  for (int t = 1; t < 3; ++t) {
    const double va = double(glyphs(t - 1).vertices), vb = double(glyphs(t).vertices);
    const double a = double(bevel_triangles[t - 1]), b = double(bevel_triangles[t]);
    std::printf("  t/%-2d -> t/%-2d: %8.0f -> %8.0f triangles (n^%.2f)\n", int(1 / kTolerances[t - 1]),
                int(1 / kTolerances[t]), a, b, std::log(b / a) / std::log(vb / va));
  }
  // Round by round, each bevel once at each tolerance, the fastest round of
  // each kept: what the load left of the machine is the same for all three.
  constexpr int kRounds = 5;
  const stage order[3] = {kBevelWithoutBag, kBevelLinearCutting, kBevelReference};
  double best[3][3];
  for (int t = 0; t < 3; ++t)
    for (int k = 0; k < 3; ++k) best[t][k] = 0;
  for (int round = 0; round < kRounds && check; ++round)
    for (int t = 0; t < 3; ++t)
      for (int k = 0; k < 3; ++k) {
        const double start = cpu_now();
        bands_without_bag(glyphs(t), 255, order[k]);
        const double seconds = cpu_now() - start;
        if (round == 0 || seconds < best[t][k]) best[t][k] = seconds;
      }
  std::printf("\nbevel interleaved, fastest of %d rounds (processor time, no bag): tree of piece boxes (new), every\n"
              "piece for every cutter, and the reference walk (every piece, every BSP node)\n",
              kRounds);
  for (int t = 0; t < 3 && check; ++t)
    std::printf("  t/%-2d %8.0f vertices: new %.4f s, every piece %.4f s (ratio %.2f), reference %.4f s (ratio %.2f);"
                " %.2f us a triangle new\n",
                int(1 / kTolerances[t]), double(glyphs(t).vertices), best[t][0], best[t][1], best[t][1] / best[t][0],
                best[t][2], best[t][2] / best[t][0], 1e6 * best[t][0] / double(bevel_triangles[t]));
  for (int t = 1; t < 3 && check; ++t) {
    const double va = double(glyphs(t - 1).vertices), vb = double(glyphs(t).vertices);
    std::printf("  growth t/%-2d -> t/%-2d: new n^%.2f, every piece n^%.2f, reference n^%.2f, output n^%.2f\n",
                int(1 / kTolerances[t - 1]), int(1 / kTolerances[t]), std::log(best[t][0] / best[t - 1][0]) / std::log(vb / va),
                std::log(best[t][1] / best[t - 1][1]) / std::log(vb / va),
                std::log(best[t][2] / best[t - 1][2]) / std::log(vb / va),
                std::log(double(bevel_triangles[t]) / double(bevel_triangles[t - 1])) / std::log(vb / va));
  }
  std::printf("\nbevel, reference walk / new (processor time, no bag)\n");
  for (int t = 0; t < 3; ++t) {
    const double ref = stage_seconds[kBevelReference][t], now = stage_seconds[kBevelWithoutBag][t];
    if (ref > 0 && now > 0)
      std::printf("  t/%-2d %8.0f vertices: %.4f s -> %.4f s, ratio %.2f; %.2f -> %.2f us a triangle\n",
                  int(1 / kTolerances[t]), double(glyphs(t).vertices), ref, now, ref / now,
                  1e6 * ref / double(bevel_triangles[t]), 1e6 * now / double(bevel_triangles[t]));
  }
  return 0;
}
