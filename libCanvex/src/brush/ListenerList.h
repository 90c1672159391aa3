#pragma once
// Calling a list of engine listeners: in list order, skipping those whose
// m_IsMute or m_IsNotifying is set; m_IsNotifying is set for the call. A
// listener may remove itself or others from the list while it is called: the
// walk goes on with the entry that follows it, and a listener that left the
// list is not touched again (it may already be gone).

#include <algorithm>
#include <cstddef>
#include <vector>

namespace cxbrush {

template <class L, class Fn>
void NotifyEach(std::vector<L*>& list, Fn&& fn) {
  for (std::size_t i = 0; i < list.size(); ++i) {
    L* l = list[i];
    if (l->m_IsMute || l->m_IsNotifying) continue;
    l->m_IsNotifying = true;
    fn(l);
    auto it = std::find(list.begin(), list.end(), l);
    if (it == list.end()) {
      --i;  // the next entry moved into slot i (unsigned wrap is undone by ++i)
      continue;
    }
    l->m_IsNotifying = false;
    i = static_cast<std::size_t>(it - list.begin());
  }
}

template <class L>
void RemoveFirst(std::vector<L*>& list, L* l) {
  auto it = std::find(list.begin(), list.end(), l);
  if (it != list.end()) list.erase(it);
}

}  // namespace cxbrush
