#pragma once
// NullHandle (kind 0): a history entry that changes nothing and only marks an
// event (a new document, a loaded file). The caller writes its name.
#include "canvex/ImgFileHandle.h"

class NullHandle : public ImgFileHandle {
 public:
  bool Do(std::weak_ptr<ImgFile> /*file*/) override { return true; }
  void Redo(std::weak_ptr<ImgFile> /*file*/) override {}
  void Undo(std::weak_ptr<ImgFile> /*file*/) override {}
};
