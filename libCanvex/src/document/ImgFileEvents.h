#pragma once
// Event delivery of the document. The walk holds IMGFILE_LOCK_EVENT (a
// recursive lock, so a listener may call back into the document): listeners
// are removed under the same lock, so once DeleteEventListener returns no
// walk of another thread is still calling the removed listener.
#include <mutex>

#include "canvex/ImgFile.h"

template <class Fn>
void ImgFile::FireEvent(Fn&& fn) {
  std::lock_guard<std::recursive_mutex> g(m_Locks[6]);
  m_EventListeners.Notify(fn);
}
