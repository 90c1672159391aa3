#include "canvex/OutputError.h"

#include <glog/logging.h>
#include <unistd.h>

#include <algorithm>
#include <vector>

#include "log/LogSinks.h"
#include "platform/Alert.h"
#include "platform/FileSystem.h"

bool OutputError::m_IsInited = false;
std::string OutputError::m_LogDirPath;
LOG_LEVEL OutputError::m_LogLevel = LOG_LEVEL_0;

namespace {

// glog keeps a pointer to the program name, so it lives here.
std::string g_program_name;
// True when this log started glog and so must shut it down at End.
bool g_owns_glog = false;

// glog starts a new set of files at every start of the program and never
// removes one; a painter starting the program daily would fill the disk over
// the years. Each start keeps this many earlier files of each level (one per
// earlier run unless a run outgrew a file).
constexpr size_t kKeptFiles = 9;
// A run goes on in a new file past this size (glog's own default lets a
// single file reach 1.8 GB before it does).
constexpr int kMaxLogFileMegabytes = 16;

// Removes all but the newest kKeptFiles log files of each level that glog
// wrote for `program` in `dir` ("<program>.<host>.<user>.log.<LEVEL>.<date>-
// <time>.<pid>"); the date and time order them. The links glog keeps to the
// newest files ("<program>.<LEVEL>") are left alone.
void RemoveOldFiles(const std::string& dir, const std::string& program) {
  for (const char* level : {"INFO", "WARNING", "ERROR", "FATAL"}) {
    const std::string tag = std::string(".log.") + level + ".";
    std::vector<std::string> names = platform::ListDirectory(dir, program + ".*" + tag + "*");
    auto stamp = [&](const std::string& name) { return name.substr(name.rfind(tag) + tag.size()); };
    std::sort(names.begin(), names.end(),
              [&](const std::string& a, const std::string& b) { return stamp(a) > stamp(b); });
    for (size_t i = kKeptFiles; i < names.size(); ++i) ::unlink(platform::JoinPath(dir, names[i]).c_str());
  }
}

constexpr int kRecordLine[4] = {45, 48, 51, 54};
constexpr google::LogSeverity kSeverity[4] = {google::GLOG_INFO, google::GLOG_WARNING,
                                              google::GLOG_ERROR, google::GLOG_FATAL};

}  // namespace

void OutputError::Init(const char* program_path, const char* log_dir, LOG_LEVEL level) {
  if (m_IsInited) return;
  m_LogDirPath = log_dir ? log_dir : "";
  // Without its directory glog would drop every record silently.
  std::string dir = platform::ToSlashes(m_LogDirPath);
  if (!dir.empty() && !platform::DirectoryExists(dir)) platform::CreateDirectories(dir);
  FLAGS_log_dir = dir;
  SetLogLevel(level);
  if (!google::IsGoogleLoggingInitialized()) {
    g_program_name = program_path && *program_path ? program_path : "pravelo";
    if (!dir.empty()) {
      const platform::PathParts parts = platform::SplitPath(g_program_name);
      RemoveOldFiles(dir, parts.stem + parts.ext);
    }
    FLAGS_max_log_size = kMaxLogFileMegabytes;
    google::InitGoogleLogging(g_program_name.c_str());
    g_owns_glog = true;
    cxlog::ReattachSinks();
  }
  m_IsInited = true;
}

void OutputError::End() {
  if (!m_IsInited) return;
  if (g_owns_glog) {
    google::ShutdownGoogleLogging();
    g_owns_glog = false;
  } else {
    google::FlushLogFiles(google::GLOG_INFO);
  }
  m_IsInited = false;
}

void OutputError::PushLog(LOG_LEVEL level, const char* msg) {
  if (!m_IsInited) return;
  int l = static_cast<int>(level);
  if (l < 0 || l > 3) return;
  google::LogMessage("OutputError", kRecordLine[l], kSeverity[l]).stream() << (msg ? msg : "");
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
  platform::ShowAlert(msg ? msg : "");
}

void OutputError::Alert(const char* msg, const char* msg2) {
  std::string s = msg ? msg : "";
  s += msg2 ? msg2 : "";
  Alert(s.c_str());
}

void OutputError::SetLogLevel(LOG_LEVEL level) {
  m_LogLevel = level;
  int l = static_cast<int>(level);
  if (l >= 0 && l <= 3) FLAGS_minloglevel = l;
}
