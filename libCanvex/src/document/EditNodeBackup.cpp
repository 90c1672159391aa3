#include "document/EditNodeBackup.h"

#include <algorithm>
#include <cstring>
#include <emmintrin.h>
#include <vector>

#include "canvex/VectorLevel.h"
#include "document/BackupRows.h"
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

namespace {

inline __m128i Select(__m128i keep_a, __m128i a, __m128i b) {
  return _mm_or_si128(_mm_and_si128(keep_a, a), _mm_andnot_si128(keep_a, b));
}

// Four 4-channel pixels of SyncRow, given their four marker bytes m4.
inline void SyncFourBGRA(uint8_t* b, uint8_t* t, uint32_t m4, bool restore) {
  __m128i* bp = reinterpret_cast<__m128i*>(b);
  __m128i* tp = reinterpret_cast<__m128i*>(t);
  if (m4 == 0) {
    _mm_storeu_si128(bp, _mm_loadu_si128(tp));
    return;
  }
  __m128i sel = _mm_cvtsi32_si128(static_cast<int>(m4));
  sel = _mm_unpacklo_epi8(sel, sel);
  sel = _mm_unpacklo_epi16(sel, sel);
  sel = _mm_cmpeq_epi32(sel, _mm_setzero_si128());  // all ones where the marker is 0
  const __m128i v = Select(sel, _mm_loadu_si128(tp), _mm_loadu_si128(bp));
  _mm_storeu_si128(bp, v);
  if (restore) _mm_storeu_si128(tp, v);
}

// Four pixels of the marking: the marker bytes `old` take the alpha of the
// four over pixels at o wherever it is non-zero. False when none is.
inline bool MarkFourBGRA(const uint8_t* o, uint32_t old, uint32_t* marked) {
  const __m128i zero = _mm_setzero_si128();
  const __m128i a = _mm_srli_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(o)), 24);
  const __m128i alpha = _mm_packus_epi16(_mm_packs_epi32(a, zero), zero);  // four bytes
  const __m128i untouched = _mm_cmpeq_epi8(alpha, zero);
  if ((_mm_movemask_epi8(untouched) & 0xF) == 0xF) return false;
  *marked = static_cast<uint32_t>(_mm_cvtsi128_si32(Select(untouched, _mm_cvtsi32_si128(static_cast<int>(old)), alpha)));
  return true;
}

// Sixteen pixels of the marking: the marker bytes `old` take the alpha of
// the sixteen over pixels at o wherever it is non-zero, stored at mp when any
// is.
inline void MarkSixteenBGRA(__m128i* mp, const uint8_t* o, __m128i old) {
  __m128i a[4];
  for (int k = 0; k < 4; ++k) a[k] = _mm_srli_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(o + k * 16)), 24);
  const __m128i alpha = _mm_packus_epi16(_mm_packs_epi32(a[0], a[1]), _mm_packs_epi32(a[2], a[3]));
  const __m128i untouched = _mm_cmpeq_epi8(alpha, _mm_setzero_si128());
  if (_mm_movemask_epi8(untouched) == 0xFFFF) return;
  _mm_storeu_si128(mp, Select(untouched, old, alpha));
}

// One row of SyncEditNodeBackup: v = marker 0 ? target : backup, stored to
// the backup and, with restore, to the target.
void SyncRow(uint8_t* b, uint8_t* t, const uint8_t* m, int n, int ch, bool restore) {
  const __m128i zero = _mm_setzero_si128();
  int c = 0;
  if (ch == 4) {
    for (; c + 4 <= n; c += 4) {
      uint32_t m4;
      std::memcpy(&m4, m + c, 4);
      SyncFourBGRA(b + c * 4, t + c * 4, m4, restore);
    }
    for (; c < n; ++c) {
      if (m[c] == 0) {
        std::memcpy(b + c * 4, t + c * 4, 4);
      } else if (restore) {
        std::memcpy(t + c * 4, b + c * 4, 4);
      }
    }
    return;
  }
  for (; c + 16 <= n; c += 16) {
    const __m128i sel = _mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(m + c)), zero);
    __m128i* bp = reinterpret_cast<__m128i*>(b + c);
    __m128i* tp = reinterpret_cast<__m128i*>(t + c);
    const __m128i v = Select(sel, _mm_loadu_si128(tp), _mm_loadu_si128(bp));
    _mm_storeu_si128(bp, v);
    if (restore) _mm_storeu_si128(tp, v);
  }
  for (; c < n; ++c) {
    if (m[c] == 0) {
      b[c] = t[c];
    } else if (restore) {
      t[c] = b[c];
    }
  }
}

