// The render loop's light interpolation per frame, over a sweep of field
// times: all six lists holding 10 keys each (four lights, the ambient and
// the soft shadow; letter lights rebuilt every frame, as colour updating
// is on), against the same call on a title without keys (one copy of the
// state and the soft-shadow call). Prints both frame times and the ratio
// keyed / keyless at the end.
#include <cstdio>

#include "edit_view.h"
#include "titler/tools/light_keys.h"

namespace orvane {
namespace {

using bench::timed;

constexpr int kKeys = 10, kStep = 12;

void make_keys() {
  lights_forget();
  for (int k = 0; k < kKeys; ++k) {
    light_keyframe l{};
    l.cell = k * kStep;
    l.red = static_cast<float>(k) / kKeys;
    l.green = 1 - l.red;
    l.blue = 0.5f;
    l.angle = static_cast<float>(k);
    for (int i = -1; i < 4; ++i) load_in_light_keyframe(i, &l);
    shadow_keyframe s{};
    s.cell = l.cell;
    s.size = static_cast<float>(1 + k);
    s.intensity = 1;
    load_in_shadow_keyframe(&s);
  }
}

// Field times across the keys and past the last one.
double sweep(benchmark::State& state) {
  float time = 0;
  return timed(state, [&] {
    renderer_interpolate_lights(&time);
    time += 0.5f;
    if (time > kKeys * kStep + 10) time = 0;
  });
}

double keyed_ms = 0, keyless_ms = 0;

void BM_InterpolateSixKeyedLists(benchmark::State& state) {
  make_keys();
  keyed_ms = sweep(state);
}

void BM_InterpolateWithoutKeys(benchmark::State& state) {
  lights_forget();
  keyless_ms = sweep(state);
}

BENCHMARK(BM_InterpolateSixKeyedLists)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_InterpolateWithoutKeys)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace orvane

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  using namespace orvane;
  lights_forget();
  if (keyed_ms > 0 && keyless_ms > 0)
    std::printf("light interpolation per frame: six lists of %d keys %.4f us, no keys %.4f us; keyed / keyless %.1f\n",
                kKeys, keyed_ms * 1000, keyless_ms * 1000, keyed_ms / keyless_ms);
  return 0;
}
