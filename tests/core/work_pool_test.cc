#include "core/work_pool.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

namespace orvane {
namespace {

// Restores the configured pool after each case.
class WorkPool : public ::testing::TestWithParam<int> {
 protected:
  void SetUp() override { set_work_pool_workers(GetParam()); }
  void TearDown() override { set_work_pool_workers(0); }
};

TEST_P(WorkPool, EveryPieceRunsOnceAndTheRunWaitsForAll) {
  EXPECT_EQ(work_pool_workers(), GetParam());
  for (int count : {0, 1, 2, 7, 64, 500}) {
    std::vector<std::atomic<int>> runs(static_cast<size_t>(count));
    std::vector<int> out(static_cast<size_t>(count), -1);
    EXPECT_TRUE(work_pool_run(count, [&](int i) {
      runs[static_cast<size_t>(i)]++;
      // A piece that takes a moment, so that several overlap.
      if (i % 16 == 0) std::this_thread::sleep_for(std::chrono::microseconds(200));
      out[static_cast<size_t>(i)] = i * i;
    }));
    for (int i = 0; i < count; i++) {
      EXPECT_EQ(runs[static_cast<size_t>(i)].load(), 1) << "piece " << i << " of " << count;
      EXPECT_EQ(out[static_cast<size_t>(i)], i * i);
    }
    EXPECT_EQ(work_pool_busy(), 0);
  }
}

TEST_P(WorkPool, AStopBetweenPiecesStartsNoMoreAndLeavesNothingRunning) {
  std::atomic<int> started{0};
  int checks = 0;
  bool all = work_pool_run(
      200,
      [&](int) {
        started++;
        std::this_thread::sleep_for(std::chrono::microseconds(300));
      },
      [&] { return ++checks == 2; });
  EXPECT_FALSE(all);
  EXPECT_EQ(checks, 2);
  // The caller ran two pieces; each worker at most a few more meanwhile.
  EXPECT_LT(started.load(), 200);
  EXPECT_EQ(work_pool_busy(), 0);
  int after = started.load();
  std::this_thread::sleep_for(std::chrono::milliseconds(5));
  EXPECT_EQ(started.load(), after);
}

// The workers may take every piece before the calling thread takes one: the
// test is asked while it waits all the same. Here the workers' pieces wait
// for more answers than the run has pieces, which only those asked while
// waiting can give.
TEST_P(WorkPool, TheTestIsAskedWhileTheCallerWaitsForTheWorkersPieces) {
  if (GetParam() < 2) GTEST_SKIP() << "every piece runs on the calling thread";
  const int count = 4 * GetParam();
  const std::thread::id caller = std::this_thread::get_id();
  std::atomic<int> checks{0};
  std::atomic<bool> timed_out{false};
  EXPECT_TRUE(work_pool_run(
      count,
      [&](int) {
        if (std::this_thread::get_id() == caller) {
          // Long enough for the workers to take pieces too.
          std::this_thread::sleep_for(std::chrono::milliseconds(2));
          return;
        }
        const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(2);
        while (checks.load() < count + 3)
          if (std::chrono::steady_clock::now() > give_up) {
            timed_out = true;
            return;
          } else {
            std::this_thread::sleep_for(std::chrono::microseconds(100));
          }
      },
      [&] {
        checks++;
        return false;
      }));
  EXPECT_FALSE(timed_out.load()) << "the test was not asked while the workers ran their pieces";
  EXPECT_EQ(work_pool_busy(), 0);
}

TEST_P(WorkPool, ARunInsideAPieceAndAJobBesideARunBothEnd) {
  std::atomic<int> inner{0};
  EXPECT_TRUE(work_pool_run(8, [&](int) { work_pool_run(5, [&](int) { inner++; }); }));
  EXPECT_EQ(inner.load(), 40);

  std::atomic<int> job_runs{0};
  std::atomic<int> pieces{0};
  work_ticket ticket = work_pool_start([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
    job_runs++;
  });
  work_pool_run(32, [&](int) { pieces++; });
  work_pool_finish(ticket);
  EXPECT_EQ(job_runs.load(), 1);
  EXPECT_EQ(pieces.load(), 32);
  EXPECT_FALSE(ticket);
  work_pool_finish(ticket);  // a null ticket is ignored

  // A dropped ticket still waits for its job.
  {
    work_ticket dropped = work_pool_start([&] {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
      job_runs++;
    });
  }
  EXPECT_EQ(job_runs.load(), 2);
  EXPECT_EQ(work_pool_busy(), 0);
}

// Workers are woken a few at a time, each waking more, and only as many as
// a run has pieces for: every worker a run's pieces need joins it.
TEST_P(WorkPool, EveryWorkerARunsPiecesNeedIsWoken) {
  const int workers = GetParam();
  for (int count : {workers * 2, 2}) {
    std::mutex m;
    std::set<std::thread::id> threads;
    const int want = std::min(workers, count);
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    work_pool_run(count, [&](int) {
      {
        std::lock_guard<std::mutex> lock(m);
        threads.insert(std::this_thread::get_id());
      }
      // Each piece waits for the others' threads to arrive, so that none
      // takes every piece before the last worker is woken.
      for (;;) {
        {
          std::lock_guard<std::mutex> lock(m);
          if (static_cast<int>(threads.size()) >= want) break;
        }
        if (std::chrono::steady_clock::now() > until) break;
        std::this_thread::sleep_for(std::chrono::microseconds(100));
      }
    });
    EXPECT_EQ(static_cast<int>(threads.size()), want) << count << " pieces";
  }
}

// The record the benchmark reads its timeline from: runs with threads and
// their pieces, the pieces' time on every thread, and jobs; nothing once it
// is taken away, nothing on one worker (no threads).
TEST_P(WorkPool, TheRecordCountsRunsPiecesAndJobs) {
  const int workers = GetParam();
  work_pool_record record;
  set_work_pool_record(&record);
  work_pool_run(8, [](int) { std::this_thread::sleep_for(std::chrono::milliseconds(1)); });
  work_ticket job = work_pool_start([] { std::this_thread::sleep_for(std::chrono::milliseconds(2)); });
  work_pool_finish(job);
  set_work_pool_record(nullptr);
  work_pool_run(8, [](int) {});
  if (workers == 1) {
    EXPECT_EQ(record.runs, 0);
    EXPECT_EQ(record.jobs, 0);
    EXPECT_EQ(record.piece_seconds, 0);
    return;
  }
  EXPECT_EQ(record.runs, 1);
  EXPECT_EQ(record.pieces, 8);
  EXPECT_GE(record.piece_seconds, 0.008);
  EXPECT_LE(record.caller_piece_seconds, record.piece_seconds);
  EXPECT_GT(record.caller_piece_seconds, 0) << "the caller runs pieces too";
  // The run lasted at least its share of the pieces on each thread, and its
  // tail and wake-up lie within it.
  EXPECT_GE(record.run_seconds * workers, record.piece_seconds * 0.99);
  EXPECT_LE(record.tail_seconds, record.run_seconds);
  EXPECT_LE(record.wake_seconds, record.run_seconds);
  EXPECT_EQ(record.jobs, 1);
  EXPECT_GE(record.job_seconds, 0.002);
}

INSTANTIATE_TEST_SUITE_P(Workers, WorkPool, ::testing::Values(1, 2, 4, 16));

TEST(WorkPoolSetting, TheSettingOrTheMachineGivesTheCount) {
  struct row {
    const char* setting;
    unsigned machine;
    int workers;
  } rows[] = {
      {nullptr, 8, 8}, {"", 8, 8},      {"1", 8, 1},    {"4", 8, 4},     {"16", 2, 16},
      {"0", 8, 8},     {"-3", 8, 8},    {"4x", 8, 8},   {"257", 8, 8},   {"256", 8, 256},
      {nullptr, 0, 1}, {nullptr, 1000, 256},
  };
  for (const row& r : rows)
    EXPECT_EQ(work_pool_configured_workers(r.setting, r.machine), r.workers)
        << (r.setting ? r.setting : "(none)") << " on " << r.machine;
}

}  // namespace
}  // namespace orvane
