#include "Rubpick.h"

#include <cstring>

#include <opencv2/imgproc.hpp>

#include "BrushSpacing.h"
#include "StampNodeDab.h"
#include "ToolButtonImg.h"
#include "ToolExports.h"
#include "canvex/CXEMBrush.h"
#include "canvex/Canvex.h"
#include "canvex/EditMaskHandle.h"
#include "canvex/ImgFile.h"
#include "canvex/ImgFileHandleMG.h"
#include "canvex/SynthFourCC.h"

namespace {
constexpr const char* kDisplayName = "画像選択消しゴム";
}  // namespace

Rubpick::Rubpick() {
  std::strcpy(m_name, "Rubpick");
  std::strcpy(m_display_name, kDisplayName);
}

Rubpick::~Rubpick() = default;

double Rubpick::GetReviseStepSize(_CX_INPUT_DATA* lpd) { return BrushDabSpacing(m_pCanvex, lpd); }

void Rubpick::OnMouseLButtonDown(unsigned, _CX_INPUT_DATA* lpd) {
  std::shared_ptr<ImgFile> file = m_pCanvex ? m_pCanvex->GetActiveFile() : nullptr;
  if (!file || !file->GetSelectMask()) return;
  auto* handle = dynamic_cast<EditMaskHandle*>(file->CreateImgFileHandle(IFH_EDIT_MASK));
  if (!handle) return;
  handle->SetHandleName(kDisplayName);
  file->DoImgFileHandle(handle);  // a mask edit always records
  m_pEditHandle = handle;
  const cv::Size canvas = file->GetImgSize();
  const RECT whole{0, 0, canvas.width, canvas.height};
  EditNode* node = handle->CreateEditNode(&whole);
  if (!node) return;
  node->m_SynthFourCC = SYNTH_FOURCC_SUB;  // lowers the mask, clamped at 0
  node->m_BltRect = RECT{0, 0, 0, 0};
  m_IsStroking = true;
  // Every stroke starts with a dab, however close it lies to the last one.
  if (std::shared_ptr<CXBrush> brush = m_pCanvex->GetSelectBrush()) brush->ClearPrevDrawPt();
  Dab(lpd);
}

void Rubpick::OnMouseLDrag(unsigned, _CX_INPUT_DATA* lpd) {
  if (m_IsStroking) Dab(lpd);
}

void Rubpick::OnMouseLButtonUp(unsigned, _CX_INPUT_DATA*) {
  if (!m_IsStroking) return;
  m_IsStroking = false;
  if (m_pEditHandle) m_pEditHandle->EndEdit();
}

void Rubpick::Dab(const _CX_INPUT_DATA* lpd) {
  if (!m_pCanvex || !lpd || !m_pEditHandle || !m_pEditHandle->m_pEditNode) return;
  std::shared_ptr<ImgFile> file = m_pCanvex->GetActiveFile();
  std::shared_ptr<ImgMask> mask = m_pEditHandle->m_pEditMask.lock();
  if (!file || !mask || file->GetSelectMask() != mask) return;
  std::shared_ptr<CXBrush> brush = m_pCanvex->GetSelectBrush();
  if (!brush) return;
  // Round and picture brushes alike.
  RECT rc = StampNodeDab(*mask, *m_pEditHandle->m_pEditNode, *brush, TskPixel32{}, *lpd);
  if (rc.top != rc.bottom) m_pEditHandle->PushEditNode(&rc);
}

void Rubpick::OnSelect() {
  if (m_pCanvex) m_pCanvex->SetCXCursor(CX_CURSOR_BRUSH);
  IImgSelecter::OnSelect();
}

void Rubpick::OnNeutral() {
  if (m_pCanvex) m_pCanvex->SetCXCursor(CX_CURSOR_NORMAL);
  IImgSelecter::OnNeutral();
}

cv::Mat Rubpick::GetButtonImg() {
  // A dashed selection frame with an eraser block crossing its corner.
  m_hButtonImg = MakeToolButtonImg([](cv::Mat& f, const cv::Scalar& ink) {
    for (int x = 8; x < 28; x += 4) {
      cv::line(f, cv::Point(x, 5), cv::Point(x + 1, 5), ink);
      cv::line(f, cv::Point(x, 19), cv::Point(x + 1, 19), ink);
    }
    for (int y = 5; y < 20; y += 4) {
      cv::line(f, cv::Point(8, y), cv::Point(8, y + 1), ink);
      cv::line(f, cv::Point(28, y), cv::Point(28, y + 1), ink);
    }
    const cv::Point eraser[4] = {{24, 12}, {33, 12}, {30, 22}, {21, 22}};
    cv::fillConvexPoly(f, eraser, 4, ink, cv::LINE_AA);
  });
  return m_hButtonImg;
}

CX_TOOL_EXPORTS(new Rubpick())
