// Threads that register, remove and notify on one listener list at once (the
// drawing threads and the GUI thread do so on a document's list); run under
// ThreadSanitizer by `make tsan`.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "canvex/CXListenerList.h"

namespace {

struct Counter {
  bool m_IsMute = false;
  bool m_IsNotifying = false;
  std::atomic<int> calls{0};
};

TEST(ListenerListStress, ThreadsAddRemoveAndNotify) {
  CXListenerList<Counter> list;
  Counter resident;
  list.Add(&resident);
  constexpr int kThreads = 4;
  constexpr int kRounds = 2000;
  // Each thread's listener outlives every walk that may still be calling it.
  Counter owns[kThreads];
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      Counter& own = owns[t];
      for (int i = 0; i < kRounds; ++i) {
        list.Add(&own);
        list.Notify([](Counter* c) { c->calls.fetch_add(1, std::memory_order_relaxed); });
        list.Remove(&own);
      }
      // Each round this thread's own walk found its listener registered, so
      // it was called at least once per round unless another walk was
      // calling it at that moment; it can never be called more often than
      // all walks together.
      EXPECT_GT(own.calls.load(), 0);
      EXPECT_LE(own.calls.load(), kThreads * kRounds);
    });
  }
  for (std::thread& th : threads) th.join();
  EXPECT_EQ(list.Listeners(), std::vector<Counter*>{&resident});
  EXPECT_GT(resident.calls.load(), 0);
  EXPECT_FALSE(resident.m_IsNotifying);
}

}  // namespace
