#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <random>
#include <set>
#include <vector>

#include "TiledTestUtil.h"
#include "tesselkit/IplImageExt.h"
#include "tesselkit/TskRaster.h"

namespace {

constexpr uint32_t kColour = 0x80C0FFEE;

struct Rect {
  int x, y, w, h;
};

// The reference: fills the clipped rectangle of a dense image.
void RefFill(cv::Mat& ref, Rect r, const uint8_t* px) {
  const int64_t l = std::max<int64_t>(r.x, 0), t = std::max<int64_t>(r.y, 0);
  const int64_t rr = std::min<int64_t>(int64_t{r.x} + r.w, ref.cols), b = std::min<int64_t>(int64_t{r.y} + r.h, ref.rows);
  for (int64_t y = t; y < b; ++y)
    for (int64_t x = l; x < rr; ++x) std::memcpy(ref.ptr<uint8_t>(y) + x * ref.elemSize(), px, ref.elemSize());
}

// Image W x H whose block phase is (phase_x, phase_y): made by growing a
// smaller image on the left and top.
IplImageExt MakeImage(int w, int h, int ch, int phase_x, int phase_y) {
  IplImageExt img;
  EXPECT_TRUE(img.Init(w - phase_x, h - phase_y, 8, ch));
  EXPECT_TRUE(img.ExtendImage(phase_x, phase_y, IplImageExt::EXTEND_LEFT | IplImageExt::EXTEND_TOP));
  EXPECT_EQ(img.x0, -phase_x);
  EXPECT_EQ(img.y0, -phase_y);
  return img;
}

const Rect kEdgeRects[] = {
    {0, 0, 128, 128},    {127, 0, 2, 1},        {1, 1, 127, 127},       {127, 127, 1, 1},  {128, 128, 1, 1},
    {100, 5, 300, 3},    {-5, -7, 20, 20},      {-1000, -1000, 5000, 5000}, {390, 290, 100, 100},
    {10, 10, 0, 5},      {10, 10, -3, 5},       {INT_MIN, INT_MIN, INT_MAX, INT_MAX}, {INT_MAX - 5, 3, 100, 4},
    {255, 127, 130, 130}, {-1, 0, 1, 300},      {399, 299, 1, 1},
};

TEST(IplImageExt, InitRefusesWhatItCannotHold) {
  struct Case {
    int w, h, depth, ch;
    bool ok;
  } cases[] = {{10, 10, 8, 4, true},      {0, 0, 8, 1, true},        {10, 10, 16, 4, false},
               {10, 10, 8, 0, false},     {10, 10, 8, 5, false},     {-1, 10, 8, 4, false},
               {1 << 30, 1 << 30, 8, 4, true}, {(1 << 30) + 1, 1, 8, 1, false}, {INT_MAX, INT_MAX, 8, 4, false}};
  for (const Case& c : cases) {
    IplImageExt img;
    EXPECT_EQ(img.Init(c.w, c.h, c.depth, c.ch), c.ok) << c.w << "x" << c.h << " d" << c.depth << " c" << c.ch;
  }
}

TEST(IplImageExt, RectFillAcrossBlockEdgesMatchesDenseReference) {
  for (int phase : {0, 37, 128 + 91}) {
    for (const Rect& r : kEdgeRects) {
      IplImageExt img = MakeImage(400, 300, 4, phase, phase / 2);
      img.RectFillColor(r.x, r.y, r.w, r.h, TskPixel32{kColour});
      cv::Mat ref(300, 400, CV_8UC4, cv::Scalar::all(0));
      RefFill(ref, r, reinterpret_cast<const uint8_t*>(&kColour));
      EXPECT_TRUE(SameBytes(Dense(img), ref)) << "phase " << phase << " rect " << r.x << "," << r.y << " " << r.w
                                              << "x" << r.h;
      // Exactly the blocks under the clipped rectangle exist.
      std::set<std::pair<int, int>> touched;
      for (int y = 0; y < 300; ++y)
        for (int x = 0; x < 400; ++x)
          if (ref.at<cv::Vec4b>(y, x)[3]) touched.insert({(x + img.x0) >> 7, (y + img.y0) >> 7});
      EXPECT_EQ(img.GetBlockCount(), touched.size());
    }
  }
}

TEST(IplImageExt, BlockAddressingFollowsTheDocumentedFormula) {
  IplImageExt img = MakeImage(300, 300, 4, 45, 200);
  const int pts[][2] = {{0, 0}, {82, 55}, {83, 56}, {299, 299}, {210, 183}};
  for (auto& p : pts) {
    TskPixel32 px{static_cast<uint32_t>(0x01020304 + p[0] * 7 + p[1])};
    img.SetPixel(p[0], p[1], &px);
    const cv::Mat* blk = img.GetBlockImgFromPos(p[0], p[1]);
    ASSERT_NE(blk, nullptr);
    EXPECT_EQ(blk, img.GetBlock((p[0] + img.x0) >> 7, (p[1] + img.y0) >> 7));
    EXPECT_EQ(blk->step[0], 512u);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(blk->data) % 16, 0u);
    const uint8_t* row = blk->data + ((p[1] + img.y0) & 127) * blk->step[0];
    uint32_t v;
    std::memcpy(&v, row + ((p[0] + img.x0) & 127) * 4, 4);
    EXPECT_EQ(v, px.value);
  }
  IplImageExt mask;
  ASSERT_TRUE(mask.Init(200, 200, 8, 1));
  cv::Mat* b = mask.CreateBlockFromPos(150, 3);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b->step[0], 128u);
  EXPECT_EQ(b->type(), CV_8UC1);
  EXPECT_EQ(cv::countNonZero(*b), 0);
  EXPECT_EQ(mask.CreateBlockFromPos(130, 120), b);  // same block, not a new one
  EXPECT_EQ(mask.CreateBlockFromPos(200, 0), nullptr);
  EXPECT_EQ(mask.CreateBlockFromPos(-1, 0), nullptr);
}

