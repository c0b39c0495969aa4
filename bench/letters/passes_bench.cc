// A 66-letter title (three lines of NimbusSans-Regular with a constant
// fill, an outline band and a drop shadow) made into a 720 x 486 frame:
// - ours: the letter passes fill the render bag (geometry), the scanline
//   renderer resolves it (rendering);
// - ours from bitmaps: the same still title pasted from pre-rendered
//   letter bitmaps;
// - Cairo: the same faces, bands and offset shadows filled and stroked
//   anti-aliased into an ARGB32 surface.
// - a frame's preprocessing as the render loop runs it (both passes of the
//   letters, the mapping onto pixels, the end of the pass that puts every
//   character back to the display tolerance), with the characters'
//   flattenings and the letters' offset points kept, against made again.
// Prints both frame times and their ratio at the end, and the
// preprocessing's kept / made again.
#include <benchmark/benchmark.h>
#include <cairo.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "geometry/flatten.h"
#include "geometry/mesher.h"
#include "image/disk_machine.h"
#include "image/image.h"
#include "bench/letters/bench_title.h"
#include "letters/font_object.h"
#include "letters/kept_offsets.h"
#include "tests/support/cairo_outline.h"
#include "letters/letter.h"
#include "letters/passes.h"
#include "letters/letter_pass_services.h"
#include "letters/services.h"
#include "scene/camera.h"
#include "scene/maps.h"
#include "scene/render_bag.h"
#include "scene/scanline_renderer.h"
#include "text/line.h"
#include "text_style/text_attribute.h"
#include "text/text_block.h"

