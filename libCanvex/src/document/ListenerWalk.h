#pragma once
// The one way listeners are notified (document and layers alike): in
// registration order, under the list's lock (recursive, held for the whole
// walk, so a handler may call back and may remove listeners). A listener whose
// m_IsMute or m_IsNotifying is set is skipped; m_IsNotifying is set around the
// call and cleared after every turn, skipped or not. A listener removed during
// the walk is not called any more and not touched again.

#include <algorithm>
#include <mutex>
#include <vector>

namespace document_detail {

template <class L, class Mutex, class Fn>
void NotifyListeners(std::vector<L*>& list, Mutex& mutex, Fn&& fn) {
  std::lock_guard<Mutex> g(mutex);
  if (list.empty()) return;
  const std::vector<L*> snapshot = list;
  auto registered = [&](L* l) { return std::find(list.begin(), list.end(), l) != list.end(); };
  for (L* l : snapshot) {
    if (!registered(l)) continue;
    if (!l->m_IsMute && !l->m_IsNotifying) {
      l->m_IsNotifying = true;
      fn(l);
      if (!registered(l)) continue;
    }
    l->m_IsNotifying = false;
  }
}

template <class L, class Mutex>
void RemoveListener(std::vector<L*>& list, Mutex& mutex, L* listener) {
  std::lock_guard<Mutex> g(mutex);
  auto it = std::find(list.begin(), list.end(), listener);
  if (it == list.end()) return;
  list.erase(it);
  listener->m_IsNotifying = false;
}

}  // namespace document_detail
