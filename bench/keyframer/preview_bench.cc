// Preview playback of a title the size of the demo title (three lines of 14
// letters of NimbusSans-Regular at 50 points, motion keys at cells 0 and
// 90, its block agent in a headless edit view), played two ways in one run:
// - every frame: each of the 91 cells drawn once, as fast as it goes;
// - real time: the cell taken from the clock at 30 frames a second, which
//   drops cells the machine cannot draw in time.
// Prints both frame rates and the ratio every-frame / real-time.
#include <chrono>
#include <cstdio>

#include "bench/titler/edit_view.h"
#include "core/event.h"
#include "keyframer/keyframer.h"
#include "keyframer/panel.h"
#include "text/block_agent.h"

namespace orvane {
namespace {

using bench::bench_view;

int frames = 0;

bench_view& view() {
  static bench_view v;
  if (v.made) return v;
  v.made = true;
  titler& t = v.t;
  t.keyboard_mode = 0;
  bench::make_edit_view(t);
  v.block = bench::make_block(t, 50, 3, 14, 60, false);
  object* selection = nullptr;
  add_block_agent(Generic_Agent_Set, v.block, t.edit_view_demon, &selection);
  keyframing::init_keyframer_state(t.edit_camera, &t.block_set, t.edit_view_demon, &t);
  keyframing::keyframer_widgets w = {};
  w.show_key_time = [](int) { ++frames; };
  keyframing::install_keyframer_widgets(w);
  demon* agent = keyframing::keyframer_first_agent();
  for (int cell : {0, 90}) {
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
  return v;
}

double every_frame_fps = 0, real_time_fps = 0;

// Frames shown per second over whole previews.
double play(benchmark::State& state, bool real_time) {
  view();
  keyframing::state().real_time = real_time ? 255 : 0;
  double seconds = 0;
  int shown = 0;
  for (auto _ : state) {
    frames = 0;
    const auto t0 = std::chrono::steady_clock::now();
    keyframing::play_keyframes();
    seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    shown += frames;
  }
  return seconds > 0 ? shown / seconds : 0;
}

void BM_EveryFrame(benchmark::State& state) { every_frame_fps = play(state, false); }
void BM_RealTime(benchmark::State& state) { real_time_fps = play(state, true); }

BENCHMARK(BM_EveryFrame)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RealTime)->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace
}  // namespace orvane

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  using namespace orvane;
  if (every_frame_fps > 0 && real_time_fps > 0)
    std::printf("preview of the demo-sized title: every frame %.1f frames/s, real time %.1f frames/s; "
                "every frame / real time %.2f\n",
                every_frame_fps, real_time_fps, every_frame_fps / real_time_fps);
  return 0;
}