TEST(IplImageExt, ReadingAbsentBlocksCreatesNone) {
  IplImageExt img = MakeImage(500, 400, 4, 10, 20);
  IplImageExt other;
  ASSERT_TRUE(other.Init(500, 400, 8, 4));
  TskPixel32 p{0x12345678};
  EXPECT_TRUE(img.GetPixel(260, 130, &p));
  EXPECT_EQ(p.value, 0u);
  uint8_t m = 7;
  EXPECT_TRUE(img.GetMaskData(3, 3, &m));
  EXPECT_EQ(m, 0);
  EXPECT_EQ(img.GetBlockImgFromPos(5, 5), nullptr);
  EXPECT_EQ(img.GetBlock(0, 0), nullptr);
  cv::Mat plain(400, 500, CV_8UC4, cv::Scalar::all(9));
  EXPECT_TRUE(img.GetRangeIplImage(&plain, 0, 0, 500, 400, 0, 0));
  EXPECT_EQ(cv::countNonZero(plain.reshape(1)), 0);
  EXPECT_TRUE(other.ImgBlt(0, 0, 500, 400, &img, 0, 0, IPLEXT_RASTER_CODE_COPY));
  img.RectFillZero(0, 0, 500, 400);
  EXPECT_TRUE(img.IsFillZeroMask());
  cv::Mat b(400, 500, CV_8UC1), g = b.clone(), r = b.clone(), a = b.clone();
  EXPECT_TRUE(img.Split(&b, &g, &r, &a));
  IplImageExt copy(img);
  EXPECT_EQ(img.GetBlockCount(), 0u);
  EXPECT_EQ(other.GetBlockCount(), 0u);
  EXPECT_EQ(copy.GetBlockCount(), 0u);
}

// The bounds a writer trims a layer to: whole blocks, cut to the extent, in
// image coordinates of an image whose grid is not aligned with them.
TEST(IplImageExt, BlockBoundsCoverEveryExistingBlockWithinTheExtent) {
  struct Case {
    std::vector<std::pair<int, int>> written;
    cv::Rect bounds;
  } cases[] = {
      {{}, cv::Rect()},
      {{{0, 0}}, cv::Rect(0, 0, 10, 20)},            // the grid's block (-1, -1), cut at the extent's corner
      {{{499, 399}}, cv::Rect(394, 276, 106, 124)},  // the last block, cut at the far edges
      {{{200, 150}}, cv::Rect(138, 148, 128, 128)},  // a whole block
      {{{200, 150}, {9, 399}}, cv::Rect(0, 148, 266, 252)},
      {{{0, 0}, {499, 399}}, cv::Rect(0, 0, 500, 400)},
  };
  for (const Case& c : cases) {
    IplImageExt img = MakeImage(500, 400, 4, 10, 20);
    for (auto [x, y] : c.written) img.SetPixel(x, y, TskPixel32{kColour});
    EXPECT_EQ(img.GetBlockBounds(), c.bounds) << c.written.size() << " written";
  }
  // A block dropped again holds nothing.
  IplImageExt img = MakeImage(500, 400, 4, 10, 20);
  img.SetPixel(200, 150, TskPixel32{0});
  ASSERT_EQ(img.GetBlockCount(), 1u);
  ASSERT_TRUE(img.DropBlockIfZero(200, 150));
  EXPECT_TRUE(img.GetBlockBounds().empty());
}

TEST(IplImageExt, OutsideTheExtentPixelsAreIgnored) {
  IplImageExt img;
  ASSERT_TRUE(img.Init(10, 10, 8, 4));
  TskPixel32 p{0xFFFFFFFF};
  for (auto xy : {std::pair{-1, 0}, {0, -1}, {10, 0}, {0, 10}, {INT_MAX, INT_MAX}, {INT_MIN, 5}}) {
    img.SetPixel(xy.first, xy.second, &p);
    TskPixel32 out{0xAB};
    EXPECT_FALSE(img.GetPixel(xy.first, xy.second, &out));
    EXPECT_EQ(out.value, 0xABu);  // left alone
    EXPECT_EQ(img.GetBlockImgFromPos(xy.first, xy.second), nullptr);
  }
  EXPECT_EQ(img.GetBlockCount(), 0u);
}

