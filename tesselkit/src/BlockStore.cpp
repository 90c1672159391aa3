/*
 * Keeps the 128 x 128 blocks of a sparse image under their block coordinates. Find probes the
 * current table without the mutex; Create, Adopt, Take, DropZero and Reset take it to change the
 * store, and both Create and Adopt end in Publish. Blocks dropped singly leave their record in its
 * slot, so a table never deletes an entry and its probe chains stay whole until Reset.
 */
#include "BlockStore.h"

#include <cstring>

#include "BlockMemory.h"

namespace tesselkit_detail {

BlockTable::BlockTable(int bits) : bits_(bits), slots_(new std::atomic<Block*>[size_t{1} << bits]) {
  for (size_t i = 0; i < capacity(); ++i) slots_[i].store(nullptr, std::memory_order_relaxed);
}

size_t BlockTable::Slot(int bx, int by) const {
  // The casts through uint32_t stop a negative by from sign-extending over the half that holds bx:
  // (-1, 2) gives 0xFFFFFFFF00000002.
  const uint64_t key = (uint64_t{static_cast<uint32_t>(bx)} << 32) | static_cast<uint32_t>(by);
  // Takes the top bits of the product: with 6 bits the shift is 58 and the slot lies in 0..63.
  return static_cast<size_t>((key * 0x9E3779B97F4A7C15ull) >> (64 - bits_));
}

Block* BlockTable::Find(int bx, int by) const {
  const size_t mask = capacity() - 1;
  // Ends on a null slot at the latest; one exists because Publish grows the table once half its
  // slots are taken.
  for (size_t i = Slot(bx, by);; i = (i + 1) & mask) {
    Block* b = slots_[i].load(std::memory_order_acquire);
    if (b == nullptr) return nullptr;
    if (b->bx == bx && b->by == by) return b;
  }
}

void BlockTable::Insert(Block* b) {
  const size_t mask = capacity() - 1;
  size_t i = Slot(b->bx, b->by);
  while (slots_[i].load(std::memory_order_relaxed) != nullptr) i = (i + 1) & mask;
  slots_[i].store(b, std::memory_order_release);
  ++count_;
}

Block* BlockStore::Create(int bx, int by, int channels) {
  // A published block is complete: finding it needs no lock.
  if (Block* found = Find(bx, by)) return found;
  cv::Mat img = NewZeroBlock(channels);  // outside the lock
  std::lock_guard<std::mutex> lock(mutex);
  if (Block* found = Find(bx, by)) return found;  // made meanwhile; img goes back to the kept memory
  return Publish(bx, by, std::move(img));
}

Block* BlockStore::Adopt(int bx, int by, cv::Mat img) {
  std::lock_guard<std::mutex> lock(mutex);
  if (Block* found = Find(bx, by)) {
    // Copying keeps the existing pixel buffer in place. The length comes from img, so both images
    // need the same channel count.
    std::memcpy(found->img.data, img.data, img.total() * img.elemSize());
    return found;
  }
  return Publish(bx, by, std::move(img));
}

cv::Mat BlockStore::Take(int bx, int by) {
  std::lock_guard<std::mutex> lock(mutex);
  Block* b = Find(bx, by);
  if (b == nullptr) return cv::Mat();
  // Cleared before the image is emptied; the other way round, Find could return a block without
  // pixels.
  b->present.store(false, std::memory_order_release);
  cv::Mat out = b->img;
  b->img.release();
  return out;
}

void BlockStore::DropZero(int bx, int by) {
  std::lock_guard<std::mutex> lock(mutex);
  Block* b = Find(bx, by);
  if (b == nullptr) return;
  b->present.store(false, std::memory_order_release);
  ReleaseZeroBlock(&b->img);
}

Block* BlockStore::Publish(int bx, int by, cv::Mat img) {
  // Refilling the old record avoids a second entry for the same coordinates. The image goes in
  // first, then present is set.
  if (Block* again = Record(bx, by)) {
    again->img = std::move(img);
    again->present.store(true, std::memory_order_release);
    return again;
  }
  auto block = std::make_unique<Block>();
  block->bx = bx;
  block->by = by;
  block->img = std::move(img);

  BlockTable* t = table.load(std::memory_order_relaxed);
  if (t == nullptr || t->Full()) {
    // Starts with 64 slots, which count as full at 32 records, absent ones included; the next
    // table has 128.
    auto grown = std::make_unique<BlockTable>(t ? t->bits() + 1 : 6);
    for (const auto& b : blocks) grown->Insert(b.get());
    t = grown.get();
    tables.push_back(std::move(grown));
    // The new table is complete before it is published.
    table.store(t, std::memory_order_release);
  }
  blocks.push_back(std::move(block));
  Block* b = blocks.back().get();
  t->Insert(b);
  return b;
}

void BlockStore::Reset() {
  std::lock_guard<std::mutex> lock(mutex);
  table.store(nullptr, std::memory_order_release);
  tables.clear();
  blocks.clear();
}

}  // namespace tesselkit_detail
