// Kind 10: the image size (resolution) of the whole document. A second tree
// is built at the new size and swapped in; undo and redo swap the trees.
#include "canvex/DpisetHandle.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>

#include <opencv2/imgproc.hpp>

#include "canvex/AddNewLayerGroupHandle.h"
#include "canvex/AddNewLayerHandle.h"
#include "canvex/FailedOperation.h"
#include "canvex/ImgFile.h"
#include "canvex/ImgFileHandleMG.h"
#include "canvex/ImgMask.h"
#include "canvex/OutputError.h"
#include "canvex/SynthFourCC.h"
#include "history/HandleUtil.h"
#include "tesselkit/TskRect.h"

using namespace history_detail;

namespace {

int64_t FloorDiv(int64_t a, int64_t b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); }
int64_t CeilDiv(int64_t a, int64_t b) { return -FloorDiv(-a, b); }

// BGRA pixels with their colours weighted by alpha, in 16 bits, where c * a
// and a * 255 are exact.
cv::Mat WeightByAlpha(const cv::Mat& src) {
  cv::Mat w(src.size(), CV_16UC4);
  for (int y = 0; y < src.rows; ++y) {
    const uint8_t* s = src.ptr<uint8_t>(y);
    uint16_t* d = w.ptr<uint16_t>(y);
    for (int x = 0; x < src.cols * 4; x += 4) {
      const unsigned a = s[x + 3];
      for (int c = 0; c < 3; ++c) d[x + c] = static_cast<uint16_t>(s[x + c] * a);
      d[x + 3] = static_cast<uint16_t>(a * 255);
    }
  }
  return w;
}

// The BGRA pixels of weighted ones; a pixel without alpha gets colour 0.
cv::Mat UnweightByAlpha(const cv::Mat& w) {
  cv::Mat dst(w.size(), CV_8UC4);
  for (int y = 0; y < w.rows; ++y) {
    const uint16_t* s = w.ptr<uint16_t>(y);
    uint8_t* d = dst.ptr<uint8_t>(y);
    for (int x = 0; x < w.cols * 4; x += 4) {
      const unsigned wa = std::min<unsigned>(s[x + 3], 255u * 255u);
      const unsigned a = (wa + 127) / 255;
      d[x + 3] = static_cast<uint8_t>(a);
      for (int c = 0; c < 3; ++c) {
        d[x + c] = a == 0 ? 0 : static_cast<uint8_t>(std::min<unsigned>(255u, (s[x + c] * 255u + wa / 2) / wa));
      }
    }
  }
  return dst;
}

// Resamples BGRA pixels. Where some are not opaque, the colours are weighted
// by alpha while they are mixed: a transparent pixel holds a colour nobody
// sees (mostly black), which would otherwise darken the edges of what is
// drawn. Opaque pixels take the plain resampling, which the weighting would
// not change.
cv::Mat ResizePixels(const cv::Mat& src, cv::Size size, int interpolation) {
  cv::Mat alpha;
  cv::extractChannel(src, alpha, 3);
  double min_alpha = 255;
  cv::minMaxLoc(alpha, &min_alpha);
  cv::Mat dst;
  if (interpolation == cv::INTER_NEAREST || min_alpha >= 255) {
    cv::resize(src, dst, size, 0, 0, interpolation);
    return dst;
  }
  cv::resize(WeightByAlpha(src), dst, size, 0, 0, interpolation);
  return UnweightByAlpha(dst);
}

// What a rebuilt item keeps of the one it replaces besides its pixels.
void CopyAttributes(const IImgLayer& from, IImgLayer* to) {
  to->SetName(WholeLayerName(from).c_str());
  to->SetOpacity(from.m_Opacity);
  to->SetLayerSynthFourCC(from.GetLayerSynthFourCC());
  to->SetVisible(from.IsVisible());
}

// The pixels of a layer that are not wholly transparent, in document
// coordinates; empty when there are none. Read within the blocks that exist
// (every pixel outside them is 0), so it costs what the layer holds.
RECT DrawnRect(const ImgLayer& layer) {
  const IplImageExt* img = layer.GetLayerImage();
  const cv::Rect held = img ? img->GetBlockBounds() : cv::Rect();
  if (held.empty()) return RECT{0, 0, 0, 0};
  cv::Mat pixels(held.height, held.width, CV_8UC4, cv::Scalar::all(0));
  img->GetRangeIplImage(&pixels, 0, 0, held.width, held.height, held.x, held.y);
  cv::Mat alpha;
  cv::extractChannel(pixels, alpha, 3);
  const cv::Rect drawn = cv::boundingRect(alpha);
  if (drawn.empty()) return RECT{0, 0, 0, 0};
  RECT whole;
  layer.GetLayerRect(&whole);
  const int x = whole.left + held.x + drawn.x, y = whole.top + held.y + drawn.y;
  return RECT{x, y, x + drawn.width, y + drawn.height};
}

