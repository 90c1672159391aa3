#pragma once
// Starts the log into a temporary folder for one test and collects its
// records, so tests can check the WARNING and ERROR records they expect.
#include <string>

#include "TempDir.h"
#include "canvex/LogCapture.h"
#include "canvex/OutputError.h"

class LogSession {
 public:
  LogSession() { OutputError::Init("cxtest", dir_.path().c_str(), LOG_LEVEL_0); }
  ~LogSession() { OutputError::End(); }
  LogSession(const LogSession&) = delete;
  LogSession& operator=(const LogSession&) = delete;

  size_t Count(LOG_LEVEL level, std::string_view part = {}) const { return capture_.Count(level, part); }

 private:
  TempDir dir_;
  LogCapture capture_;
};
