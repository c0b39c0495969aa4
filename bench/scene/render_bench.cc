// Frames of glyph-like geometry (several thousand small triangles in letter
// strokes, over a few large overlapping panels) rendered into 720 x 486 by
// the scanline renderer and, on the same triangles, by Cairo: once one fill
// per triangle, once one fill per object (all of a letter's triangles in one
// path, which spares Cairo the seams between them). The scanline renderer
// runs on one worker and on all of them; every run is timed by the wall
// clock, and the summary prints ours / Cairo for each part of the scene.
// Beside them the same frames as two field passes on one worker, with their
// time over that of one pass over all lines.
#include <benchmark/benchmark.h>
#include <cairo.h>
#include <linux/perf_event.h>
#include <sys/ioctl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <random>
#include <vector>

#include "core/work_pool.h"
#include "scene/attributes.h"
#include "scene/render_bag.h"
#include "scene/scanline_internal.h"
#include "scene/scanline_renderer.h"

namespace orvane {
namespace {

constexpr int kWidth = 720, kHeight = 486;

struct tri {
  float x[3], y[3];
};

struct object_geometry {
  std::vector<tri> triangles;
  double r, g, b, z;
};

// A stroke: an arc of a ring, as a strip of quads split into triangles.
void add_stroke(std::vector<tri>& out, double cx, double cy, double radius, double width,
                double from, double to, int segments) {
  for (int i = 0; i < segments; i++) {
    double a0 = from + (to - from) * i / segments, a1 = from + (to - from) * (i + 1) / segments;
    double ri = radius - width / 2, ro = radius + width / 2;
    float x0 = cx + ri * std::cos(a0), y0 = cy + ri * std::sin(a0);
    float x1 = cx + ro * std::cos(a0), y1 = cy + ro * std::sin(a0);
    float x2 = cx + ro * std::cos(a1), y2 = cy + ro * std::sin(a1);
    float x3 = cx + ri * std::cos(a1), y3 = cy + ri * std::sin(a1);
    out.push_back({{x0, x1, x2}, {y0, y1, y2}});
    out.push_back({{x0, x2, x3}, {y0, y2, y3}});
  }
}

enum scene_part { kWhole = 0, kLettersOnly = 1, kPanelsOnly = 2 };

// Eight lines of 40 letters of about 15 x 24 pixels, each three strokes, and
// four panels behind them.
std::vector<object_geometry> make_scene(int part) {
  std::mt19937 rng(3);
  std::uniform_real_distribution<double> u(0, 1);
  std::vector<object_geometry> scene;
  const double panels[4][6] = {{-20, 20, 700, -10, 360, 500},
                               {100, 480, 740, 30, 650, 470},
                               {20, 300, 710, 350, 200, 10},
                               {360, -5, 715, 240, 10, 470}};
  for (int i = 0; i < 4; i++) {
    object_geometry panel;
    const double* p = panels[i];
    tri t = {{static_cast<float>(p[0]), static_cast<float>(p[2]), static_cast<float>(p[4])},
             {static_cast<float>(p[1]), static_cast<float>(p[3]), static_cast<float>(p[5])}};
    for (int k = 0; k < 3; k++) {
      t.x[k] = std::fmin(std::fmax(t.x[k], 0.f), kWidth - 1.f);
      t.y[k] = std::fmin(std::fmax(t.y[k], 0.f), kHeight - 1.f);
    }
    panel.triangles.push_back(t);
    panel.r = 0.2 + 0.2 * i, panel.g = 0.5, panel.b = 0.8 - 0.15 * i, panel.z = 0.1 * (i + 1);
    if (part != kLettersOnly) scene.push_back(panel);
  }
  for (int line = 0; line < 8; line++) {
    for (int col = 0; col < 40; col++) {
      object_geometry letter;
      double x = 12 + col * 17.5 + 0.37 * line, y = 40 + line * 55 + 0.21 * col;
      for (int s = 0; s < 3; s++) {
        double from = u(rng) * 6.28, span = 1.5 + u(rng) * 2.5;
        add_stroke(letter.triangles, x + 7, y + 12, 5 + u(rng) * 5, 2.2 + u(rng) * 1.5, from,
                   from + span, 8);
      }
      letter.r = 1, letter.g = 0.9, letter.b = 0.2 + 0.5 * u(rng), letter.z = 2;
      if (part != kPanelsOnly) scene.push_back(letter);
    }
  }
  return scene;
}

void fill_bag(const std::vector<object_geometry>& scene) {
  r_destroy_object_bag();
  for (const object_geometry& g : scene) {
    r_object* o = r_open_object(1, 6, 2);
    r_object_set_attrib(o, null_attribute, nullptr, 0, 1);
    r_object_set_attrib(o, null_attribute, nullptr, 0, 1);
    r_object_set_attrib(o, const_Z, nullptr, g.z, 0);
    r_object_set_attrib(o, const_RGB, nullptr, g.r, 0);
    r_object_set_attrib(o, null_attribute, nullptr, g.g, 0);
    r_object_set_attrib(o, null_attribute, nullptr, g.b, 0);
    for (const tri& t : g.triangles) {
      vector p[3];
      for (int k = 0; k < 3; k++) p[k] = {t.x[k], t.y[k], 0};
      r_create_triangle(o, &p[0], &p[1], &p[2], -1, -1, -1);
    }
    r_close_object(o);
  }
}

size_t triangle_count(const std::vector<object_geometry>& scene) {
  size_t n = 0;
  for (const auto& g : scene) n += g.triangles.size();
  return n;
}

// Milliseconds a frame of each run, by scene part: ours on one worker and
// on all, Cairo per triangle and per object.
double ours_ms[3][2], cairo_ms[3][2];
// One worker, flat objects by their outlines against triangle by triangle;
// and of one frame each, the instructions (user space, this thread) and the
// fragments made.
double outline_ms[3][2];
double frame_instructions[3][2], frame_fragments[3][2];

// Instructions this thread runs in user space while `run` does; -1 where
// the counter cannot be opened.
template <typename Run>
double instructions_of(Run run) {
  perf_event_attr a{};
  a.type = PERF_TYPE_HARDWARE;
  a.size = sizeof a;
  a.config = PERF_COUNT_HW_INSTRUCTIONS;
  a.disabled = 1;
  a.exclude_kernel = 1;
  a.exclude_hv = 1;
  const int fd = static_cast<int>(syscall(SYS_perf_event_open, &a, 0, -1, -1, 0));
  if (fd < 0) {
    run();
    return -1;
  }
  ioctl(fd, PERF_EVENT_IOC_RESET, 0);
  ioctl(fd, PERF_EVENT_IOC_ENABLE, 0);
  run();
  ioctl(fd, PERF_EVENT_IOC_DISABLE, 0);
  long long n = 0;
  const bool read_ok = read(fd, &n, sizeof n) == static_cast<ssize_t>(sizeof n);
  close(fd);
  return read_ok ? static_cast<double>(n) : -1;
}

double ms_per_frame(const benchmark::State& state, std::chrono::steady_clock::duration d) {
  return state.iterations() ? std::chrono::duration<double, std::milli>(d).count() / state.iterations() : 0;
}

// Milliseconds of a frame rendered as its two field passes (odd lines, then
// even lines, each a whole pass over the bag), on one worker, by scene part.
double field_ms[3];

void BM_ScanlineRenderer(benchmark::State& state) {
  const int part = static_cast<int>(state.range(0)), all = static_cast<int>(state.range(1));
  set_work_pool_workers(all ? 0 : 1);
  std::vector<object_geometry> scene = make_scene(part);
  fill_bag(scene);
  std::vector<unsigned char> background(kWidth * kHeight * 4, 30);
  std::vector<unsigned char> pixels(background.size());
  ImageBounds bounds{0, kWidth, 0, kHeight};
  int count = 0;
  r_object* objects = r_get_object_bag(&count);
  const auto t0 = std::chrono::steady_clock::now();
  for (auto _ : state) {
    std::memcpy(pixels.data(), background.data(), pixels.size());
    render_triangle_bag_buffer(objects, count, pixels.data(), &bounds, 3, 1);
    benchmark::DoNotOptimize(pixels.data());
  }
  ours_ms[part][all] = ms_per_frame(state, std::chrono::steady_clock::now() - t0);
  set_work_pool_workers(0);
  state.SetLabel(all ? "all workers" : "one worker");
  state.counters["triangles"] = static_cast<double>(triangle_count(scene));
  state.counters["fps"] =
      benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
  r_destroy_object_bag();
}

void BM_Outlines(benchmark::State& state) {
  const int part = static_cast<int>(state.range(0)), on = static_cast<int>(state.range(1));
  set_work_pool_workers(1);
  set_render_outlines(on != 0);
  std::vector<object_geometry> scene = make_scene(part);
  fill_bag(scene);
  std::vector<unsigned char> background(kWidth * kHeight * 4, 30);
  std::vector<unsigned char> pixels(background.size());
  ImageBounds bounds{0, kWidth, 0, kHeight};
  int count = 0;
  r_object* objects = r_get_object_bag(&count);
  const auto t0 = std::chrono::steady_clock::now();
  for (auto _ : state) {
    std::memcpy(pixels.data(), background.data(), pixels.size());
    render_triangle_bag_buffer(objects, count, pixels.data(), &bounds, 3, 1);
    benchmark::DoNotOptimize(pixels.data());
  }
  outline_ms[part][on] = ms_per_frame(state, std::chrono::steady_clock::now() - t0);
  // One worker renders every band on this thread: its counts are the frame's.
  const uint64_t made = render_fragments_made();
  frame_instructions[part][on] = instructions_of([&] {
    std::memcpy(pixels.data(), background.data(), pixels.size());
    render_triangle_bag_buffer(objects, count, pixels.data(), &bounds, 3, 1);
  });
  frame_fragments[part][on] = static_cast<double>(render_fragments_made() - made);
  set_render_outlines(false);
  set_work_pool_workers(0);
  state.SetLabel(on ? "outlines, one worker" : "triangles, one worker");
  state.counters["fps"] =
      benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
  r_destroy_object_bag();
}

void BM_FieldPasses(benchmark::State& state) {
  const int part = static_cast<int>(state.range(0));
  set_work_pool_workers(1);
  std::vector<object_geometry> scene = make_scene(part);
  fill_bag(scene);
  std::vector<unsigned char> background(kWidth * kHeight * 4, 30);
  std::vector<unsigned char> pixels(background.size());
  ImageBounds bounds{0, kWidth, 0, kHeight};
  int count = 0;
  r_object* objects = r_get_object_bag(&count);
  const auto t0 = std::chrono::steady_clock::now();
  for (auto _ : state) {
    std::memcpy(pixels.data(), background.data(), pixels.size());
    render_triangle_bag_buffer(objects, count, pixels.data(), &bounds, 1, 1);
    render_triangle_bag_buffer(objects, count, pixels.data(), &bounds, 2, 1);
    benchmark::DoNotOptimize(pixels.data());
  }
  field_ms[part] = ms_per_frame(state, std::chrono::steady_clock::now() - t0);
  set_work_pool_workers(0);
  state.SetLabel("two field passes, one worker");
  state.counters["fps"] =
      benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
  r_destroy_object_bag();
}

void cairo_frame(cairo_t* cr, const std::vector<object_geometry>& scene, bool per_object) {
  cairo_set_source_rgb(cr, 30 / 255.0, 30 / 255.0, 30 / 255.0);
  cairo_paint(cr);
  for (const object_geometry& g : scene) {
    cairo_set_source_rgb(cr, g.r, g.g, g.b);
    for (const tri& t : g.triangles) {
      cairo_move_to(cr, t.x[0], t.y[0]);
      cairo_line_to(cr, t.x[1], t.y[1]);
      cairo_line_to(cr, t.x[2], t.y[2]);
      cairo_close_path(cr);
      if (!per_object) cairo_fill(cr);
    }
    if (per_object) cairo_fill(cr);
  }
  cairo_surface_flush(cairo_get_target(cr));
}

void BM_Cairo(benchmark::State& state, bool per_object) {
  const int part = static_cast<int>(state.range(0));
  std::vector<object_geometry> scene = make_scene(part);
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kWidth, kHeight);
  cairo_t* cr = cairo_create(surface);
  cairo_set_antialias(cr, CAIRO_ANTIALIAS_DEFAULT);
  cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
  const auto t0 = std::chrono::steady_clock::now();
  for (auto _ : state) {
    cairo_frame(cr, scene, per_object);
    benchmark::DoNotOptimize(cairo_image_surface_get_data(surface));
  }
  cairo_ms[part][per_object ? 1 : 0] = ms_per_frame(state, std::chrono::steady_clock::now() - t0);
  state.counters["triangles"] = static_cast<double>(triangle_count(scene));
  state.counters["fps"] =
      benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
  cairo_destroy(cr);
  cairo_surface_destroy(surface);
}

void BM_CairoPerTriangle(benchmark::State& state) { BM_Cairo(state, false); }
void BM_CairoPerObject(benchmark::State& state) { BM_Cairo(state, true); }

// Argument: 0 the whole frame, 1 the letters alone, 2 the panels alone; for
// ours then 0 one worker, 1 all.
BENCHMARK(BM_ScanlineRenderer)
    ->ArgsProduct({{kWhole, kLettersOnly, kPanelsOnly}, {0, 1}})
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Outlines)
    ->ArgsProduct({{kWhole, kLettersOnly, kPanelsOnly}, {0, 1}})
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FieldPasses)
    ->Arg(kWhole)
    ->Arg(kLettersOnly)
    ->Arg(kPanelsOnly)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CairoPerTriangle)
    ->Arg(kWhole)
    ->Arg(kLettersOnly)
    ->Arg(kPanelsOnly)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CairoPerObject)
    ->Arg(kWhole)
    ->Arg(kLettersOnly)
    ->Arg(kPanelsOnly)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

