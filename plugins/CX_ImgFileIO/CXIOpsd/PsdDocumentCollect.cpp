// The engine's layer tree gathered into the model the writer stores.

#include <emmintrin.h>

#include <algorithm>
#include <optional>
#include <span>
#include <utility>
#include <opencv2/core.hpp>
#include "tesselkit/IplImageExt.h"
#include "tesselkit/TskRect.h"

#include "PsdDocumentBuilder.h"
#include "PsdRle.h"
#include "PsdWriter.h"
#include "canvex/IImgLayer.h"
#include "canvex/ImgFile.h"
#include "canvex/ImgLayer.h"
#include "canvex/ImgLayerGroup.h"
#include "canvex/LayerSynthesizerMG.h"
#include "canvex/OutputError.h"

namespace psd {

namespace {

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

// Whether any pixel of the layers among `item` (a layer's record, or a
// group's records from its start to its end) lies outside `rc`; `painted`
// holds where each record's pixels lie.
bool ShowsOutside(std::span<const PsdRect> painted, const PsdRect& rc) {
  return std::any_of(painted.begin(), painted.end(), [&](const PsdRect& p) {
    return !p.IsEmpty() && (p.top < rc.top || p.left < rc.left || p.bottom > rc.bottom || p.right > rc.right);
  });
}

// The first of the n bytes that is not 0 (n when none is), sixteen at a time.
int32_t FirstNonZero(const uint8_t* row, int32_t n) {
  const __m128i zero = _mm_setzero_si128();
  int32_t x = 0;
  for (; x + 16 <= n; x += 16) {
    const int zeros = _mm_movemask_epi8(_mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(row + x)), zero));
    if (zeros != 0xFFFF) return x + __builtin_ctz(~zeros & 0xFFFF);
  }
  while (x < n && row[x] == 0) ++x;
  return x;
}

// One past the last of the n bytes that is not 0 (0 when none is).
int32_t EndOfNonZero(const uint8_t* row, int32_t n) {
  const __m128i zero = _mm_setzero_si128();
  int32_t x = n;
  for (; x >= 16; x -= 16) {
    const int zeros =
        _mm_movemask_epi8(_mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(row + x - 16)), zero));
    if (zeros != 0xFFFF) return x - 16 + 32 - __builtin_clz(~zeros & 0xFFFF);
  }
  while (x > 0 && row[x - 1] == 0) --x;
  return x;
}

// Grows `painted` (canvas coordinates) over the pixels of `rows` rows of an
// alpha plane whose first row lies at `top`, `left` that are not 0.
void AddPainted(const PsdPlane& alpha, int32_t rows, int32_t top, int32_t left, PsdRect& painted) {
  for (int32_t y = 0; y < rows; ++y) {
    const uint8_t* row = alpha.Row(y);
    const int32_t first = FirstNonZero(row, alpha.width);
    if (first == alpha.width) continue;
    const PsdRect span{top + y, left + first, top + y + 1, left + EndOfNonZero(row, alpha.width)};
    if (painted.IsEmpty()) {
      painted = span;
      continue;
    }
    painted.top = std::min(painted.top, span.top);
    painted.left = std::min(painted.left, span.left);
    painted.bottom = std::max(painted.bottom, span.bottom);
    painted.right = std::max(painted.right, span.right);
  }
}

// An alpha-mask layer as the user mask of `item`, the records of what it
// masks (the mask goes on the last of them). A hidden mask layer is a
// disabled mask. When the layer's edge holds one value throughout, that
// value is the mask's default colour and the mask keeps only the part that
// differs from it (a mask read from a file comes back with its own
// rectangle and default colour); the default colour also stands for
// everything outside the mask layer, so it is used only when that changes
// nothing `item` shows. Only the part of the layer that holds blocks is
// looked at (IImgLayer::GetStoredRect): the rest reads 0, the value outside
// the mask layer, so a mask layer moved far off and back is not gathered as
// its whole growth.
PsdUserMask MaskFromLayer(const ImgLayer& layer, const RECT& canvas, std::span<const PsdRect> item) {
  PsdUserMask mask;
  mask.flags = layer.IsVisible() ? 0 : 0x02;
  mask.default_color = kOutsideMaskLayer;
  RECT whole_rc;
  layer.GetLayerRect(&whole_rc);
  const PsdRect whole = ToPsdRect(whole_rc);
  const RECT rc = layer.GetStoredRect(canvas);
  const PsdRect held = ToPsdRect(rc);
  if (held.IsEmpty()) return mask;
  const int w = rc.right - rc.left, h = rc.bottom - rc.top;
  cv::Mat b(h, w, CV_8UC1, cv::Scalar(0)), g(h, w, CV_8UC1, cv::Scalar(0)), r(h, w, CV_8UC1, cv::Scalar(0)),
      a(h, w, CV_8UC1, cv::Scalar(0));
  if (const IplImageExt* img = layer.GetLayerImage()) {
    img->Split(rc.left - whole_rc.left, rc.top - whole_rc.top, w, h, &b, &g, &r, &a);
  }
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
  // Beyond the part that holds blocks the layer's edge reads 0 all round.
  const std::optional<uint8_t> edge = held == whole ? UniformEdge(values) : std::optional<uint8_t>(kOutsideMaskLayer);
  if (!edge || (*edge != kOutsideMaskLayer && ShowsOutside(item, held))) {
    mask.rect = held;
    mask.plane = std::move(values);
    return mask;
  }
  mask.default_color = *edge;
  mask.rect = PartOtherThan(values, held, *edge);
  if (mask.rect.IsEmpty()) return mask;
  mask.plane.SizeForOverwrite(static_cast<int32_t>(mask.rect.Width()), static_cast<int32_t>(mask.rect.Height()));
  for (int32_t y = 0; y < mask.plane.height; ++y) {
    const uint8_t* src = values.Row(mask.rect.top - held.top + y) + (mask.rect.left - held.left);
    std::copy_n(src, mask.plane.width, mask.plane.Row(y));
  }
  return mask;
}

