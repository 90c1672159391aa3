#include "Ovalpick.h"

#include <cmath>
#include <cstring>
#include <numbers>

#include <opencv2/imgproc.hpp>

#include "SelectionMenu.h"
#include "ToolButtonImg.h"
#include "ToolExports.h"
#include "canvex/Canvex.h"
#include "canvex/EditMaskHandle.h"
#include "canvex/ImgFile.h"
#include "canvex/ImgFileHandleMG.h"
#include "tesselkit/TskRect.h"

namespace {
constexpr unsigned kKeyEnter = 13;
constexpr const char* kDisplayName = "楕円画像選択";
constexpr int kOvalSteps = 72;  // points of the ellipse drawn over a turned view

// Whether the rectangle's window corners (top-left, top-right, bottom-right,
// bottom-left) keep to the window's axes: no turn, or a quarter turn.
bool UprightInWindow(const cv::Point2d (&c)[4]) {
  constexpr double kEps = 1e-6;
  auto same = [](double a, double b) { return std::abs(a - b) < kEps; };
  return (same(c[0].y, c[1].y) && same(c[0].x, c[3].x)) || (same(c[0].x, c[1].x) && same(c[0].y, c[3].y));
}
}  // namespace

Ovalpick::Ovalpick() {
  std::strcpy(m_name, "Ovalpick");
  std::strcpy(m_display_name, kDisplayName);
}

Ovalpick::~Ovalpick() = default;

void Ovalpick::OnDraw(HDC hdc) {
  IMakeRect::OnDraw(hdc);
  const std::shared_ptr<ImgFile> file = OverlayFile(hdc);
  if (!file || !HasRect()) return;
  const RECT img = GetMakeRect();
  const double l = img.left, t = img.top, r = img.right, b = img.bottom;
  cv::Point2d corner[4] = {{l, t}, {r, t}, {r, b}, {l, b}};
  file->ConvertPosImgToWnd(corner, corner, 4);
  const CXPen old = hdc->SelectPen(m_Pen);
  if (UprightInWindow(corner)) {
    RECT wnd;
    file->ConvertPosImgToWnd(&img, &wnd);
    hdc->Ellipse(wnd);
  } else {
    // The view is turned by other than a quarter: the ellipse Enter adds
    // turns with the canvas, and the window's upright ellipse inscribed in
    // the rectangle's bounds would show another shape. Drawn through points
    // of the ellipse itself.
    cv::Point2d p[kOvalSteps];
    const double cx = (l + r) / 2, cy = (t + b) / 2, ax = (r - l) / 2, ay = (b - t) / 2;
    for (int i = 0; i < kOvalSteps; ++i) {
      const double a = 2 * std::numbers::pi * i / kOvalSteps;
      p[i] = cv::Point2d(cx + ax * std::cos(a), cy + ay * std::sin(a));
    }
    file->ConvertPosImgToWnd(p, p, kOvalSteps);
    POINT line[kOvalSteps + 1];
    for (int i = 0; i < kOvalSteps; ++i) {
      line[i] = POINT{static_cast<int32_t>(std::lround(p[i].x)), static_cast<int32_t>(std::lround(p[i].y))};
    }
    line[kOvalSteps] = line[0];
    hdc->Polyline(line, kOvalSteps + 1);
  }
  hdc->SelectPen(old);
}

void Ovalpick::OnMouseRButtonUp(unsigned, POINT*) { ShowSelectionMenu(m_pCanvex); }

void Ovalpick::OnKeyboardDown(unsigned nChar, unsigned) {
  if (nChar == kKeyEnter && HasRect()) Commit();
}

void Ovalpick::Commit() {
  // The ellipse belongs to the document it was drawn on, active or not.
  const std::shared_ptr<ImgFile> file = DrawFile();
  if (!file || !file->GetSelectMask()) return;  // the rectangle stays
  auto* handle = dynamic_cast<EditMaskHandle*>(file->CreateImgFileHandle(IFH_EDIT_MASK));
  if (!handle) return;
  handle->SetHandleName(kDisplayName);
  const RECT r = GetMakeRect();
  ClearRect();
  EditNode* node = handle->CreateEditNode(&r);  // "add ": the ellipse joins the selection
  if (node) {
    IplExtFillEllipseMask(&node->m_OverImg, 255, r.left - node->m_NodeRect.left, r.top - node->m_NodeRect.top,
                          r.right - r.left, r.bottom - r.top);
  }
  // No history entry for an ellipse without a pixel on the canvas (a click
  // without a drag, or a rectangle beside the canvas). The node is not
  // queued anywhere yet, so it can be painted before the entry is recorded.
  if (!node || node->m_OverImg.GetBlockCount() == 0) {
    file->ReleaseImgFileHandle(handle);
    return;
  }
  // Only the node's part of the rectangle can change: a rectangle dragged far
  // beyond the canvas at a low zoom would otherwise queue millions of empty
  // blocks for the update.
  RECT changed;
  AndRect(&r, &node->m_NodeRect, &changed);
  file->DoImgFileHandle(handle);
  handle->PushEditNode(&changed);
  handle->EndEdit();
}

void Ovalpick::OnSelect() {
  IMakeRect::OnSelect();
  if (const std::shared_ptr<ImgFile> file = ActiveFile()) ShowSelectionAs(*file, MASK_DRAW_TYPE_TINT);
}

void Ovalpick::OnNeutral() {
  m_Listening.Drop();
  if (const std::shared_ptr<ImgFile> file = ActiveFile()) ShowSelectionAs(*file, MASK_DRAW_TYPE_OUTLINE);
}

void Ovalpick::SetCanvex(Canvex* pCanvex) {
  m_Listening.Listen(pCanvex);
  IMakeRect::SetCanvex(pCanvex);
}

void Ovalpick::OnChangeActiveFile(std::shared_ptr<ImgFile> pNewFile, std::shared_ptr<ImgFile> pOldFile) {
  // The tint belongs to the document at hand: left tinted, the other
  // document would keep it under any tool picked there later.
  if (pOldFile) ShowSelectionAs(*pOldFile, MASK_DRAW_TYPE_OUTLINE);
  if (pNewFile) ShowSelectionAs(*pNewFile, MASK_DRAW_TYPE_TINT);
}

cv::Mat Ovalpick::GetButtonImg() {
  // A dashed ellipse: an elliptical selection.
  m_hButtonImg = MakeToolButtonImg([](cv::Mat& f, const cv::Scalar& ink) {
    for (int a = 0; a < 360; a += 30) cv::ellipse(f, cv::Point(21, 13), cv::Size(12, 8), 0, a, a + 18, ink, 1, cv::LINE_AA);
  });
  return m_hButtonImg;
}

CX_TOOL_EXPORTS(new Ovalpick())
