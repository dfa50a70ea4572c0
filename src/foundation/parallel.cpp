// SPDX-License-Identifier: GPL-3.0-or-later
#include "parallel.h"

#include <pthread.h>
#include <sched.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <exception>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <oneapi/tbb/blocked_range.h>
#include <oneapi/tbb/global_control.h>
#include <oneapi/tbb/parallel_for.h>
#include <oneapi/tbb/partitioner.h>
#include <oneapi/tbb/task_arena.h>

namespace zb {
namespace {

std::atomic<int> setting{0};
// Set in a process forked after the pool had started: the pool's threads
// are not there, so everything runs on the calling thread.
std::atomic<bool> forkedAfterStart{false};

int EnvironmentThreads() {
  static const int threads = [] {
    const char* text = std::getenv("ZB_THREADS");
    if (!text || !*text) return 0;
    char* end = nullptr;
    const long n = std::strtol(text, &end, 10);
    return *end == 0 && n > 0 ? int(std::min(n, 1024L)) : 0;
  }();
  return threads;
}

// One arena per thread count, made at its first use and kept: its threads
// come from oneTBB's one pool, and the arena caps how many of them work on
// one piece of work. The pool may grow past the processors when the setting
// asks for more threads than there are (a test of contention).
tbb::task_arena& ArenaOf(int threads) {
  static std::mutex mutex;
  // Never destroyed (nor what they hold): threads may still use them while
  // the program's statics go.
  static auto& arenas = *new std::map<int, tbb::task_arena*>;
  static int allowed = 0;
  static const int registered =
      pthread_atfork(nullptr, nullptr, [] { forkedAfterStart.store(true); });
  (void)registered;
  std::lock_guard lock(mutex);
  if (threads > allowed && threads > tbb::this_task_arena::max_concurrency()) {
    // Never destroyed: a global_control must outlive the pool's last use.
    static auto& controls = *new std::vector<tbb::global_control*>;
    controls.push_back(
        new tbb::global_control(tbb::global_control::max_allowed_parallelism, std::size_t(threads)));
    allowed = threads;
  }
  tbb::task_arena*& arena = arenas[threads];
  if (!arena) arena = new tbb::task_arena(threads);
  return *arena;
}

bool InsideArena() {
  return tbb::this_task_arena::current_thread_index() != tbb::task_arena::not_initialized;
}

}  // namespace

int AvailableProcessors() {
  static const int count = [] {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) != 0) return 1;
    return std::max(1, CPU_COUNT(&set));
  }();
  return count;
}

int ThreadCount() {
  if (forkedAfterStart.load(std::memory_order_relaxed)) return 1;
  if (const int n = setting.load(std::memory_order_relaxed); n > 0) return n;
  if (const int n = EnvironmentThreads(); n > 0) return n;
  return AvailableProcessors();
}

void SetThreadCount(int threads) { setting.store(std::max(threads, 0)); }

int ThreadsFor(std::int64_t items) {
  return int(std::clamp<std::int64_t>(items, 1, ThreadCount()));
}

void ParallelFor(std::int64_t count, std::int64_t grain,
                 const std::function<void(std::int64_t, std::int64_t)>& body) {
  if (count <= 0) return;
  grain = std::max<std::int64_t>(grain, 1);
  const int threads = ThreadsFor((count + grain - 1) / grain);
  if (threads <= 1) {
    body(0, count);
    return;
  }
  const auto run = [&] {
    tbb::parallel_for(tbb::blocked_range<std::int64_t>(0, count, std::size_t(grain)),
                      [&](const tbb::blocked_range<std::int64_t>& r) { body(r.begin(), r.end()); },
                      tbb::simple_partitioner());
  };
  if (InsideArena())
    run();
  else
    ArenaOf(threads).execute(run);
}

