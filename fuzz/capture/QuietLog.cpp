// The log for the capture fuzz target: records are dropped, so the target
// links only the replay and its helpers, not the whole engine.
#include "canvex/OutputError.h"

bool OutputError::m_IsInited = false;
std::string OutputError::m_LogDirPath;
LOG_LEVEL OutputError::m_LogLevel = LOG_LEVEL_0;

void OutputError::PushLog(LOG_LEVEL, const char*) {}
void OutputError::PushLog(LOG_LEVEL, const char*, const char*) {}
void OutputError::PushLog(LOG_LEVEL, const char*, int) {}
void OutputError::Alert(const char*) {}
void OutputError::Alert(const char*, const char*) {}
