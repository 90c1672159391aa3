// The canvas's compositions in one pass (CheckerComposition.h).
#include "compositing/CheckerComposition.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <emmintrin.h>
#include <vector>

#include "canvex/SynthFourCC.h"
#include "compositing/BlendRules.h"
#include "compositing/IsaSse2.h"
#include "compositing/OpaqueBaseRows.h"
#include "compositing/RowDispatch.h"
#include "compositing/TiledAccess.h"

namespace cx::compositing {
namespace {

// The two rows of the pattern (even and odd cell rows) from a column where
// both start a cell pair, as wide as asked; kept per thread from call to
// call (the canvas draws every tile with the same pattern), so a tile does
// not make its own.
class PatternRows {
 public:
  // Rows covering columns l .. r - 1.
  static const PatternRows& For(const CheckerPattern& p, int64_t l, int64_t r) {
    thread_local PatternRows kept;
    const int64_t period = 2 * int64_t{p.cell};
    const int64_t origin = l - l % period;
    if (kept.cell_ != p.cell || kept.c1_ != p.c1.value || kept.c2_ != p.c2.value || kept.width_ < r - origin) {
      kept.Make(p, std::max<int64_t>(r - origin, 256));
    }
    kept.origin_ = origin;
    return kept;
  }
  // Row y's pixels from column x on.
  const uint8_t* At(int64_t x, int64_t y) const {
    return rows_.data() + ((y / cell_) & 1) * bytes_ + static_cast<size_t>(x - origin_) * 4;
  }

 private:
  void Make(const CheckerPattern& p, int64_t width) {
    cell_ = p.cell;
    c1_ = p.c1.value;
    c2_ = p.c2.value;
    width_ = width;
    bytes_ = static_cast<size_t>(width) * 4;
    rows_.resize(2 * bytes_);
    CheckerPatternRow(p, 0, 0, static_cast<int>(width), rows_.data());
    CheckerPatternRow(p, 0, p.cell, static_cast<int>(width), rows_.data() + bytes_);
  }
  int64_t cell_ = 0, width_ = 0, origin_ = 0;
  uint32_t c1_ = 0, c2_ = 0;
  size_t bytes_ = 0;
  std::vector<uint8_t> rows_;
};

// The rows of `code` (a code the rows do not know is drawn as "norm", as
// BltSynth draws it), and the whole-piece kernel when that is "norm".
struct ModeRows {
  explicit ModeRows(unsigned int code) : rows(FindLayerModeRows(code)) {
    const LayerModeRows* normal = FindLayerModeRows(SYNTH_FOURCC_NORM);
    if (rows == nullptr) rows = normal;
    if (rows != normal) return;
    switch (ActiveSimdLevel()) {
      case SimdLevel::kAvx2: norm = kAvx2NormOverBase; break;
      case SimdLevel::kSse2: norm = &NormOverBase<IsaSse2>; break;
      case SimdLevel::kScalar: norm = &NormOverBaseScalar; break;
    }
  }
  // Lays the piece: the whole-piece kernel, else row by row. Returns whether
  // every base pixel had alpha 255.
  bool Lay(const OverBasePiece& p) const {
    if (norm != nullptr) return norm(p);
    bool opaque = true;
    ForEachPieceRow(p, [&](uint8_t* d, const uint8_t* under, const uint8_t* s) {
      if (p.check_base) opaque = BaseOpaque(under, p.w) && opaque;
      rows->blend(p.level, d, under, s, nullptr, p.w);
    });
    return opaque;
  }
  const LayerModeRows* rows;
  OverBasePieceFn norm = nullptr;
};

// Copies the piece's base rows into its destination rows; returns whether
// every base pixel had alpha 255. Checking, the rows are copied four pixels
// at a time and the pixels ANDed on the way, so the base is read once.
bool CopyBase(const OverBasePiece& p) {
  if (!p.check_base) {
    ForEachPieceRow(p, [&](uint8_t* d, const uint8_t* under, const uint8_t*) {
      std::memcpy(d, under, static_cast<size_t>(p.w) * 4);
    });
    return true;
  }
  __m128i all = _mm_set1_epi32(-1);
  uint32_t tail = 0xFFFFFFFFu;
  const int groups = p.w - p.w % 4;
  ForEachPieceRow(p, [&](uint8_t* d, const uint8_t* under, const uint8_t*) {
    for (int i = 0; i < groups; i += 4) {
      const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(under + 4 * i));
      all = _mm_and_si128(all, v);
      _mm_storeu_si128(reinterpret_cast<__m128i*>(d + 4 * i), v);
    }
    for (int i = groups; i < p.w; ++i) {
      uint32_t v;
      std::memcpy(&v, under + 4 * i, 4);
      tail &= v;
      std::memcpy(d + 4 * i, &v, 4);
    }
  });
  constexpr int kAlphas = (1 << kA) | (1 << (kA + 4)) | (1 << (kA + 8)) | (1 << (kA + 12));
  const int full = _mm_movemask_epi8(_mm_cmpeq_epi8(all, _mm_set1_epi32(-1)));
  return (full & kAlphas) == kAlphas && ((tail >> (8 * kA)) & 0xFF) == 0xFF;
}

void CopyPattern(const PatternRows& pattern, cv::Mat* dst, int64_t x, int64_t y, int64_t n) {
  if (n <= 0) return;
  std::memcpy(dst->ptr<uint8_t>(static_cast<int>(y)) + x * 4, pattern.At(x, y), static_cast<size_t>(n) * 4);
}

bool Usable(const cv::Mat* dst, const IplImageExt* src, unsigned int fourcc) {
  return dst != nullptr && dst->type() == CV_8UC4 && src != nullptr && src->GetChannels() == 4 &&
         fourcc != SYNTH_FOURCC_AMSK;
}

// The block of img holding the w x h rectangle at (x, y), with the rectangle's
// first pixel in it; false when the rectangle leaves the image or crosses a
// block edge. The block is null where the image has none.
bool InOneBlock(const IplImageExt& img, int x, int y, int w, int h, PlainRows* block, const uint8_t** first) {
  if (x < 0 || y < 0 || x + w > img.GetWidth() || y + h > img.GetHeight()) return false;
  const int px = BlockPhase(x, img.x0), py = BlockPhase(y, img.y0);
  if (px + w > TSK_BLOCK_SIZE || py + h > TSK_BLOCK_SIZE) return false;
  *block = BlockRows(img.GetBlock(BlockIndex(x, img.x0), BlockIndex(y, img.y0)));
  *first = *block ? block->At(px, py) : nullptr;
  return true;
}

}  // namespace

