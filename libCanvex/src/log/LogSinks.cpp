/*
 * Keeps its own list of sinks beside glog's, changing both under one mutex so they stay in step
 * and the list can restore glog's after a restart.
 */
#include "log/LogSinks.h"

#include <glog/logging.h>

#include <algorithm>
#include <mutex>
#include <vector>

namespace cxlog {
namespace {

std::mutex g_mutex;
// Built on first use, so a sink attached during static initialisation finds it ready.
std::vector<google::LogSink*>& Sinks() {
  static std::vector<google::LogSink*> sinks;
  return sinks;
}

}  // namespace

void AttachSink(google::LogSink* sink) {
  std::lock_guard<std::mutex> lock(g_mutex);
  Sinks().push_back(sink);
  google::AddLogSink(sink);
}

void DetachSink(google::LogSink* sink) {
  std::lock_guard<std::mutex> lock(g_mutex);
  auto& s = Sinks();
  s.erase(std::remove(s.begin(), s.end(), sink), s.end());
  google::RemoveLogSink(sink);
}

void ReattachSinks() {
  std::lock_guard<std::mutex> lock(g_mutex);
  for (google::LogSink* sink : Sinks()) {
    google::RemoveLogSink(sink);  // never twice
    google::AddLogSink(sink);
  }
}

}  // namespace cxlog
