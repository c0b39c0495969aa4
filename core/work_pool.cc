// The worker pool: a queue of batches of pieces under one lock. Pieces are
// coarse (bands of lines, rows of a blur), tens per frame, so one mutex costs
// nothing next to them and keeps the hand-over easy to check.
#include "core/work_pool.h"

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

namespace orvane {

namespace {

constexpr int kMaxWorkers = 256;

struct batch {
  const std::function<void(int)>* piece = nullptr;
  int count = 0;
  int next = 0;  // the first piece not yet taken
  int done = 0;  // pieces ended or skipped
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

  int busy() {
    std::lock_guard<std::mutex> lock(m_);
    return busy_;
  }

  bool run(int count, const std::function<void(int)>& piece, const std::function<bool()>& between) {
    batch b;
    b.piece = &piece;
    b.count = count;
    {
      std::lock_guard<std::mutex> lock(m_);
      queue_.push_back(&b);
    }
    if (count > 1) wake_.notify_all();
    bool stopped = false;
    std::unique_lock<std::mutex> lock(m_);
    while (b.next < b.count) {
      int i = take(b);
      busy_++;
      lock.unlock();
      run_piece(piece, i);
      bool stop = between && between();
      lock.lock();
      busy_--;
      b.done++;
      if (stop && b.next < b.count) {
        stopped = true;
        b.done += b.count - b.next;
        b.next = b.count;
        drop(&b);
      }
    }
    // Every piece is taken. While other threads run theirs the test is still
    // asked every few milliseconds, until it answers: an Escape is read within
    // the run even when the workers took every piece. Nothing is left to
    // skip; what the test notes stays noted.
    while (between && !stopped && b.done != b.count) {
      if (ended_.wait_for(lock, std::chrono::milliseconds(2), [&] { return b.done == b.count; })) break;
      lock.unlock();
      const bool answered = between();
      lock.lock();
      if (answered) break;
    }
    ended_.wait(lock, [&] { return b.done == b.count; });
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
    {
      std::lock_guard<std::mutex> lock(m_);
      queue_.push_back(&j->b);
    }
    wake_.notify_one();
  }

  void finish(job_state* j) {
    std::unique_lock<std::mutex> lock(m_);
    if (j->b.next < j->b.count) {
      // Nobody took it yet: run it here rather than wait for a worker.
      take(j->b);
      busy_++;
      lock.unlock();
      run_piece(j->piece, 0);
      lock.lock();
      busy_--;
      j->b.done++;
    }
    ended_.wait(lock, [&] { return j->b.done == j->b.count; });
  }

 private:
  // With the lock held and a piece left in b.
  int take(batch& b) {
    int i = b.next++;
    if (b.next == b.count) drop(&b);
    return i;
  }

  void drop(batch* b) {
    for (auto it = queue_.begin(); it != queue_.end(); ++it)
      if (*it == b) {
        queue_.erase(it);
        return;
      }
  }

  static void run_piece(const std::function<void(int)>& piece, int i) {
    bool was_inside = inside_piece;
    inside_piece = true;
    piece(i);
    inside_piece = was_inside;
  }

  void serve() {
    std::unique_lock<std::mutex> lock(m_);
    for (;;) {
      wake_.wait(lock, [&] { return quit_ || !queue_.empty(); });
      if (quit_) return;
      batch* b = queue_.front();
      int i = take(*b);
      busy_++;
      lock.unlock();
      run_piece(*b->piece, i);
      lock.lock();
      busy_--;
      // The batch may be gone as soon as its last piece is counted.
      if (++b->done == b->count) ended_.notify_all();
    }
  }

  const int workers_;
  std::vector<std::thread> threads_;
  std::mutex m_;
  std::condition_variable wake_;   // work queued, or quitting
  std::condition_variable ended_;  // a batch's last piece ended
  std::deque<batch*> queue_;       // batches with pieces not yet taken
  int busy_ = 0;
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

int work_pool_workers() { return the_pool().workers(); }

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

int work_pool_busy() { return the_pool().busy(); }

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
