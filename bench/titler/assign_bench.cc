// One motion of the block-level point-size drag on a 1,000-letter block
// (20 lines of 50 letters of NimbusSans-Regular at 12 points, one block,
// selected): every letter resized, every line laid out again and the whole
// view redrawn, against a plain event-demon redraw of the same view (the
// block's display list replayed). Prints both frame times and the ratio
// drag / redraw at the end.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "core/generic_demon.h"
#include "core/gl.h"
#include "core/system.h"
#include "core/window_demon.h"
#include "letters/font_object.h"
#include "letters/letter.h"
#include "platform/gfx/gfx.h"
#include "scene/agent.h"
#include "scene/camera.h"
#include "scene/generic_object3d.h"
#include "scene/view_demon.h"
#include "text/line.h"
#include "text/text_attribute.h"
#include "text/text_block.h"
#include "titler/editor/assign.h"
#include "titler/editor/edit_draw.h"
#include "titler/editor/titler.h"
#include "titler/tools/baseline.h"
#include "titler/tools/marker.h"
#include "widgets/api/widget_api.h"

namespace orvane {
namespace {

constexpr int kW = 720, kH = 486;

struct bench_view {
  titler t{};
  text_block* block = nullptr;
  bool made = false;
};

bench_view& view() {
  static bench_view v;
  if (v.made) return v;
  v.made = true;
  setenv("ORVANE_DISPLAY", "headless", 0);
  gfx::reset();
  system_init();
  install_widget_library();
  titler& t = v.t;
  t.keyboard_mode = 1;
  t.point_size = 12;
  t.leading = 4;
  t.select_level = 1;
  t.assign_on_change = 255;
  iris_window_demon* window =
      create_iris_window_demon_pushed(nullptr, 460, 30, kW + 51, kH + 51, "View Tool", nullptr, nullptr);
  window->user_data = &t;
  send_message(window, 46, inq_demon_god());
  gl_double_buffer(window->window, 255);
  const float size[2] = {kW, kH};
  camera_view cv = {{0, 0, kW, kH}, nullptr};
  camera* cam = create_camera(nullptr, 0, size, kW / 2, &cv);
  vector at = cam->base.position;
  at.x = kW / 2;
  at.y = kH / 2;
  send_message(&cam->base.header, kMsgSetPosition, nullptr, &at);
  view_demon* vd = create_view_demon(nullptr, cam, kW + 31, kH + 31);
  set_demon(vd, window, 10, 10);
  add_demon(vd, window);
  vd->drawing_area->procedures[kGenDraw] = titler_draw_edit_window;
  t.edit_camera = cam;
  t.edit_view_demon = vd;
  t.event_demon = vd->drawing_area;
  t.marker = create_titler_marker(&t);
  t.marker_agent = create_agent(nullptr, &t.marker->base.header, nullptr, vd, 0, 255, nullptr);
  send_message(vd, kMsgViewAddAgent, nullptr, t.marker_agent);
  t.baseline = create_titler_baseline(&t);
  send_message(vd, 19);

  font* face = create_font_object(nullptr, ORVANE_BENCH_FONT_DIR "/NimbusSans-Regular", nullptr);
  surface look = {};
  for (surface_color* c : {&look.fill.color, &look.outline.color, &look.dropshadow.color})
    init_image_state(&c->image_source);
  look.fill.color.mode = kSurfaceConstant;
  look.fill.color.constant[0] = look.fill.color.constant[1] = look.fill.color.constant[2] = 1;
  look.outline.color.mode = kSurfaceOff;
  look.dropshadow.color.mode = kSurfaceOff;
  text_attribute* attribute = create_text_attribute(nullptr, nullptr, 12, face, &look);
  const vector anchor = {20, 440, 0};
  v.block = create_text_block(nullptr, nullptr, face, nullptr, &anchor, 20, 700, 0, attribute);
  v.block->base.base.selected = 1;
  const char* words = "Titles typed in the edit window ";
  text_line* previous_line = nullptr;
  for (int row = 0; row < 20; ++row) {
    vector pos = {20, 440.0f - 16.0f * row, 0};
    text_line* line = create_text_line(nullptr, nullptr, &v.block->base.base, &pos, nullptr);
    send_message(&v.block->base.base.header, kMsgInsert, previous_line, line);
    previous_line = line;
    letter* previous = nullptr;
    for (int i = 0; i < 50; ++i) {
      const char c = words[(row * 50 + i) % 32];
      letter* l = create_letter(nullptr, static_cast<uint8_t>(c), &line->base.base, &pos, nullptr);
      send_message(&line->base.base.header, kMsgInsert, previous, l);
      send_message(&l->base.header, kMsgLetterGetNextPosition, nullptr, &pos);
      previous = l;
    }
  }
  t.insertion_point = anchor;
  t.saved_insertion_point = anchor;
  t.current_block = v.block;
  t.letter_set = Letter_Set;
  t.line_set = Text_Line_Set;
  t.block_set = Text_Block_Set;
  t.attribute_set = Text_Attribute_Set;
  titler_get_margin_offsets(&t);
  return v;
}

void event_draw(bench_view& v) {
  event e{};
  e.code = 19;
  send_message(v.t.event_demon, 19, nullptr, &e);
}

// A cursor move to the given point size: the marker's top follows the
// cursor.
event motion_to(bench_view& v, float point_size) {
  const vector p = {100, v.t.saved_insertion_point.y + point_size, 0};
  vector s;
  camera_world_to_screen(&p, v.t.edit_camera, &s);
  event e{};
  e.x = static_cast<int16_t>(std::lround(s.x));
  e.y = static_cast<int16_t>(std::lround(s.y));
  return e;
}

double drag_ms = 0, event_ms = 0;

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

void BM_PointSizeDragMotion(benchmark::State& state) {
  bench_view& v = view();
  event moves[2] = {motion_to(v, 12), motion_to(v, 14)};
  int k = 0;
  drag_ms = timed(state, [&] { titler_drag_point_size(v.t.event_demon, nullptr, &moves[k++ & 1]); });
}

void BM_EventDemonDraw(benchmark::State& state) {
  bench_view& v = view();
  event_draw(v);
  event_ms = timed(state, [&] { event_draw(v); });
}

BENCHMARK(BM_PointSizeDragMotion)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EventDemonDraw)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace orvane

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  using namespace orvane;
  if (drag_ms > 0 && event_ms > 0)
    std::printf("1,000-letter block: point-size drag motion %.3f ms, event-demon redraw %.3f ms; drag / redraw %.2f\n",
                drag_ms, event_ms, drag_ms / event_ms);
  return 0;
}
