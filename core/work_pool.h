#pragma once
// The one pool of worker threads that a render's inner work fans out to.
// Everything outside a render stays on the event loop's thread; only the
// pieces handed to the pool run elsewhere.
//
// Use:
//   1. work_pool_workers() says how many pieces can run at once (the calling
//      thread counts as one); size the pieces from it, but never let the
//      result depend on it.
//   2. work_pool_run(n, piece) runs piece(0) ... piece(n - 1), each once, on
//      the workers and the calling thread, and returns when all have ended.
//      Pieces write only their own output; what they share is read-only
//      while they run.
//   3. A job that may overlap the next pieces (writing the previous frame)
//      goes through work_pool_start; work_pool_finish waits for it.
//
// The number of workers is the machine's, or the setting
// ORVANE_RENDER_THREADS (1: no worker thread at all, every piece runs on the
// calling thread in order). The threads are made once, on first use.
#include <functional>
#include <memory>

namespace orvane {

// Threads that run pieces, the calling thread included (at least 1; 1
// inside a piece or a job, whose runs stay on its thread).
int work_pool_workers();

// Runs piece(i) for every i in [0, count). `between`, when given, is called on
// the calling thread after each piece it ran, and every few milliseconds
// while it waits for pieces other threads run (until it returns true); when
// it returns true no piece that has not started yet is started (those
// already running end first).
// Returns true when every piece ran. A call from inside a piece runs its
// pieces in order on that thread.
bool work_pool_run(int count, const std::function<void(int)>& piece,
                   const std::function<bool()>& between = {});

// A job started on a worker; with one worker it has run when this returns.
struct work_job;
using work_ticket = std::shared_ptr<work_job>;
work_ticket work_pool_start(std::function<void()> job);
// Waits until the job has ended (runs it here when no worker has taken it
// yet). A null ticket is ignored.
void work_pool_finish(work_ticket& ticket);

// Runs the job on the calling thread when no worker has taken it yet (true
// then); never waits. work_pool_finish is still called for the ticket.
bool work_pool_run_if_waiting(work_ticket& ticket);

// Pieces and jobs running on any thread right now.
int work_pool_busy();

// The worker count from ORVANE_RENDER_THREADS and the machine: a value from
// 1 to 256 is taken as it stands, anything else gives the machine's count.
int work_pool_configured_workers(const char* setting, unsigned machine);

// What the pool did while a record is set (the benchmark's timeline of a
// render): runs are counted on the thread that called them, their wall time
// from call to return; pieces' seconds on every thread. The record is
// written under the pool's lock and read once the runs have returned.
struct work_pool_record {
  long runs = 0, pieces = 0;
  double run_seconds = 0;         // calls of work_pool_run with threads, call to return
  double piece_seconds = 0;       // their pieces, summed over the threads
  double caller_piece_seconds = 0;  // of those, on the calling thread
  double wake_seconds = 0;        // call to the first piece a worker began
  double tail_seconds = 0;        // last piece taken to the return
  long jobs = 0;
  double job_seconds = 0;         // jobs' own time, on whichever thread
  double job_wait_seconds = 0;    // work_pool_finish waiting for a job
};
// Null stops recording. Only between runs, from the thread that calls them.
void set_work_pool_record(work_pool_record* record);

// Replaces the pool by one of `workers` threads (0: the configured count).
// Only between renders, from the thread that runs them (tests, settings).
void set_work_pool_workers(int workers);

}  // namespace orvane