TEST(IplImageExt, ExtendImageKeepsEveryPixelAtItsDocumentPlace) {
  struct Case {
    int dx, dy;
    unsigned sides;
  } cases[] = {{37, 0, IplImageExt::EXTEND_LEFT},  {0, 301, IplImageExt::EXTEND_TOP},
               {129, 0, IplImageExt::EXTEND_RIGHT}, {0, 5, IplImageExt::EXTEND_BOTTOM},
               {1, 255, IplImageExt::EXTEND_RIGHT | IplImageExt::EXTEND_TOP},
               {300, 77, IplImageExt::EXTEND_LEFT | IplImageExt::EXTEND_BOTTOM}};
  std::mt19937 rng(5);
  for (const Case& c : cases) {
    IplImageExt img = MakeImage(260, 190, 4, 13, 70);
    cv::Mat content = RandomMat(rng, 200, 150, CV_8UC4, 30);
    ASSERT_TRUE(img.ImgBlt(40, 20, 200, 150, &content, 0, 0, IPLEXT_RASTER_CODE_COPY));
    const cv::Mat before = Dense(img);
    const int old_x0 = img.x0, old_y0 = img.y0;
    // Bytes past the extent inside existing blocks must not leak into the new area.
    cv::Mat* edge = img.GetBlockImgFromPos(40, 20);
    ASSERT_NE(edge, nullptr);
    ASSERT_TRUE(img.ExtendImage(c.dx, c.dy, c.sides));
    const bool left = (c.sides >> 8) == 0xFF, right = (c.sides >> 8) == 0x0F;
    const bool top = (c.sides & 0xFF) == 0xFF, bottom = (c.sides & 0xFF) == 0x0F;
    const int sx = left ? c.dx : 0, sy = top ? c.dy : 0;
    const int gx = (left || right) ? c.dx : 0, gy = (top || bottom) ? c.dy : 0;
    EXPECT_EQ(img.GetWidth(), 260 + gx);
    EXPECT_EQ(img.GetHeight(), 190 + gy);
    EXPECT_EQ(img.x0, old_x0 - sx);
    EXPECT_EQ(img.y0, old_y0 - sy);
    cv::Mat expect(190 + gy, 260 + gx, CV_8UC4, cv::Scalar::all(0));
    before.copyTo(expect(cv::Rect(sx, sy, 260, 190)));
    EXPECT_TRUE(SameBytes(Dense(img), expect)) << c.dx << " " << c.dy << " " << std::hex << c.sides;
    EXPECT_EQ(img.GetBlockImgFromPos(40 + sx, 20 + sy), edge);  // blocks stay where they were
  }
}

TEST(IplImageExt, ExtendImageRefusesUnknownSideCodes) {
  IplImageExt img;
  ASSERT_TRUE(img.Init(10, 10, 8, 4));
  for (unsigned sides : {0xF000u, 0x00F0u, 0x1234u, 0x1FF00u}) EXPECT_FALSE(img.ExtendImage(5, 5, sides)) << sides;
  EXPECT_TRUE(img.ExtendImage(5, 5, 0));  // no side: nothing to do
  EXPECT_EQ(img.GetWidth(), 10);
  EXPECT_EQ(img.x0, 0);
}

TEST(IplImageExt, ExtendImageZeroesStrayBytesInExistingBlocks) {
  IplImageExt img;
  ASSERT_TRUE(img.Init(100, 100, 8, 1));
  cv::Mat* b = img.CreateBlockFromPos(0, 0);
  b->setTo(cv::Scalar(200));  // a careless writer also wrote past the extent
  ASSERT_TRUE(img.ExtendImage(20, 20, IplImageExt::EXTEND_RIGHT | IplImageExt::EXTEND_BOTTOM));
  uint8_t v = 1;
  EXPECT_TRUE(img.GetMaskData(110, 50, &v));
  EXPECT_EQ(v, 0);
  EXPECT_TRUE(img.GetMaskData(99, 99, &v));
  EXPECT_EQ(v, 200);
}

TEST(IplImageExt, LimitsOnHugeAndFarOffExtents) {
  IplImageExt img;
  ASSERT_TRUE(img.Init(1 << 30, 1 << 30, 8, 4));
  TskPixel32 p{0xFF0000FF};
  img.SetPixel((1 << 30) - 1, (1 << 30) - 1, &p);
  img.SetPixel(0, 0, &p);
  EXPECT_EQ(img.GetBlockCount(), 2u);
  TskPixel32 out{};
  EXPECT_TRUE(img.GetPixel((1 << 30) - 1, (1 << 30) - 1, &out));
  EXPECT_EQ(out.value, p.value);
  // Whole-image clears and tests cost the blocks, not the extent.
  img.RectFillZero(INT_MIN, INT_MIN, INT_MAX, INT_MAX);
  img.RectFillZero(0, 0, 1 << 30, 1 << 30);
  EXPECT_TRUE(img.IsFillZeroMask());
  // Growing past the limit is refused and changes nothing.
  EXPECT_FALSE(img.ExtendImage(1, 0, IplImageExt::EXTEND_LEFT));
  EXPECT_FALSE(img.ExtendImage(INT_MAX, 0, IplImageExt::EXTEND_RIGHT));
  EXPECT_FALSE(img.ExtendImage(-1, 0, IplImageExt::EXTEND_RIGHT));
  EXPECT_EQ(img.x0, 0);
  EXPECT_EQ(img.GetWidth(), 1 << 30);
  IplImageExt far;
  ASSERT_TRUE(far.Init(100, 100, 8, 1));
  ASSERT_TRUE(far.ExtendImage((1 << 30) - 100, (1 << 30) - 100, IplImageExt::EXTEND_LEFT | IplImageExt::EXTEND_TOP));
  EXPECT_EQ(far.x0, -((1 << 30) - 100));
  far.SetMaskData(0, 0, 9);
  far.SetMaskData((1 << 30) - 1, (1 << 30) - 1, 8);
  uint8_t v = 0;
  EXPECT_TRUE(far.GetMaskData(0, 0, &v));
  EXPECT_EQ(v, 9);
  EXPECT_NE(far.GetBlock(-(1 << 23), -(1 << 23)), nullptr);
  EXPECT_FALSE(far.ExtendImage(200, 0, IplImageExt::EXTEND_LEFT));
}

