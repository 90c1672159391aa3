// Kind 16: renaming a layer or group.
#include "canvex/SetLayerNameHandle.h"

#include "history/HandleUtil.h"

using namespace history_detail;

bool SetLayerNameHandle::Do(std::weak_ptr<ImgFile> /*file*/) {
  std::shared_ptr<IImgLayer> layer = m_EditLayer.lock();
  if (!layer) return false;
  // Read before SetName overwrites it. Redo runs Do as well, so each redo captures afresh the name
  // that Undo restores.
  m_OldName = WholeLayerName(*layer);
  layer->SetName(m_NewName);
  return true;
}

void SetLayerNameHandle::Redo(std::weak_ptr<ImgFile> file) { Do(file); }

void SetLayerNameHandle::Undo(std::weak_ptr<ImgFile> /*file*/) {
  // A layer that no longer exists is skipped without an error.
  if (std::shared_ptr<IImgLayer> layer = m_EditLayer.lock()) layer->SetName(m_OldName.c_str());
}

void SetLayerNameHandle::SetNewName(const char* name) { CopyName(m_NewName, sizeof m_NewName, name); }
