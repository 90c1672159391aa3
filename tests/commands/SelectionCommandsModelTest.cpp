// Fill and copy-to-new-layer through a soft selection, compared pixel by pixel
// with a model of what they are to do, on layers that are moved, locked,
// grouped or clipped; undo and redo must give the same bytes back.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <opencv2/imgproc.hpp>

#include "../../plugins/CX_Command/Floodtint/FloodtintParams.h"
#include "../compositing/ReferenceBlend.h"
#include "EngineDocFixture.h"
#include "canvex/AddNewLayerGroupHandle.h"
#include "canvex/AddNewLayerHandle.h"
#include "canvex/ImgLayer.h"
#include "canvex/ImgLayerGroup.h"

namespace {

constexpr int kW = 150, kH = 140;  // more than one 128-pixel block each way

struct Target {
  const char* name;
  int dx, dy;        // the layer's move after it is painted
  bool lock;         // opacity protection
  bool in_group;     // the layer lies in a group, over a sibling
  bool clipped;      // clipped to the layer below
  bool selection;    // a soft selection, else none
};

const std::vector<Target> kTargets = {
    {"plain, soft selection", 0, 0, false, false, false, true},
    {"plain, no selection", 0, 0, false, false, false, false},
    {"moved right and down", 37, 21, false, false, false, true},
    {"moved left and up off the canvas", -53, -70, false, false, false, true},
    {"opacity protected", 0, 0, true, false, false, true},
    {"opacity protected and moved", 19, -9, true, false, false, true},
    {"in a group", 0, 0, false, true, false, true},
    {"clipped in a group", 11, 3, false, true, true, true},
};

class SelectionCommandsModel : public EngineDocFixture {
 protected:
  void SetUp() override { ASSERT_NO_FATAL_FAILURE(StartEngine({"Floodtint", "Clipsheet"})); }

  // A document whose selected layer holds a pattern with every kind of alpha
  // (transparent holes too), set up as `s` says; sel_ holds the selection's
  // values (all zero without one).
  void Build(const Target& s) {
    ASSERT_NO_FATAL_FAILURE(OpenDocument(kW, kH, nullptr));
    if (s.in_group) {
      auto* g = static_cast<AddNewLayerGroupHandle*>(doc_->CreateImgFileHandle(IFH_ADD_NEW_LAYER_GROUP));
      ASSERT_TRUE(doc_->DoImgFileHandle(g));
      auto* below = static_cast<AddNewLayerHandle*>(doc_->CreateImgFileHandle(IFH_ADD_NEW_LAYER));
      ASSERT_TRUE(doc_->DoImgFileHandle(below));
      layer_ = below->GetNewLayer().lock();
      const TskPixel32 grey{0xC0606060u};
      PaintLayer([&](EditNode* n) { n->m_OverImg.RectFillColor(10, 10, 60, 50, &grey); });
      auto* top = static_cast<AddNewLayerHandle*>(doc_->CreateImgFileHandle(IFH_ADD_NEW_LAYER));
      ASSERT_TRUE(doc_->DoImgFileHandle(top));
      layer_ = top->GetNewLayer().lock();
      ASSERT_EQ(layer_->GetParentLayer().lock(), g->GetNewLayerGroup().lock());
    }
    ASSERT_NE(layer_, nullptr);
    cv::Mat pattern(kH, kW, CV_8UC4);
    for (int y = 0; y < kH; ++y) {
      for (int x = 0; x < kW; ++x) {
        const int a = (x / 9 + y / 7) % 4 == 0 ? 0 : ((x * 3 + y * 5) % 5 == 0 ? 255 : (x * 7 + y * 3) % 256);
        pattern.at<cv::Vec4b>(y, x) = cv::Vec4b(x * 5 % 256, y * 3 % 256, (x + y) % 256, a);
      }
    }
    PaintLayer([&](EditNode* n) { n->m_OverImg.ImgBlt(0, 0, kW, kH, &pattern, 0, 0, IPLEXT_RASTER_CODE_COPY); });
    auto* plain = dynamic_cast<ImgLayer*>(layer_.get());
    ASSERT_NE(plain, nullptr);
    if (s.dx != 0 || s.dy != 0) {
      plain->Nudgeplane(s.dx, s.dy);
      Cycle();
    }
    plain->SetLockPixelAlpha(s.lock);
    plain->SetClipWithUnderLayer(s.clipped);
    sel_ = cv::Mat::zeros(kH, kW, CV_8UC1);
    if (s.selection) {
      // Soft values in an ellipse whose box reaches past the canvas's
      // right edge, zeros inside it too.
      const RECT box{20, 15, kW + 30, kH - 10};
      cv::Mat ellipse = cv::Mat::zeros(kH, kW, CV_8UC1);
      cv::ellipse(ellipse, cv::Point((box.left + box.right) / 2, (box.top + box.bottom) / 2),
                  cv::Size((box.right - box.left) / 2, (box.bottom - box.top) / 2), 0, 0, 360, 255, -1);
      for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x)
          if (ellipse.at<uint8_t>(y, x)) sel_.at<uint8_t>(y, x) = static_cast<uint8_t>((x * 11 + y * 17) % 256);
      ASSERT_NO_FATAL_FAILURE(EditSelection(RECT{0, 0, kW, kH}, [&](EditNode* n) {
        n->m_OverImg.ImgBlt(-n->m_NodeRect.left, -n->m_NodeRect.top, kW, kH, &sel_, 0, 0, IPLEXT_RASTER_CODE_COPY);
      }));
      ASSERT_EQ(doc_->GetMaskState(), 0u);
    }
    doc_->SetSelectLayer(layer_);
  }