TEST(IplImageExt, CopiesAreDeepAndKeepTheExtent) {
  IplImageExt a = MakeImage(300, 200, 4, 50, 3);
  a.RectFillColor(100, 100, 150, 50, TskPixel32{kColour});
  IplImageExt b(a);
  IplImageExt c;
  c = a;
  IplImageExt d;
  ASSERT_TRUE(d.Init(5, 5, 8, 1));
  a.Copy(&d);
  for (const IplImageExt* img : {&b, &c, &d}) {
    EXPECT_EQ(img->x0, a.x0);
    EXPECT_EQ(img->y1, a.y1);
    EXPECT_EQ(img->GetChannels(), 4);
    EXPECT_TRUE(SameBytes(Dense(*img), Dense(a)));
    EXPECT_NE(img->GetBlockImgFromPos(100, 100), a.GetBlockImgFromPos(100, 100));
  }
  a.RectFillZero(0, 0, 300, 200);
  EXPECT_FALSE(b.IsFillZeroMask());
  c = c;  // self-assignment keeps the pixels
  EXPECT_FALSE(c.IsFillZeroMask());
}

TEST(IplImageExt, MovesHandTheBlocksOver) {
  IplImageExt a = MakeImage(300, 200, 4, 50, 3);
  a.RectFillColor(0, 0, 10, 10, TskPixel32{kColour});
  const cv::Mat* blk = a.GetBlockImgFromPos(0, 0);
  IplImageExt b(std::move(a));
  EXPECT_EQ(b.GetBlockImgFromPos(0, 0), blk);
  EXPECT_EQ(b.x0, -50);
  EXPECT_FALSE(a.IsInit());
  EXPECT_EQ(a.GetBlockCount(), 0u);
  a.SetPixel(0, 0, TskPixel32{1});  // an empty image ignores writes
  std::vector<IplImageExt> many(3);
  many[1] = std::move(b);
  many.resize(40);  // reallocation moves, blocks stay put
  EXPECT_EQ(many[1].GetBlockImgFromPos(0, 0), blk);
  EXPECT_FALSE(b.IsInit());
  TskPixel32 p{};
  EXPECT_TRUE(many[1].GetPixel(9, 9, &p));
  EXPECT_EQ(p.value, kColour);
}