// Rows split and packed at a time: one block row, so that a band's planes
// are still in the cache when they are packed, and are used again for the
// next band and the next layer.
constexpr int32_t kBandRows = TSK_BLOCK_SIZE;

// The four planes of one band (blue, green, red, alpha, as the engine's
// pixels), reused from band to band.
struct Band {
  PsdPlane blue, green, red, alpha;

  // Sized for `rows` rows of `width`; zeroed unless every byte is written next.
  void Size(int32_t width, int32_t rows, bool overwritten) {
    for (PsdPlane* p : {&blue, &green, &red, &alpha}) {
      if (overwritten) {
        p->SizeForOverwrite(width, rows);
      } else {
        p->Reset(width, rows, 0);
      }
    }
  }
};

// The layer tree gathered into `doc`, one layer's band at a time.
class Collector {
 public:
  explicit Collector(PsdDocument& doc) : doc_(doc), canvas_{0, 0, doc.width, doc.height} {}

  void Group(const IImgLayer& group);
  void MergedImage(const ImgLayerGroup& root);

 private:
  void Push(PsdLayerRecord rec, PsdRect painted = {}) {
    doc_.records.push_back(std::move(rec));
    painted_.push_back(painted);
  }
  void AddLayer(const ImgLayer& layer, const RECT& mask_part);

  PsdDocument& doc_;
  const RECT canvas_;
  std::vector<PsdRect> painted_;  // where each record's pixels lie (not 0)
  Band band_;
};

// The layer's fields, and its pixels packed band by band: the layer's image
// splits straight into the band's planes; it writes every byte when it
// covers the whole rectangle (absent blocks as 0), otherwise the planes
// start zeroed. The record keeps the part of the layer that holds blocks
// (every pixel outside reads 0, and the reader grows the layer over the
// canvas again), so a layer moved far off and back is not written as its
// whole empty growth. It also covers `mask_part`, the part of the
// alpha-mask layer above that holds blocks: the reader rebuilds the mask
// layer over the record's rectangle and the mask's, filled with the mask's
// default colour, and it must hold that colour wherever the mask layer did.
void Collector::AddLayer(const ImgLayer& layer, const RECT& mask_part) {
  PsdLayerRecord rec;
  RECT whole;
  layer.GetLayerRect(&whole);
  // A layer that holds no block has no pixels: it goes out with an empty
  // rectangle, as other writers store empty layers (the reader makes it a
  // layer over the canvas again), not as a canvas of transparent rows.
  const IplImageExt* held = layer.GetLayerImage();
  RECT rc = held && !held->GetBlockBounds().empty() ? layer.GetStoredRect(canvas_) : RECT{0, 0, 0, 0};
  if (IsEmptyRect(&rc)) {
    rc = mask_part;
  } else if (!IsEmptyRect(&mask_part)) {
    OrRect(&rc, &mask_part, &rc);
  }
  rec.rect = ToPsdRect(rc);
  rec.name = NameOf(layer);
  rec.blend = layer.GetLayerSynthFourCC();
  rec.opacity = layer.GetOpacity();
  rec.hidden = !layer.IsVisible();
  rec.clipping = layer.IsClipWithUnderLayer();
  rec.transparency_protected = layer.IsLockPixelAlpha();
  PsdRect painted;
  if (!rec.rect.IsEmpty()) {
    const int w = rc.right - rc.left, h = rc.bottom - rc.top;
    const IplImageExt* img = layer.GetLayerImage();
    const bool covers = img && img->GetChannels() == 4 && img->GetWidth() == whole.right - whole.left &&
                        img->GetHeight() == whole.bottom - whole.top && rc.left >= whole.left &&
                        rc.top >= whole.top && rc.right <= whole.right && rc.bottom <= whole.bottom;
    rec.packed.resize(4);
    for (int top = 0; top < h; top += kBandRows) {
      const int rows = std::min(kBandRows, h - top);
      band_.Size(w, rows, covers);
      cv::Mat b = MatOver(band_.blue), g = MatOver(band_.green), r = MatOver(band_.red), a = MatOver(band_.alpha);
      if (img) img->Split(rc.left - whole.left, rc.top - whole.top + top, w, rows, &b, &g, &r, &a);
      // The file's order: alpha, red, green, blue.
      const PsdPlane* order[4] = {&band_.alpha, &band_.red, &band_.green, &band_.blue};
      for (int c = 0; c < 4; ++c) PackRows(order[c]->data.data(), static_cast<size_t>(w), w, rows, rec.packed[c]);
      AddPainted(band_.alpha, rows, rec.rect.top + top, rec.rect.left, painted);
    }
  }
  Push(std::move(rec), painted);
}

