// Kind 12: an edit of the selection mask, wrapping one EditNode.
#include "canvex/EditMaskHandle.h"

#include "canvex/ImgFile.h"
#include "history/HandleUtil.h"

using namespace history_detail;

namespace {

void PushRecords(const std::shared_ptr<ImgFile>& file, const std::shared_ptr<ImgMask>& mask, const RECT& rect) {
  _UPDATE_DATA* d = mask->CreateUpdateData();
  d->rect = rect;
  mask->PushUpdateData(d);
  if (!file) return;
  d = file->CreateUpdateData();
  d->rect = rect;
  file->PushUpdateData(d);
}

}  // namespace

EditMaskHandle::~EditMaskHandle() { delete m_pEditNode; }

bool EditMaskHandle::Init(std::weak_ptr<ImgFile> wfile) {
  m_pFile = wfile;
  if (std::shared_ptr<ImgFile> file = wfile.lock()) m_pEditMask = file->GetSelectMask();
  return true;
}

bool EditMaskHandle::Do(std::weak_ptr<ImgFile> /*file*/) { return true; }

void EditMaskHandle::Redo(std::weak_ptr<ImgFile> wfile) {
  std::shared_ptr<ImgMask> mask = m_pEditMask.lock();
  if (!mask || !m_pEditNode) return;
  mask->PushAddEditNodeQueue(m_pEditNode);
  PushRecords(wfile.lock(), mask, m_pEditNode->m_BltRect);
}

void EditMaskHandle::Undo(std::weak_ptr<ImgFile> wfile) {
  std::shared_ptr<ImgMask> mask = m_pEditMask.lock();
  if (!mask || !m_pEditNode) return;
  mask->PushSubEditNodeQueue(m_pEditNode);
  PushRecords(wfile.lock(), mask, m_pEditNode->m_BltRect);
}

void EditMaskHandle::SetHandleName(const char* name) { CopyName(m_HandleName, sizeof m_HandleName, name); }

EditNode* EditMaskHandle::CreateEditNode(const RECT* rect) {
  std::shared_ptr<ImgMask> mask = m_pEditMask.lock();
  if (!mask) return nullptr;
  if (m_pEditNode) ImgMask::DestroyEditNode(m_pEditNode);
  m_pEditNode = mask->CreateEditNode(rect);
  return m_pEditNode;
}

void EditMaskHandle::PushEditNode(const RECT* rect) {
  std::shared_ptr<ImgMask> mask = m_pEditMask.lock();
  if (!mask || !m_pEditNode || !rect) return;
  mask->PushAddEditNodeQueue(m_pEditNode);
  PushRecords(m_pFile.lock(), mask, *rect);
}

void EditMaskHandle::EndEdit() {
  std::shared_ptr<ImgMask> mask = m_pEditMask.lock();
  std::shared_ptr<ImgFile> file = m_pFile.lock();
  if (!mask || !file) return;
  RECT unused{0, 0, 0, 0};
  file->LockUpdateData();
  file->Update(nullptr, &unused);
  file->ClearUpdateData();
  file->UnlockUpdateData();
  if (m_pEditNode) m_pEditNode->m_IsFixed = true;
  PushWholeFileRecord(file);
}
