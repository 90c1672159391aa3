#pragma once
// The calling thread's CPU time, for benchmarks that compare one thread's
// work on both sides whatever else the machine runs.

#include <time.h>

namespace bench_support {

inline double ThreadSeconds() {
  timespec ts{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

}  // namespace bench_support
