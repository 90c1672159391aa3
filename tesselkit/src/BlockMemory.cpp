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

namespace tesselkit_detail {
namespace {

constexpr int kSide = TSK_BLOCK_SIZE;
constexpr size_t kPixels = size_t{kSide} * kSide;
// Block rows start on cache lines, as with OpenCV's own allocator.
constexpr size_t kAlign = 64;

// Hands out zeroed block memory and keeps what blocks give back. Any other
// image (another size, user data) goes to OpenCV's own allocator.
class BlockAllocator final : public cv::MatAllocator {
 public:
  BlockAllocator() {
    // Room for as many pieces as the limit allows, so keeping never allocates.
    for (size_t elem = 1; elem <= 4; ++elem) free_[elem - 1].reserve(kKeptBlockBytes / (kPixels * elem));
  }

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
      std::memset(data, 0, bytes);
    }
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

  size_t kept() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return kept_;
  }

 private:
  // Zeroed memory of a block of `elem` bytes per pixel, or null.
  void* Take(size_t elem) const {
    void* data = nullptr;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      auto& list = free_[elem - 1];
      if (list.empty()) return nullptr;
      data = list.back();
      list.pop_back();
      kept_ -= kPixels * elem;
    }
    TSK_UNPOISON(data, kPixels * elem);
    return data;
  }

  // Room is reserved first, so the zeroing runs outside the lock; memory
  // beyond the limit goes back to the heap unzeroed.
  void Keep(void* data, size_t bytes, bool zero) const {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      if (kept_ + bytes > kKeptBlockBytes) {
        std::free(data);
        return;
      }
      kept_ += bytes;
    }
    if (!zero) std::memset(data, 0, bytes);
    TSK_POISON(data, bytes);
    std::lock_guard<std::mutex> lock(mutex_);
    free_[bytes / kPixels - 1].push_back(data);  // within the reserved capacity
  }

  // UMatData::userdata of memory released as known to be zero.
  static inline char kKnownZero = 0;

  mutable std::mutex mutex_;
  mutable size_t kept_ = 0;             // bytes kept or being zeroed for keeping; guarded by mutex_
  mutable std::vector<void*> free_[4];  // zeroed memory by bytes per pixel; guarded by mutex_
};

BlockAllocator& Allocator() {
  // Never destroyed: a block may be released after every static is gone.
  static BlockAllocator* allocator = new BlockAllocator();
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

void ReleaseZeroBlock(cv::Mat* m) {
  Allocator().MarkZero(*m);
  m->release();
}

size_t KeptBlockBytes() { return Allocator().kept(); }

}  // namespace tesselkit_detail