  // Whether canvas pixel (x, y) lies on the layer's own rectangle.
  bool OnLayer(int x, int y) const {
    RECT r;
    layer_->GetLayerRect(&r);
    return x >= r.left && x < r.right && y >= r.top && y < r.bottom;
  }

  static int Diff(const cv::Mat& a, const cv::Mat& b) {
    cv::Mat d;
    cv::absdiff(a, b, d);
    return cv::countNonZero(d.reshape(1));
  }

  cv::Mat sel_;
};

}  // namespace

// The fill lays the colour, its alpha weighted by the selection's value, onto
// each layer pixel as an edit does (keeping every alpha when protected).
TEST_F(SelectionCommandsModel, FillMatchesThePerPixelModel) {
  for (const Target& s : kTargets) {
    SCOPED_TRACE(s.name);
    ASSERT_NO_FATAL_FAILURE(Build(s));
    const cv::Mat before = Pixels();
    FloodtintParams params;
    params.colour.value = 0xFF20C040u;
    params.opacity = 70;
    ASSERT_TRUE(c_.RunCommand("Floodtint", &params));
    Cycle();
    const cv::Mat after = Pixels();
    const int alpha = 70 * 255 / 100;
    int wrong = 0;
    for (int y = 0; y < kH; ++y) {
      for (int x = 0; x < kW; ++x) {
        const ref::Px was = ref::Load(before.ptr<uint8_t>(y, x));
        ref::Px want = was;
        if (OnLayer(x, y)) {
          const int gate = s.selection ? sel_.at<uint8_t>(y, x) : 255;
          want = ref::Edit(SYNTH_FOURCC_NORM, ref::Px{0x40, 0xC0, 0x20, alpha}, gate, 1.0, was, was, s.lock);
        }
        const ref::Px got = ref::Load(after.ptr<uint8_t>(y, x));
        if (got.b != want.b || got.g != want.g || got.r != want.r || got.a != want.a) {
          if (++wrong <= 5) {
            ADD_FAILURE() << "(" << x << "," << y << ") got " << got.b << " " << got.g << " " << got.r << " " << got.a
                          << " want " << want.b << " " << want.g << " " << want.r << " " << want.a;
          }
        }
      }
    }
    EXPECT_EQ(wrong, 0);
    doc_->Undo(1);
    Cycle();
    EXPECT_EQ(Diff(Pixels(), before), 0);
    doc_->Redo(1);
    Cycle();
    EXPECT_EQ(Diff(Pixels(), after), 0);
  }
  EXPECT_TRUE(alerts_.empty());
}

// The copy holds the source's colours wherever the selection is not zero,
// their alpha weighted by it, and nothing elsewhere; it sits directly above the source, in the
// source's group; undo takes it away and redo brings the same bytes back.
TEST_F(SelectionCommandsModel, CopyToNewLayerMatchesThePerPixelModel) {
  for (const Target& s : kTargets) {
    if (!s.selection) continue;
    SCOPED_TRACE(s.name);
    ASSERT_NO_FATAL_FAILURE(Build(s));
    const cv::Mat source = Pixels();
    const int layers = doc_->GetLayerSize();
    const std::shared_ptr<IImgLayer> parent = layer_->GetParentLayer().lock();
    ASSERT_TRUE(c_.RunCommand("Clipsheet", nullptr));
    Cycle();
    ASSERT_EQ(doc_->GetLayerSize(), layers + 1);
    const std::shared_ptr<IImgLayer> copy = doc_->GetSelectLayer().lock();
    ASSERT_NE(copy, nullptr);
    ASSERT_NE(copy, layer_);
    EXPECT_EQ(copy->GetParentLayer().lock(), parent);
    EXPECT_EQ(doc_->GetLayerIndex(copy), doc_->GetLayerIndex(layer_) + 1);
    const cv::Mat got = Pixels(copy);
    // Copied whole into the edit, which reaches the empty layer through the
    // selection as every edit does: a soft edge keeps its colour at the
    // alpha the selection leaves.
    cv::Mat want = cv::Mat::zeros(kH, kW, CV_8UC4);
    for (int y = 0; y < kH; ++y)
      for (int x = 0; x < kW; ++x)
        ref::Store(ref::Edit(SYNTH_FOURCC_NORM, ref::Load(source.ptr<uint8_t>(y, x)), sel_.at<uint8_t>(y, x), 1.0,
                             ref::Px{0, 0, 0, 0}, ref::Px{0, 0, 0, 0}, false),
                   want.ptr<uint8_t>(y, x));
    EXPECT_EQ(Diff(got, want), 0);
    EXPECT_EQ(Diff(Pixels(), source), 0);
    doc_->Undo(1);
    Cycle();
    EXPECT_EQ(doc_->GetLayerSize(), layers);
    EXPECT_EQ(doc_->GetSelectLayer().lock(), layer_);  // the painter goes on with the source
    doc_->Redo(1);
    Cycle();
    ASSERT_EQ(doc_->GetLayerSize(), layers + 1);
    EXPECT_EQ(Diff(Pixels(copy), want), 0);
  }
  EXPECT_TRUE(alerts_.empty());
}
