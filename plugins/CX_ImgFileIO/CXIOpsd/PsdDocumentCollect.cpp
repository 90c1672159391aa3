// The engine's layer tree gathered into the model the writer stores.

#include <algorithm>
#include <optional>
#include <span>
#include <opencv2/core.hpp>
#include "tesselkit/IplImageExt.h"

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

// A plane's bytes seen as an image, for OpenCV and the engine to write into.
cv::Mat MatOver(PsdPlane& p) { return cv::Mat(p.height, p.width, CV_8UC1, p.data.data()); }

// Where an alpha-mask layer has no pixels the layer below it does not show:
// the mask value 0.
constexpr uint8_t kOutsideMaskLayer = 0;

// The value all around the plane's edge, when it is one value.
std::optional<uint8_t> UniformEdge(const PsdPlane& p) {
  const uint8_t v = p.Row(0)[0];
  for (int32_t x = 0; x < p.width; ++x) {
    if (p.Row(0)[x] != v || p.Row(p.height - 1)[x] != v) return std::nullopt;
  }
  for (int32_t y = 0; y < p.height; ++y) {
    if (p.Row(y)[0] != v || p.Row(y)[p.width - 1] != v) return std::nullopt;
  }
  return v;
}

// The part of the plane (which covers `rc`) that differs from `v`; empty
// when none does.
PsdRect PartOtherThan(const PsdPlane& p, const PsdRect& rc, uint8_t v) {
  int32_t x0 = p.width, y0 = p.height, x1 = -1, y1 = -1;
  for (int32_t y = 0; y < p.height; ++y) {
    const uint8_t* row = p.Row(y);
    for (int32_t x = 0; x < p.width; ++x) {
      if (row[x] == v) continue;
      x0 = std::min(x0, x);
      x1 = std::max(x1, x);
      y0 = std::min(y0, y);
      y1 = std::max(y1, y);
    }
  }
  if (x1 < 0) return PsdRect{};
  return PsdRect{rc.top + y0, rc.left + x0, rc.top + y1 + 1, rc.left + x1 + 1};
}

// Whether any pixel of the layer records among `item` (a layer's record, or
// a group's records from its start to its end) lies outside `rc`.
bool ShowsOutside(std::span<const PsdLayerRecord> item, const PsdRect& rc) {
  for (const PsdLayerRecord& rec : item) {
    if (rec.kind != PsdRecordKind::kLayer || rec.rect.IsEmpty()) continue;
    for (int32_t y = 0; y < rec.alpha.height; ++y) {
      const int32_t dy = rec.rect.top + y;
      const uint8_t* row = rec.alpha.Row(y);
      for (int32_t x = 0; x < rec.alpha.width; ++x) {
        const int32_t dx = rec.rect.left + x;
        if (row[x] != 0 && (dy < rc.top || dy >= rc.bottom || dx < rc.left || dx >= rc.right)) return true;
      }
    }
  }
  return false;
}

