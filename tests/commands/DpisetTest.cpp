// Dpiset through the facade with the values its dialog gathers.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include "../../plugins/CX_Command/Dpiset/DpisetParams.h"
#include "EngineDocFixture.h"
#include "canvex/AddNewLayerGroupHandle.h"
#include "canvex/AddNewLayerHandle.h"
#include "canvex/ImgFileHandleMG.h"
#include "canvex/NudgeplaneHandle.h"

namespace {

class DpisetTest : public EngineDocFixture {
 protected:
  void SetUp() override { ASSERT_NO_FATAL_FAILURE(StartEngine({"Dpiset"})); }
};

}  // namespace

TEST_F(DpisetTest, EveryInterpolationResizesAsOneUndoableEntry) {
  struct Case {
    int from, to;
  };
  for (Case k : {Case{100, 50}, Case{7, 61}}) {
    // A pattern that each interpolation resizes in its own way.
    cv::Mat pattern(k.from, k.from, CV_8UC4);
    for (int y = 0; y < k.from; ++y) {
      for (int x = 0; x < k.from; ++x) {
        pattern.at<cv::Vec4b>(y, x) = cv::Vec4b(static_cast<uint8_t>(x * 37 + y * 11), static_cast<uint8_t>(x * x + 3 * y),
                                                static_cast<uint8_t>((x ^ y) * 5), 255);
      }
    }
    for (int interpolation = 0; interpolation <= 4; ++interpolation) {
      SCOPED_TRACE(std::to_string(k.from) + "->" + std::to_string(k.to) + " i" + std::to_string(interpolation));
      const TskPixel32 grey{0xFF808080u};
      ASSERT_NO_FATAL_FAILURE(OpenDocument(k.from, k.from, &grey, 10));
      PaintLayer([&](EditNode* n) {
        n->m_OverImg.ImgBlt(0, 0, k.from, k.from, &pattern, 0, 0, IPLEXT_RASTER_CODE_COPY);
      });
      const auto undo_before = doc_->GetUndoHandleSize();
      DpisetParams params{k.to, k.to, interpolation};
      ASSERT_TRUE(c_.RunCommand("Dpiset", &params));
      EXPECT_EQ(doc_->GetImgSize(), cv::Size(k.to, k.to));
      EXPECT_EQ(doc_->GetUndoHandleSize(), undo_before + 1);
      auto layer = doc_->GetLayerAtIndex(0);
      ASSERT_NE(layer, nullptr);
      cv::Mat expected;
      cv::resize(pattern, expected, cv::Size(k.to, k.to), 0, 0, interpolation);
      cv::Mat got = cv::Mat::zeros(k.to, k.to, CV_8UC4);
      layer->CopyLayerImage(&got, 0, 0, 0, 0, k.to, k.to, nullptr);
      EXPECT_EQ(cv::norm(got, expected, cv::NORM_INF), 0);
      doc_->Undo(1);
      EXPECT_EQ(doc_->GetImgSize(), cv::Size(k.from, k.from));
      layer_.reset();
      c_.DeleteImgFile(doc_);
      doc_.reset();
    }
  }
  EXPECT_TRUE(alerts_.empty());
}

TEST_F(DpisetTest, SizesBelowOneOrAbsurdAreRefusedWithAMessage) {
  const TskPixel32 grey{0xFF808080u};
  auto doc = c_.CreateNewFile(20, 10, &grey);
  const auto undo_before = doc->GetUndoHandleSize();
  for (DpisetParams params : {DpisetParams{0, 10, 1}, DpisetParams{10, -3, 1},
                              DpisetParams{kDpisetMaxSide + 1, 10, 1}}) {
    alerts_.clear();
    c_.RunCommand("Dpiset", &params);
    EXPECT_EQ(alerts_.size(), 1u);
    EXPECT_EQ(doc->GetImgSize(), cv::Size(20, 10));
  }
  c_.RunCommand("Dpiset", nullptr);  // the dialog was cancelled
  EXPECT_EQ(doc->GetImgSize(), cv::Size(20, 10));
  EXPECT_EQ(doc->GetUndoHandleSize(), undo_before);
}

