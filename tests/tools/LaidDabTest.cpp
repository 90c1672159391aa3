// A stroke of brush dabs stamped into a layer's edit node and laid by the
// layer's update cycle, one cycle per dab as a painter's stroke goes, against
// the same dabs laid by the edit protocol written out pixel by pixel: where
// the marker is 0 the backup takes the layer's pixel, the marker takes the
// over image's alpha where it is non-zero, a node laid before puts the
// backup back under the marker, then the blend lays the over image on the
// backup. Radii, sub-pixel centres, pressures and hardnesses from a table,
// over an empty layer (absent blocks), a partly covered one (filled, empty
// and absent blocks side by side) and an opaque one, with and without a
// selection mask, with and without protected alpha. The layer, the node's
// backup and its marker must match byte for byte under every dab and, at the
// end of the stroke, everywhere.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "StampNodeDab.h"
#include "canvex/ImgFile.h"
#include "canvex/ImgLayer.h"
#include "canvex/ImgMask.h"
#include "canvex/LayerSynthesizerMG.h"
#include "canvex/SynthFourCC.h"
#include "canvex/UpdateRegion.h"

namespace {

constexpr int kW = 300, kH = 260;
const TskPixel32 kColour = tskPixel32(30, 160, 220, 255);

struct DabCase {
  int radius;
  int hardness;
  double pressure;  // radius and alpha follow it
  double fx, fy;    // sub-pixel part of every centre
};

enum class Under { kEmpty, kPartly, kOpaque };

std::string Name(Under u) {
  return u == Under::kEmpty ? "empty" : u == Under::kPartly ? "partly covered" : "opaque";
}

cv::Mat Dense(const IplImageExt& img, const RECT& r) {
  cv::Mat m(r.bottom - r.top, r.right - r.left, CV_8UC(img.GetChannels()), cv::Scalar::all(0));
  img.GetRangeIplImage(&m, 0, 0, m.cols, m.rows, r.left, r.top);
  return m;
}

// The first pixel of r where two images differ, or "".
std::string FirstDifference(const IplImageExt& got, const IplImageExt& want, const RECT& r = RECT{0, 0, kW, kH}) {
  const cv::Mat a = Dense(got, r), b = Dense(want, r);
  const size_t row = static_cast<size_t>(a.cols) * a.elemSize();
  for (int y = 0; y < a.rows; ++y) {
    for (size_t i = 0; i < row; ++i) {
      if (a.ptr<uint8_t>(y)[i] != b.ptr<uint8_t>(y)[i]) {
        return std::to_string(r.left + static_cast<int>(i / a.elemSize())) + "," + std::to_string(r.top + y) +
               " byte " + std::to_string(i % a.elemSize()) + ": " + std::to_string(a.ptr<uint8_t>(y)[i]) +
               " want " + std::to_string(b.ptr<uint8_t>(y)[i]);
      }
    }
  }
  return "";
}

// The layer under the stroke. Partly covered: a translucent band, an opaque
// patch and a band of varying alpha, with absent blocks between them.
void Prepare(ImgLayer& layer, Under under) {
  if (under == Under::kOpaque) {
    const TskPixel32 p = tskPixel32(90, 40, 10, 255);
    layer.RectFillColor(0, 0, kW, kH, &p);
  } else if (under == Under::kPartly) {
    const TskPixel32 band = tskPixel32(40, 80, 120, 128), patch = tskPixel32(200, 200, 0, 255);
    layer.RectFillColor(0, 0, 150, 100, &band);
    layer.RectFillColor(100, 60, 160, 120, &patch);
    cv::Mat ramp(60, 120, CV_8UC4);
    for (int y = 0; y < ramp.rows; ++y)
      for (int x = 0; x < ramp.cols; ++x) ramp.at<cv::Vec4b>(y, x) = cv::Vec4b(10, 200, 90, (x * 7 + y * 3) & 255);
    layer.ImgBltToLayer(20, 140, ramp.cols, ramp.rows, &ramp, 0, 0);
  }
}

// A selection: fully selected left part, a ramp, nothing on the right.
void Select(const std::shared_ptr<ImgFile>& f) {
  auto mask = f->GetSelectMask();
  const RECT sel{0, 0, kW, kH};
  EditNode* m = mask->CreateEditNode(&sel);
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < 220; ++x) m->m_OverImg.SetMaskData(x, y, x < 110 ? 255 : static_cast<uint8_t>((220 - x) * 2));
  mask->PushAddEditNodeQueue(m, UpdateRegion(sel));
  _UPDATE_DATA* d = mask->CreateUpdateData();
  d->rect = sel;
  mask->PushUpdateData(d);
  d = f->CreateUpdateData();
  d->rect = sel;
  f->PushUpdateData(d);
  f->LockUpdateData();
  RECT changed;
  f->Update(nullptr, &changed);
  f->ClearUpdateData();
  f->UnlockUpdateData();
  mask->DestroyEditNode(m);
}

