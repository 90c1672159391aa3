/*
 * Sends alert texts to one process-wide hook, or to stderr when none is set. GatherAlerts borrows
 * that hook while a piece of work runs, then puts the previous one back and returns the texts.
 */
#include "platform/Alert.h"

#include <cstdio>
#include <memory>
#include <mutex>
#include <utility>

#include "platform/HookSlot.h"

namespace platform {
namespace {

HookSlot<AlertHook> g_hook;

}  // namespace

AlertHook SetAlertHook(AlertHook hook) { return g_hook.Set(std::move(hook)); }

void ShowAlert(const std::string& text) {
  if (auto hook = g_hook.Get()) {
    (*hook)(text);
    return;
  }
  std::fprintf(stderr, "alert: %s\n", text.c_str());
  std::fflush(stderr);
}

std::vector<std::string> GatherAlerts(const std::function<void()>& work) {
  // Shared with the hook: a late alert may still run it after the return.
  struct Gathered {
    std::mutex mutex;
    std::vector<std::string> texts;
  };
  auto gathered = std::make_shared<Gathered>();
  AlertHook previous = SetAlertHook([gathered](const std::string& text) {
    std::lock_guard<std::mutex> g(gathered->mutex);
    gathered->texts.push_back(text);
  });
  try {
    work();
  } catch (...) {
    // The previous hook goes back before the exception leaves, so alerts do not stay diverted when
    // the work throws.
    SetAlertHook(std::move(previous));
    throw;
  }
  SetAlertHook(std::move(previous));
  std::lock_guard<std::mutex> g(gathered->mutex);
  return gathered->texts;
}

}  // namespace platform
