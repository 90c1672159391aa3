// The document's view state: zoom, rotation, mirroring, position, the
// image-to-window matrix and the conversions through it.
#include <algorithm>
#include <cmath>

#include "canvex/ImgFile.h"
#include "document/ImgFileEvents.h"
#include "document/ViewMath.h"

namespace {

// Zoom percentages in ascending order. UpViewSize and DownViewSize take the first match from
// either end, so a new step must be put in its sorted place.
constexpr int kZoomSteps[] = {1,   2,   3,   4,   6,   8,    12,   16,   25,   33,   50,  66,
                              100, 150, 200, 300, 400, 600, 800, 1200, 1600, 2400, 3200};

}  // namespace

// Copies the view fields under one lock, so the matrix and the values it was built from belong
// together. m_ViewMutex is not recursive: a caller must not hold it, and that goes for the
// conversions below too, which start with this call.
ImgFile::ViewState ImgFile::GetViewState() const {
  std::lock_guard<std::mutex> g(m_ViewMutex);
  ViewState v;
  v.size = m_ViewSize;
  v.rot = m_ViewRot;
  v.pos = m_ViewPos;
  v.center = m_ViewRotCenter;
  v.flip_h = m_IsViewFlipH;
  v.flip_v = m_IsViewFlipV;
  v.has_matrix = m_HasTransformMat;
  v.matrix = m_TransformMat;
  v.client = m_DrawWndClientRect;
  return v;
}

void ImgFile::UpdateTransformMat() {
  // Called with m_ViewMutex held. The display image is replaced only on the
  // GUI thread, which is the thread calling here.
  if (!m_DisplayImg || !m_HasTransformMat) return;
  m_TransformMat = document_detail::ViewMatrix(m_ViewSize, m_ViewRot, m_ViewRotCenter, m_ViewPos, m_IsViewFlipH,
                                               m_IsViewFlipV);
}

// Setting the zoom already in force changes nothing and fires no event. The event goes out after
// the mutex is released, because a listener that asks for the zoom locks the same non-recursive
// mutex.
void ImgFile::SetViewSize(int percent) {
  if (percent <= 0) return;  // a zero or negative zoom has no inverse
  {
    std::lock_guard<std::mutex> g(m_ViewMutex);
    if (percent == m_ViewSize) return;
    m_ViewSize = percent;
    UpdateTransformMat();
  }
  FireEvent([&](ImgFileEventListener* l) { l->OnChangeViewSize(percent); });
}

void ImgFile::SetViewSize(int percent, const POINT* /*unused*/) { SetViewSize(percent); }

// Goes to the next larger step even from a zoom between steps: 110 becomes 150. At 3200 or above
// nothing happens.
void ImgFile::UpViewSize() {
  const int cur = GetViewSize();
  for (int z : kZoomSteps) {
    if (z > cur) {
      SetViewSize(z);
      return;
    }
  }
}

// The mirror image of UpViewSize: 110 becomes 100, and at 1 nothing happens.
void ImgFile::DownViewSize() {
  const int cur = GetViewSize();
  for (auto it = std::rbegin(kZoomSteps); it != std::rend(kZoomSteps); ++it) {
    if (*it < cur) {
      SetViewSize(*it);
      return;
    }
  }
}

int ImgFile::GetViewSize() const {
  std::lock_guard<std::mutex> g(m_ViewMutex);
  return m_ViewSize;
}

void ImgFile::SetSpindial(double degrees) {
  if (!std::isfinite(degrees)) return;
  // One turn at most is added or taken off: -90 becomes 270 and 450 becomes 90, so input from -360
  // to 720 ends up within 0 to 360. 360 itself is kept and is not folded to 0.
  if (degrees < 0) {
    degrees += 360;
  } else if (degrees > 360) {
    degrees -= 360;
  }
  {
    std::lock_guard<std::mutex> g(m_ViewMutex);
    if (degrees == m_ViewRot) return;
    m_ViewRot = degrees;
    UpdateTransformMat();
  }
  // Listeners get whole degrees while the view keeps the fraction: a turn to 45.9 is reported as
  // 45, and GetSpindial still returns 45.9.
  const int truncated = static_cast<int>(degrees);
  FireEvent([&](ImgFileEventListener* l) { l->OnChangeViewRot(truncated); });
}