bool BltSynthOverChecker(unsigned int fourcc, double opacity, cv::Mat* dst, int dx, int dy, int w, int h,
                         const IplImageExt* src, int sx, int sy, const CheckerPattern& pattern) {
  if (!Usable(dst, src, fourcc) || pattern.cell <= 0) return false;
  const ModeRows mode(fourcc);
  // The rectangle cut to dst, as CheckerImageRect cuts it.
  const int64_t l = std::max<int64_t>(0, dx), t = std::max<int64_t>(0, dy);
  const int64_t r = std::min<int64_t>(dst->cols, int64_t{dx} + w), b = std::min<int64_t>(dst->rows, int64_t{dy} + h);
  if (r <= l || b <= t) return true;
  const PatternRows& pat = PatternRows::For(pattern, l, r);
  // Where the layer has pixels: dst column x meets src column sx + x - dx.
  const int64_t xa = std::max<int64_t>(l, int64_t{dx} - sx), xb = std::min<int64_t>(r, int64_t{dx} - sx + src->GetWidth());
  const int64_t ya = std::max<int64_t>(t, int64_t{dy} - sy), yb = std::min<int64_t>(b, int64_t{dy} - sy + src->GetHeight());
  const bool meets = xa < xb && ya < yb;
  for (int64_t y = t; y < b; ++y) {
    if (!meets || y < ya || y >= yb) {
      CopyPattern(pat, dst, l, y, r - l);
    } else {
      CopyPattern(pat, dst, l, y, xa - l);
      CopyPattern(pat, dst, xb, y, r - xb);
    }
  }
  if (!meets) return true;
  const int level = OpacityLevel(opacity);
  const int src_x = static_cast<int>(sx + (xa - dx)), src_y = static_cast<int>(sy + (ya - dy));
  const int sbx = BlockIndex(src_x, src->x0), sby = BlockIndex(src_y, src->y0);
  ForEachBlockSpan(BlockPhase(src_y, src->y0), static_cast<int>(yb - ya), [&](int i, int ty, int in_y, int run_h) {
    ForEachBlockSpan(BlockPhase(src_x, src->x0), static_cast<int>(xb - xa), [&](int j, int s, int in_x, int run_w) {
      const PlainRows block = BlockRows(src->GetBlock(sbx + j, sby + i));
      const int64_t x = xa + s, y = ya + ty;
      OverBasePiece piece{dst->ptr<uint8_t>(static_cast<int>(y)) + x * 4, dst->step[0],
                          block ? block.At(in_x, in_y) : nullptr, block.step,
                          {pat.At(x, 0), pat.At(x, pattern.cell)}, 0,
                          static_cast<int>((y / pattern.cell) & 1), static_cast<int>(pattern.cell - y % pattern.cell),
                          pattern.cell, run_w, run_h, level, false};
      if (block) {
        mode.Lay(piece);
      } else {
        CopyBase(piece);
      }
    });
  });
  return true;
}

OverOpaque BltSynthOverOpaque(unsigned int fourcc, double opacity, cv::Mat* dst, int dx, int dy, int w, int h,
                              const IplImageExt* base, int bx, int by, const IplImageExt* src, int sx, int sy) {
  if (!Usable(dst, src, fourcc) || base == nullptr || base->GetChannels() != 4 || w <= 0 || h <= 0 || dx < 0 ||
      dy < 0 || int64_t{dx} + w > dst->cols || int64_t{dy} + h > dst->rows) {
    return OverOpaque::kNotLaid;
  }
  PlainRows base_block, src_block;
  const uint8_t *under = nullptr, *over = nullptr;
  if (!InOneBlock(*base, bx, by, w, h, &base_block, &under) || !InOneBlock(*src, sx, sy, w, h, &src_block, &over)) {
    return OverOpaque::kNotLaid;
  }
  if (!base_block) return OverOpaque::kBaseNotOpaque;  // no block: transparent
  const OverBasePiece piece{dst->ptr<uint8_t>(dy) + size_t{4} * dx, dst->step[0], over, src_block.step,
                            {under, under}, base_block.step, 0, INT_MAX, INT_MAX, w, h, OpacityLevel(opacity),
                            true};
  const bool opaque = over != nullptr ? ModeRows(fourcc).Lay(piece) : CopyBase(piece);
  return opaque ? OverOpaque::kLaid : OverOpaque::kBaseNotOpaque;
}

}  // namespace cx::compositing