// The part of a layer to resample: what lies on the canvas and whatever is
// drawn beyond it. A layer moved off the canvas and back keeps a rectangle
// reaching as far as it went, empty out there; resampling all of it took
// memory and time in proportion to the distance moved. Decided by the
// picture alone, so the same picture always resizes the same way.
RECT ResampledRect(const ImgLayer& layer, const RECT& canvas) {
  RECT whole, on_canvas;
  layer.GetLayerRect(&whole);
  AndRect(&whole, &canvas, &on_canvas);
  if (whole.left == on_canvas.left && whole.top == on_canvas.top && whole.right == on_canvas.right &&
      whole.bottom == on_canvas.bottom) {
    return whole;  // nothing beyond the canvas
  }
  const RECT drawn = DrawnRect(layer);
  if (IsEmptyRect(&on_canvas)) return IsEmptyRect(&drawn) ? whole : drawn;
  RECT out = on_canvas;
  if (!IsEmptyRect(&drawn)) OrRect(&on_canvas, &drawn, &out);
  return out;
}

// The selection image of rect's size, as a plain one-channel image.
cv::Mat MaskPixels(const IplImageExt& img, const RECT& rect) {
  cv::Mat m(rect.bottom - rect.top, rect.right - rect.left, CV_8UC1, cv::Scalar::all(0));
  img.GetRangeIplImage(&m, 0, 0, m.cols, m.rows, 0, 0);
  return m;
}

}  // namespace

RECT DpisetHandle::ScaleRect(const RECT& r) const {
  // Exact integer scaling, outward: a layer that covered the canvas still
  // covers the new canvas, and no pixel of content is cut off.
  const int64_t ow = m_OldResolution.width, oh = m_OldResolution.height;
  const int64_t nw = m_NewResolution.width, nh = m_NewResolution.height;
  return RECT{static_cast<int32_t>(FloorDiv(r.left * nw, ow)), static_cast<int32_t>(FloorDiv(r.top * nh, oh)),
              static_cast<int32_t>(CeilDiv(r.right * nw, ow)), static_cast<int32_t>(CeilDiv(r.bottom * nh, oh))};
}

bool DpisetHandle::Do(std::weak_ptr<ImgFile> wfile) {
  m_File = wfile;
  std::shared_ptr<ImgFile> file = wfile.lock();
  if (!file) return false;
  std::shared_ptr<ImgLayerGroup> old_root = file->GetRootLayerGroup();
  const cv::Size old_size = file->GetImgSize();
  if (m_NewResolution.width < 1 || m_NewResolution.height < 1 || old_size.width < 1 || old_size.height < 1) {
    char msg[256];
    std::snprintf(msg, sizeof msg, "DpisetHandle::Do() new resolution is invalid, width:%d height:%d",
                  m_NewResolution.width, m_NewResolution.height);
    OutputError::PushLog(LOG_LEVEL_2, msg);
    return false;
  }
  if (m_Interpolation < cv::INTER_NEAREST || m_Interpolation > cv::INTER_LANCZOS4) {
    OutputError::PushLog(LOG_LEVEL_2, "DpisetHandle::Do() unknown interpolation ", m_Interpolation);
    return false;
  }
  if (!old_root) return false;

  m_OldResolution = old_size;
  const std::weak_ptr<IImgLayer> old_select = file->GetSelectLayer();
  m_OldSelectLayer = old_select;
  m_NewSelectLayer.reset();
  bool mask_swapped = false;
  try {
    file->InitCanvasSize(m_NewResolution);
    m_HoldOldRootLayerGroup = old_root;
    m_OldRootLayerGroup = old_root;

    std::shared_ptr<ImgLayerGroup> new_root = CreateCXImgLayerGroup(file);
    m_HoldNewRootLayerGroup = new_root;
    m_NewRootLayerGroup = new_root;
    const RECT canvas{0, 0, m_NewResolution.width, m_NewResolution.height};
    new_root->Init(&canvas);
    new_root->SetLayerSynthFourCC(SYNTH_FOURCC_NORM);

    file->RemoveLayer(std::static_pointer_cast<IImgLayer>(old_root));
    file->SetRootLayerGroup(new_root);
    file->SetSelectLayer(std::static_pointer_cast<IImgLayer>(new_root));
    CreateNewResolutionLayerGroup(old_root, new_root);
    if (old_select.lock() == std::static_pointer_cast<IImgLayer>(old_root)) {
      m_NewSelectLayer = std::static_pointer_cast<IImgLayer>(new_root);
    }
    // The rebuild selects what it creates; the painter's layer comes back,
    // and with none picked none is, as after an undo and a redo.
    file->SetSelectLayer(m_NewSelectLayer);

    // The selection is scaled like the layers.
    if (std::shared_ptr<ImgMask> mask = file->GetSelectMask(); mask && mask->GetMaskImage()) {
      RECT old_rect;
      {
        const ImgFileResourceLock lock(*file, IMGFILE_LOCK_MASK);  // a cycle may be applying selection edits
        mask->GetMaskRect(&old_rect);
        m_OldMaskImg = *mask->GetMaskImage();
      }
      const RECT new_rect = ScaleRect(old_rect);
      cv::Mat scaled;
      cv::resize(MaskPixels(m_OldMaskImg, old_rect), scaled,
                 cv::Size(new_rect.right - new_rect.left, new_rect.bottom - new_rect.top), 0, 0, m_Interpolation);
      m_NewMaskImg.Init(scaled.cols, scaled.rows, 8, 1);
      m_NewMaskImg.ImgBlt(0, 0, scaled.cols, scaled.rows, &scaled, 0, 0, IPLEXT_RASTER_CODE_COPY);
      mask_swapped = true;
      SwapMask(file, m_NewMaskImg);
    }

    m_IsChanged = true;
    m_HoldNewRootLayerGroup.reset();
    PushWholeFileRecord(file);
    PushWholeLayerRecord(new_root);
    return true;
  } catch (const std::exception& e) {
    // Most often the memory for the new size ran short: the painter keeps
    // the document as it was and is told why.
    PutBack(file, old_root, old_select, mask_swapped);
    AlertFailedOperation(e);
    return false;
  }
}