// Two images with different block phases exchange whole blocks: each gets
// the other's pixels, a block exchanged with an absent one moves there and
// leaves its place absent (and comes back to the same block object), the
// block objects stay where they were, and the pixels outlive the image they
// came from.
// Blocks that do not start on the grid, reach past the extent, or differ in
// channels are refused and nothing changes.
TEST(IplImageExt, ExchangeBlockHandsPixelsOverOrRefuses) {
  std::mt19937 rng(3);
  IplImageExt a = MakeImage(300, 260, 4, 0, 0);
  a.ImgBlt(0, 0, 300, 260, RandomMat(rng, 300, 260, CV_8UC4), 0, 0, IPLEXT_RASTER_CODE_COPY);
  const cv::Mat a_before = Dense(a);
  const cv::Mat* a_block = a.GetBlockImgFromPos(128, 0);
  {
    IplImageExt b = MakeImage(400, 300, 4, 50, 3);  // its blocks start at image pixels (50 + 128i, 3 + 128j)
    b.ImgBlt(50, 3, 128, 128, RandomMat(rng, 128, 128, CV_8UC4), 0, 0, IPLEXT_RASTER_CODE_COPY);
    const cv::Mat b_before = Dense(b);
    IplImageExt mask = MakeImage(400, 300, 1, 50, 3);
    const struct {
      int x, y, ox, oy;
      IplImageExt* other;
    } refused[] = {
        {129, 0, 50, 3, &b},     // off the grid here
        {128, 0, 51, 3, &b},     // off the grid there
        {256, 0, 50, 3, &b},     // reaches past a's right edge
        {128, 128, 50, 259, &b}, // reaches past b's bottom edge
        {128, 0, 50, 3, &mask},  // one channel against four
        {128, 0, -78, 3, &b},    // outside b
    };
    for (const auto& r : refused) {
      EXPECT_FALSE(a.ExchangeBlock(r.x, r.y, r.other, r.ox, r.oy)) << r.x << "," << r.y << " " << r.ox << "," << r.oy;
    }
    EXPECT_TRUE(SameBytes(Dense(a), a_before));
    EXPECT_TRUE(SameBytes(Dense(b), b_before));
    EXPECT_EQ(mask.GetBlockCount(), 0u);

    ASSERT_TRUE(a.ExchangeBlock(128, 0, &b, 50, 3));
    // A block b does not have: a's pixels go there, a's block is absent
    // after, and present again in the same place when they come back.
    ASSERT_EQ(b.GetBlockImgFromPos(178, 131), nullptr);
    const cv::Mat* a2_block = a.GetBlockImgFromPos(0, 128);
    const size_t a_blocks = a.GetBlockCount(), b_blocks = b.GetBlockCount();
    ASSERT_TRUE(a.ExchangeBlock(0, 128, &b, 178, 131));
    EXPECT_EQ(a.GetBlockImgFromPos(0, 128), nullptr);
    EXPECT_NE(b.GetBlockImgFromPos(178, 131), nullptr);
    EXPECT_EQ(a.GetBlockCount(), a_blocks - 1);
    EXPECT_EQ(b.GetBlockCount(), b_blocks + 1);
    ASSERT_TRUE(b.ExchangeBlock(178, 131, &a, 0, 128));
    EXPECT_EQ(a.GetBlockImgFromPos(0, 128), a2_block);
    EXPECT_EQ(b.GetBlockImgFromPos(178, 131), nullptr);
    EXPECT_TRUE(SameBytes(Dense(a)(cv::Rect(0, 128, 128, 128)), a_before(cv::Rect(0, 128, 128, 128))));
    ASSERT_TRUE(a.ExchangeBlock(0, 128, &b, 178, 131));
    ASSERT_TRUE(a.ExchangeBlock(0, 128, &b, 178, 3));  // both absent: nothing changes
    EXPECT_EQ(a.GetBlockImgFromPos(0, 128), nullptr);
    EXPECT_EQ(b.GetBlockImgFromPos(178, 3), nullptr);
    EXPECT_EQ(a.GetBlockImgFromPos(128, 0), a_block);
    const cv::Rect a1(128, 0, 128, 128), b1(50, 3, 128, 128), a2(0, 128, 128, 128), b2(178, 131, 128, 128);
    EXPECT_TRUE(SameBytes(Dense(a)(a1), b_before(b1)));
    EXPECT_TRUE(SameBytes(Dense(b)(b1), a_before(a1)));
    EXPECT_TRUE(SameBytes(Dense(b)(b2), a_before(a2)));
    EXPECT_EQ(cv::countNonZero(Dense(a)(a2).reshape(1)), 0);
  }
  // b is gone: a still reads the pixels it took from it.
  cv::Mat dense = Dense(a);
  dense(cv::Rect(128, 0, 128, 128)).setTo(cv::Scalar::all(0));
  dense(cv::Rect(0, 128, 128, 128)).setTo(cv::Scalar::all(0));
  cv::Mat want = a_before.clone();
  want(cv::Rect(128, 0, 128, 128)).setTo(cv::Scalar::all(0));
  want(cv::Rect(0, 128, 128, 128)).setTo(cv::Scalar::all(0));
  EXPECT_TRUE(SameBytes(dense, want));
  a.RectFillColor(128, 0, 128, 128, TskPixel32{kColour});  // writable after b's end
  TskPixel32 p{};
  EXPECT_TRUE(a.GetPixel(200, 100, &p));
  EXPECT_EQ(p.value, kColour);
}

// A block is dropped only where every byte is 0 (a single non-zero byte,
// the block's very last one included, keeps it), and an image with dropped
// blocks behaves in every member as one that never had them: copies, tests,
// fills, growth, block counts, and blocks made there again.
TEST(IplImageExt, DropBlockIfZeroDropsOnlyZeroBlocks) {
  IplImageExt img = MakeImage(400, 300, 4, 50, 3);
  // Blocks start at image pixels (50 + 128i, 3 + 128j); the one at (50, 3)
  // stays zero, the one at (178, 3) gets a single non-zero byte at its end,
  // the one at (50, 131) one in its first row.
  img.CreateBlockFromPos(50, 3);
  img.SetPixel(305, 130, TskPixel32{0x01000000});
  img.SetPixel(60, 131, TskPixel32{0x00000001});
  img.RectFillColor(0, 0, 20, 2, TskPixel32{kColour});  // the block at (-78, -125)
  const cv::Mat before = Dense(img);
  const size_t blocks = img.GetBlockCount();
  ASSERT_EQ(blocks, 4u);
  const cv::Mat* zero_block = img.GetBlockImgFromPos(50, 3);
  const struct {
    int x, y;
    bool dropped;
  } cases[] = {{305, 130, false}, {178, 3, false}, {60, 200, false}, {10, 1, false},
               {-1, 0, false},    {400, 0, false}, {306, 3, true},   {100, 100, true}};
  for (const auto& c : cases) EXPECT_EQ(img.DropBlockIfZero(c.x, c.y), c.dropped) << c.x << "," << c.y;
  EXPECT_EQ(img.GetBlockImgFromPos(50, 3), nullptr);
  EXPECT_EQ(img.GetBlockCount(), blocks - 1);
  EXPECT_TRUE(SameBytes(Dense(img), before));

  IplImageExt copy(img);
  EXPECT_EQ(copy.GetBlockCount(), blocks - 1);
  EXPECT_TRUE(SameBytes(Dense(copy), before));
  img.RectFillZero(0, 0, 400, 300);
  EXPECT_TRUE(img.IsFillZeroMask());
  EXPECT_FALSE(copy.IsFillZeroMask());
  ASSERT_TRUE(copy.ExtendImage(5, 7, IplImageExt::EXTEND_RIGHT | IplImageExt::EXTEND_BOTTOM));
  EXPECT_TRUE(SameBytes(Dense(copy)(cv::Rect(0, 0, 400, 300)), before));
  // A block made there again comes back zero-filled at the same place.
  EXPECT_EQ(copy.GetBlockImgFromPos(60, 10), nullptr);
  cv::Mat* again = img.CreateBlockFromPos(100, 100);
  EXPECT_EQ(again, zero_block);
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(cv::countNonZero(again->reshape(1)), 0);
  EXPECT_EQ(img.GetBlockCount(), blocks);
}

