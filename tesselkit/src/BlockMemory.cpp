#include "BlockMemory.h"

#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>
#include <vector>

#include "tesselkit/IplImageExt.h"

#ifdef __SANITIZE_ADDRESS__
#include <sanitizer/asan_interface.h>
#define TSK_POISON(p, n) ASAN_POISON_MEMORY_REGION(p, n)
#define TSK_UNPOISON(p, n) ASAN_UNPOISON_MEMORY_REGION(p, n)
#else
#define TSK_POISON(p, n) ((void)(p), (void)(n))
#define TSK_UNPOISON(p, n) ((void)(p), (void)(n))
#endif
// Under MemorySanitizer a block handed out uncleared reads as never written,
// kept memory too (zero as it is), so a caller that leaves a byte unwritten
// is reported.
#if defined(__has_feature)
#if __has_feature(memory_sanitizer)
#include <sanitizer/msan_interface.h>
#define TSK_UNWRITTEN(p, n) __msan_allocated_memory(p, n)
#endif
#endif
#ifndef TSK_UNWRITTEN
#define TSK_UNWRITTEN(p, n) ((void)(p), (void)(n))
#endif

namespace tesselkit_detail {
namespace {

constexpr int kSide = TSK_BLOCK_SIZE;
constexpr size_t kPixels = size_t{kSide} * kSide;
// Block rows start on cache lines, as with OpenCV's own allocator.
constexpr size_t kAlign = 64;

// Hands out block memory, zeroed or (for a caller that writes every byte)
// as it comes, and keeps what blocks give back. Any other image (another
// size, user data) goes to OpenCV's own allocator. The kept memory is one
// pool, shared by the zeroing and the uncleared allocator.
class BlockAllocator final : public cv::MatAllocator {
 public:
  explicit BlockAllocator(bool zero) : zero_(zero) {}

  cv::UMatData* allocate(int dims, const int* sizes, int type, void* data0, size_t* step, cv::AccessFlag flags,
                         cv::UMatUsageFlags usage) const override {
    const size_t elem = CV_ELEM_SIZE(type);
    if (data0 || dims != 2 || sizes[0] != kSide || sizes[1] != kSide || elem < 1 || elem > 4)
      return cv::Mat::getStdAllocator()->allocate(dims, sizes, type, data0, step, flags, usage);
    const size_t bytes = kPixels * elem;
    void* data = Take(elem);
    if (data == nullptr) {
      data = std::aligned_alloc(kAlign, bytes);
      if (data == nullptr) throw std::bad_alloc();
      if (zero_) std::memset(data, 0, bytes);
    }
    if (!zero_) TSK_UNWRITTEN(data, bytes);
    if (step) {
      step[0] = kSide * elem;
      step[1] = elem;
    }
    auto* u = new cv::UMatData(this);
    u->userdata = nullptr;
    u->data = u->origdata = static_cast<uchar*>(data);
    u->size = bytes;
    return u;
  }

  bool allocate(cv::UMatData* u, cv::AccessFlag, cv::UMatUsageFlags) const override { return u != nullptr; }

  void deallocate(cv::UMatData* u) const override {
    if (!u) return;
    Keep(u->origdata, u->size, u->userdata == &kKnownZero);
    delete u;
  }

  // Marks the memory of m as zero when m holds its only reference.
  void MarkZero(const cv::Mat& m) const {
    if (m.u != nullptr && m.u->currAllocator == this && m.u->refcount == 1) m.u->userdata = &kKnownZero;
  }

  static size_t kept() {
    Pool& pool = ThePool();
    std::lock_guard<std::mutex> lock(pool.mutex);
    return pool.kept;
  }

 private:
  struct Pool {
    Pool() {
      // Room for as many pieces as the limit allows, so keeping never allocates.
      for (size_t elem = 1; elem <= 4; ++elem) free[elem - 1].reserve(kKeptBlockBytes / (kPixels * elem));
    }
    std::mutex mutex;
    size_t kept = 0;             // bytes kept or being zeroed for keeping; guarded by mutex
    std::vector<void*> free[4];  // zeroed memory by bytes per pixel; guarded by mutex
  };

  static Pool& ThePool() {
    // Never destroyed: a block may be released after every static is gone.
    static Pool* pool = new Pool();
    return *pool;
  }

  // Zeroed memory of a block of `elem` bytes per pixel, or null.
  static void* Take(size_t elem) {
    Pool& pool = ThePool();
    void* data = nullptr;
    {
      std::lock_guard<std::mutex> lock(pool.mutex);
      auto& list = pool.free[elem - 1];
      if (list.empty()) return nullptr;
      data = list.back();
      list.pop_back();
      pool.kept -= kPixels * elem;
    }
    TSK_UNPOISON(data, kPixels * elem);
    return data;
  }

  // Room is reserved first, so the zeroing runs outside the lock; memory
  // beyond the limit goes back to the heap unzeroed.
  static void Keep(void* data, size_t bytes, bool zero) {
    Pool& pool = ThePool();
    {
      std::lock_guard<std::mutex> lock(pool.mutex);
      if (pool.kept + bytes > kKeptBlockBytes) {
        std::free(data);
        return;
      }
      pool.kept += bytes;
    }
    if (!zero) std::memset(data, 0, bytes);
    TSK_POISON(data, bytes);
    std::lock_guard<std::mutex> lock(pool.mutex);
    pool.free[bytes / kPixels - 1].push_back(data);  // within the reserved capacity
  }

  // UMatData::userdata of memory released as known to be zero.
  static inline char kKnownZero = 0;

  const bool zero_;
};

BlockAllocator& Allocator() {
  // Never destroyed: a block may be released after every static is gone.
  static BlockAllocator* allocator = new BlockAllocator(true);
  return *allocator;
}

BlockAllocator& UnclearedAllocator() {
  static BlockAllocator* allocator = new BlockAllocator(false);
  return *allocator;
}

}  // namespace

cv::Mat NewZeroBlock(int channels) {
  cv::Mat m;
  m.allocator = &Allocator();
  m.create(kSide, kSide, CV_8UC(channels));
  // OpenCV falls back to its own allocator when ours throws: not zeroed then.
  if (m.u->currAllocator != &Allocator()) m.setTo(cv::Scalar::all(0));
  return m;
}

cv::Mat NewUnclearedBlock(int channels) {
  cv::Mat m;
  m.allocator = &UnclearedAllocator();
  m.create(kSide, kSide, CV_8UC(channels));
  return m;
}

void ReleaseZeroBlock(cv::Mat* m) {
  Allocator().MarkZero(*m);
  UnclearedAllocator().MarkZero(*m);
  m->release();
}

size_t KeptBlockBytes() { return BlockAllocator::kept(); }

}  // namespace tesselkit_detail
