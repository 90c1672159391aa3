/*
 * Reads the steady clock, which setting the system time does not move.
 */
#include "platform/Clock.h"

#include <chrono>

namespace platform {

uint32_t TickMs() {
  auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
      std::chrono::steady_clock::now().time_since_epoch());
  // Wraps to 0 after 2^32 ms, about 49.7 days; unsigned differences survive one wrap.
  return static_cast<uint32_t>(static_cast<uint64_t>(ms.count()));
}

int64_t PerformanceCounter() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

int64_t PerformanceFrequency() { return 1000000000; }

}  // namespace platform
