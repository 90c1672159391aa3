#pragma once
// The one list of engine listeners, and the one way they are called.
//
// Every engine listener interface starts with two public flags: m_IsMute (set
// by the listener's owner around a change it makes itself, so that it is not
// told of its own change) and m_IsNotifying (set by a list while it calls the
// listener). Notify calls the listeners in registration order and skips one
// that is muted or already inside a call (a change made from inside its own
// notification does not reach it again).
//
// What a listener may do while it is called: add or remove any listener,
// itself included, register twice, notify again (it is then skipped itself,
// the others are called). A walk calls the entries that were registered when
// it began and are still registered when their turn comes: a listener added
// during the walk waits for the next notification; one removed during the
// walk is not called and not touched again (its owner may delete it once it
// is removed). A listener registered twice is called twice, once per entry;
// Remove takes out its first entry.
//
// m_IsNotifying is cleared by the walk that set it, after the call, or by
// Remove when the listener's last entry leaves the list during that call.
// A skipped listener's flag is left alone: it belongs to the call in progress.
//
// Threading: the list guards its entries and the two flags of its listeners
// with its own mutex, which it holds only for a moment and never while a
// listener runs. Add, Remove and Notify may therefore be called from any
// thread and from inside a listener, and the caller may (and should) call
// Notify with none of its own locks held. The list does not serialise walks:
// when two threads notify the same listener at once, the second finds it
// inside a call and skips it. A caller that needs every event delivered on
// such a list serialises its own Notify calls; an owner changes m_IsMute only
// on the thread that notifies. Removing a listener from one thread while
// another thread is calling it does not wait for that call to end: such a
// listener must outlive the call (the caller's lock rules say how).
//
// Ownership: listeners are not owned.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <vector>

template <class Listener>
class CXListenerList {
 public:
  CXListenerList() = default;
  CXListenerList(const CXListenerList&) = delete;
  CXListenerList& operator=(const CXListenerList&) = delete;

  // Appends the listener (no duplicate check); a null pointer is ignored.
  void Add(Listener* listener) {
    if (listener == nullptr) return;
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_Entries.push_back(Entry{listener, m_NextSerial++});
  }

  // Removes the first entry of the listener; false when it is not listed.
  bool Remove(Listener* listener) {
    std::lock_guard<std::mutex> lock(m_Mutex);
    auto it = std::find_if(m_Entries.begin(), m_Entries.end(),
                           [&](const Entry& e) { return e.listener == listener; });
    if (it == m_Entries.end()) return false;
    m_Entries.erase(it);
    if (!ListedLocked(listener)) ReleaseCallLocked(listener);
    return true;
  }

  bool Contains(const Listener* listener) const {
    std::lock_guard<std::mutex> lock(m_Mutex);
    return ListedLocked(listener);
  }
  std::size_t Size() const {
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_Entries.size();
  }
  bool Empty() const { return Size() == 0; }
  // The registered listeners in order, as they are at the moment of the call.
  std::vector<Listener*> Listeners() const {
    std::lock_guard<std::mutex> lock(m_Mutex);
    std::vector<Listener*> out;
    out.reserve(m_Entries.size());
    for (const Entry& e : m_Entries) out.push_back(e.listener);
    return out;
  }

  // Calls call(listener) for each listener, as described above.
  template <class Call>
  void Notify(Call&& call) {
    std::vector<Entry> walk;
    {
      std::lock_guard<std::mutex> lock(m_Mutex);
      if (m_Entries.empty()) return;
      walk = m_Entries;
    }
    for (const Entry& entry : walk) {
      Listener* l = entry.listener;
      {
        std::lock_guard<std::mutex> lock(m_Mutex);
        const bool still_listed = std::any_of(m_Entries.begin(), m_Entries.end(),
                                              [&](const Entry& e) { return e.serial == entry.serial; });
        if (!still_listed || l->m_IsMute || l->m_IsNotifying) continue;
        l->m_IsNotifying = true;
        m_InCall.push_back(l);
      }
      call(l);
      std::lock_guard<std::mutex> lock(m_Mutex);
      ReleaseCallLocked(l);
    }
  }

 private:
  struct Entry {
    Listener* listener;
    std::uint64_t serial;  // tells two entries of one listener apart
  };

  bool ListedLocked(const Listener* listener) const {
    return std::any_of(m_Entries.begin(), m_Entries.end(),
                       [&](const Entry& e) { return e.listener == listener; });
  }
  // Ends this list's call of the listener, if one is in progress.
  void ReleaseCallLocked(Listener* listener) {
    auto it = std::find(m_InCall.begin(), m_InCall.end(), listener);
    if (it == m_InCall.end()) return;
    m_InCall.erase(it);
    listener->m_IsNotifying = false;
  }

  mutable std::mutex m_Mutex;
  std::vector<Entry> m_Entries;
  std::vector<Listener*> m_InCall;  // listeners this list is calling now
  std::uint64_t m_NextSerial = 0;
};
