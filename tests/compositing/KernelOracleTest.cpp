// Every row kernel (layer composition, edit application and its lock form,
// at every instruction-set level the processor runs) against the independent
// statement of the rules in ReferenceBlend.h, over all 65,536 (base, top)
// byte pairs of each colour channel, for a table of alphas, opacities and
// gates. Every byte must agree.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "ReferenceBlend.h"
#include "RowKernels.h"

using namespace testrows;

namespace {

constexpr int kPairs = 256 * 256;
constexpr int kMixed = -1;  // an alpha or gate that varies from pixel to pixel

struct OracleCase {
  const char* name;
  int top_alpha, base_alpha;  // a byte, or kMixed
  double opacity;
  int gate;                   // a byte, kMixed, or 255 with has_gate false for none
  bool has_gate;
};

const OracleCase kCases[] = {
    {"opaque on opaque", 255, 255, 1.0, 255, false},
    {"mixed on opaque", kMixed, 255, 1.0, 255, false},
    {"mixed on transparent", kMixed, 0, 1.0, 255, false},
    {"mixed on mixed", kMixed, kMixed, 1.0, 255, false},
    {"mixed on mixed, half opacity", kMixed, kMixed, 0.5, 255, false},
    {"mixed on mixed, mixed gate", kMixed, kMixed, 1.0, kMixed, true},
    {"opaque through a full gate", 255, kMixed, 1.0, 255, true},
    {"faint on nearly opaque", 1, 254, 1.0, 255, false},
    {"half on faint, half gate", kMixed, 1, 1.0, 128, true},
    {"200 on 77 at 0.3", 200, 77, 0.3, 255, false},
    {"half on half at a byte opacity", 128, 128, 205 / 255.0, 255, false},
    {"mixed on opaque, gated, 0.9", kMixed, 255, 0.9, kMixed, true},
    {"opacity 0", kMixed, kMixed, 0.0, 255, false},
};

uint8_t Pick(int kind, uint32_t hash) {
  if (kind != kMixed) return static_cast<uint8_t>(kind);
  switch (hash % 5) {
    case 0: return 0;
    case 1: return 255;
    default: return static_cast<uint8_t>(hash >> 8);
  }
}

uint32_t Hash(uint32_t x) {
  x ^= x >> 16;
  x *= 0x7feb352dU;
  x ^= x >> 15;
  x *= 0x846ca68bU;
  return x ^ (x >> 16);
}

// Pixel i = t * 256 + b: blue pairs (b, t), green (255 - b, 255 - t), red
// ((b + 37) & 255, t), so each channel meets every pair once.
struct Rows {
  Row top{kPairs}, base{kPairs}, dst{kPairs}, clip{kPairs};
  std::vector<uint8_t> mask = std::vector<uint8_t>(kPairs);

  explicit Rows(const OracleCase& c) {
    for (int i = 0; i < kPairs; ++i) {
      const int t = i >> 8, b = i & 255;
      uint8_t* tp = top.px(i);
      uint8_t* bp = base.px(i);
      tp[0] = uint8_t(t), tp[1] = uint8_t(255 - t), tp[2] = uint8_t(t);
      bp[0] = uint8_t(b), bp[1] = uint8_t(255 - b), bp[2] = uint8_t((b + 37) & 255);
      tp[3] = Pick(c.top_alpha, Hash(3 * i + 1));
      bp[3] = Pick(c.base_alpha, Hash(3 * i + 2));
      mask[i] = Pick(c.gate, Hash(3 * i + 3));
      std::memset(clip.px(i), 0x5A, 3);
      clip.px(i)[3] = mask[i];
      // The edit's destination: other bytes than the backup.
      uint8_t* dp = dst.px(i);
      dp[0] = uint8_t(i * 7), dp[1] = uint8_t(i >> 3), dp[2] = uint8_t(b ^ t), dp[3] = uint8_t(Hash(i));
    }
  }
};

// Compares a kernel's row with the oracle's; reports the first few differences.
void ExpectSame(const uint8_t* got, const std::vector<uint8_t>& want, const Rows& rows,
                const std::string& what) {
  int reported = 0;
  for (int i = 0; i < kPairs && reported < 4; ++i) {
    if (std::memcmp(got + 4 * i, want.data() + 4 * i, 4) == 0) continue;
    ++reported;
    const uint8_t* t = const_cast<Rows&>(rows).top.px(i);
    const uint8_t* b = const_cast<Rows&>(rows).base.px(i);
    ADD_FAILURE() << what << " pixel " << i << " top " << int(t[0]) << "," << int(t[1]) << ","
                  << int(t[2]) << "," << int(t[3]) << " base " << int(b[0]) << "," << int(b[1])
                  << "," << int(b[2]) << "," << int(b[3]) << " gate " << int(rows.mask[i])
                  << ": got " << int(got[4 * i]) << "," << int(got[4 * i + 1]) << ","
                  << int(got[4 * i + 2]) << "," << int(got[4 * i + 3]) << " want "
                  << int(want[4 * i]) << "," << int(want[4 * i + 1]) << "," << int(want[4 * i + 2])
                  << "," << int(want[4 * i + 3]);
  }
}

}  // namespace

