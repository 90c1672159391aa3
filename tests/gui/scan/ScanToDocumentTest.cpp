// Which pages a document can take as a layer, and that a refused page
// leaves the document as it was.

#include <gtest/gtest.h>

#include "canvex/ImgFile.h"
#include "scan/ScanToDocument.h"

namespace {

TEST(ScanToDocument, APageFitsWhileCanvasAndPageTogetherStayAddressable) {
  struct Case {
    cv::Size canvas, page;
    bool fits;
  };
  const Case cases[] = {
      {{100, 100}, {50, 80}, true},
      {{100, 100}, {400, 30}, true},               // wider than the canvas: the layer grows
      {{1 << 15, 1 << 15}, {1 << 15, 1 << 15}, true},  // exactly the limit
      {{1 << 15, 1 << 14}, {1 << 14, 1 << 15}, true},
      {{1 << 15, 1 << 15}, {(1 << 15) + 1, 1}, false},  // one column past it
      {{40000, 20000}, {20000, 40000}, false},     // each fits alone, not together
      {{100, 100}, {0, 10}, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ScanLayerFits(c.canvas, c.page), c.fits)
        << c.canvas.width << "x" << c.canvas.height << " + " << c.page.width << "x" << c.page.height;
  }
}

TEST(ScanToDocument, ARefusedPageLeavesNoLayerAndNoEntry) {
  std::shared_ptr<ImgFile> file = CreateCXImgFile();
  ASSERT_TRUE(file->Init(cv::Size(20, 10)));
  for (const cv::Mat& page : {cv::Mat(), cv::Mat(5, 5, CV_8UC3, cv::Scalar(1, 2, 3))}) {
    EXPECT_FALSE(AddScanLayer(file, page));
    EXPECT_EQ(file->GetLayerSize(), 0);
    EXPECT_EQ(file->GetUndoHandleSize(), 0u);
  }
  EXPECT_TRUE(AddScanLayer(file, cv::Mat(5, 30, CV_8UC4, cv::Scalar(1, 2, 3, 255))));
  EXPECT_EQ(file->GetLayerSize(), 1);
  EXPECT_EQ(file->GetUndoHandleSize(), 1u);
  file->Close();
}

}  // namespace
