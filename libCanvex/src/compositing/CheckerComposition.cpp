// A layer laid over the checkerboard in one pass (CheckerComposition.h).
#include "compositing/CheckerComposition.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "canvex/SynthFourCC.h"
#include "compositing/BlendRules.h"
#include "compositing/CheckerRows.h"
#include "compositing/IsaSse2.h"
#include "compositing/RowDispatch.h"
#include "compositing/TiledAccess.h"

namespace cx::compositing {
namespace {

// The two rows of the pattern (even and odd cell rows) over columns l .. l + n - 1.
struct PatternRows {
  PatternRows(const CheckerPattern& p, int64_t l, int n) : width(n), bytes(static_cast<size_t>(n) * 4) {
    rows.resize(2 * bytes);
    CheckerPatternRow(p, l, 0, n, rows.data());
    CheckerPatternRow(p, l, p.cell, n, rows.data() + bytes);
    cell = p.cell;
    left = l;
  }
  // Row y's pixels from column x on.
  const uint8_t* At(int64_t x, int64_t y) const {
    return rows.data() + ((y / cell) & 1) * bytes + static_cast<size_t>(x - left) * 4;
  }
  int width;
  size_t bytes;
  std::vector<uint8_t> rows;
  int64_t cell = 1, left = 0;
};

// The normal-mode pieces at the active level.
PatternPieceFn NormOverPatternRows() {
  switch (ActiveSimdLevel()) {
    case SimdLevel::kAvx2: return kAvx2NormOverPattern;
    case SimdLevel::kSse2: return &NormOverPattern<IsaSse2>;
    case SimdLevel::kScalar: break;
  }
  return [](const PatternPiece& p) {
    const uint8_t* s = p.src;
    uint8_t* d = p.dst;
    int parity = p.parity, flip = p.rows_to_flip;
    for (int r = 0; r < p.h; ++r, d += p.dst_step, s += p.src_step) {
      BlendSynthScalarRow<ModeNorm, false>(p.level, d, p.pattern[parity], s, nullptr, p.w);
      if (--flip == 0) {
        parity ^= 1;
        flip = p.cell;
      }
    }
  };
}

void CopyPattern(const PatternRows& pattern, cv::Mat* dst, int64_t x, int64_t y, int64_t n) {
  if (n <= 0) return;
  std::memcpy(dst->ptr<uint8_t>(static_cast<int>(y)) + x * 4, pattern.At(x, y), static_cast<size_t>(n) * 4);
}

}  // namespace

bool BltSynthOverChecker(unsigned int fourcc, double opacity, cv::Mat* dst, int dx, int dy, int w, int h,
                         const IplImageExt* src, int sx, int sy, const CheckerPattern& pattern) {
  if (dst == nullptr || dst->type() != CV_8UC4 || src == nullptr || src->GetChannels() != 4 ||
      pattern.cell <= 0 || fourcc == SYNTH_FOURCC_AMSK) {
    return false;
  }
  const LayerModeRows* rows = FindLayerModeRows(fourcc);
  // A code the compositing does not know is drawn as "norm" (as BltSynth does).
  if (rows == nullptr) rows = FindLayerModeRows(SYNTH_FOURCC_NORM);
  // The rectangle cut to dst, as CheckerImageRect cuts it.
  const int64_t l = std::max<int64_t>(0, dx), t = std::max<int64_t>(0, dy);
  const int64_t r = std::min<int64_t>(dst->cols, int64_t{dx} + w), b = std::min<int64_t>(dst->rows, int64_t{dy} + h);
  if (r <= l || b <= t) return true;
  const PatternRows pat(pattern, l, static_cast<int>(r - l));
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
  const PatternPieceFn norm = fourcc == SYNTH_FOURCC_NORM || rows == FindLayerModeRows(SYNTH_FOURCC_NORM)
                                  ? NormOverPatternRows()
                                  : nullptr;
  const int src_x = static_cast<int>(sx + (xa - dx)), src_y = static_cast<int>(sy + (ya - dy));
  const int sbx = BlockIndex(src_x, src->x0), sby = BlockIndex(src_y, src->y0);
  const size_t step = dst->step[0];
  ForEachBlockSpan(BlockPhase(src_y, src->y0), static_cast<int>(yb - ya), [&](int i, int ty, int in_y, int run_h) {
    ForEachBlockSpan(BlockPhase(src_x, src->x0), static_cast<int>(xb - xa), [&](int j, int s, int in_x, int run_w) {
      const PlainRows block = BlockRows(src->GetBlock(sbx + j, sby + i));
      const int64_t x = xa + s, y0 = ya + ty;
      uint8_t* d = dst->ptr<uint8_t>(static_cast<int>(y0)) + x * 4;
      if (!block) {
        for (int k = 0; k < run_h; ++k, d += step) std::memcpy(d, pat.At(x, y0 + k), static_cast<size_t>(run_w) * 4);
        return;
      }
      const uint8_t* p = block.At(in_x, in_y);
      if (norm != nullptr) {
        const int64_t in_cell = y0 % pattern.cell;
        norm(PatternPiece{d, step, p, block.step, {pat.At(x, 0), pat.At(x, pattern.cell)},
                          static_cast<int>((y0 / pattern.cell) & 1), static_cast<int>(pattern.cell - in_cell),
                          pattern.cell, run_w, run_h, level});
        return;
      }
      for (int k = 0; k < run_h; ++k, d += step, p += block.step) {
        rows->blend(level, d, pat.At(x, y0 + k), p, nullptr, run_w);
      }
    });
  });
  return true;
}

}  // namespace cx::compositing
