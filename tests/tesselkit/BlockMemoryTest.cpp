#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <vector>

#include "BlockMemory.h"
#include "tesselkit/IplImageExt.h"

namespace {

using tesselkit_detail::kKeptBlockBytes;
using tesselkit_detail::KeptBlockBytes;

constexpr int kBlock = TSK_BLOCK_SIZE;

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

}  // namespace
