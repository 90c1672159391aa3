/*
 * Flattens a document in two separately locked steps: the update cycle, then drawing the root
 * group into a canvas-sized image.
 */
#include "PsdPluginFixture.h"

#include "canvex/ImgLayerGroup.h"

cv::Mat ComposeDocument(const std::shared_ptr<ImgFile>& file) {
  file->LockUpdateData();
  file->Update(nullptr, nullptr);
  file->ClearUpdateData();
  file->UnlockUpdateData();
  const cv::Size size = file->GetImgSize();
  // Without the zero fill a new cv::Mat holds arbitrary bytes, which could show where no layer
  // draws.
  cv::Mat out(size, CV_8UC4, cv::Scalar::all(0));
  file->ResourceLock(IMGFILE_LOCK_LAYER);
  file->GetRootLayerGroup()->BltRectSynthPixel(&out, 0, 0, 0, 0, size.width, size.height);
  file->ResourceUnlock(IMGFILE_LOCK_LAYER);
  return out;
}
