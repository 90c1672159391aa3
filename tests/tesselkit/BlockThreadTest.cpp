#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <thread>
#include <vector>

#include "tesselkit/IplImageExt.h"

namespace {

// Readers walking every block position while another thread creates blocks
// must see either no block or a zero-filled one.
TEST(IplImageExtThreads, ReadersSeeNoBlockOrAZeroFilledOne) {
  IplImageExt img;
  ASSERT_TRUE(img.Init(64 * 128, 64 * 128, 8, 4));
  std::atomic<bool> done{false};
  std::atomic<int> torn{0}, seen{0};
  std::vector<std::thread> readers;
  for (int t = 0; t < 3; ++t)
    readers.emplace_back([&] {
      while (!done.load()) {
        for (int by = 0; by < 64; ++by)
          for (int bx = 0; bx < 64; ++bx) {
            const IplImageExt& ro = img;
            const cv::Mat* b = ro.GetBlock(bx, by);
            if (!b) continue;
            seen.fetch_add(1, std::memory_order_relaxed);
            // Spot-check the block's first and last rows: a torn block would
            // show stale heap bytes or a wrong geometry.
            if (b->rows != 128 || b->cols != 128 || b->step[0] != 512) torn++;
            const uint8_t* first = b->ptr<uint8_t>(0);
            const uint8_t* last = b->ptr<uint8_t>(127);
            for (int i = 0; i < 512; i += 61)
              if (first[i] || last[i]) torn++;
          }
      }
    });
  // Creation in a scattered order, with the table growing many times.
  for (int i = 0; i < 64 * 64; ++i) {
    const int k = (i * 2557) % (64 * 64);
    ASSERT_NE(img.CreateBlockFromPos((k % 64) * 128 + 5, (k / 64) * 128 + 9), nullptr);
  }
  done = true;
  for (auto& r : readers) r.join();
  EXPECT_EQ(torn.load(), 0);
  EXPECT_EQ(img.GetBlockCount(), 64u * 64u);
}

// Blocks that go absent and come back (handed to an image that has none
// there, and back) while other threads look up the blocks around them: the
// lookups always find the blocks that stay, with their pixels, and the moved
// blocks end where they started with theirs.
TEST(IplImageExtThreads, BlocksGoingAbsentLeaveTheOthersFound) {
  constexpr int kSide = 16;
  IplImageExt img, other;
  ASSERT_TRUE(img.Init(kSide * 128, kSide * 128, 8, 1));
  ASSERT_TRUE(other.Init(kSide * 128, kSide * 128, 8, 1));
  // Even blocks stay (7), odd ones move (9).
  for (int k = 0; k < kSide * kSide; ++k) img.RectFillMask((k % kSide) * 128, (k / kSide) * 128, 128, 128, k % 2 ? 9 : 7);
  std::atomic<bool> done{false};
  std::atomic<int> missing{0}, wrong{0};
  std::vector<std::thread> readers;
  for (int t = 0; t < 2; ++t)
    readers.emplace_back([&] {
      const IplImageExt& ro = img;
      while (!done.load()) {
        for (int k = 0; k < kSide * kSide; k += 2) {
          const cv::Mat* b = ro.GetBlock(k % kSide, k / kSide);
          if (!b) {
            missing++;
          } else if (b->data[0] != 7 || b->data[128 * 128 - 1] != 7) {
            wrong++;
          }
        }
      }
    });
  for (int round = 0; round < 100; ++round) {
    for (int k = 1; k < kSide * kSide; k += 2) {
      const int x = (k % kSide) * 128, y = (k / kSide) * 128;
      ASSERT_TRUE(img.ExchangeBlock(x, y, &other, x, y));
      ASSERT_EQ(img.GetBlockImgFromPos(x, y), nullptr);
      ASSERT_TRUE(other.ExchangeBlock(x, y, &img, x, y));
    }
  }
  done = true;
  for (auto& r : readers) r.join();
  EXPECT_EQ(missing.load(), 0);
  EXPECT_EQ(wrong.load(), 0);
  EXPECT_EQ(img.GetBlockCount(), static_cast<size_t>(kSide * kSide));
  EXPECT_EQ(other.GetBlockCount(), 0u);
  for (int k = 1; k < kSide * kSide; k += 2) {
    uint8_t v = 0;
    ASSERT_TRUE(img.GetMaskData((k % kSide) * 128 + 127, (k / kSide) * 128 + 127, &v));
    EXPECT_EQ(v, 9);
  }
}

// Two threads creating the same blocks get the same ones.
TEST(IplImageExtThreads, ConcurrentCreatorsShareBlocks) {
  IplImageExt img;
  ASSERT_TRUE(img.Init(40 * 128, 40 * 128, 8, 1));
  std::vector<const cv::Mat*> got[2];
  std::thread a([&] {
    for (int k = 0; k < 1600; ++k) got[0].push_back(img.CreateBlockFromPos((k % 40) * 128, (k / 40) * 128));
  });
  for (int k = 0; k < 1600; ++k) got[1].push_back(img.CreateBlockFromPos((k % 40) * 128 + 1, (k / 40) * 128 + 1));
  a.join();
  EXPECT_EQ(got[0], got[1]);
  EXPECT_EQ(img.GetBlockCount(), 1600u);
}

// Memory one thread drops while it is full of bytes comes back as the blocks
// another thread creates, and readers of those blocks see only zeros: the
// memory is cleared before a block is published, never after.
TEST(IplImageExtThreads, ReusedMemoryIsZeroBeforeReadersSeeIt) {
  constexpr int kSide = 32;  // blocks per row and column of the read image
  std::atomic<bool> done{false};
  std::thread dropper([&] {
    IplImageExt dirty;
    while (!done.load()) {
      dirty.Init(8 * 128, 8 * 128, 8, 1);
      dirty.RectFillMask(0, 0, 8 * 128, 8 * 128, 0xFF);
      dirty.Init(1, 1, 8, 1);  // drops its blocks
    }
  });
  IplImageExt img;
  ASSERT_TRUE(img.Init(kSide * 128, kSide * 128, 8, 1));
  std::atomic<int> torn{0}, current{-1};
  const std::vector<uint8_t> zeros(128, 0);
  // The reader watches the block being created: a block cleared only after
  // its publication would show its old bytes in that window.
  std::thread reader([&] {
    const IplImageExt& ro = img;
    while (!done.load()) {
      const int k = current.load();
      if (k < 0) continue;
      const cv::Mat* b = ro.GetBlock(k % kSide, k / kSide);
      if (!b) continue;
      for (int r = 127; r >= 0; r -= 3)
        if (std::memcmp(b->ptr<uint8_t>(r), zeros.data(), zeros.size()) != 0) torn++;
    }
  });
  for (int i = 0; i < kSide * kSide; ++i) {
    const int k = (i * 389) % (kSide * kSide);
    current.store(k);
    ASSERT_NE(img.CreateBlockFromPos((k % kSide) * 128, (k / kSide) * 128), nullptr);
  }
  done = true;
  dropper.join();
  reader.join();
  EXPECT_EQ(torn.load(), 0);
  for (int k = 0; k < kSide * kSide; ++k)
    EXPECT_EQ(cv::countNonZero(*img.GetBlock(k % kSide, k / kSide)), 0) << "block " << k;
}

}  // namespace
