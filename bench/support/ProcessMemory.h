#pragma once
// The process's resident memory as the kernel counts it, for benchmarks that
// report what an operation holds at its peak.

#include <fstream>
#include <string>

namespace bench_support {

// A field of /proc/self/status ("VmRSS", "VmHWM") in bytes, 0 when unreadable.
inline double StatusBytes(const char* field) {
  std::ifstream in("/proc/self/status");
  std::string line;
  const std::string key = std::string(field) + ":";
  while (std::getline(in, line)) {
    if (line.compare(0, key.size(), key) == 0) return std::stod(line.substr(key.size())) * 1024.0;
  }
  return 0;
}

inline double StatusMB(const char* field) { return StatusBytes(field) / (1024.0 * 1024.0); }

// Starts the peak (VmHWM) again from what the process holds now.
inline void ResetPeak() { std::ofstream("/proc/self/clear_refs") << "5"; }

}  // namespace bench_support