// Each chunk: 0 waiting, 1 taken, 2 prepared, 3 left to the caller. A thread
// that finishes a chunk wakes the caller only when the caller waits for that
// chunk.
struct TPreparedInOrder::TState {
  std::int64_t chunk = 1, window = 1, chunks = 0;
  tbb::task_arena* arena = nullptr;
  struct TChunk {
    std::atomic<int> state{0};
    std::int64_t end = 0;  // one past the last item prepared
    std::exception_ptr failure;  // thrown by item `end`
  };
  std::vector<TChunk> list;
  std::atomic<bool> stop{false};
  std::mutex mutex;
  std::condition_variable wake;
  std::int64_t waitingFor = -1;  // the chunk the caller waits for
  bool stopping = false;         // the caller waits for every taken chunk
  std::int64_t submitted = 0;    // chunks handed to the arena
};

TPreparedInOrder::TPreparedInOrder(std::int64_t count, std::int64_t chunk, std::int64_t window,
                                   std::function<void(std::int64_t)> prepare, int threads)
    : count_(std::max<std::int64_t>(count, 0)), prepare_(std::move(prepare)) {
  chunk = std::max<std::int64_t>(chunk, 1);
  window = std::max<std::int64_t>(window, 1);
  slots_ = chunk * window;
  const std::int64_t chunks = (count_ + chunk - 1) / chunk;
  threads = std::min<std::int64_t>(threads > 0 ? threads : ThreadCount(), chunks);
  if (forkedAfterStart.load()) threads = 1;
  if (threads <= 1) return;
  threads_ = threads;
  state_ = std::make_shared<TState>();
  TState& s = *state_;
  s.chunk = chunk;
  s.window = window;
  s.chunks = chunks;
  s.list = std::vector<TState::TChunk>(std::size_t(chunks));
  // The caller is one of the threads: it prepares a chunk itself when no
  // other thread has taken it by the time it is awaited.
  s.arena = &ArenaOf(threads);
  Await(-1);  // hands out the first window
}

TPreparedInOrder::~TPreparedInOrder() { Stop(); }

// Waits for the chunks other threads have taken, not for tasks that have not
// started: their threads may be held by the very work that stops here (a
// drawing asked for by a libvips thread while the pool's threads wait for
// libvips), and a task that starts later finds its chunk left and its state
// kept alive by its own reference.
void TPreparedInOrder::Stop() {
  if (!state_) return;
  TState& s = *state_;
  s.stop.store(true);
  for (std::int64_t k = 0; k < s.submitted; ++k) {
    int waiting = 0;
    s.list[std::size_t(k)].state.compare_exchange_strong(waiting, 3);
  }
  const auto noneTaken = [&] {
    for (std::int64_t k = 0; k < s.submitted; ++k)
      if (s.list[std::size_t(k)].state.load() == 1) return false;
    return true;
  };
  std::unique_lock lock(s.mutex);
  s.stopping = true;
  s.wake.wait(lock, noneTaken);
}

void TPreparedInOrder::Await(std::int64_t i) {
  if (!state_) {
    if (i >= 0) prepare_(i);
    return;
  }
  if (!Settle(i, true)) prepare_(i);
}

bool TPreparedInOrder::Ready(std::int64_t i) { return state_ && Settle(i, false); }

