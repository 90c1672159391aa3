/*
 * Turns a caught exception into text for the user, with one fixed message for memory shortage and
 * the general message plus what() for the rest.
 */
#include "canvex/FailedOperation.h"

#include <cstdio>
#include <new>

#include <opencv2/core.hpp>

#include "canvex/OutputError.h"

bool IsMemoryShortage(const std::exception& e) {
  if (dynamic_cast<const std::bad_alloc*>(&e) != nullptr) return true;
  const auto* cv_error = dynamic_cast<const cv::Exception*>(&e);
  // OpenCV reports a failed allocation with its own exception, not bad_alloc.
  return cv_error != nullptr && cv_error->code == cv::Error::StsNoMem;
}

std::string FailedOperationText(const std::exception& e) {
  if (IsMemoryShortage(e)) return kNotEnoughMemoryText;
  return std::string(kOperationFailedText) + "\n" + e.what();
}

void AlertFailedOperation(const std::exception& e) noexcept {
  try {
    OutputError::Alert(FailedOperationText(e).c_str());
  } catch (...) {
    // Building the text or alerting can itself throw, so the fallback prints fixed text without
    // building a string.
    std::fputs(IsMemoryShortage(e) ? kNotEnoughMemoryText : kOperationFailedText, stderr);
    std::fputc('\n', stderr);
  }
}
