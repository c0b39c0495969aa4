// The worker pool: a queue of batches of pieces under one lock. A worker
// joins a batch under the lock and then takes its pieces by counting them
// off without it: a frame's runs have tens of pieces each, some only a few
// microseconds long (rows of a copy), and a lock taken around every piece
// by fifteen threads cost more than the pieces.
#include "core/work_pool.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <condition_variable>
#include <cstdlib>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

namespace orvane {

namespace {

constexpr int kMaxWorkers = 256;

using clock_type = std::chrono::steady_clock;
double seconds_between(clock_type::time_point a, clock_type::time_point b) {
  return std::chrono::duration<double>(b - a).count();
}

std::atomic<work_pool_record*> the_record{nullptr};

struct batch {
  const std::function<void(int)>* piece = nullptr;
  int count = 0;
  // Pieces are taken by counting `next` up, without the lock: a count at or
  // past `count` takes nothing. `done` counts pieces ended or skipped.
  std::atomic<int> next{0};
  std::atomic<int> done{0};
  // Threads other than the caller that may still read the batch (under the
  // lock): it lives until they have left it and every piece is done.
  int users = 0;
  bool queued = true;
  int to_wake = 0;  // workers still to be woken for it
  // Timed only while a record is set; the sums are kept under the lock.
  bool timed = false;
  clock_type::time_point start{}, first_worker{};
  std::atomic<int64_t> last_taken{0};  // nanoseconds of the steady clock
  bool worker_began = false;
  double piece_seconds = 0, caller_seconds = 0;
  bool finished() const { return done.load(std::memory_order_acquire) == count && users == 0; }
};

// Set while a thread runs a piece: a run from inside one stays on its thread.
thread_local bool inside_piece = false;

class pool {
 public:
  explicit pool(int workers) : workers_(workers) {
    for (int i = 1; i < workers_; i++) threads_.emplace_back([this] { serve(); });
  }
  ~pool() {
    {
      std::lock_guard<std::mutex> lock(m_);
      quit_ = true;
    }
    wake_.notify_all();
    for (std::thread& t : threads_) t.join();
  }
  pool(const pool&) = delete;
  pool& operator=(const pool&) = delete;

  int workers() const { return workers_; }

  int busy() { return busy_.load(); }

  bool run(int count, const std::function<void(int)>& piece, const std::function<bool()>& between) {
    batch b;
    b.piece = &piece;
    b.count = count;
    work_pool_record* record = the_record.load(std::memory_order_relaxed);
    b.timed = record != nullptr;
    if (b.timed) b.start = clock_type::now();
    int waking;
    {
      std::lock_guard<std::mutex> lock(m_);
      queue_.push_back(&b);
      // As many workers as there are pieces besides the caller's first (a
      // frame makes dozens of runs, some of a few pieces), woken in a tree:
      // the caller wakes a few and each of them a few more, as waking a
      // thread costs the waker several microseconds.
      b.to_wake = std::min(count, workers_) - 1;
      waking = take_wakes(b);
    }
    for (int k = 0; k < waking; k++) wake_.notify_one();
    bool stopped = false;
    double spent_here = 0;
    for (int i; (i = take(b)) >= 0;) {
      const double spent = timed_piece(b, piece, i);
      spent_here += spent;
      const bool stop = between && between();
      b.done.fetch_add(1, std::memory_order_acq_rel);
      if (stop) {
        // Pieces not yet taken are skipped: counted done, never started.
        const int taken = std::min(b.next.exchange(b.count), b.count);
        if (taken < b.count) {
          stopped = true;
          b.done.fetch_add(b.count - taken, std::memory_order_acq_rel);
        }
        break;
      }
    }
    std::unique_lock<std::mutex> lock(m_);
    if (b.queued) drop(&b);
    b.piece_seconds += spent_here;
    b.caller_seconds += spent_here;
    // Every piece is taken. While other threads run theirs the test is still
    // asked every few milliseconds, until it answers: an Escape is read within
    // the run even when the workers took every piece. Nothing is left to
    // skip; what the test notes stays noted.
    while (between && !stopped && !b.finished()) {
      if (ended_.wait_for(lock, std::chrono::milliseconds(2), [&] { return b.finished(); })) break;
      lock.unlock();
      const bool answered = between();
      lock.lock();
      if (answered) break;
    }
    ended_.wait(lock, [&] { return b.finished(); });
    if (b.timed) {
      const clock_type::time_point end = clock_type::now();
      record->runs++;
      record->pieces += b.count;
      record->run_seconds += seconds_between(b.start, end);
      record->piece_seconds += b.piece_seconds;
      record->caller_piece_seconds += b.caller_seconds;
      if (b.worker_began) record->wake_seconds += seconds_between(b.start, b.first_worker);
      const clock_type::time_point last{clock_type::duration(b.last_taken.load())};
      record->tail_seconds += seconds_between(last, end);
    }
    return !stopped;
  }