// One row of the marking of a 4-channel over image: the marker takes the
// alpha wherever it is non-zero, sixteen pixels at a time, then four (a
// small dab's rows are short).
void MarkRowBGRA(uint8_t* m, const uint8_t* o, int n) {
  int c = 0;
  for (; c + 16 <= n; c += 16) {
    __m128i* mp = reinterpret_cast<__m128i*>(m + c);
    MarkSixteenBGRA(mp, o + c * 4, _mm_loadu_si128(mp));
  }
  for (; c + 4 <= n; c += 4) {
    uint32_t old, v;
    std::memcpy(&old, m + c, 4);
    if (MarkFourBGRA(o + c * 4, old, &v)) std::memcpy(m + c, &v, 4);
  }
  for (; c < n; ++c) {
    const uint8_t v = o[c * 4 + 3];
    if (v != 0) m[c] = v;
  }
}

}  // namespace

// SyncRow and then MarkRowBGRA on one short 4-channel row (a small dab's),
// four pixels at a time: each group is backed up with the marker as it was,
// then marked. Long rows go faster through the two rows one after the other
// (the marking takes sixteen pixels a step).
void SyncMarkRowBGRA(uint8_t* b, uint8_t* t, uint8_t* m, const uint8_t* o, int n, bool restore) {
  int c = 0;
  for (; c + 4 <= n; c += 4) {
    uint32_t m4, v;
    std::memcpy(&m4, m + c, 4);
    SyncFourBGRA(b + c * 4, t + c * 4, m4, restore);
    if (MarkFourBGRA(o + c * 4, m4, &v)) std::memcpy(m + c, &v, 4);
  }
  if (c < n) {
    SyncRow(b + c * 4, t + c * 4, m + c, n - c, 4, restore);
    MarkRowBGRA(m + c, o + c * 4, n - c);
  }
}

bool SyncEditNodeBackup(IplImageExt* backup, int bx, int by, int w, int h, IplImageExt* target, int sx, int sy,
                        const IplImageExt* marker, int mx, int my, bool restore) {
  TileStart s[3] = {{backup, bx, by}, {target, sx, sy}, {marker, mx, my}};
  if (!ClipToImages(s, w, h)) return false;
  const int ch = backup->GetChannels();
  bool target_absent = false;
  ForEachPiece(s, w, h, [&](int i, int j, int pw, int ph) {
    const int x0 = s[0].x + i, y0 = s[0].y + j;
    cv::Mat* bblk = backup->CreateBlockFromPos(x0, y0);
    cv::Mat* tblk = target->GetBlockImgFromPos(s[1].x + i, s[1].y + j);
    if (!tblk) target_absent = true;
    if (!bblk || !tblk) return;
    const cv::Mat* mblk = marker->GetBlockImgFromPos(s[2].x + i, s[2].y + j);
    for (int r = 0; r < ph; ++r) {
      uint8_t* dst = PixelIn(bblk, backup, x0, y0 + r);
      uint8_t* src = PixelIn(tblk, target, s[1].x + i, s[1].y + j + r);
      if (!mblk) {
        std::memcpy(dst, src, static_cast<size_t>(pw) * ch);
        continue;
      }
      SyncRow(dst, src, PixelIn(mblk, marker, s[2].x + i, s[2].y + j + r), pw, ch, restore);
    }
  });
  return target_absent;
}

void RestoreWhereTargetAbsent(IplImageExt* backup, int bx, int by, int w, int h, IplImageExt* target, int sx,
                              int sy, const IplImageExt* marker, int mx, int my) {
  TileStart s[3] = {{backup, bx, by}, {target, sx, sy}, {marker, mx, my}};
  if (!ClipToImages(s, w, h)) return;
  ForEachPiece(s, w, h, [&](int i, int j, int pw, int ph) {
    if (target->GetBlockImgFromPos(s[1].x + i, s[1].y + j)) return;
    if (!marker->GetBlockImgFromPos(s[2].x + i, s[2].y + j)) return;
    target->ImgBlt(s[1].x + i, s[1].y + j, pw, ph, backup, s[0].x + i, s[0].y + j, IPLEXT_RASTER_CODE_MASK_COPY,
                   marker, s[2].x + i, s[2].y + j);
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
      if (ch == 4) {
        MarkRowBGRA(m, o, pw);
        continue;
      }
      for (int c = 0; c < pw; ++c) {
        const uint8_t v = o[c * ch + vi];
        if (v != 0) m[c] = 255;
      }
    }
  });
}

// Rows shorter than this are backed up and marked in one step.
constexpr int kShortRow = 32;

