// The document's undo and redo lists. This file is the seam for the undo
// history: the operation factory and the operation kinds live beside it in
// history/, and only the recording and stepping below belong to the document.
//
// Every step starts from a document in which the work of the steps before it
// is done: undo, redo and the edits queue their pixel work for the next update
// cycle, and each step (a new entry, each undo or redo, dropping entries)
// runs a cycle first. A step that reads pixels (a merge, a resize) meets what
// the steps before it left, and one that changes the document at once (the
// tree, the canvas, the selection image) never overtakes the queued work of
// an earlier one.
#include "canvex/ImgFile.h"
#include "canvex/ImgFileHandle.h"
#include "document/ImgFileEvents.h"

void ImgFile::ClearHistory() {
  while (!m_UndoHandles.empty()) {
    delete m_UndoHandles.back();
    m_UndoHandles.pop_back();
  }
  while (!m_RedoHandles.empty()) {
    delete m_RedoHandles.back();
    m_RedoHandles.pop_back();
  }
}

bool ImgFile::DoImgFileHandle(ImgFileHandle* handle) {
  if (!handle) return false;
  bool valid = false;
  try {
    // Ending an open edit and the cycle before the step may run short of
    // memory as well as the step itself.
    EndOpenEdit();
    RunUpdateCycle();
    valid = handle->Do(weak_from_this());
  } catch (...) {
    delete handle;  // never recorded: the caller gave it away
    throw;
  }
  handle->m_IsValid = valid;
  bool dropped = false;
  if (!m_UndoHandles.empty() && m_UndoHandles.size() >= m_NumOfHistory) {
    delete m_UndoHandles.front();
    m_UndoHandles.pop_front();
    dropped = true;
  }
  m_UndoHandles.push_back(handle);
  for (ImgFileHandle* h : m_RedoHandles) delete h;
  m_RedoHandles.clear();
  FireEvent([&](ImgFileEventListener* l) {
    if (dropped) l->OnDeleteOldUndoHandle(1);
    l->OnAddUndoHandle(handle);
  });
  return valid;
}

void ImgFile::RunUpdateCycle() {
  if (!m_Inited) return;
  const ImgFileUpdateCycle cycle(*this);
  RECT unused{0, 0, 0, 0};
  Update(nullptr, &unused);
}

void ImgFile::ReleaseImgFileHandle(ImgFileHandle* handle) { delete handle; }

void ImgFile::SetOpenEdit(ImgFileOpenEdit* edit) {
  if (m_OpenEdit == edit) return;
  EndOpenEdit();
  m_OpenEdit = edit;
}

void ImgFile::ClearOpenEdit(const ImgFileOpenEdit* edit) {
  if (m_OpenEdit == edit) m_OpenEdit = nullptr;
}

void ImgFile::EndOpenEdit() {
  ImgFileOpenEdit* edit = m_OpenEdit;
  m_OpenEdit = nullptr;
  if (edit) edit->EndOpenEdit();
}

void ImgFile::Undo(int steps) {
  if (steps > 0) EndOpenEdit();
  for (int left = steps; left > 0; --left) {
    if (m_UndoHandles.size() < static_cast<size_t>(left)) return;
    ImgFileHandle* h = m_UndoHandles.back();
    RunUpdateCycle();
    if (h->m_IsValid) h->Undo(weak_from_this());
    m_UndoHandles.pop_back();
    m_RedoHandles.push_back(h);
    FireEvent([&](ImgFileEventListener* l) { l->OnUndoImgFileHandle(h); });
  }
}

void ImgFile::Redo(int steps) {
  if (steps > 0) EndOpenEdit();
  for (int left = steps; left > 0; --left) {
    if (m_RedoHandles.empty()) return;
    ImgFileHandle* h = m_RedoHandles.back();
    RunUpdateCycle();
    if (h->m_IsValid) h->Redo(weak_from_this());
    m_RedoHandles.pop_back();
    m_UndoHandles.push_back(h);
    FireEvent([&](ImgFileEventListener* l) { l->OnRedoImgFileHandle(h); });
  }
}

void ImgFile::DiscardLastUndone() {
  if (m_RedoHandles.empty()) return;
  EndOpenEdit();
  RunUpdateCycle();
  delete m_RedoHandles.back();
  m_RedoHandles.pop_back();
}

std::deque<ImgFileHandle*> ImgFile::TakeRedoHandles() {
  std::deque<ImgFileHandle*> taken;
  taken.swap(m_RedoHandles);
  return taken;
}

void ImgFile::PutBackRedoHandles(std::deque<ImgFileHandle*> handles) {
  if (!m_RedoHandles.empty()) {
    // Steps undone since cannot follow the ones given back.
    for (ImgFileHandle* h : handles) delete h;
    return;
  }
  m_RedoHandles.swap(handles);
}

void ImgFile::SetNumOfHistory(unsigned int limit, uint64_t keep) {
  m_NumOfHistory = limit;
  if (m_UndoHandles.size() <= keep) return;
  EndOpenEdit();
  RunUpdateCycle();
  const int surplus = static_cast<int>(m_UndoHandles.size() - keep);
  for (int i = 0; i < surplus; ++i) {
    delete m_UndoHandles.front();
    m_UndoHandles.pop_front();
  }
  FireEvent([&](ImgFileEventListener* l) { l->OnDeleteOldUndoHandle(surplus); });
}

const ImgFileHandle* ImgFile::GetUndoHandleAt(int i) const {
  return i >= 0 && static_cast<size_t>(i) < m_UndoHandles.size() ? m_UndoHandles[i] : nullptr;
}

const ImgFileHandle* ImgFile::GetRedoHandleAt(int i) const {
  return i >= 0 && static_cast<size_t>(i) < m_RedoHandles.size() ? m_RedoHandles[i] : nullptr;
}
