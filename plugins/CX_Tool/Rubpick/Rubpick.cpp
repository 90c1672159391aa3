/*
 * Runs a brush stroke that lowers the selection mask of the active document. A press opens an edit
 * handle on the mask, gives it one node in subtracting mode and lays the first dab; drags add dabs
 * and the release ends the stroke. Press, drag and release share m_Stroke, and Dab() fetches the
 * handle, node and mask through it each time, so it does nothing once the stroke is gone.
 */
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
  // Ends a stroke left open before the checks below can return, so that a press on a document
  // without a mask leaves no old stroke for the drags.
  m_Stroke.End();
  std::shared_ptr<ImgFile> file = m_pCanvex ? m_pCanvex->GetActiveFile() : nullptr;
  if (!file || !file->GetSelectMask()) return;
  auto* handle = dynamic_cast<EditMaskHandle*>(file->CreateImgFileHandle(IFH_EDIT_MASK));
  if (!handle) return;
  handle->SetHandleName(kDisplayName);
  // A mask edit always records.
  if (!m_Stroke.Begin(file, handle, [](ImgFileHandle& h) { static_cast<EditMaskHandle&>(h).EndEdit(); })) return;
  const cv::Size canvas = file->GetImgSize();
  const RECT whole{0, 0, canvas.width, canvas.height};
  // The node is asked for over the entire canvas, as the stroke may wander anywhere before the
  // release; an 800 by 600 image gives the rectangle 0, 0, 800, 600.
  EditNode* node = handle->CreateEditNode(&whole);
  if (!node) {
    m_Stroke.End();
    return;
  }
  node->m_SynthFourCC = SYNTH_FOURCC_SUB;  // lowers the mask, clamped at 0
  node->m_BltRect = RECT{0, 0, 0, 0};
  if (std::shared_ptr<CXBrush> brush = m_pCanvex->GetSelectBrush()) ForgetLastDab(*brush);
  Dab(lpd);
}

void Rubpick::OnMouseLDrag(unsigned, _CX_INPUT_DATA* lpd) { Dab(lpd); }

void Rubpick::OnMouseLButtonUp(unsigned, _CX_INPUT_DATA*) { m_Stroke.End(); }

void Rubpick::Dab(const _CX_INPUT_DATA* lpd) {
  auto* handle = m_Stroke.Get<EditMaskHandle>();
  if (!m_pCanvex || !lpd || !handle || !handle->m_pEditNode) return;
  // Points are in the active document's coordinates: only its own stroke takes them.
  if (m_pCanvex->GetActiveFile() != m_Stroke.File()) return;
  // The handle refers to the mask weakly, so the mask may be gone by now; the dab is then dropped.
  std::shared_ptr<ImgMask> mask = handle->m_pEditMask.lock();
  if (!mask) return;
  std::shared_ptr<CXBrush> brush = m_pCanvex->GetSelectBrush();
  if (!brush) return;
  // Round and picture brushes alike.
  RECT rc = StampNodeDab(*mask, *handle->m_pEditNode, *brush, TskPixel32{}, *lpd);
  // Equal top and bottom mean that the dab has no area to update, so only a rectangle with some
  // height is queued.
  if (rc.top != rc.bottom) handle->PushEditNode(&rc);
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