TEST(IplImageExt, InitToEqualSizeTakesTheModelsExtentEmpty) {
  IplImageExt model = MakeImage(300, 200, 4, 50, 3);
  model.RectFillColor(0, 0, 10, 10, TskPixel32{kColour});
  IplImageExt node;
  ASSERT_TRUE(node.InitToEqualSize(&model, 8, 1));
  EXPECT_EQ(node.x0, model.x0);
  EXPECT_EQ(node.y0, model.y0);
  EXPECT_EQ(node.x1, model.x1);
  EXPECT_EQ(node.y1, model.y1);
  EXPECT_EQ(node.GetChannels(), 1);
  EXPECT_EQ(node.GetBlockCount(), 0u);
  ASSERT_TRUE(model.InitToEqualSize(&model, 8, 4));  // itself: empties, keeps the extent
  EXPECT_EQ(model.x0, -50);
  EXPECT_EQ(model.GetBlockCount(), 0u);
}

TEST(IplImageExt, FillsChangeOnlyTheirChannelsAndHonourTheMask) {
  IplImageExt img = MakeImage(300, 260, 4, 77, 5);
  img.RectFillColor(0, 0, 300, 260, TskPixel32{0x11223344});
  IplImageExt mask;
  ASSERT_TRUE(mask.Init(300, 260, 8, 1));
  mask.RectFillMask(130, 0, 50, 260, 1);
  img.RectFillAlpha(100, 10, 150, 200, 0xEE, &mask, 100, 10);
  cv::Mat plain_mask(260, 300, CV_8UC1, cv::Scalar(0));
  plain_mask(cv::Rect(0, 0, 300, 20)).setTo(5);
  img.RectFillColor(50, 50, 200, 200, TskPixel32{0xFFFFFFFF}, &plain_mask, 0, 0);
  img.RectFillZero(290, 250, 100, 100);
  const cv::Mat d = Dense(img);
  for (int y = 0; y < 260; ++y)
    for (int x = 0; x < 300; ++x) {
      uint32_t expect = 0x11223344;
      if (x >= 130 && x < 180 && y >= 10 && y < 210) expect = 0xEE223344;
      if (x >= 50 && x < 250 && y >= 50 && y < 70) expect = 0xFFFFFFFF;
      if (x >= 290 && y >= 250) expect = 0;
      uint32_t got;
      std::memcpy(&got, &d.at<cv::Vec4b>(y, x), 4);
      ASSERT_EQ(got, expect) << x << "," << y;
    }
  // A mask block that does not exist selects nothing and creates nothing.
  IplImageExt empty_mask;
  ASSERT_TRUE(empty_mask.Init(300, 260, 8, 1));
  IplImageExt fresh;
  ASSERT_TRUE(fresh.Init(300, 260, 8, 4));
  fresh.RectFillColor(0, 0, 300, 260, TskPixel32{kColour}, &empty_mask, 0, 0);
  EXPECT_EQ(fresh.GetBlockCount(), 0u);
}

TEST(IplImageExt, IsFillZeroMaskLooksOnlyInsideTheExtent) {
  IplImageExt img;
  ASSERT_TRUE(img.Init(100, 100, 8, 1));
  EXPECT_TRUE(img.IsFillZeroMask());
  img.SetMaskData(99, 0, 1);
  EXPECT_FALSE(img.IsFillZeroMask());
  img.SetMaskData(99, 0, 0);
  EXPECT_TRUE(img.IsFillZeroMask());  // a block of zeros is still empty
}