bool LayEditNodeOnePass(IplImageExt* backup, IplImageExt* marker, const IplImageExt* over, int nx, int ny, int w,
                        int h, IplImageExt* target, int tx, int ty, int dx, int dy, bool restore, const LayRows& rows) {
  // With one size and grid for the node's images, every step cuts the
  // rectangle alike, and a piece of all four images is a piece of each step.
  const auto shares_grid = [backup](const IplImageExt* img) {
    return img->GetWidth() == backup->GetWidth() && img->GetHeight() == backup->GetHeight() &&
           img->x0 == backup->x0 && img->y0 == backup->y0;
  };
  if (backup->GetChannels() != 4 || over->GetChannels() != 4 || target->GetChannels() != 4 ||
      marker->GetChannels() != 1 || !shares_grid(marker) || !shares_grid(over)) {
    return false;
  }
  TileStart s[4] = {{backup, nx, ny}, {target, tx, ty}, {marker, nx, ny}, {over, nx, ny}};
  if (!ClipToImages(s, w, h)) return true;
  const cv::Mat* mask = rows.mask != nullptr && rows.mask->data != nullptr ? rows.mask : nullptr;
  const int mx = dx + (s[0].x - nx), my = dy + (s[0].y - ny);
  if (mask != nullptr &&
      (mask->type() != CV_8UC1 || mx < 0 || my < 0 || mx + w > mask->cols || my + h > mask->rows)) {
    return false;
  }
  // Target blocks this pass creates count as absent: the steps back up every
  // piece before the blend creates any. The put-back skips a piece whose
  // block an earlier piece's put-back created, as the steps do.
  std::vector<const cv::Mat*> created, put_back;
  const bool wide = UseAvx2Kernels();
  ForEachPiece(s, w, h, [&](int i, int j, int pw, int ph) {
    const int bx = s[0].x + i, by = s[0].y + j, px = s[1].x + i, py = s[1].y + j;
    cv::Mat* bblk = backup->CreateBlockFromPos(bx, by);
    if (!bblk) return;
    cv::Mat* tblk = target->GetBlockImgFromPos(px, py);
    if (tblk && std::find(created.begin(), created.end(), tblk) != created.end()) tblk = nullptr;
    const cv::Mat* oblk = over->GetBlockImgFromPos(bx, by);
    cv::Mat* mblk = marker->GetBlockImgFromPos(bx, by);
    // The backup reads the marker as it was before this pass marks it.
    const bool marked_before = mblk != nullptr;
    if (oblk && !mblk) mblk = marker->CreateBlockFromPos(bx, by);
    uint8_t* b = PixelIn(bblk, backup, bx, by);
    uint8_t* m = mblk ? PixelIn(mblk, marker, bx, by) : nullptr;
    const uint8_t* o = oblk ? PixelIn(oblk, over, bx, by) : nullptr;
    const size_t b_step = bblk->step[0], m_step = mblk ? mblk->step[0] : 0, o_step = oblk ? oblk->step[0] : 0;
    const bool target_absent = tblk == nullptr;
    if (target_absent) {
      // Nothing to back up (the target reads 0 there); the put-back follows
      // the marking and creates the block only where a non-zero pixel lands.
      if (o) {
        for (int r = 0; r < ph; ++r) MarkRowBGRA(m + r * m_step, o + r * o_step, pw);
      }
      const cv::Mat* was = target->GetBlockImgFromPos(px, py);
      if (restore && m && (!was || std::find(put_back.begin(), put_back.end(), was) == put_back.end())) {
        target->ImgBlt(px, py, pw, ph, backup, bx, by, IPLEXT_RASTER_CODE_MASK_COPY, marker, bx, by);
        if (!was) was = target->GetBlockImgFromPos(px, py);
        if (was) put_back.push_back(was);
      }
      tblk = target->GetBlockImgFromPos(px, py);
      if (!tblk) tblk = target->CreateBlockFromPos(px, py);
      if (!tblk) return;
      created.push_back(tblk);
    }
    uint8_t* t = PixelIn(tblk, target, px, py);
    const size_t t_step = tblk->step[0];
    const uint8_t* sel = mask ? mask->ptr<uint8_t>(my + j) + (mx + i) : nullptr;
    const size_t sel_step = mask ? mask->step[0] : 0;
    // The piece's rows are backed up and marked first, then blended in one
    // call: each pixel still goes through the steps in their order, and no
    // step reads another pixel.
    const cx::compositing::BlendRowSet piece{t, t_step, b, b_step, o, o_step, sel, sel_step, pw, ph};
    if (target_absent) {
      // Marked above; nothing to back up.
    } else if (marked_before && o && wide && pw >= 8) {
      SyncMarkRowsBGRAAvx2({b, b_step, t, t_step, m, m_step, o, o_step, pw, ph}, restore);
    } else {
      for (int r = 0; r < ph; ++r) {
        if (!marked_before) {
          // Nothing marked yet: the backup takes the target as it is.
          std::memcpy(b, t, static_cast<size_t>(pw) * 4);
          if (o) MarkRowBGRA(m, o, pw);
        } else if (o && pw < kShortRow) {
          SyncMarkRowBGRA(b, t, m, o, pw, restore);
        } else if (o) {
          SyncRow(b, t, m, pw, 4, restore);
          MarkRowBGRA(m, o, pw);
        } else {
          SyncRow(b, t, m, pw, 4, restore);
        }
        b += b_step;
        t += t_step;
        if (m) m += m_step;
        if (o) o += o_step;
      }
    }
    rows.rows(rows.level, piece);
  });
  return true;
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