bool TPreparedInOrder::Settle(std::int64_t i, bool prepareHere) {
  TState& s = *state_;
  const std::int64_t c = i < 0 ? 0 : i / s.chunk;
  const auto run = [this, &s](std::int64_t k) {
    TState::TChunk& ch = s.list[std::size_t(k)];
    const std::int64_t begin = k * s.chunk, end = std::min(begin + s.chunk, count_);
    std::int64_t j = begin;
    try {
      for (; j < end && !s.stop.load(std::memory_order_relaxed); ++j) prepare_(j);
    } catch (...) {
      ch.failure = std::current_exception();
    }
    ch.end = j;
  };
  // Hand the chunks up to `window` ahead of this one to the threads. The
  // chunk `window` before shares its slots: one the caller passed is never
  // taken now, and one a thread still works on (left by Ready) is waited for.
  while (s.submitted < s.chunks && s.submitted < c + s.window && !s.stop.load()) {
    const std::int64_t k = s.submitted++;
    if (k >= s.window) {
      TState::TChunk& before = s.list[std::size_t(k - s.window)];
      int waiting = 0;
      if (!before.state.compare_exchange_strong(waiting, 3) && waiting == 1) {
        std::unique_lock lock(s.mutex);
        s.waitingFor = k - s.window;
        s.wake.wait(lock, [&] { return before.state.load() != 1; });
        s.waitingFor = -1;
      }
    }
    s.arena->enqueue([state = state_, k, run] {
      TState& s = *state;
      TState::TChunk& ch = s.list[std::size_t(k)];
      int expected = 0;
      if (s.stop.load() || !ch.state.compare_exchange_strong(expected, 1)) return;
      run(k);
      std::lock_guard lock(s.mutex);
      ch.state.store(2);
      if (s.stopping || s.waitingFor == k) s.wake.notify_all();
    });
  }
  if (i < 0) return true;
  TState::TChunk& ch = s.list[std::size_t(c)];
  int expected = 0;
  if (ch.state.compare_exchange_strong(expected, prepareHere ? 1 : 3)) {
    if (!prepareHere) return false;
    run(c);
    ch.state.store(2);
  } else if (expected == 3 || (expected == 1 && !prepareHere)) {
    return false;
  } else if (expected != 2) {
    // While a thread works on this chunk, the caller (one of the threads)
    // prepares the next ones no thread has taken yet, then waits.
    for (std::int64_t k = c + 1; prepareHere && k < s.submitted && ch.state.load() != 2; ++k) {
      TState::TChunk& next = s.list[std::size_t(k)];
      int waiting = 0;
      if (!next.state.compare_exchange_strong(waiting, 1)) continue;
      run(k);
      next.state.store(2);
    }
    std::unique_lock lock(s.mutex);
    s.waitingFor = c;
    s.wake.wait(lock, [&] { return ch.state.load() == 2; });
    s.waitingFor = -1;
  }
  if (i < ch.end) return true;
  if (i == ch.end && ch.failure) std::rethrow_exception(ch.failure);
  // Past an item that failed or a stop: the rest of the chunk is not made.
  return false;
}

void PrepareInOrder(std::int64_t count, std::int64_t chunk, std::int64_t window,
                    const std::function<void(std::int64_t)>& prepare,
                    const std::function<void(std::int64_t)>& deliver, int threads) {
  TPreparedInOrder prepared(count, chunk, window, prepare, threads);
  for (std::int64_t i = 0; i < count; ++i) {
    prepared.Await(i);
    deliver(i);
  }
}

void RunAside(const std::function<void()>& work, int periodMs, const std::function<void()>& tick) {
  std::mutex mutex;
  std::condition_variable done;
  bool finished = false;
  std::exception_ptr failure;
  if (forkedAfterStart.load()) {
    work();
    return;
  }
  // A thread of its own, not one of the pool's: the work may wait for other
  // threads (libvips' own) that in turn ask the pool for work, and a pool
  // thread held here could be the one that work needs.
  std::thread aside([&] {
    std::exception_ptr e;
    try {
      work();
    } catch (...) {
      e = std::current_exception();
    }
    std::lock_guard lock(mutex);
    failure = e;
    finished = true;
    done.notify_all();
  });
  struct TJoin {
    std::thread& thread;
    ~TJoin() { thread.join(); }
  } join{aside};
  std::unique_lock lock(mutex);
  while (!done.wait_for(lock, std::chrono::milliseconds(std::max(periodMs, 1)), [&] { return finished; })) {
    lock.unlock();
    try {
      tick();
    } catch (...) {
      lock.lock();
      done.wait(lock, [&] { return finished; });  // the work uses this frame
      throw;
    }
    lock.lock();
  }
  if (failure) std::rethrow_exception(failure);
}

}  // namespace zb
