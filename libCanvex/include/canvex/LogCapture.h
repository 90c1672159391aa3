#pragma once
// Collects the records that OutputError writes while an object of this class
// lives, for tests that check "writes a WARNING record". Records of other glog
// users are ignored. Records below the log's minimum level are not written
// and so not collected; nothing is collected while the log is not started.
//
// Thread-safe: records may arrive on any thread; the accessors copy under a
// lock. Create and destroy it on one thread while no record is being written.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "canvex/OutputError.h"

struct LogRecord {
  LOG_LEVEL level;
  int line;  // the source line the record names
  std::string text;
};

class LogCapture {
 public:
  LogCapture();
  ~LogCapture();
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;

  std::vector<LogRecord> Records() const;
  void Clear();
  // Number of records of that level whose text contains `part` (every record
  // of the level when `part` is empty).
  size_t Count(LOG_LEVEL level, std::string_view part = {}) const;
  bool Contains(LOG_LEVEL level, std::string_view part) const { return Count(level, part) > 0; }

 private:
  class Sink;
  std::unique_ptr<Sink> sink_;
};
