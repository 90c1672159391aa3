#pragma once
// Event delivery of the document. The walk holds IMGFILE_LOCK_EVENT (a
// recursive lock, so a listener may call back into the document), as the
// walks of its layers' listeners do: listeners are removed under the same
// lock, so once DeleteEventListener returns no walk of another thread is
// still calling the removed listener. FireEvent is never called while another
// lock of the document is held.
#include <mutex>

#include "canvex/ImgFile.h"

template <class Fn>
void ImgFile::FireEvent(Fn&& fn) {
  Guard g(m_EventMutex);
  m_EventListeners.Notify(fn);
}
