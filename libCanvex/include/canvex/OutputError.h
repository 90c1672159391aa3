#pragma once
// The one log of the system. Static members only; the engine starts it at the
// beginning of Canvex::Init and stops it at the very end of Canvex::End. Before
// Init and after End, PushLog writes nothing; Alert still reaches the user
// through the alert hook (see platform/Alert.h).
//
// Records go through glog into files in the log directory (created when it
// is missing). Every record names the source file "OutputError" and a line
// that depends only on its level (45 INFO, 48 WARNING, 51 ERROR, 54 FATAL);
// a FATAL record ends the process. Init after End starts the log again in
// the same process; when glog was already started by someone else, the log
// uses it and leaves it running at End.
//
// Records may come from any thread; Init and End run on the GUI thread while no
// other thread logs.

#include <string>

enum LOG_LEVEL {
  LOG_LEVEL_0 = 0,  // INFO
  LOG_LEVEL_1 = 1,  // WARNING
  LOG_LEVEL_2 = 2,  // ERROR
  LOG_LEVEL_3 = 3,  // FATAL
};

class OutputError {
 public:
  OutputError() = default;
  ~OutputError() = default;
  OutputError& operator=(const OutputError&) = default;

  static void Init(const char* program_path, const char* log_dir, LOG_LEVEL level);
  static void End();

  static void PushLog(LOG_LEVEL level, const char* msg);
  static void PushLog(LOG_LEVEL level, const char* msg, const char* msg2);
  static void PushLog(LOG_LEVEL level, const char* msg, int value);

  static void Alert(const char* msg);
  static void Alert(const char* msg, const char* msg2);

  static bool m_IsInited;
  static std::string m_LogDirPath;
  static LOG_LEVEL m_LogLevel;

 private:
  static void SetLogLevel(LOG_LEVEL level);
};
