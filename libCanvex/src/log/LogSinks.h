#pragma once
// The glog sinks the log keeps registered. Shutting glog down forgets every
// sink, so the log adds these again each time it starts glog.

namespace google {
class LogSink;
}

namespace cxlog {

void AttachSink(google::LogSink* sink);
void DetachSink(google::LogSink* sink);
// Registers every attached sink with glog again (after glog was started).
void ReattachSinks();

}  // namespace cxlog