double ImgFile::GetSpindial() const {
  std::lock_guard<std::mutex> g(m_ViewMutex);
  return m_ViewRot;
}

void ImgFile::SetViewPos(const cv::Point2d* pos) {
  // A NaN or infinite position would spread into the pivot and the matrix, and later moves could
  // not bring them back.
  if (!pos || !std::isfinite(pos->x) || !std::isfinite(pos->y)) return;
  {
    std::lock_guard<std::mutex> g(m_ViewMutex);
    if (pos->x == m_ViewPos.x && pos->y == m_ViewPos.y) return;
    // The pivot moves against the position, so their sum stays the same: going from (0, 0) to (30,
    // 0) takes a pivot of (400, 300) to (370, 300). The old position is needed for the difference,
    // so this comes before the assignment.
    m_ViewRotCenter -= (*pos - m_ViewPos);
    m_ViewPos = *pos;
    UpdateTransformMat();
  }
  FireEvent([&](ImgFileEventListener* l) { l->OnChangeViewPos(pos); });
}

void ImgFile::GetViewPos(cv::Point2d* out) const {
  std::lock_guard<std::mutex> g(m_ViewMutex);
  *out = m_ViewPos;
}

// The image point under the middle of the display image, or the middle of the canvas while there
// is no display image. Both halves are integer divisions, so a width of 801 gives 400.
cv::Point2d ImgFile::GetViewCenterPos() const {
  int w = 0, h = 0;
  bool has_display = false;
  {
    std::lock_guard<std::recursive_mutex> g(m_Locks[2]);
    if (m_DisplayImg) {
      has_display = true;
      w = m_DisplayImg->cols;
      h = m_DisplayImg->rows;
    }
  }
  if (!has_display) return cv::Point2d(m_ImgSize.width / 2, m_ImgSize.height / 2);
  // out starts as a copy of in because the conversion leaves it untouched when there is no matrix;
  // the window centre is then returned as it is.
  cv::Point2d in(w / 2, h / 2), out = in;
  ConvertPosWndToImg(&in, &out);
  return out;
}

// Unlike the zoom and the rotation, the flips are not compared with the current value, so the
// event fires even when nothing changed.
void ImgFile::SetSidewend(bool flip) {
  {
    std::lock_guard<std::mutex> g(m_ViewMutex);
    m_IsViewFlipH = flip;
    UpdateTransformMat();
  }
  FireEvent([&](ImgFileEventListener* l) { l->OnChangeViewFlipH(flip ? 1.0 : 0.0); });
}

void ImgFile::SetTopwend(bool flip) {
  {
    std::lock_guard<std::mutex> g(m_ViewMutex);
    m_IsViewFlipV = flip;
    UpdateTransformMat();
  }
  FireEvent([&](ImgFileEventListener* l) { l->OnChangeViewFlipV(flip ? 1.0 : 0.0); });
}

bool ImgFile::IsSidewend() const {
  std::lock_guard<std::mutex> g(m_ViewMutex);
  return m_IsViewFlipH;
}

bool ImgFile::IsTopwend() const {
  std::lock_guard<std::mutex> g(m_ViewMutex);
  return m_IsViewFlipV;
}

void ImgFile::OnWindowReSize(const RECT* client) {
  if (!client) return;
  {
    std::lock_guard<std::mutex> g(m_ViewMutex);
    // Stored even when the window has no area; the display image then keeps its previous size
    // until a window with an area arrives.
    m_DrawWndClientRect = *client;
  }
  // A window without width or height gets no display image.
  if (client->right - client->left <= 0 || client->bottom - client->top <= 0) return;
  ReGenOffScreenBuffer(client);
}

