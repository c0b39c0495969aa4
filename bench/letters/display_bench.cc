// Edit-window redraw of a 66-letter title (three blocks of NimbusSans-Regular
// with a constant fill, an outline band and a drop shadow) at 720 x 486:
// - ours, rebuild: every block's display list dropped, recorded anew and
//   replayed, through the software GL of a headless window;
// - ours, replay: the recorded lists replayed;
// - Mesa: the same triangles and quads, taken down in clip space once,
//   drawn by OSMesa (llvmpipe without rasteriser threads) from client
//   arrays.
// Prints the frame times and the ratios at the end; the replay is meant to
// stay within 2 ms.
#include <GL/gl.h>
#include <GL/osmesa.h>
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "core/demon.h"
#include "core/gl.h"
#include "geometry/tmesh.h"
#include "letters/display.h"
#include "bench/letters/bench_title.h"
#include "letters/font_object.h"
#include "letters/letter.h"
#include "platform/gfx/gfx.h"
#include "scene/camera.h"
#include "text/line.h"
#include "text_style/text_attribute.h"
#include "text/text_block.h"

namespace orvane {
namespace {

constexpr int kW = 720, kH = 486;

struct bench_title {
  font* face = nullptr;
  camera* cam = nullptr;
  std::vector<text_block*> blocks;
  std::vector<letter*> letters;
  text_attribute* attribute = nullptr;
  std::unique_ptr<iris_window_demon> window_demon;
};

bench_title& title() {
  static bench_title t;
  if (t.face) return t;
  setenv("ORVANE_DISPLAY", "headless", 0);
  gfx::reset();
  gfx::settings().screen_width = kW;
  gfx::settings().screen_height = kH;
  gl_initialize();
  t.window_demon = std::make_unique<iris_window_demon>();
  t.window_demon->cls = create_object_class();
  t.window_demon->box[2] = kW;
  t.window_demon->box[3] = kH;
  t.window_demon->window = gl_win_open(nullptr, t.window_demon.get(), nullptr);

  t.face = create_font_object(nullptr, ORVANE_BENCH_FONT_DIR "/NimbusSans-Regular", nullptr);
  const float window[2] = {kW, kH};
  camera_view view = {{0, 0, kW, kH}, gl_virtual_device(t.window_demon->window)};
  t.cam = create_camera(nullptr, 0, window, 1000, &view);
  vector at = {kW / 2.0f, kH / 2.0f, 1000};
  send_message(&t.cam->base.header, kMsgSetPosition, nullptr, &at);
  const surface s = bench_fixtures::title_surface();
  t.attribute = create_text_attribute(nullptr, nullptr, 48, t.face, &s);
  bench_fixtures::make_title_blocks(t.face, t.attribute, &t.blocks, &t.letters);
  return t;
}

void set_up_view(virtual_device* d, camera* cam) {
  d->set_viewport(&cam->view);
  const float centre[3] = {cam->base.position.x, cam->base.position.y, cam->base.position.z};
  const float size[2] = {cam->window[kWindowWidth], cam->window[kWindowHeight]};
  d->set_projection(centre, size, cam->type);
}

// As the edit window redraws: one clear and one view set-up, then every
// block into it (no set-up camera, which would clear for each block).
void redraw(bench_title& t) {
  virtual_device* d = t.cam->view.device;
  set_up_view(d, t.cam);
  d->clear_viewport();
  for (text_block* b : t.blocks) send_message(&b->base.base.header, kMsgDraw, nullptr, t.cam);
  d->unset_viewport();
}

// ---- the same geometry, taken down in clip space ----

struct clip_vertex {
  float rgb[3];
  float xyzw[4];
};
struct geometry_capture {
  std::vector<clip_vertex> triangles, quads;
  float colour[3] = {1, 1, 1};
  clip_vertex strip[2];
  int in_strip = 0;
  virtual_device* device = nullptr;
};
geometry_capture capture;

clip_vertex to_clip(const float p[3], const float* rgb) {
  float m[16];
  gfx::getmatrix(m);
  clip_vertex v;
  std::memcpy(v.rgb, rgb ? rgb : capture.colour, sizeof v.rgb);
  for (int k = 0; k < 4; ++k) v.xyzw[k] = p[0] * m[k] + p[1] * m[4 + k] + p[2] * m[8 + k] + m[12 + k];
  return v;
}

const float* pending_rgb = nullptr;
float pending[3];

void cap_bgntmesh() { capture.in_strip = 0; }
void cap_swaptmesh() { std::swap(capture.strip[0], capture.strip[1]); }
void cap_endtmesh() { capture.in_strip = 0; }
void cap_c3f(const float rgb[3]) {
  std::memcpy(pending, rgb, sizeof pending);
  pending_rgb = pending;
}
void cap_v3f(const float xyz[3]) {
  const clip_vertex v = to_clip(xyz, pending_rgb);
  pending_rgb = nullptr;
  if (capture.in_strip >= 2) {
    capture.triangles.push_back(capture.strip[0]);
    capture.triangles.push_back(capture.strip[1]);
    capture.triangles.push_back(v);
    capture.strip[0] = capture.strip[1];
    capture.strip[1] = v;
  } else {
    capture.strip[capture.in_strip] = v;
  }
  ++capture.in_strip;
}
void cap_rgb(uint16_t r, uint16_t g, uint16_t b) {
  capture.colour[0] = r / 255.0f, capture.colour[1] = g / 255.0f, capture.colour[2] = b / 255.0f;
}
void cap_polygon(const float* points, const float* colours, int n) {
  for (int i = 0; i < 4 && n == 4; ++i) capture.quads.push_back(to_clip(points + 3 * i, colours ? colours + 3 * i : nullptr));
}

// Every letter drawn directly (shadow, then fill and band) with the view
// set up, so that the matrix stack holds the whole transform.
void take_down(bench_title& t) {
  const tmesh_graphics g = {cap_bgntmesh, cap_swaptmesh, cap_endtmesh, cap_c3f, cap_v3f, nullptr};
  set_tmesh_graphics(&g);
  virtual_device* real = t.cam->view.device;
  virtual_device recording = *real;
  recording.set_rgb_value = cap_rgb;
  recording.fill_polygon = cap_polygon;
  t.cam->view.device = &recording;
  set_up_view(&recording, t.cam);
  for (letter* l : t.letters) send_message(&l->base.header, kMsgDraw, nullptr, t.cam);
  recording.unset_viewport();
  t.cam->view.device = real;
  set_tmesh_graphics(nullptr);
}

double rebuild_ms = 0, replay_ms = 0, mesa_ms = 0;
size_t triangle_count = 0, quad_count = 0;

template <typename F>
double timed(benchmark::State& state, F frame) {
  double total = 0;
  for (auto _ : state) {
    const auto t0 = std::chrono::steady_clock::now();
    frame();
    total += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
  }
  return total / static_cast<double>(state.iterations());
}

void BM_OurRebuild(benchmark::State& state) {
  bench_title& t = title();
  rebuild_ms = timed(state, [&] {
    for (text_block* b : t.blocks) text_block_destroy_display_list(b);
    redraw(t);
  });
}

void BM_OurReplay(benchmark::State& state) {
  bench_title& t = title();
  redraw(t);
  replay_ms = timed(state, [&] { redraw(t); });
}

void BM_Mesa(benchmark::State& state) {
  bench_title& t = title();
  capture = {};
  take_down(t);
  triangle_count = capture.triangles.size() / 3;
  quad_count = capture.quads.size() / 4;
  // No rasteriser threads: llvmpipe draws in the calling thread.
  setenv("LP_NUM_THREADS", "0", 1);
  OSMesaContext context = OSMesaCreateContextExt(OSMESA_RGBA, 16, 0, 0, nullptr);
  std::vector<uint8_t> pixels(static_cast<size_t>(kW) * kH * 4);
  if (!context || !OSMesaMakeCurrent(context, pixels.data(), GL_UNSIGNED_BYTE, kW, kH)) {
    state.SkipWithError("OSMesa has no context");
    return;
  }
  glViewport(0, 0, kW, kH);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  glDisable(GL_DEPTH_TEST);
  glShadeModel(GL_SMOOTH);
  glEnableClientState(GL_VERTEX_ARRAY);
  glEnableClientState(GL_COLOR_ARRAY);
  auto draw = [](GLenum mode, const std::vector<clip_vertex>& v) {
    if (v.empty()) return;
    glVertexPointer(4, GL_FLOAT, sizeof(clip_vertex), v[0].xyzw);
    glColorPointer(3, GL_FLOAT, sizeof(clip_vertex), v[0].rgb);
    glDrawArrays(mode, 0, static_cast<GLsizei>(v.size()));
  };
  mesa_ms = timed(state, [&] {
    glClearColor(0.3f, 0.3f, 0.3f, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    draw(GL_TRIANGLES, capture.triangles);
    draw(GL_QUADS, capture.quads);
    glFinish();
  });
  state.counters["triangles"] = static_cast<double>(triangle_count);
  state.counters["quads"] = static_cast<double>(quad_count);
  std::printf("Mesa renderer: %s\n", reinterpret_cast<const char*>(glGetString(GL_RENDERER)));
  OSMesaDestroyContext(context);
}

BENCHMARK(BM_OurRebuild)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OurReplay)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Mesa)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace orvane

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  using namespace orvane;
  if (replay_ms > 0 && mesa_ms > 0)
    std::printf(
        "redraw of %zu triangles and %zu quads: ours rebuild %.3f ms, ours replay %.3f ms, Mesa llvmpipe %.3f ms; "
        "replay / Mesa %.2f, rebuild / Mesa %.2f\n",
        triangle_count, quad_count, rebuild_ms, replay_ms, mesa_ms, replay_ms / mesa_ms, rebuild_ms / mesa_ms);
  return 0;
}