// The edit protocol for one dab's rectangle, pixel by pixel on copies of the
// layer, the node's backup and its marker; the blend is the layer's own.
struct Reference {
  IplImageExt target, backup, marker;
  bool laid = false;

  void Lay(const EditNode& node, const RECT& r, const cv::Mat* mask, bool lock_alpha) {
    cv::Mat t = Dense(target, r), b = Dense(backup, r), m = Dense(marker, r), o = Dense(node.m_OverImg, r);
    for (int y = 0; y < t.rows; ++y)
      for (int x = 0; x < t.cols; ++x) {
        uint8_t& mk = m.at<uint8_t>(y, x);
        if (mk == 0) b.at<cv::Vec4b>(y, x) = t.at<cv::Vec4b>(y, x);
        const uint8_t a = o.at<cv::Vec4b>(y, x)[3];
        if (a != 0) mk = a;
        if (laid && mk != 0) t.at<cv::Vec4b>(y, x) = b.at<cv::Vec4b>(y, x);
      }
    target.ImgBlt(r.left, r.top, t.cols, t.rows, t, 0, 0, IPLEXT_RASTER_CODE_COPY);
    backup.ImgBlt(r.left, r.top, b.cols, b.rows, b, 0, 0, IPLEXT_RASTER_CODE_COPY);
    marker.ImgBlt(r.left, r.top, m.cols, m.rows, m, 0, 0, IPLEXT_RASTER_CODE_COPY);
    const int w = r.right - r.left, h = r.bottom - r.top;
    if (lock_alpha) {
      LayerSynthesizerMG::BlendSynthLockPixelAlpha(SYNTH_FOURCC_NORM, 1.0, &target, r.left, r.top, w, h, &backup,
                                                   r.left, r.top, &node.m_OverImg, r.left, r.top, mask, r.left,
                                                   r.top);
    } else {
      LayerSynthesizerMG::BlendSynth(SYNTH_FOURCC_NORM, 1.0, &target, r.left, r.top, w, h, &backup, r.left, r.top,
                                     &node.m_OverImg, r.left, r.top, mask, r.left, r.top);
    }
    laid = true;
  }
};

