#include "platform/PopupMenu.h"

#include <mutex>
#include <utility>

namespace platform {
namespace {

std::mutex g_mutex;
std::shared_ptr<const PopupMenuHook> g_hook;

}  // namespace

PopupMenuHook SetPopupMenuHook(PopupMenuHook hook) {
  auto next = hook ? std::make_shared<const PopupMenuHook>(std::move(hook)) : nullptr;
  std::lock_guard<std::mutex> lock(g_mutex);
  std::shared_ptr<const PopupMenuHook> prev = std::exchange(g_hook, std::move(next));
  return prev ? *prev : PopupMenuHook();
}

bool ShowPopupMenu(const CXMenu& menu, uint32_t flags, int x, int y, HWND owner,
                   uint32_t* chosen) {
  std::shared_ptr<const PopupMenuHook> hook;
  {
    std::lock_guard<std::mutex> lock(g_mutex);
    hook = g_hook;
  }
  uint32_t id = hook ? (*hook)(menu, flags, x, y, owner) : 0;
  if (chosen) *chosen = id;
  return hook != nullptr;
}

}  // namespace platform
