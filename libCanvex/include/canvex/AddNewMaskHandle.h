#pragma once
// AddNewMaskHandle (kind 5, "マスク新規作成"): a history entry that changes
// nothing; the index it stores is read by nobody.
#include "canvex/ImgFileHandle.h"

class AddNewMaskHandle : public ImgFileHandle {
 public:
  bool Do(std::weak_ptr<ImgFile> /*file*/) override { return true; }
  void Redo(std::weak_ptr<ImgFile> /*file*/) override {}
  void Undo(std::weak_ptr<ImgFile> /*file*/) override {}

  void SetAddToIndex(int index) { m_AddToIndex = index; }

  int m_AddToIndex = -1;
};