TEST(IplImageExt, SplitAndMergeRoundTrip) {
  std::mt19937 rng(11);
  IplImageExt img = MakeImage(300, 200, 4, 100, 60);
  cv::Mat planes[4];
  for (auto& p : planes) p = RandomMat(rng, 180, 150, CV_8UC1, 20);
  ASSERT_TRUE(img.Merge(60, 30, 180, 150, &planes[0], &planes[1], &planes[2], &planes[3]));
  cv::Mat out[4];
  for (auto& p : out) p = cv::Mat(200, 300, CV_8UC1, cv::Scalar(99));
  ASSERT_TRUE(img.Split(&out[0], &out[1], &out[2], &out[3]));
  for (int k = 0; k < 4; ++k) {
    cv::Mat expect(200, 300, CV_8UC1, cv::Scalar(0));
    planes[k].copyTo(expect(cv::Rect(60, 30, 180, 150)));
    EXPECT_TRUE(SameBytes(out[k], expect)) << "plane " << k;
  }
  // A null plane keeps its channel; a rectangle split lands at plane (0, 0).
  cv::Mat ones(10, 10, CV_8UC1, cv::Scalar(1));
  ASSERT_TRUE(img.Merge(0, 0, 10, 10, &ones, nullptr, nullptr, nullptr));
  cv::Mat b(5, 5, CV_8UC1), a(5, 5, CV_8UC1);
  ASSERT_TRUE(img.Split(70, 40, 5, 5, &b, nullptr, nullptr, &a));
  EXPECT_TRUE(SameBytes(a, planes[3](cv::Rect(10, 10, 5, 5))));
  TskPixel32 p;
  img.GetPixel(0, 0, &p);
  EXPECT_EQ(p.value, 0x00000001u);
  cv::Mat wrong(10, 10, CV_8UC3);
  EXPECT_FALSE(img.Merge(0, 0, 10, 10, &wrong, nullptr, nullptr, nullptr));
}

// Split and Merge against OpenCV's own split and merge of the dense picture,
// channel by channel: runs of every length around the sixteen pixels taken
// at once, starting inside a block and crossing block edges, over absent
// blocks (which split as zeros).
TEST(IplImageExt, SplitAndMergeKeepEveryChannelInPlace) {
  std::mt19937 rng(5);
  const struct {
    int x, w;
  } runs[] = {{0, 1}, {3, 15}, {5, 16}, {1, 17}, {7, 33}, {20, 47}, {90, 60}, {113, 31}, {0, 300}};
  for (const auto& run : runs) {
    SCOPED_TRACE(::testing::Message() << "x " << run.x << " w " << run.w);
    IplImageExt img = MakeImage(300, 40, 4, 100, 10);
    const cv::Mat dense = RandomMat(rng, 300, 40, CV_8UC4, 10);
    // Rows 0-19 get pixels; rows 20-39 of the left blocks stay absent.
    ASSERT_TRUE(img.ImgBlt(0, 0, 300, 20, dense, 0, 0, IPLEXT_RASTER_CODE_COPY));
    cv::Mat want[4];
    cv::split(Dense(img), want);
    cv::Mat got[4];
    for (auto& p : got) p = cv::Mat(40, run.w, CV_8UC1, cv::Scalar(77));
    ASSERT_TRUE(img.Split(run.x, 0, run.w, 40, &got[0], &got[1], &got[2], &got[3]));
    for (int k = 0; k < 4; ++k)
      EXPECT_TRUE(SameBytes(got[k], want[k](cv::Rect(run.x, 0, run.w, 40)))) << "split plane " << k;

    cv::Mat planes[4];
    for (auto& p : planes) p = RandomMat(rng, run.w, 40, CV_8UC1, 10);
    cv::Mat expect = Dense(img);
    ASSERT_TRUE(img.Merge(run.x, 0, run.w, 40, &planes[0], &planes[1], &planes[2], &planes[3]));
    cv::Mat merged;
    cv::merge(planes, 4, merged);
    merged.copyTo(expect(cv::Rect(run.x, 0, run.w, 40)));
    EXPECT_TRUE(SameBytes(Dense(img), expect)) << "merge";
  }
}

// Blocks the planes cover wholly are made straight from them, absent or not;
// planes are views into larger images (rows further apart than their width).
TEST(IplImageExt, MergeOverWholeBlocksKeepsEveryByte) {
  std::mt19937 rng(9);
  const struct {
    int phase_x, phase_y, x, y, w, h;
  } cases[] = {
      {0, 0, 0, 0, 256, 256},        // exactly four blocks
      {100, 10, 28, 118, 300, 170},  // whole blocks with partial ones around them
      {100, 10, 0, 0, 400, 300},     // the whole extent, edge blocks reaching past it
      {5, 3, 123, 125, 129, 131},    // one whole block, a sliver on each side
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << "phase " << c.phase_x << "," << c.phase_y << " rect " << c.x << ","
                                      << c.y << " " << c.w << "x" << c.h);
    IplImageExt img = MakeImage(400, 300, 4, c.phase_x, c.phase_y);
    // A band of existing blocks across the lower half; the upper blocks
    // stay absent.
    const cv::Mat band = RandomMat(rng, 400, 60, CV_8UC4, 0);
    ASSERT_TRUE(img.ImgBlt(0, 200, 400, 60, band, 0, 0, IPLEXT_RASTER_CODE_COPY));
    cv::Mat big[4], planes[4];
    for (int k = 0; k < 4; ++k) {
      big[k] = RandomMat(rng, c.w + 9, c.h + 4, CV_8UC1, 0);
      planes[k] = big[k](cv::Rect(5, 2, c.w, c.h));
    }
    cv::Mat expect = Dense(img);
    cv::Mat merged;
    cv::merge(planes, 4, merged);
    merged.copyTo(expect(cv::Rect(c.x, c.y, c.w, c.h)));
    ASSERT_TRUE(img.Merge(c.x, c.y, c.w, c.h, &planes[0], &planes[1], &planes[2], &planes[3]));
    EXPECT_TRUE(SameBytes(Dense(img), expect));
    // Bytes of edge blocks beyond the extent stay 0.
    for (int bx = -1; bx <= 4; ++bx) {
      for (int by = -1; by <= 3; ++by) {
        const cv::Mat* blk = img.GetBlock(bx, by);
        if (!blk) continue;
        for (int y = 0; y < TSK_BLOCK_SIZE; ++y) {
          for (int x = 0; x < TSK_BLOCK_SIZE; ++x) {
            const int ix = bx * TSK_BLOCK_SIZE + x - img.x0, iy = by * TSK_BLOCK_SIZE + y - img.y0;
            if (ix >= 0 && iy >= 0 && ix < img.GetWidth() && iy < img.GetHeight()) continue;
            uint32_t px;
            std::memcpy(&px, blk->ptr<uint8_t>(y) + x * 4, 4);
            ASSERT_EQ(px, 0u) << "block " << bx << "," << by << " pixel " << x << "," << y;
          }
        }
      }
    }
  }
}

