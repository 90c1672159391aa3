/*
 * Keeps the log's records in memory while a LogCapture lives: its constructor attaches a glog
 * sink, its destructor detaches it, and the sink's mutex guards the records between logging
 * threads and readers.
 */
#include "canvex/LogCapture.h"

#include <glog/logging.h>

#include <cstring>
#include <mutex>

#include "log/LogSinks.h"

class LogCapture::Sink : public google::LogSink {
 public:
  using google::LogSink::send;
  void send(google::LogSeverity severity, const char* /*full_filename*/,
            const char* base_filename, int line, const google::LogMessageTime& /*time*/,
            const char* message, size_t message_len) override {
    // OutputError::PushLog passes this as its file name, so records logged straight through glog
    // are skipped.
    if (!base_filename || std::strcmp(base_filename, "OutputError") != 0) return;
    std::lock_guard<std::mutex> lock(mutex);
    // The length is given because glog's message needn't end in a NUL.
    records.push_back({static_cast<LOG_LEVEL>(severity), line, std::string(message, message_len)});
  }

  mutable std::mutex mutex;
  std::vector<LogRecord> records;
};

LogCapture::LogCapture() : sink_(std::make_unique<Sink>()) { cxlog::AttachSink(sink_.get()); }

LogCapture::~LogCapture() { cxlog::DetachSink(sink_.get()); }

std::vector<LogRecord> LogCapture::Records() const {
  std::lock_guard<std::mutex> lock(sink_->mutex);
  return sink_->records;
}

void LogCapture::Clear() {
  std::lock_guard<std::mutex> lock(sink_->mutex);
  sink_->records.clear();
}

// The level must match exactly, and an empty part matches every text.
size_t LogCapture::Count(LOG_LEVEL level, std::string_view part) const {
  std::lock_guard<std::mutex> lock(sink_->mutex);
  size_t n = 0;
  for (const LogRecord& r : sink_->records) {
    if (r.level == level && r.text.find(part) != std::string::npos) ++n;
  }
  return n;
}
