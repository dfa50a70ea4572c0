// SPDX-License-Identifier: GPL-3.0-or-later
#include "foundation/parallel.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <thread>
#include <vector>

namespace zb {
namespace {

// Sets the thread count for one test and puts the default back.
struct TThreads {
  explicit TThreads(int n) { SetThreadCount(n); }
  ~TThreads() { SetThreadCount(0); }
};

TEST(Parallel, ThreadCountFollowsTheSettingAndIsCappedByTheWork) {
  EXPECT_GE(AvailableProcessors(), 1);
  {
    TThreads t(7);
    EXPECT_EQ(ThreadCount(), 7);
    EXPECT_EQ(ThreadsFor(3), 3);
    EXPECT_EQ(ThreadsFor(0), 1);
    EXPECT_EQ(ThreadsFor(100), 7);
  }
  EXPECT_GE(ThreadCount(), 1);
}

TEST(Parallel, ParallelForCoversEveryItemOnceAtEveryThreadCount) {
  for (const int threads : {1, 2, 5, 16}) {
    TThreads t(threads);
    for (const std::int64_t count : {0, 1, 63, 64, 1000}) {
      std::vector<std::atomic<int>> seen(static_cast<std::size_t>(count));
      ParallelFor(count, 16, [&](std::int64_t b, std::int64_t e) {
        for (std::int64_t i = b; i < e; ++i) seen[std::size_t(i)]++;
      });
      for (std::int64_t i = 0; i < count; ++i) ASSERT_EQ(seen[std::size_t(i)], 1) << threads << " " << i;
    }
    EXPECT_THROW(ParallelFor(100, 8,
                             [](std::int64_t b, std::int64_t e) {
                               if (b <= 40 && 40 < e) throw std::runtime_error("x");
                             }),
                 std::runtime_error);
  }
}

TEST(Parallel, OneThreadRunsThePlainLoopOnTheCaller) {
  TThreads t(1);
  const auto caller = std::this_thread::get_id();
  std::vector<std::int64_t> order;
  PrepareInOrder(
      10, 4, 2,
      [&](std::int64_t i) {
        EXPECT_EQ(std::this_thread::get_id(), caller);
        order.push_back(i);
      },
      [&](std::int64_t i) { order.push_back(100 + i); });
  const std::vector<std::int64_t> plain = {0, 100, 1, 101, 2, 102, 3, 103, 4, 104,
                                           5, 105, 6, 106, 7, 107, 8, 108, 9, 109};
  EXPECT_EQ(order, plain);
}

TEST(Parallel, ItemsAreHandedOutInOrderOnTheCallerWithinTheWindow) {
  for (const int threads : {2, 5, 16}) {
    TThreads t(threads);
    const std::int64_t count = 3001, chunk = 7, window = 3;
    const auto caller = std::this_thread::get_id();
    std::vector<std::int64_t> ring(std::size_t(chunk * window), -1);
    std::atomic<std::int64_t> delivered{-1};
    std::atomic<bool> tooFarAhead{false};
    std::int64_t next = 0;
    PrepareInOrder(
        count, chunk, window,
        [&](std::int64_t i) {
          // The slot of i was handed out before i was taken.
          if (i - std::int64_t(ring.size()) > delivered.load()) tooFarAhead = true;
          ring[std::size_t(i) % ring.size()] = i * 3;
        },
        [&](std::int64_t i) {
          ASSERT_EQ(std::this_thread::get_id(), caller);
          ASSERT_EQ(i, next++);
          ASSERT_EQ(ring[std::size_t(i) % ring.size()], i * 3);
          delivered = i;
        });
    EXPECT_EQ(next, count);
    EXPECT_FALSE(tooFarAhead) << threads;
  }
}

TEST(Parallel, AFailureEndsTheWorkAfterTheItemsBeforeIt) {
  for (const int threads : {1, 2, 5}) {
    TThreads t(threads);
    std::vector<std::int64_t> delivered;
    EXPECT_THROW(PrepareInOrder(
                     500, 16, 4,
                     [](std::int64_t i) {
                       if (i == 123) throw std::runtime_error("bad item");
                     },
                     [&](std::int64_t i) { delivered.push_back(i); }),
                 std::runtime_error);
    ASSERT_EQ(delivered.size(), 123u) << threads;
    EXPECT_EQ(delivered.back(), 122);
    // A failure of the caller's own step stops the threads too.
    std::atomic<std::int64_t> prepared{0};
    EXPECT_THROW(PrepareInOrder(
                     100000, 16, 4, [&](std::int64_t) { ++prepared; },
                     [](std::int64_t i) {
                       if (i == 50) throw std::runtime_error("stop");
                     }),
                 std::runtime_error);
    EXPECT_LE(prepared.load(), 16 * 8);
  }
}

TEST(Parallel, SkippedItemsAndAnEarlyStop) {
  TThreads t(4);
  std::vector<std::atomic<int>> made(1000);
  {
    TPreparedInOrder p(1000, 10, 4, [&](std::int64_t i) { made[std::size_t(i)]++; });
    for (std::int64_t i = 0; i < 500; i += 37) {
      p.Await(i);
      EXPECT_EQ(made[std::size_t(i)], 1);
    }
    // An item not made yet is the caller's: a chunk no thread has taken is
    // never made by one.
    const bool ready = p.Ready(600);
    EXPECT_TRUE(!ready || made[600] == 1);
    p.Stop();
    if (!ready) {
      EXPECT_LE(made[600].load(), 1);
    }
    p.Await(700);  // after a stop the caller prepares what it asks for
    EXPECT_EQ(made[700], 1);
  }
  for (const auto& m : made) EXPECT_LE(m.load(), 1);
  TThreads one(1);
  TPreparedInOrder plain(10, 2, 2, [&](std::int64_t i) { made[std::size_t(i)]++; });
  EXPECT_FALSE(plain.Ready(3));
  EXPECT_EQ(made[3], 1);  // from the first round only
}

// A step run aside that waits for a thread of its own, which in turn asks
// for work in order (a libvips save whose threads draw the mosaic's rows):
// the work ends whichever threads of the pool are held, at every count.
TEST(Parallel, WorkInOrderEndsWhileAStepRunsAside) {
  for (const int threads : {2, 3, 16}) {
    TThreads t(threads);
    std::vector<int> delivered;
    RunAside(
        [&] {
          std::thread drawer([&] {
            PrepareInOrder(
                200, 4, 4, [](std::int64_t) { std::this_thread::sleep_for(std::chrono::microseconds(50)); },
                [&](std::int64_t i) { delivered.push_back(int(i)); });
          });
          drawer.join();
        },
        1, [] {});
    ASSERT_EQ(delivered.size(), 200u) << threads;
    for (int i = 0; i < 200; ++i) EXPECT_EQ(delivered[std::size_t(i)], i);
  }
}

}  // namespace
}  // namespace zb
