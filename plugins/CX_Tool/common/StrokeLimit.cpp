#include "StrokeLimit.h"

#include <algorithm>
#include <cstring>

void StrokeLimit::Begin(const IplImageExt& node_img, int percent, uint8_t colour_alpha) {
  m_Percent = std::clamp(percent, 0, 100);
  m_ColourAlpha = colour_alpha;
  m_Stroke = IplImageExt();
  if (Limited()) m_Stroke.InitToEqualSize(&node_img, 8, node_img.GetChannels());
}

void StrokeLimit::End() {
  m_Stroke = IplImageExt();
  m_Percent = 100;
  m_ColourAlpha = 255;
}

void StrokeLimit::Lay(IplImageExt& node_img, const RECT& rc) const {
  if (!Limited() || !m_Stroke.IsInit() || node_img.GetChannels() != m_Stroke.GetChannels()) return;
  // Both images share one block grid (Begin took the node's extent).
  if (node_img.x0 != m_Stroke.x0 || node_img.y0 != m_Stroke.y0) return;
  const int ch = m_Stroke.GetChannels();
  const int left = std::max<int>(rc.left, 0), right = std::min<int>(rc.right, m_Stroke.GetWidth());
  const int top = std::max<int>(rc.top, 0), bottom = std::min<int>(rc.bottom, m_Stroke.GetHeight());
  if (left >= right || top >= bottom) return;
  // Byte v of the stroke's alpha (or mask value) becomes
  // v * percent / 100 * colour alpha / 255: a fully covered pixel of an
  // opaque stroke at 100 % of a colour gets that colour's alpha exactly.
  uint8_t scale[256];
  for (int v = 0; v < 256; ++v) scale[v] = static_cast<uint8_t>(v * m_Percent * m_ColourAlpha / (100 * 255));
  const int alpha = ch == 4 ? 3 : 0;
  for (int y = top; y < bottom;) {
    const int rows_end = std::min(bottom, y - ((y + m_Stroke.y0) & TSK_BLOCK_MASK) + TSK_BLOCK_SIZE);
    for (int x = left; x < right;) {
      const int cols_end = std::min(right, x - ((x + m_Stroke.x0) & TSK_BLOCK_MASK) + TSK_BLOCK_SIZE);
      // A block the stroke never reached holds nothing to lay.
      if (const cv::Mat* src = m_Stroke.GetBlockImgFromPos(x, y)) {
        cv::Mat* dst = node_img.GetBlockImgFromPos(x, y);
        if (!dst) dst = node_img.CreateBlockFromPos(x, y);
        const size_t bytes = static_cast<size_t>(cols_end - x) * ch;
        for (int row = y; row < rows_end; ++row) {
          const uint8_t* s = src->data + ((row + m_Stroke.y0) & TSK_BLOCK_MASK) * src->step[0] +
                             ((x + m_Stroke.x0) & TSK_BLOCK_MASK) * ch;
          uint8_t* d = dst->data + ((row + node_img.y0) & TSK_BLOCK_MASK) * dst->step[0] +
                       ((x + node_img.x0) & TSK_BLOCK_MASK) * ch;
          std::memcpy(d, s, bytes);
          for (size_t i = alpha; i < bytes; i += ch) d[i] = scale[d[i]];
        }
      }
      x = cols_end;
    }
    y = rows_end;
  }
}
