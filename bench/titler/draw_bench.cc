// The edit window of a 200-letter view (eight lines of 25 letters of
// NimbusSans-Regular at 36 points, one block, each letter with its agent),
// drawn two ways in one run:
// - raw: the quick path after a key, every visible letter through its agent;
// - event demon: the full redraw, the block's display list replayed;
// and, for the record, the full redraw right after a key dropped the list.
// Prints the frame times and the ratio raw / event demon at the end.
#include <cstdio>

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
  t.point_size = 36;
  t.assign_on_change = 255;
  bench::make_edit_view(t);

  v.block = bench::make_block(t, 36, 8, 25, 55, true);
  return v;
}

double raw_ms = 0, event_ms = 0, rebuild_ms = 0;

using bench::timed;

void BM_RawRedraw(benchmark::State& state) {
  bench_view& v = view();
  raw_ms = timed(state, [&] { titler_draw_edit_window_raw(&v.t); });
}

void BM_EventDemonDraw(benchmark::State& state) {
  bench_view& v = view();
  event_draw(v);
  event_ms = timed(state, [&] { event_draw(v); });
}

void BM_EventDemonDrawAfterAKey(benchmark::State& state) {
  bench_view& v = view();
  rebuild_ms = timed(state, [&] {
    text_block_destroy_display_list(v.block);
    event_draw(v);
  });
}

BENCHMARK(BM_RawRedraw)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EventDemonDraw)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EventDemonDrawAfterAKey)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace orvane

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  using namespace orvane;
  if (raw_ms > 0 && event_ms > 0)
    std::printf(
        "200-letter view: raw redraw %.3f ms, event-demon draw %.3f ms (list replayed), %.3f ms (list rebuilt); "
        "raw / event demon %.2f\n",
        raw_ms, event_ms, rebuild_ms, raw_ms / event_ms);
  return 0;
}
