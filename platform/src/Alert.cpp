#include "platform/Alert.h"

#include <cstdio>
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

}  // namespace platform
