/*
 * Turns pointer movement in the window into a shift of the active document's view position. A
 * press stores the pointer position; each drag step measures the distance from the stored
 * position, converts it to document units, applies it and stores the new position. The release
 * moves nothing and only queues another whole-file update.
 */
#include "Glidepan.h"

#include <cmath>
#include <cstring>
#include <numbers>

#include <opencv2/imgproc.hpp>

#include "ToolButtonImg.h"
#include "ToolExports.h"
#include "ToolUpdate.h"
#include "canvex/Canvex.h"
#include "canvex/ImgFile.h"

Glidepan::Glidepan() {
  std::strcpy(m_name, "Glidepan");
  std::strcpy(m_display_name, "表示位置平行移動");
}

Glidepan::~Glidepan() = default;

void Glidepan::OnMouseLButtonDown(unsigned, _CX_INPUT_DATA* lpd) {
  m_BeforeX = lpd->x;
  m_BeforeY = lpd->y;
}

void Glidepan::OnMouseLDrag(unsigned, _CX_INPUT_DATA* lpd) {
  std::shared_ptr<ImgFile> file = m_pCanvex ? m_pCanvex->GetActiveFile() : nullptr;
  if (!file) return;
  cv::Point2d pos;
  file->GetViewPos(&pos);
  const double scale = file->GetViewSize() / 100.0;
  const double a = file->GetSpindial() * std::numbers::pi / 180.0;
  const double dx = (lpd->x - m_BeforeX) / scale;
  const double dy = (lpd->y - m_BeforeY) / scale;
  // Turns the step by the view angle, after the zoom has been divided out. At a view size of 200 a
  // step of 10 pixels to the right is dx = 5; at 90 degrees that gives u = 0 and v = 5.
  const double u = std::cos(a) * dx - std::sin(a) * dy;
  const double v = std::sin(a) * dx + std::cos(a) * dy;
  pos.x = file->IsSidewend() ? pos.x - u : pos.x + u;
  pos.y = file->IsTopwend() ? pos.y - v : pos.y + v;
  file->SetViewPos(&pos);
  m_BeforeX = lpd->x;
  m_BeforeY = lpd->y;
  PushWholeFileUpdate(*file);
}

void Glidepan::OnMouseLButtonUp(unsigned, _CX_INPUT_DATA*) {
  std::shared_ptr<ImgFile> file = m_pCanvex ? m_pCanvex->GetActiveFile() : nullptr;
  if (file) PushWholeFileUpdate(*file);
}

cv::Mat Glidepan::GetButtonImg() {
  // A cross of four arrows: the view slides in any direction.
  m_hButtonImg = MakeToolButtonImg([](cv::Mat& f, const cv::Scalar& ink) {
    const cv::Point c(f.cols / 2, f.rows / 2);
    const cv::Point ends[4] = {{c.x - 9, c.y}, {c.x + 9, c.y}, {c.x, c.y - 9}, {c.x, c.y + 9}};
    for (const cv::Point& e : ends) cv::arrowedLine(f, c, e, ink, 1, cv::LINE_8, 0, 0.35);
  });
  return m_hButtonImg;
}

CX_TOOL_EXPORTS(new Glidepan())