  // A job is a batch of one piece that the caller does not wait for.
  struct job_state {
    std::function<void()> job;
    std::function<void(int)> piece;
    batch b;
  };

  void start(job_state* j) {
    j->piece = [j](int) { j->job(); };
    j->b.piece = &j->piece;
    j->b.count = 1;
    j->b.timed = the_record.load(std::memory_order_relaxed) != nullptr;
    {
      std::lock_guard<std::mutex> lock(m_);
      queue_.push_back(&j->b);
    }
    wake_.notify_one();
  }

  // Runs the job here when no worker has taken it yet; true when it did.
  bool run_if_waiting(job_state* j) {
    if (take(j->b) != 0) return false;
    const double spent = timed_piece(j->b, j->piece, 0);
    j->b.done.fetch_add(1, std::memory_order_acq_rel);
    std::lock_guard<std::mutex> lock(m_);
    if (j->b.queued) drop(&j->b);
    j->b.piece_seconds += spent;
    return true;
  }

  void finish(job_state* j) {
    // Nobody took it yet: run it here rather than wait for a worker.
    double spent = 0;
    if (take(j->b) == 0) {
      spent = timed_piece(j->b, j->piece, 0);
      j->b.done.fetch_add(1, std::memory_order_acq_rel);
    }
    std::unique_lock<std::mutex> lock(m_);
    if (j->b.queued) drop(&j->b);
    j->b.piece_seconds += spent;
    const clock_type::time_point waited = j->b.timed ? clock_type::now() : clock_type::time_point{};
    ended_.wait(lock, [&] { return j->b.finished(); });
    work_pool_record* record = the_record.load(std::memory_order_relaxed);
    if (j->b.timed && record) {
      record->jobs++;
      record->job_seconds += j->b.piece_seconds;
      record->job_wait_seconds += seconds_between(waited, clock_type::now());
    }
  }

 private:
  // The next piece of b, or -1 when every one is taken.
  static int take(batch& b) {
    if (b.next.load(std::memory_order_relaxed) >= b.count) return -1;
    const int i = b.next.fetch_add(1, std::memory_order_acq_rel);
    if (i >= b.count) return -1;
    if (b.timed && i == b.count - 1)
      b.last_taken.store(clock_type::now().time_since_epoch().count(), std::memory_order_relaxed);
    return i;
  }

  // Of the workers still to be woken for b, those this thread wakes (with
  // the lock held).
  static int take_wakes(batch& b) {
    constexpr int kWakesEach = 2;
    const int n = b.next.load(std::memory_order_relaxed) < b.count ? std::min(kWakesEach, b.to_wake) : 0;
    b.to_wake -= n;
    return n;
  }

  // With the lock held.
  void drop(batch* b) {
    for (auto it = queue_.begin(); it != queue_.end(); ++it)
      if (*it == b) {
        queue_.erase(it);
        break;
      }
    b->queued = false;
  }

  void run_piece(const std::function<void(int)>& piece, int i) {
    busy_.fetch_add(1);
    bool was_inside = inside_piece;
    inside_piece = true;
    piece(i);
    inside_piece = was_inside;
    busy_.fetch_sub(1);
  }

  // Runs piece(i); its seconds when the batch is timed, else 0.
  double timed_piece(const batch& b, const std::function<void(int)>& piece, int i) {
    if (!b.timed) {
      run_piece(piece, i);
      return 0;
    }
    const clock_type::time_point t0 = clock_type::now();
    run_piece(piece, i);
    return seconds_between(t0, clock_type::now());
  }

