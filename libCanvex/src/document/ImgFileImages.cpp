// The document's selection accessors and the copies out of its images.
#include <cmath>

#include "canvex/ImgFile.h"
#include "canvex/ImgMask.h"
#include "tesselkit/TskRaster.h"

unsigned int ImgFile::GetMaskState() const {
  std::shared_ptr<ImgMask> mask = m_SelectMask;
  return mask ? mask->GetMaskState() : static_cast<unsigned int>(MASK_STATE_EMPTY);
}

void ImgFile::GetMaskRect(RECT* out) const {
  Guard g(m_DrawMaskImgMutex);
  if (!m_DrawMaskImg) {
    *out = RECT{0, 0, 0, 0};
    return;
  }
  tskGetMaskRect(m_DrawMaskImg.get(), out);
}

// Maps the window point into the image and reads the draw mask there; a mask value other than 0
// counts as selected. An empty mask state answers false before any conversion.
bool ImgFile::IsOnSelectImage(const POINT* wnd_point) const {
  if (!wnd_point || GetMaskState() == MASK_STATE_EMPTY) return false;
  _CX_INPUT_DATA in;
  in.x = wnd_point->x;
  in.y = wnd_point->y;
  ConvertPosWndToImg(&in);
  const double fx = std::trunc(in.x), fy = std::trunc(in.y);
  // The range is tested on the doubles, before the casts to int, because casting a value that int
  // cannot hold is undefined. The negated form also turns NaN away.
  if (!(fx >= 0 && fy >= 0 && fx < m_ImgSize.width && fy < m_ImgSize.height)) return false;
  unsigned char v = 0;
  GetMaskData(static_cast<int>(fx), static_cast<int>(fy), &v);
  return v != 0;
}

// Leaves *out as it was when there is no draw mask or the point is off the canvas, so a caller
// sets a default first, as IsOnSelectImage does with 0.
void ImgFile::GetMaskData(int x, int y, unsigned char* out) const {
  const cv::Mat* m = m_DrawMaskImg.get();
  if (!m || x < 0 || y < 0 || x >= m_ImgSize.width || y >= m_ImgSize.height) return;
  *out = m->ptr<uint8_t>(y)[x];
}

void ImgFile::GetDrawImgPixel(int x, int y, TskPixel32* out) const {
  const cv::Mat* d = m_DrawImg.get();
  if (!d || x < 0 || y < 0 || x >= d->cols || y >= d->rows) {
    out->value = 0;
    return;
  }
  out->value = d->ptr<uint32_t>(y)[x];
}

bool ImgFile::CopyFileImage(cv::Mat* dst) const {
  Guard g(m_DrawImgMutex);
  // dst must come allocated with the same size and type; copyTo then writes into its buffer
  // instead of allocating a new one.
  if (!dst || !m_DrawImg || dst->type() != CV_8UC4 || dst->cols != m_DrawImg->cols ||
      dst->rows != m_DrawImg->rows) {
    return false;
  }
  m_DrawImg->copyTo(*dst);
  return true;
}

void ImgFile::CopyFileImageThumbnail(cv::Mat* dst) const {
  Guard g(m_DrawImgMutex);
  if (!dst || !m_DrawImg || dst->type() != CV_8UC4 || dst->cols <= 0 || dst->rows <= 0) return;
  const int W = m_DrawImg->cols, H = m_DrawImg->rows;
  // Picks one source pixel per target pixel without blending: 400 columns into 100 give a step of
  // 4 and read columns 0, 4, 8 and so on.
  const double step_x = static_cast<double>(W) / dst->cols;
  const double step_y = static_cast<double>(H) / dst->rows;
  double sy = 0.0;
  for (int i = 0; i < dst->rows; ++i, sy += step_y) {
    uint32_t* out = dst->ptr<uint32_t>(i);
    double sx = 0.0;
    for (int j = 0; j < dst->cols; ++j, sx += step_x) {
      // The positions are running sums, so rounding could carry one past the edge; such a target
      // pixel keeps its old value.
      if (sx >= 0 && sx < W && sy >= 0 && sy < H) {
        out[j] = m_DrawImg->ptr<uint32_t>(static_cast<int>(sy))[static_cast<int>(sx)];
      }
    }
  }
}

void ImgFile::CopyFileMask(int sx, int sy, int w, int h, cv::Mat* dst, int dx, int dy) const {
  Guard g(m_DrawMaskImgMutex);
  if (!dst || !m_DrawMaskImg) return;
  BltCopy(dst, dx, dy, w, h, m_DrawMaskImg.get(), sx, sy);
}

void ImgFile::CopyFileMask(int sx, int sy, int w, int h, IplImageExt* dst, int dx, int dy) const {
  Guard g(m_DrawMaskImgMutex);
  if (!dst || !m_DrawMaskImg) return;
  dst->ImgBlt(dx, dy, w, h, m_DrawMaskImg.get(), sx, sy, IPLEXT_RASTER_CODE_COPY);
}
