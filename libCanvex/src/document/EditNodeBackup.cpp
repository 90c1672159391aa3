#include "document/EditNodeBackup.h"

#include <cstring>

#include "document/TileWalk.h"

namespace document_detail {

void CopyToEditNodeBackup(IplImageExt* backup, int bx, int by, int w, int h, const IplImageExt* target,
                          int sx, int sy, const IplImageExt* marker, int mx, int my) {
  TileStart s[3] = {{backup, bx, by}, {target, sx, sy}, {marker, mx, my}};
  if (!ClipToImages(s, w, h)) return;
  const int ch = backup->GetChannels();
  ForEachPiece(s, w, h, [&](int i, int j, int pw, int ph) {
    const int x0 = s[0].x + i, y0 = s[0].y + j;
    cv::Mat* bblk = backup->CreateBlockFromPos(x0, y0);
    const cv::Mat* tblk = target->GetBlockImgFromPos(s[1].x + i, s[1].y + j);
    if (!bblk || !tblk) return;
    const cv::Mat* mblk = marker->GetBlockImgFromPos(s[2].x + i, s[2].y + j);
    for (int r = 0; r < ph; ++r) {
      uint8_t* dst = PixelIn(bblk, backup, x0, y0 + r);
      const uint8_t* src = PixelIn(tblk, target, s[1].x + i, s[1].y + j + r);
      if (!mblk) {
        std::memcpy(dst, src, static_cast<size_t>(pw) * ch);
        continue;
      }
      const uint8_t* m = PixelIn(mblk, marker, s[2].x + i, s[2].y + j + r);
      if (ch == 4) {
        for (int c = 0; c < pw; ++c) {
          if (m[c] == 0) std::memcpy(dst + c * 4, src + c * 4, 4);
        }
      } else {
        for (int c = 0; c < pw; ++c) {
          if (m[c] == 0) dst[c * ch] = src[c * ch];
        }
      }
    }
  });
}

void MarkEditNodeBackup(IplImageExt* marker, int mx, int my, int w, int h, const IplImageExt* over, int ox,
                        int oy, bool every_pixel) {
  TileStart s[2] = {{marker, mx, my}, {over, ox, oy}};
  if (!ClipToImages(s, w, h)) return;
  const int ch = over->GetChannels();
  const int vi = ch == 4 ? 3 : 0;  // the byte that tells whether a pixel was touched
  ForEachPiece(s, w, h, [&](int i, int j, int pw, int ph) {
    const cv::Mat* oblk = over->GetBlockImgFromPos(s[1].x + i, s[1].y + j);
    if (!oblk) return;
    cv::Mat* mblk = marker->CreateBlockFromPos(s[0].x + i, s[0].y + j);
    if (!mblk) return;
    for (int r = 0; r < ph; ++r) {
      uint8_t* m = PixelIn(mblk, marker, s[0].x + i, s[0].y + j + r);
      const uint8_t* o = PixelIn(oblk, over, s[1].x + i, s[1].y + j + r);
      if (every_pixel) {
        std::memset(m, 255, static_cast<size_t>(pw));
        continue;
      }
      for (int c = 0; c < pw; ++c) {
        const uint8_t v = o[c * ch + vi];
        if (v != 0) m[c] = ch == 4 ? v : 255;
      }
    }
  });
}

void MarkEditNodeBackupRect(IplImageExt* marker, int mx, int my, int w, int h) {
  TileStart s[1] = {{marker, mx, my}};
  if (!ClipToImages(s, w, h)) return;
  ForEachPiece(s, w, h, [&](int i, int j, int pw, int ph) {
    cv::Mat* blk = marker->CreateBlockFromPos(s[0].x + i, s[0].y + j);
    if (!blk) return;
    for (int r = 0; r < ph; ++r) std::memset(PixelIn(blk, marker, s[0].x + i, s[0].y + j + r), 255, pw);
  });
}

void ClearRect(IplImageExt* img, int x, int y, int w, int h) {
  TileStart s[1] = {{img, x, y}};
  if (!ClipToImages(s, w, h)) return;
  const int ch = img->GetChannels();
  ForEachPiece(s, w, h, [&](int i, int j, int pw, int ph) {
    cv::Mat* blk = img->GetBlockImgFromPos(s[0].x + i, s[0].y + j);
    if (!blk) return;
    for (int r = 0; r < ph; ++r) {
      std::memset(PixelIn(blk, img, s[0].x + i, s[0].y + j + r), 0, static_cast<size_t>(pw) * ch);
    }
  });
}

}  // namespace document_detail
