#pragma once
// Canvas-sized plain images whose memory is mapped straight from the system:
// it comes zeroed and costs resident memory only where it is written, so an
// image kept for what is mostly never drawn (the draw mask without a
// selection) does not take its whole size from the start. Asked for large
// pages, the system backs the image with 2 MiB pages where it can: a tile of
// an image 16 KiB wide touches 128 small pages, one large one. The image frees
// its memory like any cv::Mat; copies and reallocations of it use OpenCV's
// own allocator.
#include <opencv2/core.hpp>

namespace document_detail {

enum class Pages { kSmall, kLarge };

// A rows x cols image of `type`, every byte 0.
cv::Mat ZeroPagesMat(int rows, int cols, int type, Pages pages = Pages::kSmall);

}  // namespace document_detail
