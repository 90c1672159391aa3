#include "AppEngine.h"

#include <cassert>

std::atomic<bool> g_KeyHookEnabled{false};
std::atomic<bool> g_WheelHookEnabled{false};

namespace {
Canvex* g_Engine = nullptr;
}

Canvex& CxEngine() {
  assert(g_Engine);
  return *g_Engine;
}

void SetCxEngine(Canvex* engine) { g_Engine = engine; }
