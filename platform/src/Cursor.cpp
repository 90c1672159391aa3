#include "platform/Cursor.h"

#include <memory>
#include <mutex>
#include <utility>

namespace platform {
namespace {

std::mutex g_mutex;
std::shared_ptr<const CursorPosHook> g_hook;

}  // namespace

CursorPosHook SetCursorPosHook(CursorPosHook hook) {
  auto next = hook ? std::make_shared<const CursorPosHook>(std::move(hook)) : nullptr;
  std::lock_guard<std::mutex> lock(g_mutex);
  std::shared_ptr<const CursorPosHook> prev = std::exchange(g_hook, std::move(next));
  return prev ? *prev : CursorPosHook();
}

POINT GetCursorScreenPos() {
  std::shared_ptr<const CursorPosHook> hook;
  {
    std::lock_guard<std::mutex> lock(g_mutex);
    hook = g_hook;
  }
  return hook ? (*hook)() : POINT{0, 0};
}

}  // namespace platform
