/*
 * Forwards popup menu requests to one replaceable hook; with none set, ShowPopupMenu returns false
 * and still writes 0 to a non-null chosen.
 */
#include "platform/PopupMenu.h"

#include <utility>

#include "platform/HookSlot.h"

namespace platform {
namespace {

HookSlot<PopupMenuHook> g_hook;

}  // namespace

PopupMenuHook SetPopupMenuHook(PopupMenuHook hook) { return g_hook.Set(std::move(hook)); }

bool ShowPopupMenu(const CXMenu& menu, uint32_t flags, int x, int y, HWND owner,
                   uint32_t* chosen) {
  auto hook = g_hook.Get();
  uint32_t id = hook ? (*hook)(menu, flags, x, y, owner) : 0;
  if (chosen) *chosen = id;
  return hook != nullptr;
}

}  // namespace platform
