/*
 * Keeps at most one history entry open: Begin closes the previous edit, and both End and the
 * document finish through EndOpenEdit.
 */
#include "ToolEdit.h"

#include "canvex/ImgFile.h"

ToolEdit::~ToolEdit() { End(); }

bool ToolEdit::Begin(const std::shared_ptr<ImgFile>& file, ImgFileHandle* entry, Finish finish) {
  End();
  if (!file || !entry) return false;
  // Recording ends whatever other edit is open on the document first.
  if (!file->DoImgFileHandle(entry)) return false;
  m_File = file;
  m_Entry = entry;
  m_Finish = std::move(finish);
  file->SetOpenEdit(this);
  return true;
}

std::shared_ptr<ImgFile> ToolEdit::File() const { return m_Entry ? m_File.lock() : nullptr; }

void ToolEdit::End() {
  if (!m_Entry) return;
  // Deregisters first; an expired document skips this.
  if (std::shared_ptr<ImgFile> file = m_File.lock()) file->ClearOpenEdit(this);
  EndOpenEdit();
}

void ToolEdit::EndOpenEdit() {
  // Members are cleared before the callback runs, so a nested End finds no open edit.
  ImgFileHandle* entry = m_Entry;
  Finish finish = std::move(m_Finish);
  m_Entry = nullptr;
  m_Finish = nullptr;
  m_File.reset();
  if (entry && finish) finish(*entry);
}
