#pragma once
// The pointer's position on the screen, for placing popup menus where the
// user clicked. The GUI installs a hook that returns it; without a hook (no
// display) the position is (0, 0).
//
// Threads: called on the GUI thread; SetCursorPosHook may be called from any
// thread.

#include <functional>

#include "platform/WinTypes.h"

namespace platform {

using CursorPosHook = std::function<POINT()>;

// An empty hook restores the headless behaviour. Returns the previous hook.
CursorPosHook SetCursorPosHook(CursorPosHook hook);

POINT GetCursorScreenPos();

}  // namespace platform
