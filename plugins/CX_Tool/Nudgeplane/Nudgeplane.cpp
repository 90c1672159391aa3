#include "Nudgeplane.h"

#include <cstring>

#include <opencv2/imgproc.hpp>

#include "ToolButtonImg.h"
#include "ToolExports.h"
#include "canvex/Canvex.h"
#include "canvex/IImgLayer.h"
#include "canvex/ImgFile.h"
#include "canvex/ImgFileHandleMG.h"
#include "canvex/NudgeplaneHandle.h"

Nudgeplane::Nudgeplane() {
  std::strcpy(m_name, "Nudgeplane");
  std::strcpy(m_display_name, "レイヤー平行移動");
}

Nudgeplane::~Nudgeplane() = default;

void Nudgeplane::OnMouseLButtonDown(unsigned, _CX_INPUT_DATA* lpd) {
  m_MoveX = m_MoveY = 0;
  m_BeforeX = static_cast<int>(lpd->x);
  m_BeforeY = static_cast<int>(lpd->y);
  m_pHandle = nullptr;
  std::shared_ptr<ImgFile> file = m_pCanvex ? m_pCanvex->GetActiveFile() : nullptr;
  if (!file) return;
  m_pLayer = file->GetSelectLayer().lock();
  if (!m_pLayer) return;
  auto* handle = dynamic_cast<NudgeplaneHandle*>(file->CreateImgFileHandle(IFH_NUDGEPLANE));
  if (!handle) return;
  std::strcpy(handle->m_HandleName, "レイヤー平行移動");
  m_pHandle = handle;
  file->DoImgFileHandle(handle);  // a group: recorded, moves nothing
}

void Nudgeplane::OnMouseLDrag(unsigned, _CX_INPUT_DATA* lpd) {
  std::shared_ptr<ImgFile> file = m_pCanvex ? m_pCanvex->GetActiveFile() : nullptr;
  if (!file) return;
  m_pLayer = file->GetSelectLayer().lock();
  if (m_pLayer) Step(lpd);
  m_BeforeX = static_cast<int>(lpd->x);
  m_BeforeY = static_cast<int>(lpd->y);
}

void Nudgeplane::OnMouseLButtonUp(unsigned, _CX_INPUT_DATA* lpd) {
  std::shared_ptr<ImgFile> file = m_pCanvex ? m_pCanvex->GetActiveFile() : nullptr;
  if (!file) return;
  m_pLayer = file->GetSelectLayer().lock();
  if (!m_pLayer || !m_pHandle || m_pHandle->m_pShiftLayer.expired()) {
    m_pHandle = nullptr;
    return;
  }
  Step(lpd);
  m_pHandle->EndMove();
  m_pHandle->PushWholeUpdate();
  m_pHandle = nullptr;
}

void Nudgeplane::Step(const _CX_INPUT_DATA* lpd) {
  // Only the entry's own layer moves (a group selected at the press has none).
  if (!m_pHandle || m_pHandle->m_pShiftLayer.expired()) return;
  m_MoveX += static_cast<int>(lpd->x - m_BeforeX);
  m_MoveY += static_cast<int>(lpd->y - m_BeforeY);
  m_pHandle->SetMove(m_MoveX, m_MoveY);
  m_pHandle->PushWholeUpdate();
}

cv::Mat Nudgeplane::GetButtonImg() {
  // Two stacked sheets, the upper one shifted, with an arrow.
  m_hButtonImg = MakeToolButtonImg([](cv::Mat& f, const cv::Scalar& ink) {
    cv::rectangle(f, cv::Rect(9, 8, 14, 11), ink, 1);
    cv::rectangle(f, cv::Rect(15, 4, 14, 11), ink, 1);
    cv::arrowedLine(f, cv::Point(24, 20), cv::Point(34, 20), ink, 1, cv::LINE_8, 0, 0.4);
  });
  return m_hButtonImg;
}

CX_TOOL_EXPORTS(new Nudgeplane())
