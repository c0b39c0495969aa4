// Preview playback of a title the size of the demo title (three lines of 14
// letters of NimbusSans-Regular at 50 points, motion keys at cells 0 and
// 90, its block agent in a headless edit view), played two ways in one run:
// - every frame: each of the 91 cells drawn once, as fast as it goes;
// - real time: the cell taken from the clock at 30 frames a second, which
//   drops cells the machine cannot draw in time.
// Prints both rates in cells shown per second and the ratio every-frame /
// real-time.
#include <chrono>
#include <cstdio>

#include "bench/keyframer/keyed_view.h"
#include "keyframer/keyframer.h"
#include "keyframer/panel.h"

namespace orvane {
namespace {

using bench::bench_view;

// Cells shown: real time draws a cell again while the clock stays in it.
int frames = 0;
int last_cell = -1;

bench_view& view() {
  static bench_view v;
  if (v.made) return v;
  v.made = true;
  bench::make_keyed_view(v, 50, 3, 14, 60, 90);
  keyframing::keyframer_widgets w = {};
  w.show_key_time = [](int cell) {
    if (cell != last_cell) ++frames;
    last_cell = cell;
  };
  keyframing::install_keyframer_widgets(w);
  return v;
}

double every_frame_fps = 0, real_time_fps = 0;

// Cells shown per second over whole previews.
double play(benchmark::State& state, bool real_time) {
  view();
  keyframing::state().real_time = real_time ? 255 : 0;
  double seconds = 0;
  int shown = 0;
  for (auto _ : state) {
    frames = 0;
    last_cell = -1;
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
    std::printf("preview of the demo-sized title: every frame %.1f cells/s, real time %.1f cells/s; "
                "every frame / real time %.2f\n",
                every_frame_fps, real_time_fps, every_frame_fps / real_time_fps);
  return 0;
}