void ImgFile::GetDrawWndClientRect(RECT* out) const {
  std::lock_guard<std::mutex> g(m_ViewMutex);
  *out = m_DrawWndClientRect;
}

cv::Size ImgFile::GetDisplaySize() const {
  std::lock_guard<std::recursive_mutex> g(m_Locks[2]);
  return m_DisplayImg ? cv::Size(m_DisplayImg->cols, m_DisplayImg->rows) : cv::Size(0, 0);
}

// Replaces the display image for a new window size, moves the pivot to the image point at its
// centre, and queues a full redraw.
void ImgFile::ReGenOffScreenBuffer(const RECT* client) {
  if (!client) return;
  const int w = client->right - client->left, h = client->bottom - client->top;
  if (w <= 0 || h <= 0) return;
  // The image point under the new window's centre, by the matrix in force.
  const cv::Point2d centre = [&] {
    // m_ViewMutex is taken inside this lock, through the conversion. Code that holds m_ViewMutex
    // must therefore not take this lock, or two threads could wait for each other.
    std::lock_guard<std::recursive_mutex> g(m_Locks[2]);
    m_DisplayImg = std::make_unique<cv::Mat>(h, w, CV_8UC4);
    cv::Point2d in(w / 2, h / 2), out = in;
    ConvertPosWndToImg(&in, &out);
    return out;
  }();
  // The pivot of later zooms, turns and mirrors moves to that point; the
  // picture stays where it was. Moving the pivot alone would shift a zoomed,
  // turned or mirrored picture (by (I - A) times the move), so the view
  // position takes up the difference; at zoom 100 without turn or mirror
  // (and at the first display, whose matrix is still the identity) nothing
  // else changes.
  bool moved = false;
  // A copy taken under the mutex, as the event fires after its release.
  cv::Point2d pos;
  {
    std::lock_guard<std::mutex> g(m_ViewMutex);
    // A reference, not a copy: the shift has to be worked out before UpdateTransformMat overwrites
    // the matrix.
    const cv::Matx33d& a = m_TransformMat;
    const double dx = centre.x - m_ViewRotCenter.x, dy = centre.y - m_ViewRotCenter.y;
    // This is (A - I) times the pivot's move. With 2 on the diagonal and 0 beside it, a move of
    // (50, 10) gives a shift of (50, 10); with the identity the shift is 0.
    const cv::Point2d shift((a(0, 0) - 1) * dx + a(0, 1) * dy, a(1, 0) * dx + (a(1, 1) - 1) * dy);
    moved = shift.x != 0 || shift.y != 0;
    m_ViewPos += shift;
    pos = m_ViewPos;
    m_ViewRotCenter = centre;
    UpdateTransformMat();
  }
  if (moved) FireEvent([&](ImgFileEventListener* l) { l->OnChangeViewPos(&pos); });
  // The new image's pixels are uninitialised. The whole-area record makes the next Update fill it
  // with the background and redraw the canvas.
  _UPDATE_DATA* d = CreateUpdateData();
  d->whole_area = true;
  PushUpdateData(d);
}

// ---- conversions

void ImgFile::ConvertPosWndToImg(_CX_INPUT_DATA* io) const {
  const ViewState v = GetViewState();
  // With no matrix or a null argument the conversions return without writing, so the output keeps
  // what the caller put there.
  if (!v.has_matrix || !io) return;
  const cv::Point2d p = document_detail::MapPoint(document_detail::InverseAffine(v.matrix), io->x, io->y);
  io->x = p.x;
  io->y = p.y;
}

