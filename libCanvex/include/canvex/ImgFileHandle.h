#pragma once
// ImgFileHandle: the base of every undoable operation of a document. A caller
// fills one in and hands it to ImgFile::DoImgFileHandle, which runs Do and
// records it; the document owns it from then on. Undo and Redo of the document
// skip an operation whose Do failed (m_IsValid false).

#include <cstring>
#include <memory>

class ImgFile;

class ImgFileHandle {
 public:
  ImgFileHandle() { m_HandleName[0] = '\0'; }
  ImgFileHandle(const ImgFileHandle&) = default;
  ImgFileHandle& operator=(const ImgFileHandle&) = default;
  virtual ~ImgFileHandle() = default;

  virtual bool Init(std::weak_ptr<ImgFile> /*file*/) { return true; }
  virtual bool Do(std::weak_ptr<ImgFile> file) = 0;
  virtual void Redo(std::weak_ptr<ImgFile> file) = 0;
  virtual void Undo(std::weak_ptr<ImgFile> file) = 0;

  bool m_IsValid = true;
  char m_HandleName[256];
};
