// The model of a read file turned into the engine's layer tree.

#include <algorithm>
#include <cstdio>
#include <string>
#include <opencv2/core.hpp>
#include "tesselkit/IplImageExt.h"
#include <vector>

#include "PsdDocumentBuilder.h"
#include "canvex/IImgLayer.h"
#include "canvex/ImgFile.h"
#include "canvex/ImgLayer.h"
#include "canvex/ImgLayerGroup.h"
#include "canvex/LayerSynthesizerMG.h"
#include "canvex/OutputError.h"
#include "canvex/UpdateData.h"

namespace psd {

namespace {

cv::Mat PlaneMat(const PsdPlane& p) {
  return cv::Mat(p.height, p.width, CV_8UC1, const_cast<uint8_t*>(p.data.data()));
}

void PushWholeLayer(const std::shared_ptr<IImgLayer>& layer) {
  _UPDATE_DATA* data = layer->CreateUpdateData();
  data->update_flag = UPDATE_FLAG_LAYER;
  data->whole_area = true;
  layer->PushUpdateData(data);
}

// Writes four planes into the layer at document (left, top); the layer image
// makes no block where the planes hold only zeros, so a mostly transparent
// layer stays small.
void MergePlanes(ImgLayer& layer, int left, int top, const PsdPlane& red, const PsdPlane& green,
                 const PsdPlane& blue, const PsdPlane& alpha) {
  const cv::Mat b = PlaneMat(blue), g = PlaneMat(green), r = PlaneMat(red), a = PlaneMat(alpha);
  layer.Merge(left, top, a.cols, a.rows, &b, &g, &r, &a);
}

RECT ToRect(const PsdRect& rc) { return RECT{rc.left, rc.top, rc.right, rc.bottom}; }

PsdRect Intersect(const PsdRect& a, const PsdRect& b) {
  PsdRect r{std::max(a.top, b.top), std::max(a.left, b.left), std::min(a.bottom, b.bottom),
            std::min(a.right, b.right)};
  return r.IsEmpty() ? PsdRect{} : r;
}

// The area a layer may cover: the canvas and, around it, a margin of up to
// the canvas's own size, as far as a layer grown over the canvas stays
// within what both document formats store. Photoshop keeps pixels anywhere;
// a layer placed a billion pixels away would otherwise become a layer the
// engine cannot save.
PsdRect LayerArea(int32_t width, int32_t height) {
  const int32_t mx = std::min(width, (kMaxCanvasSide - width) / 2);
  const int32_t my = std::min(height, (kMaxCanvasSide - height) / 2);
  return PsdRect{-my, -mx, height + my, width + mx};
}

// `plane` covered `from`; afterwards it covers `to`, a part of `from`.
void CropPlane(PsdPlane& plane, const PsdRect& from, const PsdRect& to) {
  if (plane.data.empty()) return;
  PsdPlane cut;
  cut.SizeForOverwrite(static_cast<int32_t>(to.Width()), static_cast<int32_t>(to.Height()));  // every row copied
  for (int32_t y = 0; y < cut.height; ++y) {
    const uint8_t* src = plane.Row(to.top - from.top + y) + (to.left - from.left);
    std::copy_n(src, cut.width, cut.Row(y));
  }
  plane = std::move(cut);
}

// Cuts the layer and its mask to `area`; true when anything was cut.
bool CutToArea(PsdLayerRecord& rec, const PsdRect& area) {
  bool cut = false;
  if (rec.kind == PsdRecordKind::kLayer && !rec.rect.IsEmpty()) {
    const PsdRect inside = Intersect(rec.rect, area);
    if (inside != rec.rect) {
      for (PsdPlane* p : {&rec.red, &rec.green, &rec.blue, &rec.alpha}) {
        if (inside.IsEmpty()) {
          *p = PsdPlane{};
        } else {
          CropPlane(*p, rec.rect, inside);
        }
      }
      rec.rect = inside;
      cut = true;
    }
  }
  if (rec.mask && !rec.mask->rect.IsEmpty()) {
    const PsdRect inside = Intersect(rec.mask->rect, area);
    if (inside != rec.mask->rect) {
      if (inside.IsEmpty()) {
        rec.mask->plane = PsdPlane{};
      } else {
        CropPlane(rec.mask->plane, rec.mask->rect, inside);
      }
      rec.mask->rect = inside;
      cut = true;
    }
  }
  return cut;
}

RECT CanvasRect(const std::shared_ptr<ImgFile>& file) {
  cv::Size size = file->GetImgSize();
  return RECT{0, 0, size.width, size.height};
}

// A new plain layer of `rect`, inserted where the selection says (above a
// selected layer, on top of a selected group) and selected. A layer the file
// names takes that name, an empty one too; only the merged image, which has
// none, is named as a new layer is.
std::shared_ptr<ImgLayer> AddLayer(const std::shared_ptr<ImgFile>& file, RECT rect, const char* name) {
  std::shared_ptr<ImgLayer> layer = CreateCXImgLayer(file);
  layer->Init(&rect);
  layer->SetLayerSynthFourCC(LayerSynthesizerMG::GetDefaultLayerSynthFourCC());
  if (!name) {
    char fallback[64];
    std::snprintf(fallback, sizeof fallback, "レイヤー%d", file->GetLayerSize());
    layer->SetName(fallback);
  } else {
    layer->SetName(name);
  }
  if (!file->AddLayer(std::static_pointer_cast<IImgLayer>(layer))) return nullptr;
  file->SetSelectLayer(layer);
  return layer;
}

// The user mask of `below` as an alpha-mask layer directly above it: grey
// equal to the mask inside the mask's rectangle, the mask's default colour
// elsewhere in the rectangle of `below` (the canvas when it has none);
// alpha 255. A disabled mask comes in hidden.
bool AddMaskLayer(const std::shared_ptr<ImgFile>& file, const PsdUserMask& mask, RECT area,
                  const std::string& below_name) {
  if (mask.rect.IsEmpty() && mask.default_color == 255) return true;  // masks nothing
  RECT rect = area;
  if (!mask.rect.IsEmpty()) {
    rect.left = std::min(rect.left, mask.rect.left);
    rect.top = std::min(rect.top, mask.rect.top);
    rect.right = std::max(rect.right, mask.rect.right);
    rect.bottom = std::max(rect.bottom, mask.rect.bottom);
  }
  std::shared_ptr<ImgLayer> layer = AddLayer(file, rect, (below_name + " マスク").c_str());
  if (!layer) return false;
  layer->SetLayerSynthFourCC(LayerSynthesizerMG::GetAlphaMaskLayerSynthFourCC());
  TskPixel32 fill = tskPixel32(mask.default_color, mask.default_color, mask.default_color, 255);
  layer->RectFillColor(rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top, &fill);
  if (!mask.rect.IsEmpty()) {
    cv::Mat grey = PlaneMat(mask.plane);
    cv::Mat opaque(grey.size(), CV_8UC1, cv::Scalar(255));
    layer->Merge(mask.rect.left, mask.rect.top, grey.cols, grey.rows, &grey, &grey, &grey, &opaque);
  }
  if (mask.IsDisabled()) layer->SetVisible(false);
  PushWholeLayer(layer);
  return true;
}

bool AddPixelLayer(const std::shared_ptr<ImgFile>& file, PsdLayerRecord& rec) {
  RECT rect = rec.rect.IsEmpty() ? CanvasRect(file) : ToRect(rec.rect);
  std::shared_ptr<ImgLayer> layer = AddLayer(file, rect, rec.name.c_str());
  if (!layer) return false;
  layer->SetLayerSynthFourCC(rec.blend);
  layer->SetOpacity(static_cast<unsigned char>(rec.opacity));
  layer->SetVisible(!rec.hidden);
  layer->SetClipWithUnderLayer(rec.clipping);
  layer->SetLockPixelAlpha(rec.transparency_protected);
  layer->ExtendLayer();
  if (!rec.rect.IsEmpty()) {
    MergePlanes(*layer, rec.rect.left, rec.rect.top, rec.red, rec.green, rec.blue, rec.alpha);
  }
  PushWholeLayer(layer);
  if (rec.mask) return AddMaskLayer(file, *rec.mask, rect, rec.name);
  return true;
}

bool AddMergedImageLayer(const std::shared_ptr<ImgFile>& file, const PsdDocument& doc) {
  std::shared_ptr<ImgLayer> layer = AddLayer(file, CanvasRect(file), nullptr);
  if (!layer) return false;
  MergePlanes(*layer, 0, 0, doc.merged_red, doc.merged_green, doc.merged_blue, doc.merged_alpha);
  PushWholeLayer(layer);
  return true;
}

}  // namespace

PsdImgFileBuilder::PsdImgFileBuilder(std::shared_ptr<ImgFile> file) : file_(std::move(file)) {}

PsdImgFileBuilder::~PsdImgFileBuilder() = default;

bool PsdImgFileBuilder::Fail(const char* why) {
  if (error_.empty()) error_ = why;
  return false;
}

bool PsdImgFileBuilder::Begin(int32_t width, int32_t height) {
  if (!file_->Init(cv::Size(width, height))) return Fail("cannot set up the document");
  std::shared_ptr<ImgLayerGroup> root = file_->GetRootLayerGroup();
  if (!root) return Fail("the document has no layer tree");
  file_->SetSelectLayer(root);
  area_ = LayerArea(width, height);
  // Groups being filled, innermost last; new items land on top of the
  // selected one.
  open_ = {root};
  return true;
}

bool PsdImgFileBuilder::Take(PsdLayerRecord& rec) {
  if (open_.empty()) return Fail("the document has no layer tree");
  ++taken_;
  cut_ += CutToArea(rec, area_) ? 1 : 0;
  switch (rec.kind) {
    case PsdRecordKind::kGroupBegin: {
      std::shared_ptr<ImgLayerGroup> group = CreateCXImgLayerGroup(file_);
      RECT canvas = CanvasRect(file_);
      group->Init(&canvas);
      group->SetLayerSynthFourCC(LayerSynthesizerMG::GetDefaultLayerSynthFourCC());
      char name[64];
      std::snprintf(name, sizeof name, "レイヤーグループ%d", file_->GetLayerSize());
      group->SetName(name);
      if (!file_->AddLayer(group)) return Fail("cannot add a group");
      file_->SetSelectLayer(group);
      open_.push_back(group);
      break;
    }
    case PsdRecordKind::kGroupEnd: {
      if (open_.size() < 2) break;  // the reader keeps these paired
      std::shared_ptr<ImgLayerGroup> group = open_.back();
      open_.pop_back();
      group->SetName(rec.name.c_str());
      group->SetLayerSynthFourCC(rec.blend);
      group->SetOpacity(static_cast<unsigned char>(rec.opacity));
      group->SetVisible(!rec.hidden);
      group->SetOpen(rec.group_open);
      // What follows lands above the group: on top of the enclosing one.
      file_->SetSelectLayer(open_.back());
      if (rec.mask && !AddMaskLayer(file_, *rec.mask, CanvasRect(file_), rec.name)) {
        return Fail("cannot add a group's mask layer");
      }
      PushWholeLayer(group);
      break;
    }
    case PsdRecordKind::kLayer:
      if (!AddPixelLayer(file_, rec)) return Fail("cannot add a layer");
      break;
  }
  return true;
}

bool PsdImgFileBuilder::Finish(const PsdDocument& doc) {
  if (open_.empty()) return Fail("the document has no layer tree");
  if (cut_ > 0) {
    const std::string text = "CXIOpsd: " + std::to_string(cut_) +
                             (cut_ == 1 ? " layer reaches" : " layers reach") +
                             " far beyond the canvas; cut to (" + std::to_string(area_.left) + ", " +
                             std::to_string(area_.top) + ") - (" + std::to_string(area_.right) + ", " +
                             std::to_string(area_.bottom) + ")";
    OutputError::PushLog(LOG_LEVEL_1, text.c_str());
  }
  if (taken_ == 0 && doc.HasMergedImage() && !AddMergedImageLayer(file_, doc)) {
    return Fail("cannot add the merged image");
  }
  return true;
}

}  // namespace psd
