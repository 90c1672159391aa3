/*
 * Provides an OpenCV allocator that takes image memory from mmap. ZeroPagesMat sets it on an empty
 * cv::Mat and calls create, which leads OpenCV into allocate; when the last reference goes,
 * deallocate unmaps the memory. Both compute the mapping's length with Mapped from the stored
 * size, so they must keep using the same rounding.
 */
#include "document/ZeroPagesMat.h"

#include <sys/mman.h>

#include <new>

namespace document_detail {
namespace {

constexpr size_t kLargePage = size_t{2} << 20;

class MappedAllocator : public cv::MatAllocator {
 public:
  explicit MappedAllocator(bool large) : large_(large) {}

  cv::UMatData* allocate(int dims, const int* sizes, int type, void* data0, size_t* step,
                         cv::AccessFlag /*flags*/, cv::UMatUsageFlags /*usage*/) const override {
    // Steps are built from the innermost dimension outwards: 100 rows x 50 columns of CV_8UC4 give
    // step[1] 4, step[0] 200 and a total of 20000 bytes. With caller-supplied data, a step given
    // by the caller replaces the computed one.
    size_t total = CV_ELEM_SIZE(type);
    for (int i = dims - 1; i >= 0; --i) {
      if (step) {
        if (data0 && step[i] != cv::Mat::AUTO_STEP) {
          total = step[i];
        } else {
          step[i] = total;
        }
      }
      total *= static_cast<size_t>(sizes[i]);
    }
    auto* u = new cv::UMatData(this);
    u->size = total;
    if (data0) {
      u->data = u->origdata = static_cast<uchar*>(data0);
      // Marks memory that belongs to the caller, which deallocate must not unmap.
      u->flags |= cv::UMatData::USER_ALLOCATED;
      return u;
    }
    void* data = mmap(nullptr, Mapped(total), PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (data == MAP_FAILED) {
      delete u;
      throw std::bad_alloc();
    }
    // A hint (small pages where refused), for images of several large pages
    // only: a small image would take a whole large page.
    if (large_ && total >= 4 * kLargePage) madvise(data, Mapped(total), MADV_HUGEPAGE);
    u->data = u->origdata = static_cast<uchar*>(data);
    return u;
  }

  bool allocate(cv::UMatData* u, cv::AccessFlag /*flags*/, cv::UMatUsageFlags /*usage*/) const override {
    return u != nullptr;
  }

  void deallocate(cv::UMatData* u) const override {
    if (!u) return;
    if (!(u->flags & cv::UMatData::USER_ALLOCATED)) munmap(u->origdata, Mapped(u->size));
    delete u;
  }

 private:
  // Rounds up to whole pages: 5000 bytes become 8192 with the 4096 unit. Zero bytes still take one
  // unit, because mmap refuses a length of 0.
  size_t Mapped(size_t bytes) const {
    const size_t unit = large_ ? kLargePage : 4096;
    return bytes == 0 ? unit : (bytes + unit - 1) / unit * unit;
  }
  bool large_;
};

MappedAllocator* Allocator(Pages pages) {
  // Never destroyed: an image may outlive any static.
  static MappedAllocator* small = new MappedAllocator(false);
  static MappedAllocator* large = new MappedAllocator(true);
  return pages == Pages::kLarge ? large : small;
}

}  // namespace

cv::Mat ZeroPagesMat(int rows, int cols, int type, Pages pages) {
  cv::Mat m;
  // Has to be set before create, which asks the allocator found on the Mat.
  m.allocator = Allocator(pages);
  m.create(rows, cols, type);
  return m;
}

}  // namespace document_detail