void ImgFile::ConvertPosWndToImg(const POINT* in, POINT* out) const {
  const ViewState v = GetViewState();
  if (!v.has_matrix || !in || !out) return;
  // Inverted in double and only then narrowed; the mapping itself runs in float, so results can
  // differ slightly from the cv::Point2d overload.
  const cv::Matx23d invd = document_detail::InverseAffine(v.matrix);
  cv::Matx23f inv;
  for (int r = 0; r < 2; ++r)
    for (int c = 0; c < 3; ++c) inv(r, c) = static_cast<float>(invd(r, c));
  const cv::Point2f p = document_detail::MapPoint(inv, static_cast<float>(in->x), static_cast<float>(in->y));
  // Adding a half before the truncating cast rounds coordinates from 0 up to the nearest pixel:
  // 10.6 becomes 11.
  out->x = static_cast<int32_t>(p.x + 0.5f);
  out->y = static_cast<int32_t>(p.y + 0.5f);
}

void ImgFile::ConvertPosWndToImg(const cv::Point* in, cv::Point* out) const {
  if (!in || !out) return;
  cv::Point2d pin(in->x, in->y), pout(out->x, out->y);
  if (!GetViewState().has_matrix) return;
  ConvertPosWndToImg(&pin, &pout);
  // Truncates where the POINT overload rounds: 10.6 becomes 10 here and 11 there, so the two are
  // not interchangeable.
  out->x = static_cast<int>(pout.x);
  out->y = static_cast<int>(pout.y);
}

void ImgFile::ConvertPosWndToImg(const cv::Point2d* in, cv::Point2d* out) const {
  const ViewState v = GetViewState();
  if (!v.has_matrix || !in || !out) return;
  *out = document_detail::MapPoint(document_detail::InverseAffine(v.matrix), in->x, in->y);
}

void ImgFile::ConvertPosWndToImg(const RECT* in, RECT* out) const {
  const ViewState v = GetViewState();
  if (!v.has_matrix || !in || !out) return;
  *out = document_detail::MapRect(document_detail::InverseAffine(v.matrix), *in);
}

void ImgFile::ConvertPosImgToWnd(_CX_INPUT_DATA* io) const {
  const ViewState v = GetViewState();
  if (!v.has_matrix || !io) return;
  const cv::Point2d p = document_detail::MapPoint(v.matrix, io->x, io->y);
  io->x = p.x;
  io->y = p.y;
}

void ImgFile::ConvertPosImgToWnd(const POINT* in, POINT* out) const {
  const ViewState v = GetViewState();
  if (!v.has_matrix || !in || !out) return;
  const cv::Point2d p = document_detail::MapPoint(v.matrix, double(in->x), double(in->y));
  out->x = static_cast<int32_t>(p.x + 0.5);
  out->y = static_cast<int32_t>(p.y + 0.5);
}

void ImgFile::ConvertPosImgToWnd(const cv::Point2d* in, cv::Point2d* out) const { ConvertPosImgToWnd(in, out, 1); }

// One view snapshot serves the whole run of points, so a view change on another thread cannot
// split a shape between two matrices. Both arrays must hold count points; a count of 0 or less
// writes nothing.
void ImgFile::ConvertPosImgToWnd(const cv::Point2d* in, cv::Point2d* out, int count) const {
  const ViewState v = GetViewState();
  if (!v.has_matrix || !in || !out) return;
  for (int i = 0; i < count; ++i) out[i] = document_detail::MapPoint(v.matrix, in[i].x, in[i].y);
}

void ImgFile::ConvertPosImgToWnd(const RECT* in, RECT* out) const {
  const ViewState v = GetViewState();
  if (!v.has_matrix || !in || !out) return;
  const cv::Matx33d& m = v.matrix;
  // MapRect is given the top two rows alone, the same 2x3 shape that InverseAffine supplies for
  // the opposite direction.
  const cv::Matx23d fwd(m(0, 0), m(0, 1), m(0, 2), m(1, 0), m(1, 1), m(1, 2));
  *out = document_detail::MapRect(fwd, *in);
}
