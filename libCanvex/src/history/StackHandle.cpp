/*
 * Runs owned handles as one step, forward for Do and Redo and backward for Undo, so each child is
 * undone on the state it left.
 */
#include "canvex/StackHandle.h"

#include "history/HandleUtil.h"

StackHandle::~StackHandle() {
  while (!m_HandleVec.empty()) {
    delete m_HandleVec.back();
    m_HandleVec.pop_back();
  }
}

bool StackHandle::Do(std::weak_ptr<ImgFile> file) {
  bool all = true;
  for (ImgFileHandle* h : m_HandleVec) {
    // A failing child does not stop the later ones; it only turns the result false.
    if (!h->Do(file)) all = false;
  }
  return all;
}

void StackHandle::Redo(std::weak_ptr<ImgFile> file) {
  for (ImgFileHandle* h : m_HandleVec) h->Redo(file);
}

void StackHandle::Undo(std::weak_ptr<ImgFile> file) {
  for (auto it = m_HandleVec.rbegin(); it != m_HandleVec.rend(); ++it) (*it)->Undo(file);
}

void StackHandle::Push(ImgFileHandle* handle) {
  if (handle) m_HandleVec.push_back(handle);
}

void StackHandle::SetHandleName(const char* name) {
  history_detail::CopyName(m_HandleName, sizeof m_HandleName, name);
}
