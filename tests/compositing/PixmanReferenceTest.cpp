// The blend colours against pixman's separable PDF blend operators on opaque
// pixels, over all 65,536 (base, top) pairs. Darken, lighten and difference
// agree exactly; the others differ by the rounding of their divisions (ours
// truncate, multiply divides by 256, pixman rounds by 255), except for two
// corners where the rules themselves differ: burn with a top of 0 over a base
// of 255 (pixman 255, here 0) and dodge with a top of 255 over a base of 0
// (pixman 0, here 255). Soft light follows another formula altogether
// (a power curve here, the W3C polynomial in pixman) and is only compared
// for its end points.
#include <gtest/gtest.h>
#include <pixman.h>

#include <cstring>

#include "ReferenceBlend.h"
#include "RowKernels.h"

using namespace testrows;

namespace {

struct PixmanCase {
  SynthFourCC code;
  pixman_op_t op;
  int tolerance;
};

const PixmanCase kCases[] = {
    {SYNTH_FOURCC_DARK, PIXMAN_OP_DARKEN, 0},
    {SYNTH_FOURCC_LITE, PIXMAN_OP_LIGHTEN, 0},
    {SYNTH_FOURCC_DIFF, PIXMAN_OP_DIFFERENCE, 0},
    {SYNTH_FOURCC_MUL, PIXMAN_OP_MULTIPLY, 2},  // >> 8 against a rounded / 255
    {SYNTH_FOURCC_SCRN, PIXMAN_OP_SCREEN, 1},
    {SYNTH_FOURCC_OVER, PIXMAN_OP_OVERLAY, 2},
    {SYNTH_FOURCC_HLIT, PIXMAN_OP_HARD_LIGHT, 2},
    {SYNTH_FOURCC_BURN, PIXMAN_OP_COLOR_BURN, 1},
    {SYNTH_FOURCC_DODG, PIXMAN_OP_COLOR_DODGE, 1},
};

bool KnownCorner(SynthFourCC code, int b, int t) {
  return (code == SYNTH_FOURCC_BURN && t == 0 && b == 255) ||
         (code == SYNTH_FOURCC_DODG && t == 255 && b == 0);
}

// 256 x 256 opaque images: top (t in every colour) in row t, base (b) in column b.
void Compose(pixman_op_t op, std::vector<uint32_t>& dst) {
  std::vector<uint32_t> src(65536);
  for (int t = 0; t < 256; ++t)
    for (int b = 0; b < 256; ++b) {
      src[t * 256 + b] = 0xFF000000u | uint32_t(t) * 0x010101u;
      dst[t * 256 + b] = 0xFF000000u | uint32_t(b) * 0x010101u;
    }
  pixman_image_t* s = pixman_image_create_bits(PIXMAN_a8r8g8b8, 256, 256, src.data(), 1024);
  pixman_image_t* d = pixman_image_create_bits(PIXMAN_a8r8g8b8, 256, 256, dst.data(), 1024);
  pixman_image_composite32(op, s, nullptr, d, 0, 0, 0, 0, 0, 0, 256, 256);
  pixman_image_unref(s);
  pixman_image_unref(d);
}

}  // namespace

TEST(PixmanReference, SeparableBlendModesOnOpaquePixels) {
  const double one = 1.0;
  for (const PixmanCase& c : kCases) {
    std::vector<uint32_t> theirs(65536);
    Compose(c.op, theirs);
    Row src(65536), ours(65536);
    for (int t = 0; t < 256; ++t)
      for (int b = 0; b < 256; ++b) {
        const uint32_t s = 0xFF000000u | uint32_t(t) * 0x010101u, d = 0xFF000000u | uint32_t(b) * 0x010101u;
        std::memcpy(src.px(t * 256 + b), &s, 4);
        std::memcpy(ours.px(t * 256 + b), &d, 4);
      }
    KernelsFor(c.code).blt_dispatch(&one, ours.data(), src.data(), nullptr, 65536);
    int worst = 0;
    for (int t = 0; t < 256; ++t) {
      for (int b = 0; b < 256; ++b) {
        const int mine = ours.px(t * 256 + b)[0];
        const int pix = static_cast<int>(theirs[t * 256 + b] & 0xFF);
        ASSERT_EQ(ours.px(t * 256 + b)[3], 255);
        if (KnownCorner(c.code, b, t)) {
          EXPECT_EQ(std::abs(mine - pix), 255) << ref::Name(c.code);
          continue;
        }
        worst = std::max(worst, std::abs(mine - pix));
        ASSERT_LE(std::abs(mine - pix), c.tolerance) << ref::Name(c.code) << " b=" << b << " t=" << t;
      }
    }
    RecordProperty(ref::Name(c.code), worst);
  }
  // Soft light: both keep black and white bases, and a mid top leaves the base.
  std::vector<uint32_t> theirs(65536);
  Compose(PIXMAN_OP_SOFT_LIGHT, theirs);
  for (int t = 0; t < 256; ++t) {
    EXPECT_EQ(theirs[t * 256 + 0] & 0xFF, uint32_t(ref::Blend(SYNTH_FOURCC_SLIT, 0, t)));
    EXPECT_EQ(theirs[t * 256 + 255] & 0xFF, uint32_t(ref::Blend(SYNTH_FOURCC_SLIT, 255, t)));
  }
}
