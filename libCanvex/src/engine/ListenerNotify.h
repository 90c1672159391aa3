#pragma once
// Calls one operation on every listener of a list, in list order. A listener
// that is muted (its owner is making the change itself) or already inside a
// call from the same list is skipped, so a listener that reacts by changing
// the notifier again does not hear about it recursively.
//
// The list is walked by index and its size read afresh at every step: a
// listener may add or remove listeners from inside its call without the walk
// touching freed storage. Runs on the caller's thread; no lock is taken.

#include <algorithm>
#include <cstddef>
#include <vector>

namespace cx {

template <class Listener, class Call>
void NotifyListeners(const std::vector<Listener*>& listeners, Call&& call) {
  for (std::size_t i = 0; i < listeners.size(); ++i) {
    Listener* l = listeners[i];
    if (l == nullptr || l->m_IsMute || l->m_IsNotifying) continue;
    l->m_IsNotifying = true;
    call(l);
    // The call may have removed (and even destroyed) this listener; only
    // touch it while it is still registered.
    if (i < listeners.size() && listeners[i] == l) {
      l->m_IsNotifying = false;
    } else if (std::find(listeners.begin(), listeners.end(), l) != listeners.end()) {
      l->m_IsNotifying = false;
      // Entries before this one moved down: resume after its new place.
      i = static_cast<std::size_t>(std::find(listeners.begin(), listeners.end(), l) - listeners.begin());
    } else if (i > 0) {
      --i;  // it left the list; the next listener now sits at index i
    } else {
      i = static_cast<std::size_t>(-1);  // wraps to 0 with the loop's ++i
    }
  }
}

}  // namespace cx
