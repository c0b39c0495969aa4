// The test that decides whether an outline needs self-intersection repair,
// on large characters, by the grid of cells against the plain comparison of
// every pair of edges, at 4 096 to 32 000 vertices (a character's count is
// 16-bit, so 32 767 is the most a character can hold):
// - a sound wavy ring, no edge meeting another;
// - a hostile ring whose waves nearly touch: tall, thin, close edges;
// - the whole repair of a sound ring with one vertex pulled across it, its
//   passes through the grid and position index against every pair;
// - the whole repair of a weave of long edges crossing each other n x n
//   times, where no filter can help (the grid must not cost more).
// Prints each processor time, the ratio all pairs / grid and the growth per
// doubling.
#include <benchmark/benchmark.h>

#include <ctime>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "geometry/repair.h"

namespace {

using namespace orvane;

// n vertices on a ring of radius 1000 whose radius waves `waves` times by
// `depth`; crossed: one vertex pulled across the ring.
character ring(int n, int waves, double depth, bool crossed) {
  character c{};
  c.vertex_count = int16_t(n);
  c.vertices = static_cast<vector*>(std::calloc(size_t(n) + 1, sizeof(vector)));
  for (int k = 0; k < n; ++k) {
    const double a = 2 * M_PI * k / n;
    const double r = 1000 + depth * std::sin(waves * a);
    c.vertices[k] = {float(r * std::cos(a)), float(r * std::sin(a)), 0};
  }
  if (crossed) c.vertices[n - 2] = {-c.vertices[n - 2].x, -c.vertices[n - 2].y, 0};
  const int16_t loops[4] = {-1, int16_t(n), -3, -4};
  c.loop_length = 4;
  c.loops = static_cast<int16_t*>(std::malloc(sizeof loops));
  std::memcpy(c.loops, loops, sizeof loops);
  return c;
}

const int kSizes[] = {4096, 8192, 16384, 32000};

struct shape {
  const char* name;
  int waves;
  double depth;
};
// Sound: 64 gentle waves. Hostile: a wave every four vertices, 300 deep, so
// neighbouring waves run side by side a few units apart.
const shape kShapes[] = {{"sound wavy ring", 64, 40}, {"hostile close waves", 0, 300}};

// Processor time of this thread: the shared machine's load stays out.
double cpu_now() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

double seconds_of(bool all_pairs, const character& c, int repeats) {
  const double t0 = cpu_now();
  for (int i = 0; i < repeats; ++i) benchmark::DoNotOptimize(outline_self_intersects(&c, all_pairs));
  return (cpu_now() - t0) / repeats;
}

double times[2][4][2];  // shape, size, all pairs?

void BM_RepairTest(benchmark::State& state) {
  const int s = int(state.range(0)), z = int(state.range(1)), all_pairs = int(state.range(2));
  const int n = kSizes[z];
  const int waves = kShapes[s].waves ? kShapes[s].waves : n / 4;
  character c = ring(n, waves, kShapes[s].depth, false);
  if (outline_self_intersects(&c) != outline_self_intersects(&c, true)) state.SkipWithError("the answers differ");
  double total = 0;
  int runs = 0;
  for (auto _ : state) {
    const double t = seconds_of(all_pairs != 0, c, 1);
    state.SetIterationTime(t);
    total += t, ++runs;
  }
  times[s][z][all_pairs] = total / runs;
  state.SetLabel(std::string(kShapes[s].name) + (all_pairs ? ", all pairs" : ", grid"));
  free_character_arrays(&c);
}

double repair_times[4][2];  // size, all pairs?

// Repairs a fresh character from make() on each run and times the repair
// alone; the mean seconds a run.
template <typename Make>
double time_repairs(benchmark::State& state, bool all_pairs, Make make) {
  set_repair_all_pairs(all_pairs);
  double total = 0;
  int runs = 0;
  for (auto _ : state) {
    character c = make();
    const double t0 = cpu_now();
    benchmark::DoNotOptimize(self_intersect_character(&c, 1));
    const double t = cpu_now() - t0;
    state.SetIterationTime(t);
    total += t, ++runs;
    free_character_arrays(&c);
  }
  set_repair_all_pairs(false);
  return total / runs;
}

void BM_RepairCrossedRing(benchmark::State& state) {
  const int z = int(state.range(0)), all_pairs = int(state.range(1));
  const int n = kSizes[z];
  repair_times[z][all_pairs] = time_repairs(state, all_pairs != 0, [n] { return ring(n, 64, 40, true); });
  state.SetLabel(all_pairs ? "whole repair, one crossing, all pairs" : "whole repair, one crossing, grid");
}

// The worst case for any filter: a loop zigzagging n times across a square
// and n times down it, n x n crossings of long edges.
character weave(int n) {
  std::vector<vector> v;
  for (int i = 0; i < n; ++i) v.push_back({0, float(i * 10), 0}), v.push_back({float(n * 10), float(i * 10 + 5), 0});
  for (int i = 0; i < n; ++i)
    v.push_back({float(n * 10 - i * 10 - 3), float(n * 10), 0}), v.push_back({float(n * 10 - i * 10 - 8), -5, 0});
  character c{};
  c.vertex_count = int16_t(v.size());
  c.vertices = static_cast<vector*>(std::calloc(v.size() + 1, sizeof(vector)));
  std::memcpy(c.vertices, v.data(), v.size() * sizeof(vector));
  const int16_t loops[4] = {-1, int16_t(v.size()), -3, -4};
  c.loop_length = 4;
  c.loops = static_cast<int16_t*>(std::malloc(sizeof loops));
  std::memcpy(c.loops, loops, sizeof loops);
  return c;
}

const int kWeaves[] = {20, 40, 80};
double weave_times[3][2];

void BM_RepairWeave(benchmark::State& state) {
  const int z = int(state.range(0)), all_pairs = int(state.range(1));
  weave_times[z][all_pairs] = time_repairs(state, all_pairs != 0, [z] { return weave(kWeaves[z]); });
  state.SetLabel(all_pairs ? "weave, all pairs" : "weave, grid");
}

BENCHMARK(BM_RepairWeave)
    ->ArgsProduct({{0, 1, 2}, {0, 1}})
    ->UseManualTime()
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

BENCHMARK(BM_RepairTest)
    ->ArgsProduct({{0, 1}, {0, 1, 2, 3}, {0, 1}})
    ->UseManualTime()
    ->Iterations(2)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RepairCrossedRing)
    ->ArgsProduct({{0, 1, 2, 3}, {0, 1}})
    ->UseManualTime()
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

}  // namespace

