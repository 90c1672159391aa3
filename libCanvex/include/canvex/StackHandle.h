#pragma once
// StackHandle (kind 1): one history step made of several operations. Do and
// Redo run the children in push order, Undo from the last pushed to the first.
//
// Ownership: the compound owns its children (Push hands one over) and deletes
// them, the last pushed first. It is not copied.
#include <vector>

#include "canvex/ImgFileHandle.h"

class StackHandle : public ImgFileHandle {
 public:
  StackHandle() = default;
  StackHandle(const StackHandle&) = delete;
  StackHandle& operator=(const StackHandle&) = delete;
  ~StackHandle() override;

  // Every child runs, even after one failed; true only when all succeeded.
  // The children's own m_IsValid flags are left alone.
  bool Do(std::weak_ptr<ImgFile> file) override;
  void Redo(std::weak_ptr<ImgFile> file) override;
  void Undo(std::weak_ptr<ImgFile> file) override;

  // Null is ignored.
  void Push(ImgFileHandle* handle);
  // Copied into m_HandleName, cut to 255 bytes on a character boundary.
  void SetHandleName(const char* name);

  size_t GetNumOfHandles() const { return m_HandleVec.size(); }

  std::vector<ImgFileHandle*> m_HandleVec;  // owned, in push order
};
