#pragma once
// EditMaskHandle (kind 12): one edit of the selection mask (a selection
// tool's work). Recorded first, then CreateEditNode, paint, PushEditNode per
// change, EndEdit; undo and redo queue the node on the mask.
//
// Ownership: the handle owns m_pEditNode; m_pFile and m_pEditMask are weak.
#include <memory>

#include "canvex/EditNode.h"
#include "canvex/ImgFileHandle.h"
#include "canvex/ImgMask.h"
#include "platform/WinTypes.h"

class EditMaskHandle : public ImgFileHandle {
 public:
  EditMaskHandle() = default;
  EditMaskHandle(const EditMaskHandle&) = delete;
  EditMaskHandle& operator=(const EditMaskHandle&) = delete;
  ~EditMaskHandle() override;

  bool Init(std::weak_ptr<ImgFile> file) override;
  bool Do(std::weak_ptr<ImgFile> file) override;
  void Redo(std::weak_ptr<ImgFile> file) override;
  void Undo(std::weak_ptr<ImgFile> file) override;

  void SetHandleName(const char* name);
  // Null when the document has no mask any more.
  EditNode* CreateEditNode(const RECT* rect);
  void PushEditNode(const RECT* rect);
  void EndEdit();

  std::weak_ptr<ImgFile> m_pFile;
  std::weak_ptr<ImgMask> m_pEditMask;
  EditNode* m_pEditNode = nullptr;  // owned
};
