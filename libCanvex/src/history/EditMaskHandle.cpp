// Kind 12: an edit of the selection mask, wrapping one EditNode.
#include "canvex/EditMaskHandle.h"

#include "canvex/ImgFile.h"
#include "history/HandleUtil.h"

using namespace history_detail;

// Edits the document's selection mask through one EditNode, owned here and deleted with the
// handle. Init takes the mask, CreateEditNode makes the node, PushEditNode queues changes to it
// and EndEdit finishes; Undo and Redo queue the same node again.
EditMaskHandle::~EditMaskHandle() { delete m_pEditNode; }

bool EditMaskHandle::Init(std::weak_ptr<ImgFile> wfile) {
  m_pFile = wfile;
  // An expired document leaves m_pEditMask unset, yet Init still returns true; the edit calls then
  // do nothing.
  if (std::shared_ptr<ImgFile> file = wfile.lock()) m_pEditMask = file->GetSelectMask();
  return true;
}

// The target is already fixed by Init, so nothing is left to choose or check.
bool EditMaskHandle::Do(std::weak_ptr<ImgFile> /*file*/) { return true; }

void EditMaskHandle::Redo(std::weak_ptr<ImgFile> wfile) {
  std::shared_ptr<ImgMask> mask = m_pEditMask.lock();
  if (!mask || !m_pEditNode) return;
  RequeueEditNode(wfile.lock(), *mask, m_pEditNode, false);
}

void EditMaskHandle::Undo(std::weak_ptr<ImgFile> wfile) {
  std::shared_ptr<ImgMask> mask = m_pEditMask.lock();
  if (!mask || !m_pEditNode) return;
  RequeueEditNode(wfile.lock(), *mask, m_pEditNode, true);
}

void EditMaskHandle::SetHandleName(const char* name) { CopyName(m_HandleName, sizeof m_HandleName, name); }

EditNode* EditMaskHandle::CreateEditNode(const RECT* rect) {
  std::shared_ptr<ImgMask> mask = m_pEditMask.lock();
  if (!mask) return nullptr;
  return ReplaceEditNode(*mask, &m_pEditNode, rect);
}

void EditMaskHandle::PushEditNode(const RECT* rect) {
  std::shared_ptr<ImgMask> mask = m_pEditMask.lock();
  if (!mask || !m_pEditNode || !rect) return;
  QueueEditNode(m_pFile.lock(), *mask, m_pEditNode, *rect);
}

void EditMaskHandle::EndEdit() {
  std::shared_ptr<ImgMask> mask = m_pEditMask.lock();
  std::shared_ptr<ImgFile> file = m_pFile.lock();
  // Without mask or document the node stays unfixed.
  if (!mask || !file) return;
  file->RunUpdateCycle();
  if (m_pEditNode) m_pEditNode->m_IsFixed = true;
  PushWholeFileRecord(file);
}
