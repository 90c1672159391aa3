/*
 * Holds the engine pointer and hook switches; CxEngine needs SetCxEngine called first.
 */
#include "AppEngine.h"

#include <cassert>

std::atomic<bool> g_KeyHookEnabled{false};
std::atomic<bool> g_WheelHookEnabled{false};

namespace {
Canvex* g_Engine = nullptr;
int g_KeyHookPauses = 0;  // KeyHookPause objects alive
}  // namespace

KeyHookPause::KeyHookPause() {
  ++g_KeyHookPauses;
  g_KeyHookEnabled = false;
}

KeyHookPause::~KeyHookPause() {
  // With nested pauses, only the last one to end switches the hook on.
  if (--g_KeyHookPauses == 0) g_KeyHookEnabled = true;
}

Canvex& CxEngine() {
  assert(g_Engine);
  return *g_Engine;
}

void SetCxEngine(Canvex* engine) { g_Engine = engine; }