TEST(KernelOracle, EveryKernelFormMatchesTheRulesOverAllBytePairs) {
  for (const OracleCase& c : kCases) {
    SCOPED_TRACE(c.name);
    Rows rows(c);
    const int level = Level(c.opacity);
    for (SynthFourCC code : ref::kModes) {
      // What the rules give.
      std::vector<uint8_t> blt(4 * kPairs), edit(4 * kPairs), lock(4 * kPairs);
      for (int i = 0; i < kPairs; ++i) {
        const ref::Px t = ref::Load(rows.top.px(i)), b = ref::Load(rows.base.px(i)),
                      d = ref::Load(rows.dst.px(i));
        const int gate = c.has_gate ? rows.mask[i] : 255;
        ref::Store(ref::Blt(code, t, gate, c.opacity, b), &blt[4 * i]);
        ref::Store(ref::Edit(code, t, gate, c.opacity, b, d, false), &edit[4 * i]);
        ref::Store(ref::Edit(code, t, gate, c.opacity, b, d, true), &lock[4 * i]);
      }
      for (SimdLevel simd : Levels()) {
        const auto& k = RowsAt(code, simd);
        const std::string what = ref::Name(code) + " " + cx::compositing::SimdLevelName(simd);
        Row out(kPairs);
        std::memcpy(out.data(), rows.base.data(), 4 * kPairs);
        k.blt(level, out.data(), rows.top.data(), c.has_gate ? rows.clip.data() : nullptr, kPairs);
        ExpectSame(out.data(), blt, rows, what + " BltSynth");
        std::memcpy(out.data(), rows.dst.data(), 4 * kPairs);
        k.blend(level, out.data(), rows.base.data(), rows.top.data(),
                c.has_gate ? rows.mask.data() : nullptr, kPairs);
        ExpectSame(out.data(), edit, rows, what + " BlendSynth");
        std::memcpy(out.data(), rows.dst.data(), 4 * kPairs);
        k.blend_lock(level, out.data(), rows.base.data(), rows.top.data(),
                     c.has_gate ? rows.mask.data() : nullptr, kPairs);
        ExpectSame(out.data(), lock, rows, what + " BlendSynth, alpha kept");
      }
    }
  }
}

// A null backup row reads as transparent black at every level.
TEST(KernelOracle, MissingBackupReadsTransparentBlack) {
  OracleCase c{"mixed", kMixed, kMixed, 0.8, kMixed, true};
  Rows rows(c);
  Row zero(kPairs);
  std::memset(zero.data(), 0, 4 * kPairs);
  for (SynthFourCC code : {SYNTH_FOURCC_NORM, SYNTH_FOURCC_MUL, SYNTH_FOURCC_AMSK}) {
    for (SimdLevel simd : Levels()) {
      const auto& k = RowsAt(code, simd);
      Row with_null(kPairs), with_zero(kPairs);
      std::memcpy(with_null.data(), rows.dst.data(), 4 * kPairs);
      std::memcpy(with_zero.data(), rows.dst.data(), 4 * kPairs);
      k.blend(Level(c.opacity), with_null.data(), nullptr, rows.top.data(), rows.mask.data(), kPairs);
      k.blend(Level(c.opacity), with_zero.data(), zero.data(), rows.top.data(), rows.mask.data(),
              kPairs);
      ASSERT_EQ(0, std::memcmp(with_null.data(), with_zero.data(), 4 * kPairs))
          << ref::Name(code) << " " << cx::compositing::SimdLevelName(simd);
    }
  }
}
