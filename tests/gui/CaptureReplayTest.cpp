// A painting session recorded through the canvas view and replayed through
// the engine: the replay paints the same pixels, byte for byte.

#include <QMessageBox>
#include <QTest>

#include "CanvasView.h"
#include "CanvexUIDoc.h"
#include "ChildFrame.h"
#include "GuiFixture.h"
#include "MainFrame.h"
#include "canvex/Canvex.h"
#include "canvex/IImgLayer.h"
#include "canvex/ImgFile.h"
#include "LayerPixels.h"

namespace {

using CaptureReplayTest = GuiFixture;

// Reads the layer at index 0 alone and dereferences it unchecked, so the file must have a layer.
cv::Mat Layer0(const ImgFile& file) { return CanvasPixelsOf(file, *file.GetLayerAtIndex(0)); }

TEST_F(CaptureReplayTest, ReplayedSessionPaintsTheSamePixels) {
  if (SelectInkstroke(6) == nullptr) GTEST_SKIP() << "the brush tool plug-in is not built";
  ChildFrame* child = NewWhiteDocument(300, 200);
  ASSERT_NE(child, nullptr);
  auto file = child->GetDocument()->GetImgFile();
  CanvasView* view = child->GetView();
  ASSERT_TRUE(WaitForFrame(view));
  const cv::Mat blank = Layer0(*file);
  QWidget* vp = view->viewport();
  const std::string path = dir_.File("session.cap");
  // The brush is chosen and the document made before this, so the recording holds neither.
  ASSERT_TRUE(engine_->StartEventCapture(path.c_str()));
  for (int s = 0; s < 4; ++s) {
    // Strokes start at y = 30, 70, 110 and 150; with a swing of 10 either way their paths stay
    // within 20 to 160 of the 200 rows.
    const double y = 30 + 40 * s;
    QTest::mousePress(vp, Qt::LeftButton, {}, ImgToWnd(*file, 20, y));
    for (int x = 25; x <= 280; x += 7) {
      QTest::mouseMove(vp, ImgToWnd(*file, x, y + 10 * std::sin(x / 20.0)));
      // x is a multiple of 3 at 39, 60, 81 and so on: the event loop runs after every third move,
      // not after each one.
      if (x % 3 == 0) QCoreApplication::processEvents();
    }
    QTest::mouseRelease(vp, Qt::LeftButton, {}, ImgToWnd(*file, 280, y));
    ASSERT_TRUE(WaitForFrame(view));
  }
  engine_->EndEventCapture();
  ASSERT_TRUE(WaitForFrame(view));
  const cv::Mat painted = Layer0(*file);
  // Without this, a session that painted nothing would pass, as blank equals blank.
  ASSERT_GT(cv::norm(painted, blank, cv::NORM_INF), 0);
  const size_t entries = file->GetUndoHandleSize();

  // One step for each of the four strokes, taken after the capture has ended so that it is not
  // recorded. The replay must start from the blank layer, or leftover paint could hide a stroke it
  // missed.
  file->Undo(4);
  ASSERT_TRUE(WaitForFrame(view));
  ASSERT_EQ(cv::norm(Layer0(*file), blank, cv::NORM_INF), 0);
  ASSERT_TRUE(engine_->PlayEventCapture(path.c_str()));
  ASSERT_TRUE(WaitForFrame(view));
  EXPECT_EQ(file->GetUndoHandleSize(), entries);
  const cv::Mat replayed = Layer0(*file);
  cv::Mat diff;
  cv::absdiff(replayed, painted, diff);
  // NORM_INF is the largest single channel difference, so 0 means identical. countNonZero takes
  // one channel only, hence the reshape: a failure prints differing channel values, not pixels.
  EXPECT_EQ(cv::norm(replayed, painted, cv::NORM_INF), 0) << cv::countNonZero(diff.reshape(1));
}

}  // namespace
