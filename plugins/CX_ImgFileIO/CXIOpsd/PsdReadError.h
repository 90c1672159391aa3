#pragma once
// The outcome of reading a Photoshop document.
//
// Inside the reader a failure travels as a PsdReadError exception; the entry
// point (ReadPsdFile) catches it and hands the caller a PsdError. Messages are
// English and name the field that failed; the plug-in puts them in the log
// and, where the user must hear of them, in an alert.

#include <stdexcept>
#include <string>
#include <vector>

namespace psd {

enum class PsdErrorKind {
  kNone,
  kOpen,         // the file could not be opened
  kUnsupported,  // a well-formed document this system cannot hold (16-bit, CMYK, PSB, ZIP...)
  kMalformed,    // damaged, truncated or inconsistent data
};

struct PsdReadResult {
  PsdErrorKind kind = PsdErrorKind::kNone;
  std::string message;  // empty on success
  int errno_value = 0;  // kOpen: the C library's error number
  // What was read differently from the file (unknown blend keys, skipped
  // records); each is also written to the log as a WARNING.
  std::vector<std::string> warnings;

  bool ok() const { return kind == PsdErrorKind::kNone; }
};

class PsdReadError : public std::runtime_error {
 public:
  PsdReadError(PsdErrorKind kind, const std::string& message)
      : std::runtime_error(message), kind_(kind) {}
  PsdErrorKind kind() const { return kind_; }

 private:
  PsdErrorKind kind_;
};

[[noreturn]] inline void ThrowMalformed(const std::string& message) {
  throw PsdReadError(PsdErrorKind::kMalformed, message);
}
[[noreturn]] inline void ThrowUnsupported(const std::string& message) {
  throw PsdReadError(PsdErrorKind::kUnsupported, message);
}

}  // namespace psd
