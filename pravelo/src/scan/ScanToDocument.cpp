#include "scan/ScanToDocument.h"

#include <algorithm>
#include <cstdio>

#include "canvex/AddNewLayerHandle.h"
#include "canvex/ImgFile.h"
#include "canvex/ImgLayer.h"
#include "canvex/UpdateData.h"

namespace {

void PushWholeLayer(const std::shared_ptr<ImgLayer>& layer) {
  _UPDATE_DATA* update = layer->CreateUpdateData();
  update->update_flag = UPDATE_FLAG_LAYER;
  update->whole_area = true;
  layer->PushUpdateData(update);
}

// The new-layer operation whose layer holds pixels from the start: putting it
// back also recomposes its area (an added layer is otherwise empty, and its
// redo only refreshes the display).
class ScanLayerHandle : public AddNewLayerHandle {
 public:
  void Redo(std::weak_ptr<ImgFile> file) override {
    AddNewLayerHandle::Redo(file);
    if (std::shared_ptr<ImgLayer> layer = m_IsAdded ? m_NewLayer.lock() : nullptr) PushWholeLayer(layer);
  }
};

}  // namespace

bool ScanLayerFits(const cv::Size& canvas, const cv::Size& page) {
  // The block images address pixels with 32-bit arithmetic.
  const long long w = std::max(canvas.width, page.width), h = std::max(canvas.height, page.height);
  return page.width > 0 && page.height > 0 && w * h <= (1LL << 30);
}

bool AddScanLayer(const std::shared_ptr<ImgFile>& file, const cv::Mat& page) {
  if (!file || page.empty() || page.type() != CV_8UC4) return false;
  const cv::Size canvas = file->GetImgSize();
  if (!ScanLayerFits(canvas, page.size())) return false;
  const RECT rect{0, 0, std::max(canvas.width, page.cols), std::max(canvas.height, page.rows)};

  // Made here rather than by the document's factory: the factory's kind 3
  // is the plain operation. The document owns it once it is recorded.
  auto* add = new ScanLayerHandle;
  if (!add->Init(file)) {
    delete add;
    return false;
  }
  add->SetNewLayerRect(&rect);
  std::snprintf(add->m_HandleName, sizeof add->m_HandleName, "%s", kScanHistoryName);
  std::shared_ptr<ImgLayer> layer;
  if (file->DoImgFileHandle(add)) layer = add->GetNewLayer().lock();
  if (!layer) {
    // The entry went in without its layer: take it out again.
    file->Undo(1);
    file->DiscardLastUndone();
    return false;
  }
  {
    const ImgFileResourceLock lock(*file, IMGFILE_LOCK_LAYER);
    layer->ImgBltToLayer(0, 0, page.cols, page.rows, &page, 0, 0);
  }
  PushWholeLayer(layer);
  return true;
}
