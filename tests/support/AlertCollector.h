#pragma once
// Collects the alerts raised while it lives, from any thread, instead of
// showing them; the hook it replaced comes back when it goes.

#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "platform/Alert.h"

class AlertCollector {
 public:
  AlertCollector()
      : previous_(platform::SetAlertHook([this](const std::string& text) {
          std::lock_guard<std::mutex> lock(mutex_);
          texts_.push_back(text);
        })) {}
  ~AlertCollector() { platform::SetAlertHook(previous_); }
  AlertCollector(const AlertCollector&) = delete;
  AlertCollector& operator=(const AlertCollector&) = delete;

  // The alerts so far, which are then forgotten.
  std::vector<std::string> Take() {
    std::lock_guard<std::mutex> lock(mutex_);
    return std::exchange(texts_, {});
  }

 private:
  std::mutex mutex_;
  std::vector<std::string> texts_;
  platform::AlertHook previous_;
};
