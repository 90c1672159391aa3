/*
 * Keeps a user-drawn rectangle as a 3 by 3 grid of handles in document pixels. A press decides
 * whether the following drag pulls a handle, shifts the whole grid or sizes a new rectangle; the
 * drag then applies pointer differences to the grid. Drawing and hit testing convert the handles
 * to window pixels through the document. Input and drawing share the grid under m_Lock, which is
 * not recursive, so code holding it must call MakeRectLocked, not GetMakeRect.
 */
#include "IMakeRect.h"

#include <algorithm>
#include <cmath>

#include "canvex/Canvex.h"
#include "canvex/ImgFile.h"

namespace {

// Hit-test order: the corners, then the edge middles.
constexpr int kHitOrder[8][2] = {{0, 0}, {0, 2}, {2, 0}, {2, 2}, {1, 0}, {0, 1}, {2, 1}, {1, 2}};
// The outline through the eight outer handles.
constexpr int kOutline[8][2] = {{0, 0}, {1, 0}, {2, 0}, {2, 1}, {2, 2}, {1, 2}, {0, 2}, {0, 1}};

// Works in either order, as edges swap sides when a drag crosses over: Mid(30, 10) is 20 / 2 + 10
// = 20.
double Mid(double a, double b) { return std::abs(a - b) / 2 + std::min(a, b); }

POINT ToPoint(const cv::Point2d& p) {
  return POINT{static_cast<int32_t>(std::lround(p.x)), static_cast<int32_t>(std::lround(p.y))};
}

}  // namespace

std::shared_ptr<ImgFile> IMakeRect::ActiveFile() const { return m_pCanvex ? m_pCanvex->GetActiveFile() : nullptr; }

std::shared_ptr<ImgFile> IMakeRect::DrawFile() const {
  std::weak_ptr<ImgFile> file;
  {
    std::lock_guard<std::mutex> g(m_Lock);
    file = m_DrawFile;
  }
  return file.lock();
}

std::shared_ptr<ImgFile> IMakeRect::OverlayFile(HDC hdc) const {
  std::shared_ptr<ImgFile> file = DrawFile();
  if (!hdc || !file) return nullptr;
  const void* shown = hdc->ShownDocument();
  return shown == nullptr || shown == file.get() ? file : nullptr;
}

bool IMakeRect::HasRect() const {
  std::lock_guard<std::mutex> g(m_Lock);
  return m_IsRect;
}

void IMakeRect::ClearRect() {
  std::lock_guard<std::mutex> g(m_Lock);
  m_IsRect = false;
}

RECT IMakeRect::GetMakeRect() const {
  std::lock_guard<std::mutex> g(m_Lock);
  return MakeRectLocked();
}

// Expects m_Lock to be held. Extremes over all four corners keep left from exceeding right after a
// drag has crossed over: corners at x 50.9 and 10.7 give left 10 and right 50.
RECT IMakeRect::MakeRectLocked() const {
  const cv::Point2d& a = m_Handles[0][0];
  const cv::Point2d& b = m_Handles[0][2];
  const cv::Point2d& c = m_Handles[2][0];
  const cv::Point2d& d = m_Handles[2][2];
  const double l = std::min({a.x, b.x, c.x, d.x, 32767.0});
  const double t = std::min({a.y, b.y, c.y, d.y, 32767.0});
  const double r = std::max({a.x, b.x, c.x, d.x, 0.0});
  const double btm = std::max({a.y, b.y, c.y, d.y, 0.0});
  // Far below the canvas the cast would overflow: such a rectangle selects nothing anyway.
  auto cast = [](double v) { return static_cast<int32_t>(std::clamp(v, -1e9, 1e9)); };
  return RECT{cast(l), cast(t), cast(r), cast(btm)};
}

// Expects m_Lock to be held and the point in document coordinates. On a miss row and col are left
// untouched.
bool IMakeRect::HitHandle(const ImgFile* file, cv::Point2d point, int* row, int* col) const {
  if (file) file->ConvertPosImgToWnd(&point, &point);
  for (const auto& rc : kHitOrder) {
    cv::Point2d h = m_Handles[rc[0]][rc[1]];
    if (file) file->ConvertPosImgToWnd(&h, &h);
    if (std::abs(point.x - h.x) <= kHandleHalf && std::abs(point.y - h.y) <= kHandleHalf) {
      *row = rc[0];
      *col = rc[1];
      return true;
    }
  }
  return false;
}

