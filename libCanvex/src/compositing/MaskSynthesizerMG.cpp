// MaskSynthesizerMG::BlendSynth: combining 8-bit selection masks block by
// block ("add ", "sub ", "copy").
#include <emmintrin.h>

#include "canvex/MaskSynthesizerMG.h"
#include "canvex/OutputError.h"
#include "compositing/TiledAccess.h"

namespace cx::compositing {
namespace {

constexpr const char* kUnknownCode = "MaskSynthesizerMG::BlendSynth() unknown layer synth fourcc";
constexpr const char* kBadImage = "MaskSynthesizerMG::BlendSynth() image of a wrong format";

// One row of a combination: `over` is present, `under` may be null (reads 0).
using MaskRowFn = void (*)(uint8_t* dst, const uint8_t* under, const uint8_t* over, int n);

template <__m128i (*kOp)(__m128i, __m128i), int (*kScalar)(int, int)>
void MaskRow(uint8_t* dst, const uint8_t* under, const uint8_t* over, int n) {
  int i = 0;
  if (under != nullptr) {
    for (; i + 16 <= n; i += 16) {
      const __m128i u = _mm_loadu_si128(reinterpret_cast<const __m128i*>(under + i));
      const __m128i o = _mm_loadu_si128(reinterpret_cast<const __m128i*>(over + i));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i), kOp(u, o));
    }
  }
  for (; i < n; ++i) dst[i] = static_cast<uint8_t>(kScalar(under != nullptr ? under[i] : 0, over[i]));
}

int AddScalar(int u, int o) { return u + o > 255 ? 255 : u + o; }
int SubScalar(int u, int o) { return u > o ? u - o : 0; }
int CopyScalar(int, int o) { return o; }
__m128i CopyVector(__m128i, __m128i o) { return o; }

// Each combination: its row and whether it reads the under image at all.
struct MaskCombination {
  MaskRowFn row;
  bool reads_under;
};

const MaskCombination kAdd{&MaskRow<_mm_adds_epu8, AddScalar>, true};
const MaskCombination kSub{&MaskRow<_mm_subs_epu8, SubScalar>, true};
const MaskCombination kCopy{&MaskRow<CopyVector, CopyScalar>, false};

// One band inside one over block, cut by the destination's blocks.
void MaskSynthBlock(const MaskCombination& comb, IplImageExt* dst, int x, int y, int w, int h,
                    const PlainRows& under, const PlainRows& over, int in_x, int in_y) {
  for (int t = 0; t < h;) {
    const int yy = y + t;
    const int band = std::min(TSK_BLOCK_SIZE - BlockPhase(yy, dst->y0), h - t);
    for (int s = 0; s < w;) {
      const int xx = x + s;
      const int piece = std::min(TSK_BLOCK_SIZE - BlockPhase(xx, dst->x0), w - s);
      cv::Mat* block = DestinationBlock(dst, xx, yy);
      if (block == nullptr) return;  // outside the extent: cannot happen after clipping
      if (over) {
        const uint8_t* u = under ? under.At(in_x + s, in_y + t) : nullptr;
        const uint8_t* o = over.At(in_x + s, in_y + t);
        uint8_t* d = block->data + BlockPhase(xx, dst->x0) +
                     static_cast<size_t>(BlockPhase(yy, dst->y0)) * block->step[0];
        for (int r = 0; r < band; ++r) {
          comb.row(d, u, o, piece);
          d += block->step[0];
          if (u != nullptr) u += under.step;
          o += over.step;
        }
      }
      s += piece;
    }
    t += band;
  }
}

void MaskSynthWalk(const MaskCombination& comb, IplImageExt* dst, int x, int y, int w, int h,
                   const IplImageExt* under, int ux, int uy, const IplImageExt* over, int ox,
                   int oy) {
  if (!AxisClip::Clip({&x, &ux, &ox}, {dst->GetWidth(), under->GetWidth(), over->GetWidth()}, &w) ||
      !AxisClip::Clip({&y, &uy, &oy}, {dst->GetHeight(), under->GetHeight(), over->GetHeight()},
                      &h)) {
    return;
  }
  const int ubx = BlockIndex(ux, under->x0), uby = BlockIndex(uy, under->y0);
  const int obx = BlockIndex(ox, over->x0), oby = BlockIndex(oy, over->y0);
  ForEachBlockSpan(BlockPhase(oy, over->y0), h, [&](int i, int t, int in_y, int run_h) {
    ForEachBlockSpan(BlockPhase(ox, over->x0), w, [&](int j, int s, int in_x, int run_w) {
      const PlainRows o = BlockRows(over->GetBlock(obx + j, oby + i));
      const PlainRows u = BlockRows(under->GetBlock(ubx + j, uby + i));
      if (!u && !o) return;
      MaskSynthBlock(comb, dst, x + s, y + t, run_w, run_h, comb.reads_under ? u : PlainRows{}, o,
                     in_x, in_y);
    });
  });
}

