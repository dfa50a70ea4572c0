// SPDX-License-Identifier: GPL-3.0-or-later
// How the core runs work on several threads. Everything parallel in the core
// goes through here (oneTBB underneath); nothing else makes threads of its
// own. With one thread every call is the plain loop on the calling thread;
// so is every call in a process forked after the threads had started (the
// child has none of them).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

namespace zb {

// The threads the core works with: the setting when one is given
// (`SetThreadCount`, `zorbel-cli --threads N`), else ZB_THREADS from the
// environment, else the processors this process may run on (its affinity
// mask). Always at least 1.
int ThreadCount();
// 0 goes back to ZB_THREADS or the affinity mask.
void SetThreadCount(int threads);
// The processors of the affinity mask, at least 1.
int AvailableProcessors();
// The threads worth using for `items` pieces of work: ThreadCount() capped
// by the count of pieces, at least 1.
int ThreadsFor(std::int64_t items);

// body(begin, end) over [0, count) in ranges of about `grain` items, spread
// over up to ThreadCount() threads, the calling thread among them; returns
// when all are done (the first exception thrown by a body is rethrown here,
// the other ranges may or may not have run). With one thread, or count at
// most grain, this is body(0, count) on the calling thread.
void ParallelFor(std::int64_t count, std::int64_t grain,
                 const std::function<void(std::int64_t, std::int64_t)>& body);

// Items 0 .. count - 1 prepared on other threads, handed to the calling
// thread in order: `Await(i)` returns once prepare(i) has run (or runs it
// here when no thread has taken it yet) and rethrows what prepare(i) threw.
// Threads take `chunk` items at a time, in order, at most `window` chunks
// ahead of the chunk last awaited, so item i is prepared only after every
// item before i - chunk * (window - 1) has been awaited: a ring of
// `Slots()` entries indexed by i % Slots() can hold the prepared items.
// Items must be awaited in increasing order (items may be skipped).
// Destroying it, or `Stop()`, leaves the items not yet taken unprepared and
// waits for the prepares under way. With one thread nothing is prepared
// ahead: Await(i) runs prepare(i) itself.
class TPreparedInOrder {
 public:
  TPreparedInOrder(std::int64_t count, std::int64_t chunk, std::int64_t window,
                   std::function<void(std::int64_t)> prepare, int threads = 0);
  ~TPreparedInOrder();
  TPreparedInOrder(const TPreparedInOrder&) = delete;
  TPreparedInOrder& operator=(const TPreparedInOrder&) = delete;

  void Await(std::int64_t i);
  // True when a thread has prepared item i already (rethrowing what it
  // threw); false at once otherwise, and the caller makes the item itself:
  // a chunk no thread has taken is then left to the caller, one a thread is
  // on is finished there and not used. With nothing prepared ahead, false.
  bool Ready(std::int64_t i);
  void Stop();
  std::int64_t Slots() const { return slots_; }
  std::int64_t Count() const { return count_; }
  // The threads working for it (0 when nothing is prepared ahead).
  int Threads() const { return threads_; }

 private:
  struct TState;
  // Waits for item i as Await does (Ready: only when it is prepared); false
  // when it is the caller's to make.
  bool Settle(std::int64_t i, bool prepareHere);
  std::int64_t count_ = 0, slots_ = 0;
  int threads_ = 0;
  std::function<void(std::int64_t)> prepare_;
  std::int64_t next_ = 0;  // with no threads: the next item to prepare here
  // Shared with the tasks handed to the pool: one that starts only after
  // Stop (its thread was busy elsewhere) still finds it.
  std::shared_ptr<TState> state_;
};

// prepare(i) for every item on the threads, deliver(i) on the calling thread
// for i = 0, 1, 2, ... in order, each after its prepare; an exception of
// either ends the work and is rethrown here (items before it are delivered,
// as in the plain loop `for i: prepare(i); deliver(i);`).
void PrepareInOrder(std::int64_t count, std::int64_t chunk, std::int64_t window,
                    const std::function<void(std::int64_t)>& prepare,
                    const std::function<void(std::int64_t)>& deliver, int threads = 0);

// work() on a thread of its own (never one of the pool's, which the work
// may need, and always another thread than the caller's) while the calling thread calls tick()
// about every `periodMs` milliseconds until it has ended; rethrows what
// work() threw. For a long step done elsewhere (a library's own save) whose
// progress the caller reports.
void RunAside(const std::function<void()>& work, int periodMs, const std::function<void()>& tick);

}  // namespace zb
