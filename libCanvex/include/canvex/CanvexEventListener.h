#pragma once
// Notifications from the facade to the GUI (and to plug-ins that follow the
// active document). All arrive on the GUI thread, inside the call that caused
// them.
//
// m_IsMute: set by the listener's owner around its own calls so it is not told
// of its own change. m_IsNotifying: set by the facade while the listener is
// being called, so a change made from inside a notification does not call the
// same listener again.
//
// A listener is not owned by the facade; its owner removes it
// (Canvex::DeleteEventListener) before destroying it.

#include <memory>

#include "tesselkit/TskPixel32.h"

class ImgFile;

class CanvexEventListener {
 public:
  CanvexEventListener() = default;
  CanvexEventListener(const CanvexEventListener&) = default;
  CanvexEventListener& operator=(const CanvexEventListener&) = default;
  virtual ~CanvexEventListener();

  virtual void OnChangeFGColor(TskPixel32 color);
  // Either document may be empty.
  virtual void OnChangeActiveFile(std::shared_ptr<ImgFile> pNewFile, std::shared_ptr<ImgFile> pOldFile);
  virtual void OnAddImgFile(std::shared_ptr<ImgFile> pFile);

  bool m_IsMute = false;
  bool m_IsNotifying = false;
};
