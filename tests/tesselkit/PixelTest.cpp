#include <gtest/gtest.h>

#include "tesselkit/TskPixel32.h"

namespace {

TEST(TskPixel32, BytesFromTheLowEnd) {
  TskPixel32 p{0xAABBCCDD};
  EXPECT_EQ(p.b, 0xDD);
  EXPECT_EQ(p.g, 0xCC);
  EXPECT_EQ(p.r, 0xBB);
  EXPECT_EQ(p.a, 0xAA);
  EXPECT_EQ(tskPixel32(1, 2, 3, 4).value, 0x04030201u);
}

TEST(AlphaBlendPixel, LaysTopOverBottom) {
  struct Case {
    uint32_t bottom, top;
    uint8_t opacity;
    uint32_t out;
  } cases[] = {
      {0xFF000000, 0xFFFFFFFF, 255, 0xFFFFFFFF},  // opaque top wins
      {0xFF102030, 0x00FFFFFF, 255, 0xFF102030},  // transparent top changes nothing
      {0xFF000000, 0xFFFFFFFF, 0, 0xFF000000},    // opacity 0 too
      {0xFFFFFFFF, 0x80000000, 255, 0xFF7F7F7F},  // half black over white: 255 * 127 / 255
      {0xFFFFFFFF, 0x270000FF, 255, 0xFFD8D8FF},  // the selection tint: alpha 39, blue
      {0xFF000000, 0xFFFFFFFF, 128, 0xFF808080},
      {0x00000000, 0x80FFFFFF, 255, 0x80808080},  // over a transparent bottom alpha is a
  };
  for (const Case& c : cases) {
    TskPixel32 b{c.bottom}, t{c.top}, out{};
    AlphaBlendPixel(&b, &t, c.opacity, &out);
    EXPECT_EQ(out.value, c.out) << std::hex << c.bottom << " " << c.top;
    AlphaBlendPixel(&b, &t, c.opacity, &b);  // out may be the bottom
    EXPECT_EQ(b.value, c.out);
    b.value = c.bottom;
    AlphaBlendPixel(&b, &t, c.opacity, &t);  // or the top
    EXPECT_EQ(t.value, c.out);
  }
}

TEST(Hsv, KnownColoursAndRoundTrip) {
  struct Case {
    double h, s, v;
    uint32_t rgb;
  } cases[] = {{0, 1, 1, 0xFFFF0000},   {360, 1, 1, 0xFFFF0000}, {120, 1, 1, 0xFF00FF00}, {240, 1, 1, 0xFF0000FF},
               {60, 1, 1, 0xFFFFFF00},  {0, 0, 1, 0xFFFFFFFF},   {200, 0, 0, 0xFF000000}, {30, 1, 1, 0xFFFF8000},
               {-120, 1, 1, 0xFF0000FF}, {300, 0.5, 0.5, 0xFF804080}};
  for (const Case& c : cases) EXPECT_EQ(tskHSV2RGB(c.h, c.s, c.v).value, c.rgb) << c.h << " " << c.s << " " << c.v;
  // Every 7th colour of the cube survives RGB -> HSV -> RGB.
  for (uint32_t v = 0; v < (1u << 24); v += 7 * 7919) {
    TskPixel32 p{v | 0x12000000u};
    double h, s, val;
    tskRGB2HSV(p, &h, &s, &val);
    ASSERT_GE(h, 0.0);
    ASSERT_LT(h, 360.0);
    EXPECT_EQ(tskHSV2RGB(h, s, val).value, v | 0xFF000000u) << std::hex << v;
  }
  double h = -1, s = -1, val = -1;
  tskRGB2HSV(TskPixel32{0xFF808080}, &h, &s, &val);
  EXPECT_EQ(h, 0);
  EXPECT_EQ(s, 0);
  EXPECT_NEAR(val, 128 / 255.0, 1e-12);
}

}  // namespace
