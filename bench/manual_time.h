#pragma once
// Times each run of a job by the wall clock and hands the time to the
// benchmark as the run's manual time; returns the mean seconds a run.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <functional>

namespace orvane::bench {

inline double seconds_per_run(benchmark::State& state, const std::function<void()>& job) {
  double total = 0;
  int64_t runs = 0;
  for (auto _ : state) {
    const auto t0 = std::chrono::steady_clock::now();
    job();
    const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    state.SetIterationTime(s);
    total += s;
    ++runs;
  }
  return runs ? total / static_cast<double>(runs) : 0;
}

}  // namespace orvane::bench
