#pragma once
// The sparse block table behind IplImageExt.
//
// Readers find blocks without a lock: an open-addressed hash table of atomic
// block pointers, probed linearly. A writer zero-fills a new block (memory from
// BlockMemory.h), then, serialised by `mutex`, publishes its pointer with a
// release store; readers load with acquire, so they see either nothing or the
// finished block. Create finds an existing block the same lock-free way. When the table
// fills up a larger one is built and published the same way; the old table
// stays alive (in `tables`) until the store is reset, because a reader may
// still be probing it. A reader on an old table at worst misses a block made
// after the switch, which reads as absent. Tables double, so the retired ones
// together are never larger than the current one.

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include <opencv2/core.hpp>

namespace tesselkit_detail {

struct Block {
  int bx;
  int by;
  cv::Mat img;  // 128 x 128, zero-filled or wholly written at birth; empty while absent
  // False once the block's pixels were handed away or dropped (Take, Drop):
  // the record stays in the table, so a reader probing past it never meets
  // freed memory, and a block made there again reuses it. Written under the
  // store's mutex; readers load it with acquire.
  std::atomic<bool> present{true};
};

class BlockTable {
 public:
  explicit BlockTable(int bits);
  Block* Find(int bx, int by) const;
  // Writer only. The caller has ensured there is room (Full() is false).
  void Insert(Block* b);
  bool Full() const { return count_ * 2 >= capacity(); }
  size_t capacity() const { return size_t{1} << bits_; }
  int bits() const { return bits_; }

 private:
  size_t Slot(int bx, int by) const;
  int bits_;
  size_t count_ = 0;
  std::unique_ptr<std::atomic<Block*>[]> slots_;
};

struct BlockStore {
  std::atomic<BlockTable*> table{nullptr};
  std::vector<std::unique_ptr<BlockTable>> tables;  // current and retired; guarded by mutex
  // Owns every block record, absent ones too (skip those: !present);
  // guarded by mutex.
  std::vector<std::unique_ptr<Block>> blocks;
  mutable std::mutex mutex;

  // The block, or null when it is absent.
  Block* Find(int bx, int by) const {
    Block* b = Record(bx, by);
    return b && b->present.load(std::memory_order_acquire) ? b : nullptr;
  }
  // Finds or creates (zero-filled) the block; channels 1..4.
  Block* Create(int bx, int by, int channels);
  // Publishes `img` (128 x 128, every byte written by the caller) as the
  // block; when the block exists already, copies img into it instead.
  Block* Adopt(int bx, int by, cv::Mat img);
  // Hands the block's pixels out (an empty Mat when it is absent); the block
  // is absent afterwards.
  cv::Mat Take(int bx, int by);
  // Drops the block, whose bytes the caller has found all 0: its memory is
  // kept for new blocks without being zeroed again.
  void DropZero(int bx, int by);
  // Drops every block and table. Not safe against concurrent readers.
  void Reset();

 private:
  // Any record of the block, present or not.
  Block* Record(int bx, int by) const {
    const BlockTable* t = table.load(std::memory_order_acquire);
    return t ? t->Find(bx, by) : nullptr;
  }
  // Under `mutex`, the block absent: adds it (the table grown first when
  // full), or fills its record again.
  Block* Publish(int bx, int by, cv::Mat img);
};

}  // namespace tesselkit_detail
