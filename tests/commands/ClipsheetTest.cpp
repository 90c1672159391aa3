// Clipsheet through the facade: the selected pixels of the selected layer go
// to a new layer above it, as one history entry that undo takes back.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "TempDir.h"
#include "canvex/CXCommandMG.h"
#include "canvex/Canvex.h"
#include "canvex/EditLayerHandle.h"
#include "canvex/EditMaskHandle.h"
#include "canvex/IImgLayer.h"
#include "canvex/ImgFile.h"
#include "canvex/ImgFileHandleMG.h"
#include "platform/Alert.h"
#include "tesselkit/IplImageExt.h"

namespace fs = std::filesystem;

namespace {

constexpr int kW = 48, kH = 32;

class ClipsheetTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::SetAlertHook([this](const std::string& t) { alerts_.push_back(t); });
    const fs::path folder = dir_.path() / "data" / "command_dll";
    fs::create_directories(folder);
    fs::copy_file(fs::path(CX_RUN_DIR) / "data" / "command_dll" / "Clipsheet.so", folder / "Clipsheet.so");
    c_.SetStartDirectory(dir_.path().c_str());
    ASSERT_TRUE(c_.Init("", "cxtest", "log"));
    const TskPixel32 clear{0u};
    doc_ = c_.CreateNewFile(kW, kH, &clear);
    ASSERT_NE(doc_, nullptr);
    doc_->SetNumOfHistory(30);
    // A gradient with varying alpha, so a copy shows every byte.
    auto* h = static_cast<EditLayerHandle*>(doc_->CreateImgFileHandle(IFH_EDIT_LAYER));
    ASSERT_TRUE(doc_->DoImgFileHandle(h));
    const RECT all{0, 0, kW, kH};
    EditNode* n = h->CreateEditNode(&all);
    n->m_BltRect = all;
    src_ = cv::Mat(kH, kW, CV_8UC4);
    for (int y = 0; y < kH; ++y)
      for (int x = 0; x < kW; ++x) src_.at<cv::Vec4b>(y, x) = cv::Vec4b(x * 5, y * 7, 90, 40 + x * 4);
    n->m_OverImg.ImgBlt(0, 0, kW, kH, &src_, 0, 0, IPLEXT_RASTER_CODE_COPY);
    h->PushEditNode(&all);
    h->EndEdit();
    source_ = doc_->GetSelectLayer().lock();
    src_ = Pixels(source_);
  }
  void TearDown() override {
    source_.reset();
    doc_.reset();
    c_.End();
    platform::SetAlertHook({});
  }
  void SelectRect(RECT r) {
    auto* h = static_cast<EditMaskHandle*>(doc_->CreateImgFileHandle(IFH_EDIT_MASK));
    ASSERT_TRUE(doc_->DoImgFileHandle(h));
    EditNode* n = h->CreateEditNode(&r);
    ASSERT_NE(n, nullptr);
    n->m_OverImg.RectFillMask(r.left - n->m_NodeRect.left, r.top - n->m_NodeRect.top, r.right - r.left,
                              r.bottom - r.top, 255);
    h->PushEditNode(&r);
    h->EndEdit();
  }
  static cv::Mat Pixels(const std::shared_ptr<IImgLayer>& layer) {
    cv::Mat m = cv::Mat::zeros(kH, kW, CV_8UC4);
    layer->CopyLayerImage(&m, 0, 0, 0, 0, kW, kH, nullptr);
    return m;
  }
  void Cycle() {
    doc_->LockUpdateData();
    doc_->Update(nullptr, nullptr);
    doc_->ClearUpdateData();
    doc_->UnlockUpdateData();
  }

  TempDir dir_;
  std::vector<std::string> alerts_;
  Canvex c_;
  std::shared_ptr<ImgFile> doc_;
  std::shared_ptr<IImgLayer> source_;
  cv::Mat src_;
};

}  // namespace

TEST_F(ClipsheetTest, SelectedPixelsGoToANewLayerAboveAndUndoRemovesIt) {
  const RECT sel{10, 6, 30, 20};
  SelectRect(sel);
  const int layers = doc_->GetLayerSize();
  const int index = doc_->GetLayerIndex(source_);
  const auto undo_before = doc_->GetUndoHandleSize();
  ASSERT_TRUE(c_.RunCommand("Clipsheet", nullptr));

  ASSERT_EQ(doc_->GetLayerSize(), layers + 1);
  auto copy = doc_->GetLayerAtIndex(index + 1);
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(doc_->GetSelectLayer().lock(), copy);
  EXPECT_EQ(doc_->GetUndoHandleSize(), undo_before + 1);
  cv::Mat expected = cv::Mat::zeros(kH, kW, CV_8UC4);
  const cv::Rect inside(sel.left, sel.top, sel.right - sel.left, sel.bottom - sel.top);
  src_(inside).copyTo(expected(inside));
  cv::Mat outside = Pixels(copy);
  outside(inside).setTo(cv::Scalar::all(0));
  EXPECT_EQ(cv::countNonZero(outside.reshape(1)), 0);
  cv::Mat diff;
  cv::absdiff(Pixels(copy), expected, diff);
  double mx = 0;
  cv::Point at;
  cv::minMaxLoc(diff.reshape(1), nullptr, &mx, nullptr, &at);
  // The node is applied with the normal blend, whose alpha may round 1 lower.
  EXPECT_LE(mx, 1) << at << " " << Pixels(copy).at<cv::Vec4b>(at.y, at.x / 4) << " " << expected.at<cv::Vec4b>(at.y, at.x / 4);
  cv::absdiff(Pixels(source_), src_, diff);
  EXPECT_EQ(cv::countNonZero(diff.reshape(1)), 0);

  doc_->Undo(1);
  Cycle();
  EXPECT_EQ(doc_->GetLayerSize(), layers);
  EXPECT_TRUE(alerts_.empty());
}

TEST_F(ClipsheetTest, WithoutASelectionNothingChanges) {
  ASSERT_EQ(doc_->GetMaskState(), 1u);
  const int layers = doc_->GetLayerSize();
  const auto undo_before = doc_->GetUndoHandleSize();
  c_.RunCommand("Clipsheet", nullptr);
  EXPECT_EQ(doc_->GetLayerSize(), layers);
  EXPECT_EQ(doc_->GetUndoHandleSize(), undo_before);

  doc_->SetSelectLayer(std::weak_ptr<IImgLayer>());
  SelectRect(RECT{1, 1, 5, 5});
  c_.RunCommand("Clipsheet", nullptr);
  EXPECT_EQ(alerts_, (std::vector<std::string>{"選択レイヤーがありません"}));
  EXPECT_EQ(doc_->GetLayerSize(), layers);
}
