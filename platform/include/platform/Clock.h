#pragma once
// Clocks. TickMs is a millisecond tick of a monotonic clock in 32 bits, as
// the original program's multimedia timer gave it: it wraps about every
// 49.7 days, so measure intervals with ElapsedMs (unsigned difference),
// which stays right across one wrap. The performance counter is a monotonic
// count in ticks of PerformanceFrequency() per second.
// All functions are thread-safe.

#include <cstdint>

namespace platform {

uint32_t TickMs();

// Milliseconds from `start` to `now`, both from TickMs.
constexpr uint32_t ElapsedMs(uint32_t start, uint32_t now) { return now - start; }

int64_t PerformanceCounter();
int64_t PerformanceFrequency();

}  // namespace platform
