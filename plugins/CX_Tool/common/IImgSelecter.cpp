/*
 * Ties the look of the active document's selection to whether the tool is selected: tinted on
 * selection, outlined on deselection, both through ShowSelectionAs. A document switch outlines the
 * old document and reuses OnSelect for the new one.
 */
#include "IImgSelecter.h"

#include "SelectionMenu.h"
#include "canvex/Canvex.h"
#include "canvex/ImgFile.h"

void IImgSelecter::OnMouseRButtonUp(unsigned, POINT*) { ShowSelectionMenu(m_pCanvex); }

void IImgSelecter::OnSelect() {
  if (!m_pCanvex) return;
  if (std::shared_ptr<ImgFile> file = m_pCanvex->GetActiveFile()) ShowSelectionAs(*file, MASK_DRAW_TYPE_TINT);
}

void IImgSelecter::OnNeutral() {
  // Comes before the null check so that listening ends even without a facade.
  m_Listening.Drop();
  if (!m_pCanvex) return;
  if (std::shared_ptr<ImgFile> file = m_pCanvex->GetActiveFile()) ShowSelectionAs(*file, MASK_DRAW_TYPE_OUTLINE);
}

void IImgSelecter::SetCanvex(Canvex* pCanvex) {
  m_Listening.Listen(pCanvex);
  ICXTool::SetCanvex(pCanvex);
}

void IImgSelecter::OnChangeActiveFile(std::shared_ptr<ImgFile> pNewFile, std::shared_ptr<ImgFile> pOldFile) {
  // Redrawn as well: the document left may stay in sight beside the new one.
  if (pOldFile) ShowSelectionAs(*pOldFile, MASK_DRAW_TYPE_OUTLINE);
  if (pNewFile) OnSelect();
}
