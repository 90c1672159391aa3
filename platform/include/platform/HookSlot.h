#pragma once
// One replaceable GUI hook (a std::function) that any thread may set while
// another calls it: Set swaps it under a mutex, Get hands out a shared
// reference, so a hook that is running when it is replaced finishes normally.

#include <memory>
#include <mutex>
#include <utility>

namespace platform {

template <typename Hook>
class HookSlot {
 public:
  // An empty hook empties the slot. Returns the previous hook.
  Hook Set(Hook hook) {
    auto next = hook ? std::make_shared<const Hook>(std::move(hook)) : nullptr;
    std::lock_guard<std::mutex> lock(m_mutex);
    std::shared_ptr<const Hook> prev = std::exchange(m_hook, std::move(next));
    return prev ? *prev : Hook();
  }
  // The current hook, or null when none is set.
  std::shared_ptr<const Hook> Get() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_hook;
  }

 private:
  mutable std::mutex m_mutex;
  std::shared_ptr<const Hook> m_hook;
};

}  // namespace platform
