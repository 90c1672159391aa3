/*
 * Logs a refused file operation and brings it to the user. With no Scope open on the thread,
 * Report alerts at once; otherwise the innermost Scope keeps the first text until Alert or Take
 * delivers it. Scopes link to the one outside them, so they must end in reverse order of their
 * creation, on the same thread.
 */
#include "canvex/CXFileRefusal.h"

#include "canvex/FailedOperation.h"
#include "canvex/OutputError.h"
#include "platform/Alert.h"

namespace {

thread_local CXFileRefusal::Scope* t_innermost = nullptr;

// The log keeps one line per record.
std::string OneLine(std::string text) {
  // The search can resume at the same position because the replacement holds no newline: "a\nb"
  // becomes "a: b".
  for (std::string::size_type at = text.find('\n'); at != std::string::npos; at = text.find('\n', at)) {
    text.replace(at, 1, ": ");
  }
  return text;
}

}  // namespace

std::string CXFileRefusal::ReasonOf(const std::exception& e) {
  return IsMemoryShortage(e) ? kNotEnoughMemory : e.what();
}

std::string CXFileRefusal::Text(const std::string& headline, const std::string& path,
                                const std::string& reason) {
  std::string text = headline;
  if (!path.empty()) text += " " + path;
  if (!reason.empty()) text += "\n" + reason;
  return text;
}

void CXFileRefusal::Report(const std::string& text) {
  OutputError::PushLog(LOG_LEVEL_2, OneLine(text).c_str());
  if (t_innermost == nullptr) {
    platform::ShowAlert(text);  // already logged above
  } else if (t_innermost->text_.empty()) {
    t_innermost->text_ = text;
  }
}

CXFileRefusal::Scope::Scope() : outer_(t_innermost) { t_innermost = this; }

CXFileRefusal::Scope::~Scope() { t_innermost = outer_; }

void CXFileRefusal::Scope::Alert(const std::string& fallback) {
  // Take sets shown_ too, so text already taken is not alerted again.
  if (shown_) return;
  platform::ShowAlert(Take(fallback));
}

std::string CXFileRefusal::Scope::Take(const std::string& fallback) {
  shown_ = true;
  // The report was logged when it was made.
  if (!text_.empty()) return text_;
  OutputError::PushLog(LOG_LEVEL_2, OneLine(fallback).c_str());
  return fallback;
}
