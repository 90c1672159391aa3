#include "Nudgeplane.h"

#include <cmath>
#include <cstring>

#include <opencv2/imgproc.hpp>

#include "ToolButtonImg.h"
#include "ToolExports.h"
#include "canvex/Canvex.h"
#include "canvex/IImgLayer.h"
#include "canvex/ImgFile.h"
#include "canvex/ImgFileHandleMG.h"
#include "canvex/NudgeplaneHandle.h"

namespace {

// The pixel a pointer coordinate lies in (floor, not truncation: -0.5 lies in
// pixel -1, and 3.5 reached from the left lies in pixel 3, as from the right),
// kept far inside int.
int PixelOf(double v) {
  constexpr double kLimit = 1 << 30;
  if (!(v > -kLimit)) return -(1 << 30);
  if (v >= kLimit) return 1 << 30;
  return static_cast<int>(std::floor(v));
}

}  // namespace

Nudgeplane::Nudgeplane() {
  std::strcpy(m_name, "Nudgeplane");
  std::strcpy(m_display_name, "レイヤー平行移動");
}

Nudgeplane::~Nudgeplane() = default;

void Nudgeplane::OnMouseLButtonDown(unsigned, _CX_INPUT_DATA* lpd) {
  m_Drag.End();
  m_MoveX = m_MoveY = 0;
  m_BeforeX = PixelOf(lpd->x);
  m_BeforeY = PixelOf(lpd->y);
  std::shared_ptr<ImgFile> file = m_pCanvex ? m_pCanvex->GetActiveFile() : nullptr;
  if (!file) return;
  m_pLayer = file->GetSelectLayer().lock();
  if (!m_pLayer) return;
  auto* handle = dynamic_cast<NudgeplaneHandle*>(file->CreateImgFileHandle(IFH_NUDGEPLANE));
  if (!handle) return;
  std::strcpy(handle->m_HandleName, "レイヤー平行移動");
  // A group: recorded, moves nothing. The drag ends with the layer grown to
  // the canvas where it stands.
  m_Drag.Begin(file, handle, [](ImgFileHandle& h) {
    auto& move = static_cast<NudgeplaneHandle&>(h);
    move.EndMove();
    move.PushWholeUpdate();
  });
}

void Nudgeplane::OnMouseLDrag(unsigned, _CX_INPUT_DATA* lpd) {
  std::shared_ptr<ImgFile> file = m_pCanvex ? m_pCanvex->GetActiveFile() : nullptr;
  if (!file) return;
  m_pLayer = file->GetSelectLayer().lock();
  if (m_pLayer) Step(lpd);
  m_BeforeX = PixelOf(lpd->x);
  m_BeforeY = PixelOf(lpd->y);
}

void Nudgeplane::OnMouseLButtonUp(unsigned, _CX_INPUT_DATA* lpd) {
  std::shared_ptr<ImgFile> file = m_pCanvex ? m_pCanvex->GetActiveFile() : nullptr;
  if (!file) return;
  m_pLayer = file->GetSelectLayer().lock();
  if (m_pLayer) Step(lpd);
  m_Drag.End();
}

void Nudgeplane::Step(const _CX_INPUT_DATA* lpd) {
  // Only the open drag's own layer moves, on the document it began on.
  auto* handle = m_Drag.Get<NudgeplaneHandle>();
  if (!handle || !m_pCanvex || m_pCanvex->GetActiveFile() != m_Drag.File()) return;
  // The layer moves by the pixels the pointer crossed, so it stays under the
  // pointer however the drag turns back or crosses the canvas edge.
  m_MoveX += PixelOf(lpd->x) - m_BeforeX;
  m_MoveY += PixelOf(lpd->y) - m_BeforeY;
  handle->SetMove(m_MoveX, m_MoveY);
  handle->PushWholeUpdate();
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