void print_repair_summary() {
  std::printf("\nwhole repair of a weave of n x n crossings: seconds, all pairs / grid\n");
  for (int z = 0; z < 3; ++z)
    if (weave_times[z][0] > 0 && weave_times[z][1] > 0)
      std::printf("  n %3d (%4d vertices): grid %.4f s, all pairs %.4f s, ratio %.2f\n", kWeaves[z], 4 * kWeaves[z],
                  weave_times[z][0], weave_times[z][1], weave_times[z][1] / weave_times[z][0]);
  std::printf("\nwhole repair of a wavy ring crossing itself once: seconds, all pairs / grid, growth per doubling\n");
  for (int z = 0; z < 4; ++z) {
    const double g = repair_times[z][0], a = repair_times[z][1];
    if (!(g > 0) || !(a > 0)) continue;
    std::printf("  %6d vertices: grid %.5f s, all pairs %.5f s, ratio %.1f", kSizes[z], g, a, a / g);
    if (z > 0 && repair_times[z - 1][0] > 0) {
      const double doublings = std::log2(double(kSizes[z]) / kSizes[z - 1]);
      std::printf(", growth per doubling: grid %.2f, all pairs %.2f", std::pow(g / repair_times[z - 1][0], 1 / doublings),
                  std::pow(a / repair_times[z - 1][1], 1 / doublings));
    }
    std::printf("\n");
  }
  std::printf("\nrepair test: seconds, all pairs / grid, growth per doubling of the vertices\n");
  for (int s = 0; s < 2; ++s) {
    std::printf("%s\n", kShapes[s].name);
    for (int z = 0; z < 4; ++z) {
      const double g = times[s][z][0], a = times[s][z][1];
      if (!(g > 0) || !(a > 0)) continue;
      std::printf("  %6d vertices: grid %.5f s, all pairs %.5f s, ratio %.1f", kSizes[z], g, a, a / g);
      if (z > 0 && times[s][z - 1][0] > 0) {
        const double doublings = std::log2(double(kSizes[z]) / kSizes[z - 1]);
        std::printf(", growth per doubling: grid %.2f, all pairs %.2f",
                    std::pow(g / times[s][z - 1][0], 1 / doublings), std::pow(a / times[s][z - 1][1], 1 / doublings));
      }
      std::printf("\n");
    }
  }
}

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  print_repair_summary();
  return 0;
}
