/*
 * Checks the block-wise copying of tiled images against a slow pixel-by-pixel reference on plain
 * matrices. Each comparison starts from a dense matrix, loads it into a tiled image whose block
 * grid is shifted by a chosen phase, runs the copy under test, and compares the flattened result
 * byte for byte with what the reference made of a clone. Further tests count blocks to show that
 * copying stays sparse, copy an image onto itself, and pass arguments that must be refused. The
 * random generators have fixed seeds, so a failing round can be repeated.
 */
#include <gtest/gtest.h>

#include <climits>

#include "TiledTestUtil.h"
#include "tesselkit/IplImageExt.h"
#include "tesselkit/TskRaster.h"

namespace {

// Dense reference of ImgBlt: copies where the mask is non-zero, clipped to
// all three images.
void RefBlt(cv::Mat& dst, int x, int y, int w, int h, const cv::Mat& src, int sx, int sy, const cv::Mat* mask, int mx,
            int my) {
  for (int64_t j = 0; j < h; ++j)
    for (int64_t i = 0; i < w; ++i) {
      // The 64-bit loop counters make these sums 64-bit, so no position wraps before the clipping
      // tests. A negative or zero w or h simply runs no iteration.
      const int64_t dx = x + i, dy = y + j, ssx = sx + i, ssy = sy + j, mmx = mx + i, mmy = my + j;
      if (dx < 0 || dy < 0 || dx >= dst.cols || dy >= dst.rows) continue;
      if (ssx < 0 || ssy < 0 || ssx >= src.cols || ssy >= src.rows) continue;
      if (mask && (mmx < 0 || mmy < 0 || mmx >= mask->cols || mmy >= mask->rows || !mask->at<uint8_t>(mmy, mmx)))
        continue;
      // Whole pixels are copied, with the size taken from dst, so src must have the same pixel
      // size.
      std::memcpy(dst.ptr(dy) + dx * dst.elemSize(), src.ptr(ssy) + ssx * src.elemSize(), dst.elemSize());
    }
}

// A tiled image with the given phase holding `content`, sparse where content
// has empty block-sized areas.
IplImageExt Tiled(const cv::Mat& content, int phase_x, int phase_y) {
  IplImageExt img;
  // Starts smaller by the phase and grows back on the left and top, which moves the block grid
  // instead of the content. With 333 columns and phase 90, Init makes 243 columns and the
  // extension restores 333, with the first block edge at column 90. The phase must not exceed the
  // content's size.
  EXPECT_TRUE(img.Init(content.cols - phase_x, content.rows - phase_y, 8, content.channels()));
  EXPECT_TRUE(img.ExtendImage(phase_x, phase_y, IplImageExt::EXTEND_LEFT | IplImageExt::EXTEND_TOP));
  EXPECT_TRUE(img.ImgBlt(0, 0, content.cols, content.rows, &content, 0, 0, IPLEXT_RASTER_CODE_COPY));
  return img;
}

TEST(ImgBlt, PlainAndTiledSourcesAndMasksMatchTheReference) {
  std::mt19937 rng(1234);
  // Positions reach beyond every matrix used here on both sides, and sizes include zero and
  // negative ones, so clipping and empty copies are drawn too.
  std::uniform_int_distribution<int> pos(-200, 450), size(-5, 400), phase(0, 127);
  for (int channels : {4, 1}) {
    const int type = CV_8UC(channels);
    for (int round = 0; round < 40; ++round) {
      const cv::Mat dst_content = RandomMat(rng, 333, 251, type, 50);
      cv::Mat src = RandomMat(rng, 290, 270, type, 30);
      // At any phase up to 127 the first block edge lies inside this area, so the tiled source's
      // corner block has only zero pixels.
      src(cv::Rect(0, 0, 150, 140)).setTo(cv::Scalar::all(0));  // absent source blocks
      cv::Mat mask = RandomMat(rng, 300, 300, CV_8UC1, 60);
      mask(cv::Rect(130, 0, 170, 300)).setTo(0);  // absent mask blocks
      const int x = pos(rng), y = pos(rng), w = size(rng), h = size(rng);
      const int sx = pos(rng), sy = pos(rng), mx = pos(rng), my = pos(rng);
      // Six successive rounds go through all six pairings: round 0 is plain without a mask, round
      // 5 tiled with a tiled mask.
      const int src_kind = round % 2, mask_kind = (round / 2) % 3;  // plain/tiled; none/plain/tiled

      IplImageExt dst = Tiled(dst_content, phase(rng), phase(rng));
      IplImageExt src_t = Tiled(src, phase(rng), phase(rng));
      IplImageExt mask_t = Tiled(mask, phase(rng), phase(rng));
      TskImageRef s = src_kind ? TskImageRef(&src_t) : TskImageRef(&src);
      TskImageRef m = mask_kind == 0 ? TskImageRef() : mask_kind == 1 ? TskImageRef(&mask) : TskImageRef(&mask_t);
      // Both raster codes are held to the same reference: a mask counts under the plain copy code
      // too (round 2), and the mask code without a mask copies everything (round 0).
      ASSERT_TRUE(dst.ImgBlt(x, y, w, h, s, sx, sy, round % 4 ? IPLEXT_RASTER_CODE_COPY : IPLEXT_RASTER_CODE_MASK_COPY,
                             m, mx, my));
      cv::Mat expect = dst_content.clone();
      RefBlt(expect, x, y, w, h, src, sx, sy, mask_kind ? &mask : nullptr, mx, my);
      ASSERT_TRUE(SameBytes(Dense(dst), expect))
          << "round " << round << " ch " << channels << " rect " << x << "," << y << " " << w << "x" << h << " src "
          << sx << "," << sy << " mask " << mx << "," << my;
    }
  }
}

TEST(ImgBlt, CreatesNoBlockWhereNothingNonZeroIsWritten) {
  IplImageExt src, dst, mask;
  ASSERT_TRUE(src.Init(512, 512, 8, 4));
  ASSERT_TRUE(dst.Init(512, 512, 8, 4));
  ASSERT_TRUE(mask.Init(512, 512, 8, 1));
  src.RectFillColor(0, 0, 10, 10, TskPixel32{0xFFFFFFFF});
  ASSERT_TRUE(dst.ImgBlt(0, 0, 512, 512, &src, 0, 0, IPLEXT_RASTER_CODE_COPY));
  EXPECT_EQ(dst.GetBlockCount(), 1u);  // only the block that got pixels
  mask.RectFillMask(300, 300, 10, 10, 255);
  IplImageExt dst2;
  ASSERT_TRUE(dst2.Init(512, 512, 8, 4));
  // The mask's pixels lie in block (2, 2), as 300 >> 7 is 2, while the source's only block is (0,
  // 0), so no position has both.
  ASSERT_TRUE(dst2.ImgBlt(0, 0, 512, 512, &src, 0, 0, IPLEXT_RASTER_CODE_MASK_COPY, &mask, 0, 0));
  EXPECT_EQ(dst2.GetBlockCount(), 0u);  // mask block exists, source there is absent
  // An absent source block clears existing destination pixels.
  dst.RectFillColor(0, 0, 512, 512, TskPixel32{0x01010101});
  ASSERT_TRUE(dst.ImgBlt(0, 0, 512, 512, &src, 0, 0, IPLEXT_RASTER_CODE_COPY));
  TskPixel32 p;
  // Pixel (200, 200) is in block (1, 1), which src lacks; (5, 5) below is inside its filled
  // square.
  dst.GetPixel(200, 200, &p);
  EXPECT_EQ(p.value, 0u);
  dst.GetPixel(5, 5, &p);
  EXPECT_EQ(p.value, 0xFFFFFFFFu);
}

TEST(ImgBlt, OverlappingCopyWithinOneImage) {
  std::mt19937 rng(8);
  // The shifts point both ways on each axis, since a copy running in one fixed direction would
  // read pixels it had already overwritten for some of them. The shift of 129 also runs past the
  // right edge: 229 + 250 is 479, of 400 columns.
  for (auto shift : {std::pair{5, 3}, {-7, -130}, {129, 0}, {0, 1}}) {
    const cv::Mat content = RandomMat(rng, 400, 300, CV_8UC4, 20);
    IplImageExt img = Tiled(content, 30, 40);
    ASSERT_TRUE(img.ImgBlt(100 + shift.first, 150 + shift.second, 250, 140, &img, 100, 150, IPLEXT_RASTER_CODE_COPY));
    cv::Mat expect = content.clone();
    // Reads from the untouched content, so the expected result is that of a source saved before
    // the first write.
    RefBlt(expect, 100 + shift.first, 150 + shift.second, 250, 140, content, 100, 150, nullptr, 0, 0);
    EXPECT_TRUE(SameBytes(Dense(img), expect)) << shift.first << "," << shift.second;

    cv::Mat plain = content.clone();
    ASSERT_TRUE(BltCopy(&plain, 100 + shift.first, 150 + shift.second, 250, 140, &plain, 100, 150));
    EXPECT_TRUE(SameBytes(plain, expect)) << shift.first << "," << shift.second;
    // The same through a mask and through a second header on the same pixels.
    cv::Mat masked = content.clone(), alias = masked;
    const cv::Mat mask(300, 400, CV_8UC1, cv::Scalar(1));
    // The two headers are different objects over the same pixels, so overlap has to be recognised
    // by the memory, not by comparing the image pointers.
    ASSERT_TRUE(BltCopy(&masked, 100 + shift.first, 150 + shift.second, 250, 140, &alias, 100, 150, &mask, 0, 0));
    EXPECT_TRUE(SameBytes(masked, expect)) << shift.first << "," << shift.second;
  }
}

TEST(ImgBlt, RefusesMismatchedArguments) {
  IplImageExt dst;
  ASSERT_TRUE(dst.Init(10, 10, 8, 4));
  cv::Mat rgba(10, 10, CV_8UC4, cv::Scalar::all(1)), gray(10, 10, CV_8UC1), f(10, 10, CV_32FC4);
  // Refused in turn: a wrong channel count, a wrong depth, an unknown raster code, a four-channel
  // mask and no source.
  EXPECT_FALSE(dst.ImgBlt(0, 0, 10, 10, &gray, 0, 0, IPLEXT_RASTER_CODE_COPY));
  EXPECT_FALSE(dst.ImgBlt(0, 0, 10, 10, &f, 0, 0, IPLEXT_RASTER_CODE_COPY));
  EXPECT_FALSE(dst.ImgBlt(0, 0, 10, 10, &rgba, 0, 0, 3));
  EXPECT_FALSE(dst.ImgBlt(0, 0, 10, 10, &rgba, 0, 0, IPLEXT_RASTER_CODE_COPY, &rgba, 0, 0));
  EXPECT_FALSE(dst.ImgBlt(0, 0, 10, 10, nullptr, 0, 0, IPLEXT_RASTER_CODE_COPY));
  // A rectangle wholly outside is a success that writes nothing, even where x + w would overflow
  // an int.
  EXPECT_TRUE(dst.ImgBlt(INT_MAX, INT_MAX, INT_MAX, INT_MAX, &rgba, INT_MIN, INT_MIN, IPLEXT_RASTER_CODE_COPY));
  EXPECT_EQ(dst.GetBlockCount(), 0u);
}

TEST(GetRangeIplImage, CopiesWithAndWithoutMask) {
  std::mt19937 rng(77);
  const cv::Mat content = RandomMat(rng, 300, 280, CV_8UC4, 40);
  IplImageExt img = Tiled(content, 90, 17);
  cv::Mat out(100, 150, CV_8UC4, cv::Scalar::all(3));
  // Destination column 0 takes source column 110, because ten columns are cut off on the left.
  // Rows 0 to 4 lie above the rectangle and must keep their 3s.
  ASSERT_TRUE(img.GetRangeIplImage(&out, -10, 5, 200, 200, 100, 70));
  cv::Mat expect(100, 150, CV_8UC4, cv::Scalar::all(3));
  RefBlt(expect, -10, 5, 200, 200, content, 100, 70, nullptr, 0, 0);
  EXPECT_TRUE(SameBytes(out, expect));
  // The mask is read at the destination position.
  cv::Mat mask = RandomMat(rng, 150, 100, CV_8UC1, 50);
  cv::Mat out2(100, 150, CV_8UC4, cv::Scalar::all(3)), expect2 = out2.clone();
  ASSERT_TRUE(img.GetRangeIplImage(&out2, 0, 0, 150, 100, 10, 10, &mask));
  // Mask offset (0, 0) pairs each mask pixel with the same output pixel: output (20, 30) comes
  // from content (30, 40) if mask (20, 30) is set.
  RefBlt(expect2, 0, 0, 150, 100, content, 10, 10, &mask, 0, 0);
  EXPECT_TRUE(SameBytes(out2, expect2));
  cv::Mat gray(10, 10, CV_8UC1);
  EXPECT_FALSE(img.GetRangeIplImage(&gray, 0, 0, 10, 10, 0, 0));
}

}  // namespace
