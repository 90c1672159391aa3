#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <random>
#include <set>
#include <vector>

#include "BlockMemory.h"
#include "tesselkit/IplImageExt.h"

namespace {

using tesselkit_detail::kKeptBlockBytes;
using tesselkit_detail::KeptBlockBytes;

constexpr int kBlock = TSK_BLOCK_SIZE;
constexpr uint8_t kZeroPixel[4] = {0, 0, 0, 0};

// Every byte of a block, rows beyond the extent included, is 0 except the
// pixel at (px, py) of the block, which holds `pixel` (px < 0: none).
::testing::AssertionResult ZeroExcept(const cv::Mat& blk, int ch, int px, int py, const uint8_t* pixel) {
  for (int y = 0; y < kBlock; ++y)
    for (int x = 0; x < kBlock * ch; ++x) {
      const bool set = y == py && x / ch == px;
      const uint8_t want = set ? pixel[x % ch] : 0;
      if (blk.ptr<uint8_t>(y)[x] != want)
        return ::testing::AssertionFailure() << "byte " << x << " of row " << y << " is "
                                             << int{blk.ptr<uint8_t>(y)[x]} << ", not " << int{want};
    }
  return ::testing::AssertionSuccess();
}

// Blocks written all over and dropped by one image come back as the next
// image's new blocks, all zero, whether made by CreateBlockFromPos or by a
// writing member.
TEST(BlockMemory, DroppedBlocksComeBackZeroed) {
  const uint8_t pixel[4] = {0x11, 0x22, 0x33, 0x44};
  for (int ch = 1; ch <= 4; ++ch) {
    SCOPED_TRACE(testing::Message() << ch << " channels");
    IplImageExt dirty;
    ASSERT_TRUE(dirty.Init(4 * kBlock, 2 * kBlock, 8, ch));
    dirty.RectFillColor(0, 0, 4 * kBlock, 2 * kBlock, tskPixel32(0xAB, 0xCD, 0xEF, 0x7F));
    std::set<const uint8_t*> dropped;
    for (int by = 0; by < 2; ++by)
      for (int bx = 0; bx < 4; ++bx) dropped.insert(dirty.GetBlock(bx, by)->data);
    ASSERT_TRUE(dirty.Init(1, 1, 8, ch));

    // An extent narrower than a block: the bytes beyond it must read 0 too.
    IplImageExt fresh;
    ASSERT_TRUE(fresh.Init(100, 8 * kBlock, 8, ch));
    int reused = 0;
    for (int by = 0; by < 8; ++by) {
      const int y = by * kBlock + 7;
      const cv::Mat* blk = nullptr;
      if (by % 2 == 0) {
        blk = fresh.CreateBlockFromPos(3, y);
        ASSERT_NE(blk, nullptr);
        EXPECT_TRUE(ZeroExcept(*blk, ch, -1, -1, pixel)) << "block " << by;
      } else {
        TskPixel32 p;
        std::memcpy(&p, pixel, 4);
        fresh.SetPixel(3, y, p);
        blk = fresh.GetBlock(0, by);
        ASSERT_NE(blk, nullptr);
        EXPECT_TRUE(ZeroExcept(*blk, ch, 3, 7, pixel)) << "block " << by;
      }
      reused += dropped.count(blk->data) ? 1 : 0;
    }
    // The dropped memory was taken again (otherwise this test would prove nothing).
    EXPECT_EQ(reused, 8);
  }
}

// Dropping more blocks than may be kept keeps no more than the limit, and
// what is kept serves the next blocks.
TEST(BlockMemory, KeptMemoryStaysWithinItsLimit) {
  const size_t block_bytes = size_t{kBlock} * kBlock * 4;
  const int count = static_cast<int>(kKeptBlockBytes / block_bytes) + 40;
  IplImageExt big;
  ASSERT_TRUE(big.Init(count * kBlock, kBlock, 8, 4));
  big.RectFillColor(0, 0, count * kBlock, kBlock, tskPixel32(1, 2, 3, 4));
  ASSERT_EQ(big.GetBlockCount(), static_cast<size_t>(count));
  ASSERT_TRUE(big.Init(1, 1, 8, 4));
  EXPECT_LE(KeptBlockBytes(), kKeptBlockBytes);
  EXPECT_GT(KeptBlockBytes(), kKeptBlockBytes - block_bytes);

  const size_t kept = KeptBlockBytes();
  IplImageExt next;
  ASSERT_TRUE(next.Init(count * kBlock, kBlock, 8, 4));
  for (int bx = 0; bx < count; ++bx) {
    const cv::Mat* blk = next.CreateBlockFromPos(bx * kBlock, 0);
    ASSERT_NE(blk, nullptr);
    ASSERT_EQ(cv::countNonZero(blk->reshape(1)), 0) << "block " << bx;
  }
  EXPECT_LT(KeptBlockBytes(), kept);
}

// A picture copied into new blocks: the blocks it covers wholly are filled
// without being cleared first, the ones it covers in part must still read 0
// outside it (where a later extension or move of the layer shows them). The
// heap is left holding dirty block-sized memory first, and the kept memory
// of four-channel blocks emptied, so a block that skipped its clearing would
// show the dirt (under AddressSanitizer, its fill of new memory).
TEST(BlockMemory, BlocksAPictureCoversInPartReadZeroOutsideIt) {
  const int per_block = kBlock * kBlock * 4;
  // Takes every kept four-channel block for the length of the test.
  IplImageExt hold;
  const int held = static_cast<int>(kKeptBlockBytes / per_block) + 8;
  ASSERT_TRUE(hold.Init(held * kBlock, kBlock, 8, 4));
  hold.RectFillColor(0, 0, held * kBlock, kBlock, tskPixel32(1, 1, 1, 1));
  // Fills the kept memory up with one-channel blocks, so dropped four-channel
  // ones go back to the heap as they are.
  {
    IplImageExt one;
    const int count = static_cast<int>(kKeptBlockBytes / (kBlock * kBlock)) + 8;
    ASSERT_TRUE(one.Init(count * kBlock, kBlock, 8, 1));
    one.RectFillColor(0, 0, count * kBlock, kBlock, tskPixel32(1, 1, 1, 1));
  }
  void* guard = nullptr;
  {
    IplImageExt dirty;
    ASSERT_TRUE(dirty.Init(32 * kBlock, kBlock, 8, 4));
    dirty.RectFillColor(0, 0, 32 * kBlock, kBlock, tskPixel32(0xA5, 0xA5, 0xA5, 0xA5));
    guard = std::malloc(4096);  // keeps the freed blocks from going back to the system
  }

  std::mt19937 rng(7);
  // Picture sizes that end inside a block on the right and at the bottom,
  // and starts inside a block on the left and at the top.
  struct Case { int w, h, phase_x, phase_y; };
  for (const Case& t : {Case{3 * kBlock + 40, 2 * kBlock + 72, 0, 0}, Case{3 * kBlock + 1, 2 * kBlock, 90, 37}}) {
    SCOPED_TRACE(testing::Message() << t.w << " x " << t.h << " from " << t.phase_x << ", " << t.phase_y);
    cv::Mat picture(t.h, t.w, CV_8UC4);
    for (int y = 0; y < t.h; ++y)
      for (int x = 0; x < t.w * 4; ++x) picture.ptr<uint8_t>(y)[x] = static_cast<uint8_t>(1 + rng() % 255);
    IplImageExt img;
    ASSERT_TRUE(img.Init(t.w - t.phase_x, t.h - t.phase_y, 8, 4));
    ASSERT_TRUE(img.ExtendImage(t.phase_x, t.phase_y, IplImageExt::EXTEND_LEFT | IplImageExt::EXTEND_TOP));
    ASSERT_TRUE(img.ImgBlt(0, 0, t.w, t.h, &picture, 0, 0, IPLEXT_RASTER_CODE_COPY));

    ASSERT_EQ(img.x0, -t.phase_x);
    ASSERT_EQ(img.y0, -t.phase_y);
    for (int by = img.y0 >> TSK_BLOCK_SHIFT; by <= (img.y0 + t.h - 1) >> TSK_BLOCK_SHIFT; ++by)
      for (int bx = img.x0 >> TSK_BLOCK_SHIFT; bx <= (img.x0 + t.w - 1) >> TSK_BLOCK_SHIFT; ++bx) {
        const cv::Mat* blk = img.GetBlock(bx, by);
        ASSERT_NE(blk, nullptr) << "block " << bx << ", " << by;
        for (int iy = 0; iy < kBlock; ++iy)
          for (int ix = 0; ix < kBlock; ++ix) {
            // The picture's pixel this block pixel stands for.
            const int x = bx * kBlock + ix - img.x0, y = by * kBlock + iy - img.y0;
            const bool inside = x >= 0 && y >= 0 && x < t.w && y < t.h;
            const uint8_t* got = blk->ptr<uint8_t>(iy) + ix * 4;
            const uint8_t* want = inside ? picture.ptr<uint8_t>(y) + x * 4 : kZeroPixel;
            ASSERT_EQ(std::memcmp(got, want, 4), 0)
                << "block " << bx << ", " << by << " pixel " << ix << ", " << iy << (inside ? " (picture)" : " (outside)")
                << " reads " << int{got[0]} << " " << int{got[1]} << " " << int{got[2]} << " " << int{got[3]};
          }
      }
  }
  std::free(guard);
}

}  // namespace
