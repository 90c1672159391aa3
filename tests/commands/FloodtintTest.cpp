// Floodtint through the facade with the values its dialog gathers.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "../../plugins/CX_Command/Floodtint/FloodtintParams.h"
#include "TempDir.h"
#include "canvex/Canvex.h"
#include "canvex/EditMaskHandle.h"
#include "canvex/IImgLayer.h"
#include "canvex/ImgFile.h"
#include "canvex/ImgFileHandleMG.h"
#include "platform/Alert.h"
#include "tesselkit/IplImageExt.h"

namespace fs = std::filesystem;

namespace {

constexpr int kW = 40, kH = 30;

class FloodtintTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::SetAlertHook([this](const std::string& t) { alerts_.push_back(t); });
    const fs::path folder = dir_.path() / "data" / "command_dll";
    fs::create_directories(folder);
    fs::copy_file(fs::path(CX_RUN_DIR) / "data" / "command_dll" / "Floodtint.so", folder / "Floodtint.so");
    c_.SetStartDirectory(dir_.path().c_str());
    ASSERT_TRUE(c_.Init("", "cxtest", "log"));
    const TskPixel32 white{0xFFFFFFFFu};
    doc_ = c_.CreateNewFile(kW, kH, &white);
    ASSERT_NE(doc_, nullptr);
    doc_->SetNumOfHistory(30);
    layer_ = doc_->GetSelectLayer().lock();
    ASSERT_NE(layer_, nullptr);
  }
  void TearDown() override {
    layer_.reset();
    doc_.reset();
    c_.End();
    platform::SetAlertHook({});
  }
  cv::Mat Pixels() const {
    cv::Mat m = cv::Mat::zeros(kH, kW, CV_8UC4);
    layer_->CopyLayerImage(&m, 0, 0, 0, 0, kW, kH, nullptr);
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
  std::shared_ptr<IImgLayer> layer_;
};

}  // namespace

TEST_F(FloodtintTest, HalfOpaqueFillOfAnEllipticalSelectionIsOneUndoableEntry) {
  const RECT box{8, 6, 32, 24};
  auto* sel = static_cast<EditMaskHandle*>(doc_->CreateImgFileHandle(IFH_EDIT_MASK));
  ASSERT_TRUE(doc_->DoImgFileHandle(sel));
  EditNode* n = sel->CreateEditNode(&box);
  ASSERT_NE(n, nullptr);
  IplExtFillEllipseMask(&n->m_OverImg, 255, box.left - n->m_NodeRect.left, box.top - n->m_NodeRect.top, 24, 18);
  sel->PushEditNode(&box);
  sel->EndEdit();
  const cv::Mat before = Pixels();
  const auto undo_before = doc_->GetUndoHandleSize();

  FloodtintParams params;
  params.colour.value = 0xFFFF0000u;  // red
  params.opacity = 50;
  ASSERT_TRUE(c_.RunCommand("Floodtint", &params));
  EXPECT_EQ(doc_->GetUndoHandleSize(), undo_before + 1);
  const cv::Mat after = Pixels();
  // Centre: red at alpha 127 over white.
  const cv::Vec4b c = after.at<cv::Vec4b>(15, 20);
  EXPECT_NEAR(c[2], 255, 1);  // the normal blend may round 1 lower
  EXPECT_NEAR(c[1], 128, 1);
  EXPECT_NEAR(c[0], 128, 1);
  EXPECT_EQ(c[3], 255);
  // The box's corners lie outside the ellipse; outside the box nothing moves.
  for (cv::Point p : {cv::Point(8, 6), cv::Point(31, 23), cv::Point(0, 0), cv::Point(39, 29)}) {
    EXPECT_EQ(after.at<cv::Vec4b>(p), before.at<cv::Vec4b>(p)) << p;
  }
  doc_->Undo(1);
  Cycle();
  cv::Mat diff;
  cv::absdiff(Pixels(), before, diff);
  EXPECT_EQ(cv::countNonZero(diff.reshape(1)), 0);
  EXPECT_TRUE(alerts_.empty());
}

TEST_F(FloodtintTest, HiddenLayerOrNoValuesChangeNothing) {
  const cv::Mat before = Pixels();
  const auto undo_before = doc_->GetUndoHandleSize();
  c_.RunCommand("Floodtint", nullptr);
  layer_->SetVisible(false);
  FloodtintParams params;
  c_.RunCommand("Floodtint", &params);
  EXPECT_EQ(alerts_, (std::vector<std::string>{"レイヤーが表示されていません"}));
  EXPECT_EQ(doc_->GetUndoHandleSize(), undo_before);
  cv::Mat diff;
  cv::absdiff(Pixels(), before, diff);
  EXPECT_EQ(cv::countNonZero(diff.reshape(1)), 0);
}
