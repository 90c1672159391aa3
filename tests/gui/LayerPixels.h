#pragma once

// A layer's pixels over the whole canvas, transparent where it has none: what
// the GUI tests compare after painting, undoing and replaying.

#include <opencv2/core.hpp>

#include "canvex/IImgLayer.h"
#include "canvex/ImgFile.h"

inline cv::Mat CanvasPixelsOf(const ImgFile& file, const IImgLayer& layer) {
  const cv::Size size = file.GetImgSize();
  cv::Mat m = cv::Mat::zeros(size, CV_8UC4);
  layer.CopyLayerImage(&m, 0, 0, 0, 0, size.width, size.height, nullptr);
  return m;
}
