// One motion of the block-level point-size drag on a 1,000-letter block
// (20 lines of 50 letters of NimbusSans-Regular at 12 points, one block,
// selected): every letter resized, every line laid out again and the whole
// view redrawn, against a plain event-demon redraw of the same view (the
// block's display list replayed). Prints both frame times and the ratio
// drag / redraw at the end.
#include <cmath>
#include <cstdio>

#include "titler/editor/assign.h"
#include "edit_view.h"

namespace orvane {
namespace {

using bench::bench_view;
using bench::event_draw;

bench_view& view() {
  static bench_view v;
  if (v.made) return v;
  v.made = true;
  titler& t = v.t;
  t.keyboard_mode = 1;
  t.point_size = 12;
  t.leading = 4;
  t.select_level = 1;
  t.assign_on_change = 255;
  bench::make_edit_view(t);

  v.block = bench::make_block(t, 12, 20, 50, 16, false);
  v.block->base.base.selected = 1;
  const vector anchor = {20, 440, 0};
  t.insertion_point = anchor;
  t.saved_insertion_point = anchor;
  titler_get_margin_offsets(&t);
  return v;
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

using bench::timed;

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