// An alpha-mask layer as the user mask of `item`, the records of what it
// masks (the mask goes on the last of them). A hidden mask layer is a
// disabled mask. When the layer's edge holds one value throughout, that
// value is the mask's default colour and the mask keeps only the part that
// differs from it (a mask read from a file comes back with its own
// rectangle and default colour); the default colour also stands for
// everything outside the mask layer, so it is used only when that changes
// nothing `item` shows.
PsdUserMask MaskFromLayer(const ImgLayer& layer, std::span<const PsdLayerRecord> item) {
  PsdUserMask mask;
  mask.flags = layer.IsVisible() ? 0 : 0x02;
  mask.default_color = kOutsideMaskLayer;
  RECT rc;
  layer.GetLayerRect(&rc);
  const PsdRect whole = ToPsdRect(rc);
  if (whole.IsEmpty()) return mask;
  const int w = rc.right - rc.left, h = rc.bottom - rc.top;
  cv::Mat b(h, w, CV_8UC1), g(h, w, CV_8UC1), r(h, w, CV_8UC1), a(h, w, CV_8UC1);
  layer.Split(&b, &g, &r, &a);
  const double opacity = layer.m_Opacity;
  PsdPlane values;
  values.SizeForOverwrite(w, h);
  for (int y = 0; y < h; ++y) {
    uint8_t* out = values.Row(y);
    for (int x = 0; x < w; ++x) {
      out[x] = LayerSynthesizerMG::GetAlphaMaskValue(b.at<uint8_t>(y, x), g.at<uint8_t>(y, x),
                                                     r.at<uint8_t>(y, x), a.at<uint8_t>(y, x), opacity);
    }
  }
  const std::optional<uint8_t> edge = UniformEdge(values);
  if (!edge || (*edge != kOutsideMaskLayer && ShowsOutside(item, whole))) {
    mask.rect = whole;
    mask.plane = std::move(values);
    return mask;
  }
  mask.default_color = *edge;
  mask.rect = PartOtherThan(values, whole, *edge);
  if (mask.rect.IsEmpty()) return mask;
  mask.plane.SizeForOverwrite(static_cast<int32_t>(mask.rect.Width()), static_cast<int32_t>(mask.rect.Height()));
  for (int32_t y = 0; y < mask.plane.height; ++y) {
    const uint8_t* src = values.Row(mask.rect.top - whole.top + y) + (mask.rect.left - whole.left);
    std::copy_n(src, mask.plane.width, mask.plane.Row(y));
  }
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
  rec.clipping = layer.IsClipWithUnderLayer();
  rec.transparency_protected = layer.IsLockPixelAlpha();
  if (!rec.rect.IsEmpty()) {
    const int w = rc.right - rc.left, h = rc.bottom - rc.top;
    // The image splits straight into the planes; it writes every byte when
    // it covers the whole rectangle (absent blocks as 0), otherwise the
    // planes start zeroed.
    const IplImageExt* img = layer.GetLayerImage();
    const bool covers = img && img->GetChannels() == 4 && img->GetWidth() == w && img->GetHeight() == h;
    for (PsdPlane* p : {&rec.red, &rec.green, &rec.blue, &rec.alpha}) {
      if (covers) {
        p->SizeForOverwrite(w, h);
      } else {
        p->Reset(w, h, 0);
      }
    }
    cv::Mat b = MatOver(rec.blue), g = MatOver(rec.green), r = MatOver(rec.red), a = MatOver(rec.alpha);
    layer.Split(&b, &g, &r, &a);
  }
  return rec;
}

// A group's children from the bottom up. An alpha-mask layer becomes the
// user mask of the item below it at the same level (a later one replaces an
// earlier); one with nothing below it masks nothing and is left out.
void CollectGroup(const IImgLayer& group, PsdDocument& doc) {
  // The records of the level's last item (a group's run from its start to
  // its end); a mask attaches to the last of them.
  std::ptrdiff_t first = -1, last = -1;
  for (std::shared_ptr<IImgLayer> item = group.GetBottomChildLayer(); item;
       item = item->GetOverLayer().lock()) {
    if (item->GetLayerType() == LAYER_TYPE_GROUP) {
      PsdLayerRecord begin;
      begin.kind = PsdRecordKind::kGroupBegin;
      begin.name = "</Layer group>";
      begin.blend = item->GetLayerSynthFourCC();
      begin.hidden = !item->IsVisible();
      first = static_cast<std::ptrdiff_t>(doc.records.size());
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
      const std::span<const PsdLayerRecord> masked(doc.records.data() + first,
                                                   static_cast<size_t>(last - first + 1));
      PsdUserMask mask = MaskFromLayer(layer, masked);
      doc.records[static_cast<size_t>(last)].mask = std::move(mask);
      continue;
    }
    doc.records.push_back(LayerRecord(layer));
    first = last = static_cast<std::ptrdiff_t>(doc.records.size()) - 1;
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

  // cv::split writes every byte of planes of the image's size and type.
  for (PsdPlane* p : {&doc.merged_red, &doc.merged_green, &doc.merged_blue, &doc.merged_alpha}) {
    p->SizeForOverwrite(size.width, size.height);
  }
  cv::Mat planes[4] = {MatOver(doc.merged_blue), MatOver(doc.merged_green), MatOver(doc.merged_red),
                       MatOver(doc.merged_alpha)};
  cv::split(composed, planes);
  return true;
}

}  // namespace psd