void IMakeRect::OnMouseLButtonDown(unsigned nFlags, _CX_INPUT_DATA* lpd) {
  if (!lpd) return;
  const std::shared_ptr<ImgFile> file = ActiveFile();
  const cv::Point2d p(lpd->x, lpd->y);
  std::lock_guard<std::mutex> g(m_Lock);
  // A rectangle drawn on another document is neither hit nor moved here:
  // its handles are in that document's pixels. The press starts a new one.
  const bool own_rect = m_IsRect && m_DrawFile.lock() == file;
  // Set only after own_rect is worked out, since that test needs the document of the previous
  // press.
  m_DrawFile = file;
  m_Flags = nFlags;
  m_Last = p;
  m_MoveRest = cv::Point2d(0, 0);
  if (own_rect) {
    m_IsMove = false;
    // Cleared first because HitHandle writes nothing on a miss, and a leftover handle would turn
    // the coming move into a resize.
    m_HeldRow = m_HeldCol = kNone;
    if (HitHandle(file.get(), p, &m_HeldRow, &m_HeldCol)) return;
    const RECT r = MakeRectLocked();
    if (r.left <= p.x && p.x <= r.right && r.top <= p.y && p.y <= r.bottom) {
      m_IsMove = true;
      return;
    }
  }
  // A new rectangle; the drag sizes it by its far corner.
  m_IsRect = true;
  m_IsMove = false;
  for (auto& row : m_Handles)
    for (cv::Point2d& h : row) h = p;
  // All nine handles sit on the press point here, so corner 0,0 stays there while the drag pulls
  // corner 2,2.
  m_HeldRow = m_HeldCol = 2;
}

void IMakeRect::OnSelect() {
  // There it would not show, yet Enter would add it to a document out of sight.
  if (DrawFile() != ActiveFile()) ClearRect();
}

void IMakeRect::OnMouseLButtonUp(unsigned, _CX_INPUT_DATA*) {
  std::lock_guard<std::mutex> g(m_Lock);
  if (m_IsRect) m_HeldRow = m_HeldCol = kNone;
}

void IMakeRect::OnMouseLDrag(unsigned, _CX_INPUT_DATA* lpd) {
  if (!lpd) return;
  const cv::Point2d p(lpd->x, lpd->y);
  std::lock_guard<std::mutex> g(m_Lock);
  if (!m_IsRect) return;
  if (m_HeldRow != kNone) {
    ResizeByHandle(p.x - m_Last.x, p.y - m_Last.y);
  } else if (m_IsMove) {
    // With two drags of 0.6 pixels, the first moves nothing and keeps 0.6; the second reaches 1.2,
    // moves the grid by 1 and keeps 0.2.
    m_MoveRest += p - m_Last;
    const cv::Point2d step(std::trunc(m_MoveRest.x), std::trunc(m_MoveRest.y));
    m_MoveRest -= step;
    for (auto& row : m_Handles)
      for (cv::Point2d& h : row) h += step;
  }
  m_Last = p;
}

// Expects m_Lock and a held handle other than the centre. An edge handle shifts one row or column,
// a corner both, and the middles are then recomputed. Pulling corner 2,2 by (4, 6) moves column 2
// by 4 and row 2 by 6, so the middle column follows by 2 and the middle row by 3.
void IMakeRect::ResizeByHandle(double dx, double dy) {
  const int r = m_HeldRow, c = m_HeldCol;
  if (c == 1) {
    for (cv::Point2d& h : m_Handles[r]) h.y += dy;
  } else if (r == 1) {
    for (auto& row : m_Handles) row[c].x += dx;
  } else {
    for (cv::Point2d& h : m_Handles[r]) h.y += dy;
    for (auto& row : m_Handles) row[c].x += dx;
  }
  if (r != 1) {
    for (int k = 0; k < 3; ++k) m_Handles[1][k].y = Mid(m_Handles[0][k].y, m_Handles[2][k].y);
  }
  if (c != 1) {
    for (auto& row : m_Handles) row[1].x = Mid(row[0].x, row[2].x);
  }
}

void IMakeRect::OnDraw(HDC hdc) {
  const std::shared_ptr<ImgFile> file = OverlayFile(hdc);
  if (!file) return;
  cv::Point2d wnd[3][3];
  {
    // Only the copy is made under the lock, so pointer input does not wait for the conversion and
    // drawing calls below.
    std::lock_guard<std::mutex> g(m_Lock);
    if (!m_IsRect) return;
    for (int r = 0; r < 3; ++r)
      for (int c = 0; c < 3; ++c) wnd[r][c] = m_Handles[r][c];
  }
  file->ConvertPosImgToWnd(&wnd[0][0], &wnd[0][0], 9);
  const CXPen old = hdc->SelectPen(m_Pen);
  POINT outline[9];
  for (int i = 0; i < 8; ++i) outline[i] = ToPoint(wnd[kOutline[i][0]][kOutline[i][1]]);
  outline[8] = outline[0];
  hdc->Polyline(outline, 9);
  const int half = static_cast<int>(kHandleHalf);
  for (auto& row : wnd)
    for (const cv::Point2d& h : row) {
      const POINT p = ToPoint(h);
      hdc->Rectangle(RECT{p.x - half, p.y - half, p.x + half, p.y + half});
    }
  hdc->SelectPen(old);
}
