#pragma once
// ImgFileHandle: the base of every undoable operation of a document. A caller
// obtains one by kind number (ImgFile::CreateImgFileHandle, see
// ImgFileHandleMG.h), fills it in through the kind's own setters and hands it
// to ImgFile::DoImgFileHandle, which runs Do and records it; the document owns
// it from then on, whatever Do returned. Undo and Redo of the document skip
// the own work of an operation whose Do failed (m_IsValid false).
//
// Threading: operations run on the GUI thread, through the history. Their Do,
// Undo and Redo change the tree through ImgFile (under its layer-tree lock)
// and push update records; they take no lock of their own.

#include <cstring>
#include <memory>

class ImgFile;

class ImgFileHandle {
 public:
  ImgFileHandle() { m_HandleName[0] = '\0'; }
  // Copies the validity flag and all 256 name bytes.
  ImgFileHandle(const ImgFileHandle&) = default;
  ImgFileHandle& operator=(const ImgFileHandle&) = default;
  virtual ~ImgFileHandle() = default;

  virtual bool Init(std::weak_ptr<ImgFile> /*file*/) { return true; }
  virtual bool Do(std::weak_ptr<ImgFile> file) = 0;
  virtual void Redo(std::weak_ptr<ImgFile> file) = 0;
  virtual void Undo(std::weak_ptr<ImgFile> file) = 0;

  bool m_IsValid = true;
  // Display name for the history pane: UTF-8, at most 255 bytes, always
  // terminated, never cut inside a character.
  char m_HandleName[256];
};
