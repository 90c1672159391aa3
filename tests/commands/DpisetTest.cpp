// Dpiset through the facade with the values its dialog gathers.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../../plugins/CX_Command/Dpiset/DpisetParams.h"
#include "EngineDocFixture.h"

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
    for (int interpolation = 0; interpolation <= 4; ++interpolation) {
      SCOPED_TRACE(std::to_string(k.from) + "->" + std::to_string(k.to) + " i" + std::to_string(interpolation));
      const TskPixel32 grey{0xFF808080u};
      auto doc = c_.CreateNewFile(k.from, k.from, &grey);
      ASSERT_NE(doc, nullptr);
      doc->SetNumOfHistory(10);
      const auto undo_before = doc->GetUndoHandleSize();
      DpisetParams params{k.to, k.to, interpolation};
      ASSERT_TRUE(c_.RunCommand("Dpiset", &params));
      EXPECT_EQ(doc->GetImgSize(), cv::Size(k.to, k.to));
      EXPECT_EQ(doc->GetUndoHandleSize(), undo_before + 1);
      // A flat colour stays that colour at any size and interpolation.
      auto layer = doc->GetLayerAtIndex(0);
      ASSERT_NE(layer, nullptr);
      TskPixel32 p{0u};
      layer->GetPixel(k.to / 2, k.to / 2, &p);
      EXPECT_EQ(p.value, grey.value);
      doc->Undo(1);
      EXPECT_EQ(doc->GetImgSize(), cv::Size(k.from, k.from));
      c_.DeleteImgFile(doc);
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