// A group's children from the bottom up. An alpha-mask layer becomes the
// user mask of the item below it at the same level. One with nothing below
// it, or with another alpha-mask layer below it, masks nothing (a mask layer
// shows nothing to be masked; the item keeps the lower one's mask) and is
// left out.
void Collector::Group(const IImgLayer& group) {
  // The records of the level's last item (a group's run from its start to
  // its end); a mask attaches to the last of them.
  std::ptrdiff_t first = -1, last = -1;
  bool masked_below = false;  // the item directly below is an alpha-mask layer
  for (std::shared_ptr<IImgLayer> item = group.GetBottomChildLayer(); item;
       item = item->GetOverLayer().lock()) {
    const bool is_mask =
        item->GetLayerType() != LAYER_TYPE_GROUP && static_cast<const ImgLayer&>(*item).isAlphaMask();
    const bool over_mask = std::exchange(masked_below, is_mask);
    if (item->GetLayerType() == LAYER_TYPE_GROUP) {
      PsdLayerRecord begin;
      begin.kind = PsdRecordKind::kGroupBegin;
      begin.name = "</Layer group>";
      begin.blend = item->GetLayerSynthFourCC();
      begin.hidden = !item->IsVisible();
      first = static_cast<std::ptrdiff_t>(doc_.records.size());
      Push(std::move(begin));
      Group(*item);
      PsdLayerRecord end;
      end.kind = PsdRecordKind::kGroupEnd;
      end.name = NameOf(*item);
      end.blend = item->GetLayerSynthFourCC();
      end.opacity = item->GetOpacity();
      end.hidden = !item->IsVisible();
      end.group_open = static_cast<const ImgLayerGroup&>(*item).IsOpen();
      Push(std::move(end));
      last = static_cast<std::ptrdiff_t>(doc_.records.size()) - 1;
      continue;
    }
    const auto& layer = static_cast<const ImgLayer&>(*item);
    if (is_mask) {
      if (last < 0) {
        OutputError::PushLog(LOG_LEVEL_1, "CXIOpsd: alpha-mask layer with nothing below it not written: ",
                             NameOf(layer).c_str());
        continue;
      }
      if (over_mask) {
        OutputError::PushLog(LOG_LEVEL_1, "CXIOpsd: alpha-mask layer over another one masks nothing, not written: ",
                             NameOf(layer).c_str());
        continue;
      }
      const std::span<const PsdRect> masked(painted_.data() + first, static_cast<size_t>(last - first + 1));
      PsdUserMask mask = MaskFromLayer(layer, canvas_, masked);
      doc_.records[static_cast<size_t>(last)].mask = std::move(mask);
      continue;
    }
    // The alpha-mask layer directly above, if any, becomes this record's mask.
    RECT mask_part{0, 0, 0, 0};
    const std::shared_ptr<IImgLayer> above = item->GetOverLayer().lock();
    if (above && above->GetLayerType() != LAYER_TYPE_GROUP && static_cast<const ImgLayer&>(*above).isAlphaMask()) {
      mask_part = above->GetStoredRect(canvas_);
    }
    AddLayer(layer, mask_part);
    first = last = static_cast<std::ptrdiff_t>(doc_.records.size()) - 1;
  }
}

// The layers composed over transparency (not the checkerboard), band by
// band, packed as the file stores the merged image.
void Collector::MergedImage(const ImgLayerGroup& root) {
  const int32_t w = doc_.width, h = doc_.height;
  cv::Mat composed(std::min(kBandRows, h), w, CV_8UC4);
  for (int32_t top = 0; top < h; top += kBandRows) {
    const int32_t rows = std::min(kBandRows, h - top);
    cv::Mat view = composed.rowRange(0, rows);
    view.setTo(cv::Scalar::all(0));
    root.BltRectSynthPixel(&view, 0, 0, 0, top, w, rows);
    // cv::split writes every byte of planes of the image's size and type.
    band_.Size(w, rows, true);
    cv::Mat planes[4] = {MatOver(band_.blue), MatOver(band_.green), MatOver(band_.red), MatOver(band_.alpha)};
    cv::split(view, planes);
    PackMergedRows(band_.red.data.data(), band_.green.data.data(), band_.blue.data.data(), band_.alpha.data.data(),
                   static_cast<size_t>(w), w, rows, !doc_.records.empty(), doc_.merged_packed);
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
  file->RunUpdateCycle();

  // Gathered and packed under the tree lock, so the file holds one state of
  // the document; the lock is let go before the file is written.
  const ImgFileResourceLock lock(*file, IMGFILE_LOCK_LAYER);
  Collector collector(doc);
  collector.Group(*root);
  collector.MergedImage(*root);
  return true;
}

}  // namespace psd
