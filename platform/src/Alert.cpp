#include "platform/Alert.h"

#include <cstdio>
#include <memory>
#include <mutex>
#include <utility>

namespace platform {
namespace {

std::mutex g_hook_mutex;
std::shared_ptr<const AlertHook> g_hook;

}  // namespace

AlertHook SetAlertHook(AlertHook hook) {
  auto next = hook ? std::make_shared<const AlertHook>(std::move(hook)) : nullptr;
  std::lock_guard<std::mutex> lock(g_hook_mutex);
  std::shared_ptr<const AlertHook> prev = std::exchange(g_hook, std::move(next));
  return prev ? *prev : AlertHook();
}

void ShowAlert(const std::string& text) {
  std::shared_ptr<const AlertHook> hook;
  {
    std::lock_guard<std::mutex> lock(g_hook_mutex);
    hook = g_hook;
  }
  if (hook) {
    (*hook)(text);
    return;
  }
  std::fprintf(stderr, "alert: %s\n", text.c_str());
  std::fflush(stderr);
}

}  // namespace platform
