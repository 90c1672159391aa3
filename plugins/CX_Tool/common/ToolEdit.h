#pragma once
// The one owner of a tool's edit in progress (a brush stroke, a layer drag):
// it records the history entry on the document the edit starts on, keeps it
// while the edit lasts and ends it. The document ends the edit, recorded as it
// stands, before it runs any other history step of its own (an undo during a
// stroke, a command bound to a key); the tool's later input of that press
// then finds no edit and does nothing. No tool keeps an entry beyond this.
//
// Threading: GUI thread. The entry belongs to the document's history.

#include <functional>
#include <memory>

#include "canvex/ImgFileHandle.h"
#include "canvex/ImgFileOpenEdit.h"

class ImgFile;

class ToolEdit : public ImgFileOpenEdit {
 public:
  // Runs once when the edit ends, with its entry (applies what is left and
  // fixes the edit, as the entry's EndEdit does).
  using Finish = std::function<void(ImgFileHandle& entry)>;

  ToolEdit() = default;
  ~ToolEdit() override;

  // Records entry in file (ImgFile::DoImgFileHandle; the document owns it from
  // now on). When its Do succeeds the edit is open: true.
  bool Begin(const std::shared_ptr<ImgFile>& file, ImgFileHandle* entry, Finish finish);
  // The entry while the edit is open, otherwise null.
  template <class Entry>
  Entry* Get() const {
    return static_cast<Entry*>(m_Entry);
  }
  // The document of the open edit, or null.
  std::shared_ptr<ImgFile> File() const;
  // Ends the open edit, if any (the tool's release).
  void End();

  void EndOpenEdit() override;

 private:
  std::weak_ptr<ImgFile> m_File;
  ImgFileHandle* m_Entry = nullptr;
  Finish m_Finish;
};
