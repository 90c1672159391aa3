#pragma once
// An edit that stays open across calls (a brush stroke, a layer drag) while
// its owner keeps its history entry and paints into it. The owner registers
// it with its document (ImgFile::SetOpenEdit) once the entry is recorded; the
// document ends it, recorded as it stands, before it runs any other history
// step (a new entry, an undo or redo, dropping entries, closing), so the
// owner never holds an entry that the history has since moved or deleted.
//
// Threading: GUI thread, like the history.

class ImgFileOpenEdit {
 public:
  ImgFileOpenEdit() = default;
  ImgFileOpenEdit(const ImgFileOpenEdit&) = delete;
  ImgFileOpenEdit& operator=(const ImgFileOpenEdit&) = delete;
  virtual ~ImgFileOpenEdit() = default;

  // Ends the edit as it stands (its last changes applied, its node fixed);
  // afterwards the owner holds no entry. The document has already forgotten
  // the edit when it calls this.
  virtual void EndOpenEdit() = 0;
};
