#pragma once
// Resampling the draw image into the display image through the view matrix,
// with the selection overlay. Pure raster work: the caller holds the locks.

#include <opencv2/core.hpp>

#include "platform/WinTypes.h"

namespace document_detail {

struct DisplayJob {
  const cv::Mat* draw = nullptr;       // CV_8UC4, the canvas
  const cv::Mat* draw_mask = nullptr;  // CV_8UC1, the canvas; may be null
  cv::Mat* display = nullptr;          // CV_8UC4, the window
  cv::Matx33d matrix = cv::Matx33d::eye();  // image to window
  int zoom = 100;                      // 50 and 25 average blocks
  int overlay = -1;                    // MASK_DRAW_TYPE_* or -1 for none
};

// Repaints the window pixels that the image rectangle `area` covers (with
// the outline overlay, and the ring of window pixels around them). Each
// window pixel samples the image point under its centre (nearest pixel, or
// the 2 x 2 / 4 x 4 block average at 50 / 25 percent); pixels whose sample
// falls outside the canvas keep their value. 16.16 fixed-point stepping in 64
// bits along each row.
void RenderDisplayArea(const DisplayJob& job, const RECT& area);

}  // namespace document_detail