  // A worker joins the batch at the front of the queue under the lock, takes
  // its pieces without it until none is left, and leaves it under the lock.
  void serve() {
    std::unique_lock<std::mutex> lock(m_);
    for (;;) {
      wake_.wait(lock, [&] { return quit_ || !queue_.empty(); });
      if (quit_) return;
      batch* b = queue_.front();
      if (b->next.load(std::memory_order_relaxed) >= b->count) {
        drop(b);
        continue;
      }
      b->users++;
      if (b->timed && !b->worker_began) {
        b->worker_began = true;
        b->first_worker = clock_type::now();
      }
      const int waking = take_wakes(*b);
      lock.unlock();
      for (int k = 0; k < waking; k++) wake_.notify_one();
      double spent = 0;
      for (int i; (i = take(*b)) >= 0;) {
        spent += timed_piece(*b, *b->piece, i);
        b->done.fetch_add(1, std::memory_order_acq_rel);
      }
      lock.lock();
      if (b->queued) drop(b);
      b->piece_seconds += spent;
      // The batch may be gone as soon as the lock is let go.
      if (--b->users == 0 && b->done.load(std::memory_order_acquire) == b->count) ended_.notify_all();
    }
  }

  const int workers_;
  std::vector<std::thread> threads_;
  std::mutex m_;
  std::condition_variable wake_;   // work queued, or quitting
  std::condition_variable ended_;  // a batch's last piece ended and its workers left
  std::deque<batch*> queue_;       // batches that may have pieces not yet taken
  std::atomic<int> busy_{0};
  bool quit_ = false;
};

std::unique_ptr<pool>& the_pool_slot() {
  static std::unique_ptr<pool> slot;
  return slot;
}

pool& the_pool() {
  std::unique_ptr<pool>& slot = the_pool_slot();
  if (!slot) {
    unsigned machine = std::thread::hardware_concurrency();
    slot = std::make_unique<pool>(
        work_pool_configured_workers(std::getenv("ORVANE_RENDER_THREADS"), machine));
  }
  return *slot;
}

}  // namespace

struct work_job {
  pool::job_state state;
  bool done = false;
  // A ticket dropped unfinished still waits: the job refers to this record.
  ~work_job() {
    if (!done) the_pool().finish(&state);
  }
};

int work_pool_configured_workers(const char* setting, unsigned machine) {
  if (setting && *setting) {
    char* end = nullptr;
    long n = std::strtol(setting, &end, 10);
    if (end && *end == '\0' && n >= 1 && n <= kMaxWorkers) return static_cast<int>(n);
  }
  if (machine < 1) return 1;
  return machine > static_cast<unsigned>(kMaxWorkers) ? kMaxWorkers : static_cast<int>(machine);
}

// Inside a piece every run stays on its thread.
int work_pool_workers() { return inside_piece ? 1 : the_pool().workers(); }

bool work_pool_run(int count, const std::function<void(int)>& piece,
                   const std::function<bool()>& between) {
  if (count <= 0) return true;
  pool& p = the_pool();
  if (p.workers() == 1 || inside_piece || count == 1) {
    bool was_inside = inside_piece;
    for (int i = 0; i < count; i++) {
      inside_piece = true;
      piece(i);
      inside_piece = was_inside;
      if (between && i + 1 < count && between()) return false;
    }
    return true;
  }
  return p.run(count, piece, between);
}

work_ticket work_pool_start(std::function<void()> job) {
  auto ticket = std::make_shared<work_job>();
  pool& p = the_pool();
  if (p.workers() == 1 || inside_piece) {
    job();
    ticket->done = true;
    return ticket;
  }
  ticket->state.job = std::move(job);
  p.start(&ticket->state);
  return ticket;
}

void work_pool_finish(work_ticket& ticket) {
  if (!ticket) return;
  if (!ticket->done) the_pool().finish(&ticket->state);
  ticket->done = true;
  ticket.reset();
}

bool work_pool_run_if_waiting(work_ticket& ticket) {
  if (!ticket || ticket->done) return false;
  return the_pool().run_if_waiting(&ticket->state);
}

int work_pool_busy() { return the_pool().busy(); }

void set_work_pool_record(work_pool_record* record) { the_record.store(record, std::memory_order_relaxed); }

void set_work_pool_workers(int workers) {
  std::unique_ptr<pool>& slot = the_pool_slot();
  slot.reset();
  if (workers < 1 || workers > kMaxWorkers) {
    unsigned machine = std::thread::hardware_concurrency();
    workers = work_pool_configured_workers(std::getenv("ORVANE_RENDER_THREADS"), machine);
  }
  slot = std::make_unique<pool>(workers);
}

}  // namespace orvane