// Only the existence of the gate's blocks matters; its values are not read.
void MaskSynthMaskWalk(const MaskCombination& comb, IplImageExt* dst, int x, int y, int w, int h,
                       const IplImageExt* under, int ux, int uy, const IplImageExt* over, int ox,
                       int oy, const IplImageExt* gate, int gx, int gy) {
  if (gate == nullptr) {
    MaskSynthWalk(comb, dst, x, y, w, h, under, ux, uy, over, ox, oy);
    return;
  }
  const int64_t shift_x = gx < 0 ? -static_cast<int64_t>(gx) : 0;
  const int64_t shift_y = gy < 0 ? -static_cast<int64_t>(gy) : 0;
  const int64_t ggx = gx + shift_x, ggy = gy + shift_y;
  const int64_t ww = std::min<int64_t>(static_cast<int64_t>(w) - shift_x, gate->GetWidth() - ggx);
  const int64_t hh = std::min<int64_t>(static_cast<int64_t>(h) - shift_y, gate->GetHeight() - ggy);
  if (ww <= 0 || hh <= 0) return;
  const int64_t xx = x + shift_x, uux = ux + shift_x, oox = ox + shift_x;
  const int64_t yy = y + shift_y, uuy = uy + shift_y, ooy = oy + shift_y;
  for (int64_t v : {xx, uux, oox, yy, uuy, ooy}) {
    if (v > INT32_MAX || v < INT32_MIN) return;
  }
  const int gate_x = static_cast<int>(ggx), gate_y = static_cast<int>(ggy);
  const int gbx = BlockIndex(gate_x, gate->x0), gby = BlockIndex(gate_y, gate->y0);
  ForEachBlockSpan(BlockPhase(gate_y, gate->y0), static_cast<int>(hh),
                   [&](int i, int t, int, int run_h) {
    ForEachBlockSpan(BlockPhase(gate_x, gate->x0), static_cast<int>(ww),
                     [&](int j, int s, int, int run_w) {
      if (gate->GetBlock(gbx + j, gby + i) == nullptr) return;
      MaskSynthWalk(comb, dst, static_cast<int>(xx + s), static_cast<int>(yy + t), run_w, run_h,
                    under, static_cast<int>(uux + s), static_cast<int>(uuy + t), over,
                    static_cast<int>(oox + s), static_cast<int>(ooy + t));
    });
  });
}

bool IsMaskImage(const IplImageExt* img) { return img != nullptr && img->GetChannels() == 1; }

}  // namespace
}  // namespace cx::compositing

using namespace cx::compositing;

void MaskSynthesizerMG::BlendSynth(unsigned int fourcc, double, IplImageExt* dst, int x, int y,
                                   int w, int h, const IplImageExt* under, int ux, int uy,
                                   const IplImageExt* over, int ox, int oy,
                                   const IplImageExt* gate, int gx, int gy) {
  const MaskCombination* comb = nullptr;
  if (fourcc == SYNTH_FOURCC_SUB) {
    comb = &kSub;
  } else if (fourcc == SYNTH_FOURCC_ADD) {
    comb = &kAdd;
  } else if (fourcc == SYNTH_FOURCC_COPY) {
    comb = &kCopy;
  } else {
    OutputError::PushLog(LOG_LEVEL_2, kUnknownCode);
    return;
  }
  if (!IsMaskImage(dst) || !IsMaskImage(under) || !IsMaskImage(over)) {
    OutputError::PushLog(LOG_LEVEL_2, kBadImage);
    return;
  }
  MaskSynthMaskWalk(*comb, dst, x, y, w, h, under, ux, uy, over, ox, oy, gate, gx, gy);
}
