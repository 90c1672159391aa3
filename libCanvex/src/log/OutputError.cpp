// Placeholder log until the glog-backed one lands: writes to stderr after Init.
#include "canvex/OutputError.h"

#include <cstdio>

bool OutputError::m_IsInited = false;
std::string OutputError::m_LogDirPath;
LOG_LEVEL OutputError::m_LogLevel = LOG_LEVEL_0;

void OutputError::Init(const char*, const char* log_dir, LOG_LEVEL level) {
  if (m_IsInited) return;
  m_LogDirPath = log_dir ? log_dir : "";
  SetLogLevel(level);
  m_IsInited = true;
}

void OutputError::End() { m_IsInited = false; }

void OutputError::PushLog(LOG_LEVEL level, const char* msg) {
  if (!m_IsInited || level < LOG_LEVEL_0 || level > LOG_LEVEL_3 || level < m_LogLevel) return;
  std::fprintf(stderr, "[%d] %s\n", static_cast<int>(level), msg ? msg : "");
}

void OutputError::PushLog(LOG_LEVEL level, const char* msg, const char* msg2) {
  std::string s = msg ? msg : "";
  s += msg2 ? msg2 : "";
  PushLog(level, s.c_str());
}

void OutputError::PushLog(LOG_LEVEL level, const char* msg, int value) {
  std::string s = msg ? msg : "";
  s += std::to_string(value);
  PushLog(level, s.c_str());
}

void OutputError::Alert(const char* msg) {
  PushLog(LOG_LEVEL_2, msg);
  std::fprintf(stderr, "ALERT: %s\n", msg ? msg : "");
}

void OutputError::Alert(const char* msg, const char* msg2) {
  std::string s = msg ? msg : "";
  s += msg2 ? msg2 : "";
  Alert(s.c_str());
}

void OutputError::SetLogLevel(LOG_LEVEL level) {
  m_LogLevel = level;
}