// A red square on a transparent layer keeps its colour out to its softened
// edge; only the alpha fades (the transparent pixels hold black).
TEST_F(DpisetTest, EdgesOverTransparentPixelsKeepTheirColour) {
  for (int interpolation : {1, 2, 3, 4}) {
    SCOPED_TRACE(interpolation);
    const TskPixel32 clear{0u};
    ASSERT_NO_FATAL_FAILURE(OpenDocument(40, 30, &clear, 10));
    PaintLayer([&](EditNode* n) {
      const TskPixel32 red{0xFFFF0000u};
      n->m_OverImg.RectFillColor(10, 10, 11, 11, &red);
    });
    DpisetParams params{20, 15, interpolation};
    ASSERT_TRUE(c_.RunCommand("Dpiset", &params));
    cv::Mat got = cv::Mat::zeros(15, 20, CV_8UC4);
    doc_->GetLayerAtIndex(0)->CopyLayerImage(&got, 0, 0, 0, 0, 20, 15, nullptr);
    int edge = 0;
    for (int y = 0; y < 15; ++y) {
      for (int x = 0; x < 20; ++x) {
        const cv::Vec4b p = got.at<cv::Vec4b>(y, x);
        if (p[3] == 0) continue;
        ASSERT_EQ(p, cv::Vec4b(0, 0, 255, p[3])) << "(" << x << "," << y << ")";
        edge += p[3] < 255;
      }
    }
    EXPECT_GT(edge, 0);
    layer_.reset();
    c_.DeleteImgFile(doc_);
    doc_.reset();
  }
}

namespace {

std::string NameOf(const std::shared_ptr<IImgLayer>& item) {
  if (!item) return "(none)";
  std::string name(static_cast<size_t>(item->GetNameSize()) + 1, '\0');
  item->GetName(name.data());
  name.resize(name.size() - 1);
  return name;
}

}  // namespace

// The painter's layer stays selected through the image-size change, its undo
// and its redo, wherever it sits in the tree: painting on after any of them
// goes to the same layer, never to a layer of the tree that was swapped out.
TEST_F(DpisetTest, TheSelectedLayerStaysSelectedThroughDoUndoAndRedo) {
  const TskPixel32 grey{0xFF808080u};
  ASSERT_NO_FATAL_FAILURE(OpenDocument(40, 30, &grey, 10));
  // Bottom layer, a group above it holding one layer, a top layer.
  auto* group_op = static_cast<AddNewLayerGroupHandle*>(doc_->CreateImgFileHandle(IFH_ADD_NEW_LAYER_GROUP));
  ASSERT_TRUE(doc_->DoImgFileHandle(group_op));
  std::shared_ptr<IImgLayer> group = group_op->GetNewLayerGroup().lock();
  auto* inner_op = static_cast<AddNewLayerHandle*>(doc_->CreateImgFileHandle(IFH_ADD_NEW_LAYER));
  ASSERT_TRUE(doc_->DoImgFileHandle(inner_op));
  std::shared_ptr<IImgLayer> inner = inner_op->GetNewLayer().lock();
  doc_->SetSelectLayer(group);
  auto* top_op = static_cast<AddNewLayerHandle*>(doc_->CreateImgFileHandle(IFH_ADD_NEW_LAYER));
  ASSERT_TRUE(doc_->DoImgFileHandle(top_op));
  std::shared_ptr<IImgLayer> top = top_op->GetNewLayer().lock();
  ASSERT_TRUE(group && inner && top);
  ASSERT_EQ(inner->GetParentLayer().lock(), group);

  for (const std::shared_ptr<IImgLayer>& picked : {layer_, inner, group, top}) {
    SCOPED_TRACE(NameOf(picked));
    doc_->SetSelectLayer(picked);
    const int index = doc_->GetLayerIndex(picked);
    DpisetParams params{20, 15, 1};
    ASSERT_TRUE(c_.RunCommand("Dpiset", &params));
    const std::shared_ptr<IImgLayer> rebuilt = doc_->GetSelectLayer().lock();
    ASSERT_NE(rebuilt, nullptr);
    EXPECT_NE(rebuilt, picked);
    EXPECT_EQ(doc_->GetLayerIndex(rebuilt), index);
    EXPECT_EQ(NameOf(rebuilt), NameOf(picked));
    doc_->Undo(1);
    EXPECT_EQ(doc_->GetSelectLayer().lock(), picked);
    doc_->Redo(1);
    EXPECT_EQ(doc_->GetSelectLayer().lock(), rebuilt);
    doc_->Undo(1);
  }
  EXPECT_TRUE(alerts_.empty());
}

