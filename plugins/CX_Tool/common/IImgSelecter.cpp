#include "IImgSelecter.h"

#include "SelectionMenu.h"
#include "canvex/Canvex.h"
#include "canvex/ImgFile.h"

IImgSelecter::~IImgSelecter() { StopListening(); }

void IImgSelecter::OnMouseRButtonUp(unsigned, POINT*) { ShowSelectionMenu(m_pCanvex); }

void IImgSelecter::OnSelect() {
  if (!m_pCanvex) return;
  if (std::shared_ptr<ImgFile> file = m_pCanvex->GetActiveFile()) ShowSelectionAs(*file, MASK_DRAW_TYPE_TINT);
}

void IImgSelecter::OnNeutral() {
  StopListening();
  if (!m_pCanvex) return;
  if (std::shared_ptr<ImgFile> file = m_pCanvex->GetActiveFile()) ShowSelectionAs(*file, MASK_DRAW_TYPE_OUTLINE);
}

void IImgSelecter::SetCanvex(Canvex* pCanvex) {
  if (m_pListenedCanvex != pCanvex) {
    StopListening();
    if (pCanvex) {
      pCanvex->AddEventListener(this);
      m_pListenedCanvex = pCanvex;
    }
  }
  ICXTool::SetCanvex(pCanvex);
}

void IImgSelecter::OnChangeActiveFile(std::shared_ptr<ImgFile> pNewFile, std::shared_ptr<ImgFile> pOldFile) {
  if (pOldFile) pOldFile->SetMaskDrawType(MASK_DRAW_TYPE_OUTLINE);
  if (pNewFile) OnSelect();
}

void IImgSelecter::StopListening() {
  if (!m_pListenedCanvex) return;
  m_pListenedCanvex->DeleteEventListener(this);
  m_pListenedCanvex = nullptr;
}
