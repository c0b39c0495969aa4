// One motion of the time slider over a moving 200-letter block (eight
// lines of 25 letters of NimbusSans-Regular at 36 points, motion keys at
// cells 0 and 60, its block agent in the edit view), shown two ways in one
// run:
// - direct: the blocks drawn straight into the double-buffered view, as
//   while the slider is dragged;
// - redraw: the same move followed by the full redraw of the view and its
//   agents.
// Prints the frame times and the ratio redraw / direct at the end.
#include <cstdio>

#include "bench/keyframer/keyed_view.h"
#include "keyframer/go_to_time.h"
#include "keyframer/keyframer.h"

namespace orvane {
namespace {

using bench::bench_view;
using bench::timed;

bench_view& view() {
  static bench_view v;
  if (v.made) return v;
  v.made = true;
  bench::make_keyed_view(v, 36, 8, 25, 55, 60);
  keyframing::anim().current = keyframing::anim().first;
  return v;
}

double direct_ms = 0, redraw_ms = 0;

// Cells 0..59 in turn, as a drag across the slider gives them.
template <typename F>
void each_cell(F show) {
  static int cell = 0;
  show(cell);
  cell = (cell + 1) % 60;
}

void show(int cell, int direct) { keyframing::keyframer_show_time(keyframing::anim().current, cell, direct, 0); }

void BM_DirectDraw(benchmark::State& state) {
  view();
  direct_ms = timed(state, [] { each_cell([](int c) { show(c, 1); }); });
}

void BM_FullRedraw(benchmark::State& state) {
  view();
  redraw_ms = timed(state, [] { each_cell([](int c) { show(c, 0); }); });
}

BENCHMARK(BM_DirectDraw)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FullRedraw)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace orvane

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  using namespace orvane;
  if (direct_ms > 0 && redraw_ms > 0)
    std::printf("time slider motion, 200-letter block: direct %.3f ms, full redraw %.3f ms; redraw / direct %.2f\n",
                direct_ms, redraw_ms, redraw_ms / direct_ms);
  return 0;
}
