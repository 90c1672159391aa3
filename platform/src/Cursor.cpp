/*
 * Asks the installed hook for the cursor's screen position and answers (0, 0) when there is none.
 */
#include "platform/Cursor.h"

#include <utility>

#include "platform/HookSlot.h"

namespace platform {
namespace {

HookSlot<CursorPosHook> g_hook;

}  // namespace

CursorPosHook SetCursorPosHook(CursorPosHook hook) { return g_hook.Set(std::move(hook)); }

POINT GetCursorScreenPos() {
  auto hook = g_hook.Get();
  return hook ? (*hook)() : POINT{0, 0};
}

}  // namespace platform