void print_summary() {
  static const char* const kParts[3] = {"whole frame", "letters alone", "four panels"};
  std::printf("\nms a frame (wall clock); ours / Cairo as time ratios (below 1: ours is faster)\n");
  std::printf("%-14s %9s %9s %11s %11s  %14s %14s\n", "part", "ours one", "ours all", "Cairo tri", "Cairo obj",
              "one / Cairo obj", "all / Cairo obj");
  for (int part = 0; part < 3; part++) {
    const double obj = cairo_ms[part][1];
    std::printf("%-14s %9.2f %9.2f %11.2f %11.2f  %14.2f %14.2f\n", kParts[part], ours_ms[part][0], ours_ms[part][1],
                cairo_ms[part][0], obj, obj > 0 ? ours_ms[part][0] / obj : 0, obj > 0 ? ours_ms[part][1] / obj : 0);
  }
  std::printf("\nflat objects by their outlines, one worker: ms a frame, triangles, outlines, outlines / triangles, "
              "outlines / Cairo obj\n");
  for (int part = 0; part < 3; part++) {
    const double t = outline_ms[part][0], o = outline_ms[part][1], obj = cairo_ms[part][1];
    std::printf("%-14s %9.2f %9.2f %9.2f %9.2f\n", kParts[part], t, o, t > 0 ? o / t : 0, obj > 0 ? o / obj : 0);
  }
  std::printf("\none frame, one worker: instructions (millions), fragments, instructions a fragment, a pixel; "
              "triangles then outlines (a fragment: all the frame's instructions over its fragments)\n");
  for (int part = 0; part < 3; part++)
    for (int on = 0; on < 2; on++) {
      const double n = frame_instructions[part][on], f = frame_fragments[part][on];
      if (n < 0) {
        std::printf("%-14s %-9s no instruction counter here (callgrind counts them), %9.0f fragments\n", kParts[part],
                    on ? "outlines" : "triangles", f);
        continue;
      }
      std::printf("%-14s %-9s %9.2f M %9.0f %9.1f %9.1f\n", kParts[part], on ? "outlines" : "triangles", n / 1e6, f,
                  f > 0 ? n / f : 0, n / (kWidth * kHeight));
    }
  std::printf("\nfields on, one worker: ms a frame as its two field passes, and two passes / one frame\n");
  for (int part = 0; part < 3; part++)
    std::printf("%-14s %9.2f %9.2f\n", kParts[part], field_ms[part],
                ours_ms[part][0] > 0 ? field_ms[part] / ours_ms[part][0] : 0);
}

}  // namespace
}  // namespace orvane

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  orvane::print_summary();
  return 0;
}