void RunStroke(const DabCase& k, Under under, bool selected, bool lock_alpha) {
  SCOPED_TRACE(::testing::Message() << "radius " << k.radius << " hardness " << k.hardness << " pressure "
                                    << k.pressure << " at +" << k.fx << ",+" << k.fy << " over " << Name(under)
                                    << (selected ? ", selection" : "") << (lock_alpha ? ", protected alpha" : ""));
  auto f = CreateCXImgFile();
  f->Init(cv::Size(kW, kH));
  auto layer = CreateCXImgLayer(f);
  const RECT all{0, 0, kW, kH};
  layer->Init(&all);
  layer->SetLayerSynthFourCC(SYNTH_FOURCC_NORM);
  Prepare(*layer, under);
  layer->SetLockPixelAlpha(lock_alpha);
  f->AddLayer(std::static_pointer_cast<IImgLayer>(layer));
  if (selected) Select(f);
  const cv::Mat* mask = f->GetMaskState() == MASK_STATE_EXIST ? f->GetDrawMaskImg() : nullptr;
  ASSERT_EQ(mask != nullptr, selected);

  EditNode* node = layer->CreateEditNode(&all);
  node->m_BltRect = RECT{0, 0, 0, 0};
  Reference ref;
  ref.target.Init(kW, kH, 8, 4);
  ref.target.ImgBlt(0, 0, kW, kH, layer->GetLayerImage(), 0, 0, IPLEXT_RASTER_CODE_COPY);
  ref.backup.Init(kW, kH, 8, 4);
  ref.marker.Init(kW, kH, 8, 1);

  auto brush = CreateCXEMBrush();
  brush->SetOrgRadius(k.radius);
  brush->SetRadius(k.radius);
  brush->SetHardness(k.hardness);
  brush->SetInterval(0);
  brush->SetMinRadius(0);
  brush->SetMinAlpha(0);
  // Overlapping dabs from the top left across the block edge at x = 128 and
  // y = 128, back over the first ones, and one past the layer's corner.
  const double xs[] = {60, 100, 126, 150, 180, 128, 90, 296};
  const double ys[] = {50, 90, 126, 140, 200, 128, 70, 257};
  for (int i = 0; i < 8; ++i) {
    SCOPED_TRACE(::testing::Message() << "dab " << i);
    _CX_INPUT_DATA d{xs[i] + k.fx, ys[i] + k.fy, k.pressure, 0, 0, 0};
    const RECT rc = StampNodeDab(*layer, *node, *brush, kColour, d);
    ASSERT_LT(rc.left, rc.right);
    layer->PushAddEditNodeQueue(node, UpdateRegion(rc));
    layer->LockUpdateData();
    RECT changed;
    layer->Update(nullptr, &changed);
    layer->ClearUpdateData();
    layer->UnlockUpdateData();
    ref.Lay(*node, rc, mask, lock_alpha);
    ASSERT_EQ(FirstDifference(*layer->GetLayerImage(), ref.target, rc), "") << "layer";
    ASSERT_EQ(FirstDifference(node->m_BackupImg, ref.backup, rc), "") << "backup";
    ASSERT_EQ(FirstDifference(node->m_BackupMarkImg, ref.marker, rc), "") << "marker";
  }
  // Nothing outside the dabs' rectangles changed either.
  EXPECT_EQ(FirstDifference(*layer->GetLayerImage(), ref.target), "") << "layer";
  EXPECT_EQ(FirstDifference(node->m_BackupImg, ref.backup), "") << "backup";
  EXPECT_EQ(FirstDifference(node->m_BackupMarkImg, ref.marker), "") << "marker";
  ImgLayer::DestroyEditNode(node);
}

TEST(LaidDab, EachDabOfAStrokeMatchesTheProtocolPixelByPixel) {
  const DabCase cases[] = {
      {2, 50, 1.0, 0.3, 0.7}, {2, 100, 1.0, 0.5, 0.5},  {3, 0, 0.6, 0.0, 0.0},   {8, 50, 1.0, 0.3, 0.7},
      {8, 0, 0.35, 0.9, 0.1}, {13, 100, 0.8, 0.5, 0.0}, {32, 50, 1.0, 0.25, 0.75}, {32, 20, 0.5, 0.0, 0.5},
      {70, 80, 1.0, 0.6, 0.4},
  };
  for (const DabCase& k : cases)
    for (const Under under : {Under::kEmpty, Under::kPartly, Under::kOpaque})
      for (const bool selected : {false, true}) RunStroke(k, under, selected, false);
  // Protected alpha takes the lock form of the blend.
  for (const Under under : {Under::kPartly, Under::kOpaque}) RunStroke(cases[3], under, true, true);
}

}  // namespace
