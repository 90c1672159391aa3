#pragma once
// OpenCV's own allocator, refusing every buffer above `limit` bytes the way
// it does when the memory runs short (cv::Exception, StsNoMem); installed as
// OpenCV's default while it lives. Images with allocators of their own
// (tiled blocks, the document's canvas images) are not limited.

#include <cstddef>

#include <opencv2/core.hpp>

class ShortMemory : public cv::MatAllocator {
 public:
  explicit ShortMemory(size_t limit) : limit_(limit) { cv::Mat::setDefaultAllocator(this); }
  ~ShortMemory() override { cv::Mat::setDefaultAllocator(previous_); }
  ShortMemory(const ShortMemory&) = delete;
  ShortMemory& operator=(const ShortMemory&) = delete;

  cv::UMatData* allocate(int dims, const int* sizes, int type, void* data, size_t* step, cv::AccessFlag flags,
                         cv::UMatUsageFlags usage) const override {
    size_t bytes = CV_ELEM_SIZE(type);
    for (int i = 0; i < dims; ++i) bytes *= static_cast<size_t>(sizes[i]);
    if (data == nullptr && bytes > limit_) CV_Error(cv::Error::StsNoMem, "the test's memory ran short");
    return std_->allocate(dims, sizes, type, data, step, flags, usage);
  }
  bool allocate(cv::UMatData* u, cv::AccessFlag flags, cv::UMatUsageFlags usage) const override {
    return std_->allocate(u, flags, usage);
  }
  void deallocate(cv::UMatData* u) const override { std_->deallocate(u); }

 private:
  size_t limit_;
  cv::MatAllocator* std_ = cv::Mat::getStdAllocator();
  cv::MatAllocator* previous_ = cv::Mat::getDefaultAllocator();
};
