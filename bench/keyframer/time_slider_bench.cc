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

#include "bench/titler/edit_view.h"
#include "core/event.h"
#include "keyframer/go_to_time.h"
#include "keyframer/keyframer.h"
#include "text/block_agent.h"

namespace orvane {
namespace {

using bench::bench_view;
using bench::timed;

bench_view& view() {
  static bench_view v;
  if (v.made) return v;
  v.made = true;
  titler& t = v.t;
  t.keyboard_mode = 0;
  bench::make_edit_view(t);
  v.block = bench::make_block(t, 36, 8, 25, 55, false);
  object* selection = nullptr;
  add_block_agent(Generic_Agent_Set, v.block, t.edit_view_demon, &selection);
  keyframing::init_keyframer_state(t.edit_camera, &t.block_set, t.edit_view_demon, &t);
  demon* agent = keyframing::keyframer_first_agent();
  for (int cell : {0, 60}) {
    if (cell) {
      const vector there = {120, -40, 0};
      send_message(&v.block->base.base.header, kMsgSetPosition, nullptr, const_cast<vector*>(&there));
      update_text_block_agent(static_cast<generic_agent*>(agent));
    }
    event e{};
    e.code = 86;
    e.value = cell;
    send_message(agent, 86, nullptr, &e);
    keyframing::master_keyframe* k = keyframing::alloc_master_keyframe();
    k->cell = cell;
    keyframing::insert_master_keyframe(k);
  }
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
