#pragma once
// Event delivery of the document (under IMGFILE_LOCK_EVENT).
#include "canvex/ImgFile.h"
#include "document/ListenerWalk.h"

template <class Fn>
void ImgFile::FireEvent(Fn&& fn) {
  document_detail::NotifyListeners(m_EventListeners, m_EventMutex, fn);
}