void DpisetHandle::PutBack(const std::shared_ptr<ImgFile>& file, const std::shared_ptr<ImgLayerGroup>& old_root,
                           const std::weak_ptr<IImgLayer>& old_select, bool mask_swapped) {
  if (file->GetRootLayerGroup() != old_root) {
    if (std::shared_ptr<ImgLayerGroup> new_root = m_NewRootLayerGroup.lock()) {
      file->RemoveLayer(std::static_pointer_cast<IImgLayer>(new_root));
    }
    file->SetRootLayerGroup(old_root);
  }
  m_HoldOldRootLayerGroup.reset();
  m_HoldNewRootLayerGroup.reset();
  m_OldRootLayerGroup.reset();
  m_NewRootLayerGroup.reset();
  file->SetSelectLayer(old_select);
  if (file->GetImgSize() != m_OldResolution) file->InitCanvasSize(m_OldResolution);
  if (mask_swapped) SwapMask(file, m_OldMaskImg);
  m_OldMaskImg = IplImageExt();
  m_NewMaskImg = IplImageExt();
  m_OldSelectLayer.reset();
  m_NewSelectLayer.reset();
  PushWholeFileRecord(file);
  PushWholeLayerRecord(old_root);
}

// The mask rectangle always starts at the origin: the image's size names it.
void DpisetHandle::SwapMask(const std::shared_ptr<ImgFile>& file, const IplImageExt& img) {
  std::shared_ptr<ImgMask> mask = file->GetSelectMask();
  if (!mask || !img.IsInit()) return;
  const RECT rect{0, 0, img.GetWidth(), img.GetHeight()};
  {
    const ImgFileResourceLock lock(*file, IMGFILE_LOCK_MASK);
    mask->SetMaskImage(img, &rect);
  }
  PushWholeMaskRecord(file);
}

