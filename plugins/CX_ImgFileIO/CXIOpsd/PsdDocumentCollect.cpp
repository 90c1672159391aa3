// The engine's layer tree gathered into the model the writer stores.

#include <algorithm>
#include <opencv2/core.hpp>

#include "PsdDocumentBuilder.h"
#include "canvex/IImgLayer.h"
#include "canvex/ImgFile.h"
#include "canvex/ImgLayer.h"
#include "canvex/ImgLayerGroup.h"
#include "canvex/LayerSynthesizerMG.h"
#include "canvex/OutputError.h"

namespace psd {

namespace {

class LayerTreeLock {
 public:
  explicit LayerTreeLock(const ImgFile& file) : file_(file) { file_.ResourceLock(IMGFILE_LOCK_LAYER); }
  ~LayerTreeLock() { file_.ResourceUnlock(IMGFILE_LOCK_LAYER); }
  LayerTreeLock(const LayerTreeLock&) = delete;
  LayerTreeLock& operator=(const LayerTreeLock&) = delete;

 private:
  const ImgFile& file_;
};

std::string NameOf(const IImgLayer& layer) {
  std::string name(static_cast<size_t>(layer.GetNameSize()) + 1, '\0');
  layer.GetName(name.data());
  name.resize(static_cast<size_t>(layer.GetNameSize()));
  return name;
}

PsdRect ToPsdRect(const RECT& rc) { return PsdRect{rc.top, rc.left, rc.bottom, rc.right}; }

void FromMat(const cv::Mat& m, PsdPlane& p) {
  p.Reset(m.cols, m.rows, 0);
  for (int y = 0; y < m.rows; ++y) std::copy_n(m.ptr<uint8_t>(y), m.cols, p.Row(y));
}

// An alpha-mask layer as a user mask: its own rectangle, its mask value
// (darkest channel times alpha, at its opacity) as the mask; hidden, a
// disabled mask. Outside the rectangle the masked layer does not show.
PsdUserMask MaskFromLayer(const ImgLayer& layer) {
  PsdUserMask mask;
  if (!layer.IsVisible()) mask.flags |= 0x02;
  RECT rc;
  layer.GetLayerRect(&rc);
  mask.rect = ToPsdRect(rc);
  if (mask.rect.IsEmpty()) return mask;
  cv::Mat b, g, r, a;
  int w = rc.right - rc.left, h = rc.bottom - rc.top;
  b.create(h, w, CV_8UC1);
  g.create(h, w, CV_8UC1);
  r.create(h, w, CV_8UC1);
  a.create(h, w, CV_8UC1);
  layer.Split(&b, &g, &r, &a);
  cv::Mat value(h, w, CV_8UC1);
  const double opacity = layer.m_Opacity;
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      value.at<uint8_t>(y, x) = LayerSynthesizerMG::GetAlphaMaskValue(
          b.at<uint8_t>(y, x), g.at<uint8_t>(y, x), r.at<uint8_t>(y, x), a.at<uint8_t>(y, x), opacity);
    }
  }
  FromMat(value, mask.plane);
  return mask;
}

PsdLayerRecord LayerRecord(const ImgLayer& layer) {
  PsdLayerRecord rec;
  RECT rc;
  layer.GetLayerRect(&rc);
  rec.rect = ToPsdRect(rc);
  rec.name = NameOf(layer);
  rec.blend = layer.GetLayerSynthFourCC();
  rec.opacity = layer.GetOpacity();
  rec.hidden = !layer.IsVisible();
  if (!rec.rect.IsEmpty()) {
    int w = rc.right - rc.left, h = rc.bottom - rc.top;
    cv::Mat b(h, w, CV_8UC1), g(h, w, CV_8UC1), r(h, w, CV_8UC1), a(h, w, CV_8UC1);
    layer.Split(&b, &g, &r, &a);
    FromMat(r, rec.red);
    FromMat(g, rec.green);
    FromMat(b, rec.blue);
    FromMat(a, rec.alpha);
  }
  return rec;
}

// A group's children from the bottom up. An alpha-mask layer becomes the
// user mask of the item below it at the same level (a later one replaces an
// earlier); one with nothing below it masks nothing and is left out.
void CollectGroup(const IImgLayer& group, PsdDocument& doc) {
  std::ptrdiff_t last = -1;  // the level's last record, which a mask attaches to
  for (std::shared_ptr<IImgLayer> item = group.GetBottomChildLayer(); item;
       item = item->GetOverLayer().lock()) {
    if (item->GetLayerType() == LAYER_TYPE_GROUP) {
      PsdLayerRecord begin;
      begin.kind = PsdRecordKind::kGroupBegin;
      begin.name = "</Layer group>";
      begin.blend = item->GetLayerSynthFourCC();
      begin.hidden = !item->IsVisible();
      doc.records.push_back(begin);
      CollectGroup(*item, doc);
      PsdLayerRecord end;
      end.kind = PsdRecordKind::kGroupEnd;
      end.name = NameOf(*item);
      end.blend = item->GetLayerSynthFourCC();
      end.opacity = item->GetOpacity();
      end.hidden = !item->IsVisible();
      end.group_open = static_cast<const ImgLayerGroup&>(*item).IsOpen();
      doc.records.push_back(end);
      last = static_cast<std::ptrdiff_t>(doc.records.size()) - 1;
      continue;
    }
    const auto& layer = static_cast<const ImgLayer&>(*item);
    if (layer.isAlphaMask()) {
      if (last < 0) {
        OutputError::PushLog(LOG_LEVEL_1, "CXIOpsd: alpha-mask layer with nothing below it not written: ",
                             NameOf(layer).c_str());
        continue;
      }
      doc.records[static_cast<size_t>(last)].mask = MaskFromLayer(layer);
      continue;
    }
    doc.records.push_back(LayerRecord(layer));
    last = static_cast<std::ptrdiff_t>(doc.records.size()) - 1;
  }
}

}  // namespace

bool CollectPsdDocument(const std::shared_ptr<ImgFile>& file, PsdDocument& doc,
                        std::string* error) {
  cv::Size size = file->GetImgSize();
  std::shared_ptr<ImgLayerGroup> root = file->GetRootLayerGroup();
  if (!file->IsInit() || !root || size.width <= 0 || size.height <= 0) {
    if (error) *error = "the document is empty";
    return false;
  }
  doc = PsdDocument{};
  doc.width = size.width;
  doc.height = size.height;

  // Bring the layer images up to date, then read them under the tree lock.
  file->LockUpdateData();
  file->Update(nullptr, nullptr);
  file->ClearUpdateData();
  file->UnlockUpdateData();

  cv::Mat composed(size, CV_8UC4, cv::Scalar(0, 0, 0, 0));
  {
    LayerTreeLock lock(*file);
    CollectGroup(*root, doc);
    // The merged image: the layers over transparency, not the checkerboard.
    root->BltRectSynthPixel(&composed, 0, 0, 0, 0, size.width, size.height);
  }

  cv::Mat planes[4];
  cv::split(composed, planes);
  FromMat(planes[2], doc.merged_red);
  FromMat(planes[1], doc.merged_green);
  FromMat(planes[0], doc.merged_blue);
  FromMat(planes[3], doc.merged_alpha);
  return true;
}

}  // namespace psd
