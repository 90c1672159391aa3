// Locks by bit: a request takes all its bits at once, and only when none of
// them is held.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "canvex/CXBitLock.h"

namespace {

TEST(BitLock, ARequestWaitsForAllItsBitsAndTakesThemTogether) {
  CXBitLock lock;
  lock.Lock(1);
  EXPECT_TRUE(lock.IsLocked(1));
  EXPECT_FALSE(lock.IsLocked(3));

  std::atomic<bool> taken{false};
  std::thread other([&] {
    lock.Lock(3);  // bit 1 is held: neither bit may be taken yet
    taken = true;
    lock.Unlock(3);
  });
  for (int i = 0; i < 20000; ++i) {
    ASSERT_FALSE(lock.IsLocked(2)) << "bit 2 was taken while bit 1 was held";
    std::this_thread::yield();
  }
  EXPECT_FALSE(taken);
  lock.Unlock(1);
  other.join();
  EXPECT_TRUE(taken);
  EXPECT_FALSE(lock.IsLocked(1));
  EXPECT_FALSE(lock.IsLocked(2));

  {
    CXBitLock::Scope scope(lock, 4);
    EXPECT_TRUE(lock.IsLocked(4));
  }
  EXPECT_FALSE(lock.IsLocked(4));
}

}  // namespace