void DpisetHandle::CreateNewResolutionLayerGroup(std::shared_ptr<ImgLayerGroup> old_group,
                                                 std::shared_ptr<ImgLayerGroup> new_group) {
  std::shared_ptr<ImgFile> file = m_File.lock();
  if (!file) return;
  for (auto child = old_group->GetBottomChildLayer(); child; child = child->GetOverLayer().lock()) {
    if (child->GetLayerType() == LAYER_TYPE_GROUP) {
      InnerHandle inner = CreateInnerHandle(file, IFH_ADD_NEW_LAYER_GROUP);
      if (!inner) continue;
      inner->Do(file);
      std::shared_ptr<ImgLayerGroup> group =
          static_cast<AddNewLayerGroupHandle*>(inner.get())->GetNewLayerGroup().lock();
      inner.reset();
      if (!group) continue;
      auto old_child = std::static_pointer_cast<ImgLayerGroup>(child);
      CreateNewResolutionLayerGroup(old_child, group);
      CopyAttributes(*old_child, group.get());
      if (m_OldSelectLayer.lock() == child) m_NewSelectLayer = std::static_pointer_cast<IImgLayer>(group);
      group->SetOpen(old_child->IsOpen());
      file->SetSelectLayer(std::static_pointer_cast<IImgLayer>(new_group));
      continue;
    }
    auto old_layer = std::static_pointer_cast<ImgLayer>(child);
    RECT layer_rect;
    old_layer->GetLayerRect(&layer_rect);
    const RECT old_rect = ResampledRect(*old_layer, RECT{0, 0, m_OldResolution.width, m_OldResolution.height});
    RECT new_rect = ScaleRect(old_rect);
    InnerHandle inner = CreateInnerHandle(file, IFH_ADD_NEW_LAYER);
    if (!inner) continue;
    auto* add = static_cast<AddNewLayerHandle*>(inner.get());
    add->SetNewLayerRect(&new_rect);
    add->Do(file);
    std::shared_ptr<ImgLayer> layer = add->GetNewLayer().lock();
    inner.reset();
    if (!layer) continue;
    layer->GetLayerRect(&new_rect);
    const int ow = old_rect.right - old_rect.left, oh = old_rect.bottom - old_rect.top;
    const int nw = new_rect.right - new_rect.left, nh = new_rect.bottom - new_rect.top;
    if (ow > 0 && oh > 0 && nw > 0 && nh > 0 && old_layer->GetLayerImage()) {
      cv::Mat src(oh, ow, CV_8UC4, cv::Scalar::all(0));
      old_layer->GetLayerImage()->GetRangeIplImage(&src, 0, 0, ow, oh, old_rect.left - layer_rect.left,
                                                   old_rect.top - layer_rect.top);
      const cv::Mat dst = ResizePixels(src, cv::Size(nw, nh), m_Interpolation);
      const ImgFileResourceLock lock(*file, IMGFILE_LOCK_LAYER);
      layer->ImgBltToLayer(new_rect.left, new_rect.top, nw, nh, &dst, 0, 0);
    }
    CopyAttributes(*old_layer, layer.get());
    layer->SetLockPixelAlpha(old_layer->IsLockPixelAlpha());
    layer->SetClipWithUnderLayer(old_layer->IsClipWithUnderLayer());
    if (m_OldSelectLayer.lock() == child) m_NewSelectLayer = std::static_pointer_cast<IImgLayer>(layer);
    PushWholeLayerRecord(layer);
  }
}

void DpisetHandle::Undo(std::weak_ptr<ImgFile> /*file*/) {
  std::shared_ptr<ImgFile> file = m_File.lock();
  std::shared_ptr<ImgLayerGroup> new_root = m_NewRootLayerGroup.lock();
  if (!file || !new_root || !m_HoldOldRootLayerGroup) return;
  m_IsChanged = false;
  m_HoldNewRootLayerGroup = new_root;
  file->RemoveLayer(std::static_pointer_cast<IImgLayer>(new_root));
  file->SetRootLayerGroup(m_HoldOldRootLayerGroup);
  std::shared_ptr<ImgLayerGroup> old_root = std::move(m_HoldOldRootLayerGroup);
  file->InitCanvasSize(m_OldResolution);
  SwapMask(file, m_OldMaskImg);
  if (!m_OldSelectLayer.expired()) file->SetSelectLayer(m_OldSelectLayer);
  PushWholeFileRecord(file);
  PushWholeLayerRecord(old_root);
}

void DpisetHandle::Redo(std::weak_ptr<ImgFile> /*file*/) {
  std::shared_ptr<ImgFile> file = m_File.lock();
  std::shared_ptr<ImgLayerGroup> old_root = m_OldRootLayerGroup.lock();
  if (!file || !old_root || !m_HoldNewRootLayerGroup) return;
  m_IsChanged = true;
  m_HoldOldRootLayerGroup = old_root;
  file->RemoveLayer(std::static_pointer_cast<IImgLayer>(old_root));
  file->SetRootLayerGroup(m_HoldNewRootLayerGroup);
  std::shared_ptr<ImgLayerGroup> new_root = std::move(m_HoldNewRootLayerGroup);
  file->InitCanvasSize(m_NewResolution);
  SwapMask(file, m_NewMaskImg);
  if (!m_NewSelectLayer.expired()) file->SetSelectLayer(m_NewSelectLayer);
  PushWholeFileRecord(file);
  PushWholeLayerRecord(new_root);
}