// Planes of zeros make no block where none was (an absent block reads the
// same), and write their zeros into a block that exists; a single non-zero
// byte, in any plane, makes its block.
TEST(IplImageExt, MergeMakesNoBlockOfZeros) {
  const struct {
    int phase_x, phase_y, x, y, w, h;
    int hot_plane, hot_x, hot_y;  // one non-zero byte (plane -1: none)
  } cases[] = {
      {0, 0, 0, 0, 400, 300, -1, 0, 0},          // whole and partial blocks, all zero
      {100, 10, 28, 118, 300, 170, -1, 0, 0},    // off the grid
      {0, 0, 0, 0, 400, 300, 3, 200, 150},       // alpha in one whole block
      {0, 0, 0, 0, 400, 300, 0, 399, 299},       // blue in the last partial block
      {100, 10, 28, 118, 300, 170, 2, 0, 0},     // red at the first pixel, off the grid
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << "rect " << c.x << "," << c.y << " hot plane " << c.hot_plane);
    IplImageExt img = MakeImage(400, 300, 4, c.phase_x, c.phase_y);
    // One existing block of colour, under the merged rectangle.
    const TskPixel32 red = tskPixel32(0, 0, 255, 255);
    img.SetPixel(c.x + 5, c.y + 5, &red);
    ASSERT_EQ(img.GetBlockCount(), 1u);
    cv::Mat planes[4];
    for (auto& p : planes) p = cv::Mat::zeros(c.h, c.w, CV_8UC1);
    if (c.hot_plane >= 0) planes[c.hot_plane].at<uint8_t>(c.hot_y, c.hot_x) = 7;
    cv::Mat expect = Dense(img);
    cv::Mat merged;
    cv::merge(planes, 4, merged);
    merged.copyTo(expect(cv::Rect(c.x, c.y, c.w, c.h)));
    ASSERT_TRUE(img.Merge(c.x, c.y, c.w, c.h, &planes[0], &planes[1], &planes[2], &planes[3]));
    EXPECT_TRUE(SameBytes(Dense(img), expect));
    const bool same_block = c.hot_plane >= 0 && img.GetBlockImgFromPos(c.x + c.hot_x, c.y + c.hot_y) ==
                                                    img.GetBlockImgFromPos(c.x + 5, c.y + 5);
    EXPECT_EQ(img.GetBlockCount(), c.hot_plane < 0 || same_block ? 1u : 2u);
    // A merge with planes left out makes no block of zeros either.
    IplImageExt sparse = MakeImage(400, 300, 4, c.phase_x, c.phase_y);
    ASSERT_TRUE(sparse.Merge(c.x, c.y, c.w, c.h, nullptr, nullptr, nullptr, &planes[3]));
    EXPECT_EQ(sparse.GetBlockCount(), c.hot_plane == 3 ? 1u : 0u);
  }
}

TEST(IplImageExt, EllipseMaskIsInscribedAndSymmetric) {
  IplImageExt img;
  ASSERT_TRUE(img.Init(300, 300, 8, 1));
  IplExtFillEllipseMask(&img, 255, 10, 20, 201, 140);
  const cv::Mat d = Dense(img);
  RECT r{};
  ASSERT_TRUE(tskGetMaskRect(&d, &r));
  EXPECT_EQ(r.left, 10);
  EXPECT_EQ(r.top, 20);
  EXPECT_EQ(r.right, 211);
  EXPECT_EQ(r.bottom, 160);
  for (int y = 20; y < 160; ++y)
    for (int x = 10; x < 211; ++x) {
      ASSERT_EQ(d.at<uint8_t>(y, x), d.at<uint8_t>(y, 220 - x)) << x << "," << y;
      ASSERT_EQ(d.at<uint8_t>(y, x), d.at<uint8_t>(179 - y, x)) << x << "," << y;
    }
  EXPECT_EQ(d.at<uint8_t>(90, 110), 255);
  EXPECT_EQ(d.at<uint8_t>(20, 10), 0);  // corners stay out
  IplExtFillEllipseMask(&img, 7, -50, -50, 0, 10);  // empty: nothing
  IplExtFillEllipseMask(&img, 7, INT_MIN, INT_MIN, INT_MAX, INT_MAX);
}

}  // namespace