// With no layer picked (the only one deleted, say) none is picked after the
// change either: not the new root group, which no row shows and whose
// opacity the layers pane would then fade the whole picture with.
TEST_F(DpisetTest, WithNoLayerPickedNoneIsPickedAfterward) {
  for (bool empty : {true, false}) {
    SCOPED_TRACE(empty ? "no layers" : "a group on top");
    const TskPixel32 grey{0xFF808080u};
    ASSERT_NO_FATAL_FAILURE(OpenDocument(40, 30, &grey, 10));
    if (empty) {
      ASSERT_TRUE(doc_->RemoveLayer(layer_));
    } else {
      ASSERT_TRUE(doc_->DoImgFileHandle(doc_->CreateImgFileHandle(IFH_ADD_NEW_LAYER_GROUP)));
    }
    doc_->SetSelectLayer(std::weak_ptr<IImgLayer>());
    DpisetParams params{20, 15, 1};
    ASSERT_TRUE(c_.RunCommand("Dpiset", &params));
    ASSERT_EQ(doc_->GetImgSize(), cv::Size(20, 15));
    for (const char* step : {"done", "undone", "redone"}) {
      SCOPED_TRACE(step);
      if (std::string(step) == "undone") doc_->Undo(1);
      if (std::string(step) == "redone") doc_->Redo(1);
      EXPECT_TRUE(doc_->GetSelectLayer().expired());
    }
  }
  EXPECT_TRUE(alerts_.empty());
}

// A layer moved far off the canvas and back keeps a rectangle reaching that
// far, empty there. The size change resamples what the layer holds (on the
// canvas and beyond it) and no more: the rebuilt layer is the picture at the
// new size, as if it had never moved, and pixels hanging over the edge stay.
TEST_F(DpisetTest, ALayerMovedFarOffAndBackIsResampledWhereItHoldsPixels) {
  constexpr int kW = 40, kH = 30;
  cv::Mat pattern(kH, kW, CV_8UC4);
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x) pattern.at<cv::Vec4b>(y, x) = cv::Vec4b(x * 6, y * 8, (x ^ y) * 4, 255);
  struct Case {
    int far;        // moved this far down and right...
    int back;       // ...and then this far back
    RECT expected;  // the rebuilt layer at 20 x 15
  };
  const Case cases[] = {
      {6000, 6000, RECT{0, 0, 20, 15}},
      {24, 0, RECT{0, 0, 32, 27}},  // left hanging over the right and bottom edges
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.far);
    const TskPixel32 clear{0u};
    ASSERT_NO_FATAL_FAILURE(OpenDocument(kW, kH, &clear, 10));
    PaintLayer([&](EditNode* n) { n->m_OverImg.ImgBlt(0, 0, kW, kH, &pattern, 0, 0, IPLEXT_RASTER_CODE_COPY); });
    for (int step : {c.far, -c.back}) {
      if (step == 0) continue;
      auto* move = static_cast<NudgeplaneHandle*>(doc_->CreateImgFileHandle(IFH_NUDGEPLANE));
      ASSERT_TRUE(doc_->DoImgFileHandle(move));
      move->SetMove(step, step);
      move->EndMove();
      Cycle();
    }
    const std::shared_ptr<IImgLayer> moved = layer_;
    DpisetParams params{20, 15, 1};
    ASSERT_TRUE(c_.RunCommand("Dpiset", &params));
    const std::shared_ptr<IImgLayer> rebuilt = doc_->GetLayerAtIndex(0);
    ASSERT_NE(rebuilt, moved);
    RECT r;
    rebuilt->GetLayerRect(&r);
    EXPECT_EQ(r.left, c.expected.left);
    EXPECT_EQ(r.top, c.expected.top);
    EXPECT_EQ(r.right, c.expected.right);
    EXPECT_EQ(r.bottom, c.expected.bottom);
    const int shift = c.far - c.back;
    cv::Mat placed = cv::Mat::zeros(kH + shift, kW + shift, CV_8UC4);
    pattern.copyTo(placed(cv::Rect(shift, shift, kW, kH)));
    cv::Mat expected;
    cv::resize(placed, expected, cv::Size(r.right - r.left, r.bottom - r.top), 0, 0, cv::INTER_LINEAR);
    cv::Mat got = cv::Mat::zeros(expected.size(), CV_8UC4);
    rebuilt->CopyLayerImage(&got, 0, 0, r.left, r.top, got.cols, got.rows, nullptr);
    // Where the picture is opaque the plain resampling holds exactly.
    const cv::Rect opaque(shift / 2 + 1, shift / 2 + 1, kW / 2 - 2, kH / 2 - 2);
    EXPECT_EQ(cv::norm(got(opaque), expected(opaque), cv::NORM_INF), 0);
    doc_->Undo(1);
    EXPECT_EQ(doc_->GetLayerAtIndex(0), moved);
    layer_.reset();
  }
  EXPECT_TRUE(alerts_.empty());
}