namespace orvane {
namespace {

// The camera window is given these same numbers, so one world unit is one pixel; letter_path
// relies on that.
constexpr int kW = 720, kH = 486;

// Built once by title() and shared by every benchmark here, so whatever one of them changes on the
// letters has to be undone before the next runs.
struct bench_title {
  font* face = nullptr;
  camera* cam = nullptr;
  std::vector<text_block*> blocks;
  std::vector<letter*> letters;
  text_attribute* attribute = nullptr;
};

// Answer to the letter passes' inq_make_bitmaps query. It is 1 only while letter_make_bitmaps
// runs.
int making = 0;
int making_answer() { return making; }

// A non-null face marks the title as built. The view's device is null because these benchmarks
// render into memory and open no window.
bench_title& title() {
  static bench_title t;
  if (t.face) return t;
  letter_pass_services r = {};
  r.inq_make_bitmaps = making_answer;
  install_letter_pass_services(r);
  t.face = create_font_object(nullptr, ORVANE_BENCH_FONT_DIR "/NimbusSans-Regular", nullptr);
  const float window[2] = {kW, kH};
  camera_view view = {{0, 0, kW, kH}, nullptr};
  t.cam = create_camera(nullptr, 0, window, 1000, &view);
  vector at = {kW / 2.0f, kH / 2.0f, 1000};
  send_message(&t.cam->base.header, kMsgSetPosition, nullptr, &at);
  const surface s = bench_fixtures::title_surface();
  t.attribute = create_text_attribute(nullptr, nullptr, 48, t.face, &s);
  bench_fixtures::make_title_blocks(t.face, t.attribute, &t.blocks, &t.letters);
  return t;
}

// Mean milliseconds per frame, left for main to print. Zero means that the benchmark did not run,
// for instance because a filter left it out.
double ours_ms = 0, bitmaps_ms = 0, cairo_ms = 0;

void BM_OurFrame(benchmark::State& state) {
  bench_title& t = title();
  std::vector<uint8_t> pixels(kW * kH * 4);
  double geometry = 0, rendering = 0;
  int objects_made = 0, triangles = 0;
  for (auto _ : state) {
    // Clearing comes before t0 and so is in neither the geometry nor the rendering time.
    std::fill(pixels.begin(), pixels.end(), 0);
    const auto t0 = std::chrono::steady_clock::now();
    for (text_block* b : t.blocks) send_message(&b->base.base.header, kMsgRender, nullptr, t.cam);
    const extent view = {0, 0, 0, kW, kH, 0};
    const pixel_rect size = {0, 0, kW, kH};
    // Has to follow the render messages, which fill the bag, and precede the rendering, which
    // expects pixel coordinates.
    resize_render_preproc(&view, &size, 0, 0);
    const auto t1 = std::chrono::steady_clock::now();
    int count = 0;
    r_object* objects = r_get_object_bag(&count);
    // Assigned, not summed, so the counters give the size of one frame and not of the whole run.
    objects_made = count;
    triangles = 0;
    for (int i = 0; i < count; ++i) triangles += objects[i].triangle_count;
    // ImageBounds pairs the limits by axis (x from 0 to 720, then y from 0 to 486), while
    // pixel_rect above lists both lower limits first.
    ImageBounds bounds = {0, kW, 0, kH};
    render_triangle_bag_buffer(objects, count, pixels.data(), &bounds, 3, 1);
    const auto t2 = std::chrono::steady_clock::now();
    // Ends the pass only after the objects have been rendered, and after t2, so it is not timed.
    terminate_render_preproc();
    geometry += std::chrono::duration<double, std::milli>(t1 - t0).count();
    rendering += std::chrono::duration<double, std::milli>(t2 - t1).count();
    benchmark::DoNotOptimize(pixels.data());
  }
  state.counters["geometry_ms"] = geometry / state.iterations();
  state.counters["render_ms"] = rendering / state.iterations();
  state.counters["objects"] = objects_made;
  state.counters["triangles"] = triangles;
  ours_ms = (geometry + rendering) / state.iterations();
}

void BM_OurFrameFromBitmaps(benchmark::State& state) {
  bench_title& t = title();
  // Raised just for the making of the bitmaps and lowered before the timed loop, so that the
  // render messages there run as an ordinary frame.
  making = 1;
  for (letter* l : t.letters) letter_make_bitmaps(nullptr, t.cam, l, 0, 0);
  making = 0;
  ImageBounds size = {0, kW, 0, kH};
  ImageObject* target = createStoredImageObject("frame", &size);
  // One blank row of 720 * 4 = 2880 bytes, written to all 486 lines of the target.
  std::vector<uint8_t> clear(kW * 4, 0);
  double total = 0;
  for (auto _ : state) {
    const auto t0 = std::chrono::steady_clock::now();
    // Compositing adds to what the target holds, so the last iteration's frame has to be wiped
    // first.
    for (int y = 0; y < kH; ++y) putRgbaLine(target, y, clear.data(), lineSpan(kW));
    for (text_block* b : t.blocks) send_message(&b->base.base.header, kMsgRender, nullptr, t.cam);
    int count = 0;
    r_object* objects = r_get_object_bag(&count);
    for (int i = 0; i < count; ++i) {
      // The bag carries the letter itself as the argument of its first attribute, and the
      // attribute's function tells a shadow from the letter proper. No triangles are rendered on
      // this path.
      letter* l = static_cast<letter*>(objects[i].attributes[0].argument);
      composite_letter(l, objects[i].attributes[0].function == dropshadow_bitmap, target, &size, 3, 1, t.cam);
    }
    terminate_render_preproc();
    total += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
  }
  // The letters are shared, so their bitmaps are dropped before another benchmark uses them.
  letter_free_all_bitmaps(Letter_Set);
  destroyImageObject(target);
  bitmaps_ms = total / state.iterations();
}

// The letter's outline in device space.
void letter_path(cairo_t* cr, letter* l, double dx, double dy) {
  character c = {};
  // A letter without an outline, such as a space, adds nothing to the path, and the fill and
  // stroke that follow draw nothing.
  if (!letter_get_character(l, &c) || !c.ops) return;
  matrix w;
  send_message(&l->base.header, kMsgGetWorldTransform, nullptr, w);
  // Cairo's y runs downward, so the world y is taken from 486 after the offset is added. A point
  // at world y 360 lands on row 126, and with the shadow's dy of -5 on row 131, lower on the
  // screen.
  auto to = [&](const font_point& p, double* x, double* y) {
    *x = w[0] * p.x + w[4] * p.y + w[12] + dx;
    *y = kH - (w[1] * p.x + w[5] * p.y + w[13] + dy);
  };
  testing_fixtures::cairo_character_path(cr, c, to);
}

void BM_Cairo(benchmark::State& state) {
  bench_title& t = title();
  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kW, kH);
  cairo_t* cr = cairo_create(s);
  cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
  cairo_set_line_join(cr, CAIRO_LINE_JOIN_MITER);
  const double band = 2 * 3.0;  // an outward band of 3 drawn as a stroke of 6
  double total = 0;
  for (auto _ : state) {
    const auto t0 = std::chrono::steady_clock::now();
    // The clear operator zeroes colour and alpha alike. OVER has to be set again before drawing,
    // or the letters would erase instead of paint.
    cairo_set_operator(cr, CAIRO_OPERATOR_CLEAR);
    cairo_paint(cr);
    cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
    cairo_set_line_width(cr, band);
    cairo_set_source_rgb(cr, 0.1, 0.1, 0.1);
    // All shadows are drawn before any letter, so no shadow covers a neighbouring letter.
    for (letter* l : t.letters) {
      letter_path(cr, l, 5, -5);
      // Keeps the path for the stroke; cairo_stroke then empties it, so the next letter starts
      // afresh.
      cairo_fill_preserve(cr);
      cairo_stroke(cr);
    }
    for (letter* l : t.letters) {
      letter_path(cr, l, 0, 0);
      cairo_set_source_rgb(cr, 1, 0.85, 0.2);
      cairo_fill_preserve(cr);
      cairo_set_source_rgb(cr, 1, 1, 1);
      cairo_stroke(cr);
    }
    // Completes any pending drawing, so that it falls within the measured time.
    cairo_surface_flush(s);
    total += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    benchmark::DoNotOptimize(cairo_image_surface_get_data(s));
  }
  cairo_ms = total / state.iterations();
  cairo_destroy(cr);
  cairo_surface_destroy(s);
}

double preproc_ms[2] = {0, 0};  // made again, kept

// Argument 0 makes flattenings and offsets again for each frame, 1 keeps them. Both switches are
// global and are set before the loop.
void BM_Preprocessing(benchmark::State& state) {
  bench_title& t = title();
  const bool kept = state.range(0) != 0;
  set_kept_flattenings_on(kept);
  set_kept_offsets_on(kept);
  double total = 0;
  int triangles = 0;
  for (auto _ : state) {
    const auto t0 = std::chrono::steady_clock::now();
    for (text_block* b : t.blocks) send_message(&b->base.base.header, kMsgRender, nullptr, t.cam);
    const extent view = {0, 0, 0, kW, kH, 0};
    const pixel_rect size = {0, 0, kW, kH};
    resize_render_preproc(&view, &size, 0, 0);
    int count = 0;
    r_object* objects = r_get_object_bag(&count);
    triangles = 0;
    for (int i = 0; i < count; ++i) triangles += objects[i].triangle_count;
    // Part of the timed work: every iteration starts with the characters at the display tolerance,
    // so each frame pays for the change of tolerance in both directions.
    for (letter* l : t.letters) letter_to_display_tolerance(l, t.attribute);
    terminate_render_preproc();
    total += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
  }
  // Put back on whichever argument ran, since the benchmarks that follow share the switches.
  set_kept_flattenings_on(true);
  set_kept_offsets_on(true);
  state.counters["triangles"] = triangles;
  preproc_ms[kept ? 1 : 0] = total / state.iterations();
  state.SetLabel(kept ? "flattenings and offsets kept" : "flattenings and offsets made again");
}

BENCHMARK(BM_OurFrame)->Unit(benchmark::kMillisecond);
// Both arguments are needed: each fills one slot of preproc_ms, and main prints the ratio only
// when both are set.
BENCHMARK(BM_Preprocessing)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OurFrameFromBitmaps)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Cairo)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace orvane

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  using namespace orvane;
  // The test also keeps the ratios from dividing by zero when a filter skipped one side.
  if (ours_ms > 0 && cairo_ms > 0)
    std::printf("frame: ours %.3f ms, Cairo %.3f ms, ours / Cairo %.2f; from bitmaps %.3f ms (%.2f of Cairo)\n",
                ours_ms, cairo_ms, ours_ms / cairo_ms, bitmaps_ms, bitmaps_ms / cairo_ms);
  if (preproc_ms[0] > 0 && preproc_ms[1] > 0)
    std::printf("preprocessing: made again %.3f ms, kept %.3f ms, kept / made again %.2f\n", preproc_ms[0],
                preproc_ms[1], preproc_ms[1] / preproc_ms[0]);
  return 0;
}
