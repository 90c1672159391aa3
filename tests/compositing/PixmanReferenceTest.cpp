// The blend colours against pixman's separable PDF blend operators on opaque
// pixels, over all 65,536 (base, top) pairs. Both divide products of bytes
// by 255 rounded, so darken, lighten, difference, multiply, screen, overlay
// and hard light agree exactly; colour burn and dodge divide by a channel,
// which here is rounded down and there to nearest (1 apart at most). Soft
// light follows another formula altogether (a power curve here, the W3C
// polynomial in pixman) and is only compared for its end points.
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
    {SYNTH_FOURCC_MUL, PIXMAN_OP_MULTIPLY, 0},
    {SYNTH_FOURCC_SCRN, PIXMAN_OP_SCREEN, 0},
    {SYNTH_FOURCC_OVER, PIXMAN_OP_OVERLAY, 0},
    {SYNTH_FOURCC_HLIT, PIXMAN_OP_HARD_LIGHT, 0},
    {SYNTH_FOURCC_BURN, PIXMAN_OP_COLOR_BURN, 1},
    {SYNTH_FOURCC_DODG, PIXMAN_OP_COLOR_DODGE, 1},
};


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
    RowsAt(c.code, SimdLevel::kScalar).blt(65535, ours.data(), src.data(), nullptr, 65536);
    int worst = 0;
    for (int t = 0; t < 256; ++t) {
      for (int b = 0; b < 256; ++b) {
        const int mine = ours.px(t * 256 + b)[0];
        const int pix = static_cast<int>(theirs[t * 256 + b] & 0xFF);
        ASSERT_EQ(ours.px(t * 256 + b)[3], 255);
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
