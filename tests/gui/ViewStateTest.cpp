// Zoom, rotation and mirroring keep the image point under the cursor, the
// tool palette's hit test, and a screenshot of the main window.

#include <cmath>
#include <functional>

#include <QMdiArea>
#include <QScrollBar>
#include <QTest>
#include <QWheelEvent>

#include "CanvasView.h"
#include "CanvexUIDoc.h"
#include "ChildFrame.h"
#include "GuiFixture.h"
#include "ImageSizeDialog.h"
#include "MainFrame.h"
#include "ToolPane.h"
#include "canvex/Canvex.h"
#include "canvex/ImgFile.h"

namespace {

// Records image coordinates.
class ImageTool : public RecordingTool {
 public:
  CX_INPUT_DATA_FLAG GetInputDataFlag() override { return CX_INPUT_DATA_IMAGE_POS; }
};

using ViewStateTest = GuiFixture;

TEST_F(ViewStateTest, ClicksLandOnTheImagePointUnderTheCursor) {
  ImageTool tool;
  engine_->SetSelectTool(&tool);
  ChildFrame* child = NewWhiteDocument(400, 300);
  ASSERT_NE(child, nullptr);
  auto file = child->GetDocument()->GetImgFile();
  QWidget* vp = child->GetView()->viewport();
  struct Case {
    int zoom;
    double rot;
    bool flip_h, flip_v;
  };
  const Case cases[] = {{100, 0, false, false}, {200, 0, false, false}, {50, 30, false, false},
                        {150, -90, true, false}, {100, 45, true, true}};
  for (const Case& c : cases) {
    file->SetViewSize(c.zoom);
    file->SetSpindial(c.rot);
    file->SetSidewend(c.flip_h);
    file->SetTopwend(c.flip_v);
    // The image point (120, 90) on the window, then a click there.
    const cv::Point2d img(120, 90);
    cv::Point2d wnd;
    file->ConvertPosImgToWnd(&img, &wnd, 1);
    tool.calls.clear();
    QTest::mousePress(vp, Qt::LeftButton, {}, QPoint(qRound(wnd.x), qRound(wnd.y)));
    QTest::mouseRelease(vp, Qt::LeftButton, {}, QPoint(qRound(wnd.x), qRound(wnd.y)));
    ASSERT_EQ(tool.calls.size(), 2u);
    // Within the rounding of the window point to whole pixels.
    const double tol = 100.0 / c.zoom;
    EXPECT_NEAR(tool.calls[0].data.x, 120, tol) << c.zoom << " " << c.rot;
    EXPECT_NEAR(tool.calls[0].data.y, 90, tol) << c.zoom << " " << c.rot;
  }
  EXPECT_TRUE(WaitForFrame(child->GetView()));
  engine_->SetSelectTool(&tool_);
}

// Clicks on a scroll bar's arrow and beside its thumb, drags of the thumb
// and wheel turns over the bar scroll the canvas as far as the bar moved,
// turned and mirrored or not: the bar never shows a place the canvas is not
// at.
TEST_F(ViewStateTest, ScrollBarClicksAndDragsMoveTheViewAsFarAsTheBar) {
  ChildFrame* child = NewWhiteDocument(400, 300);
  ASSERT_NE(child, nullptr);
  auto file = child->GetDocument()->GetImgFile();
  CanvasView* view = child->GetView();
  struct Case {
    double rot;
    bool flip_h, flip_v;
  };
  const Case cases[] = {{0, false, false}, {30, true, false}, {-90, false, true}};
  for (const Case& c : cases) {
    file->SetViewSize(400);
    file->SetSpindial(c.rot);
    file->SetSidewend(c.flip_h);
    file->SetTopwend(c.flip_v);
    const cv::Point2d centre(200, 150);
    file->SetViewPos(&centre);
    QCoreApplication::processEvents();
    QMetaObject::invokeMethod(view, "OnViewStateChanged", Qt::DirectConnection);
    for (QScrollBar* bar : {view->horizontalScrollBar(), view->verticalScrollBar()}) {
      const bool horizontal = bar->orientation() == Qt::Horizontal;
      const int end = horizontal ? bar->width() : bar->height();
      const int across = horizontal ? bar->height() : bar->width();
      auto at = [&](int along) { return horizontal ? QPoint(along, across / 2) : QPoint(across / 2, along); };
      // The arrow at the bar's far end, the groove just before it, a drag
      // of the thumb, the wheel turned towards the far end.
      const std::function<void()> moves[] = {
          [&] { QTest::mouseClick(bar, Qt::LeftButton, {}, at(end - 2)); },
          [&] { QTest::mouseClick(bar, Qt::LeftButton, {}, at(end - across - 4)); },
          [&] {
            bar->setSliderDown(true);
            bar->setSliderPosition(bar->value() + 37);
            bar->setSliderDown(false);
          },
          [&] {
            const QPointF on(at(end / 2));
            QWheelEvent wheel(on, bar->mapToGlobal(on), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                              Qt::NoScrollPhase, false);
            QCoreApplication::sendEvent(bar, &wheel);
          }};
      for (const auto& move : moves) {
        const int before = bar->value();
        cv::Point2d pos_before;
        file->GetViewPos(&pos_before);
        move();
        const int stepped = bar->value();
        ASSERT_GT(stepped, before) << c.rot << " " << horizontal;
        // The bar's position as the view position gives it back, once the
        // view has answered.
        QCoreApplication::processEvents();
        cv::Point2d pos;
        file->GetViewPos(&pos);
        EXPECT_GT(std::hypot(pos.x - pos_before.x, pos.y - pos_before.y), 0.1) << c.rot << " " << horizontal;
        EXPECT_NEAR(bar->value(), stepped, 1) << c.rot << " " << horizontal;
      }
    }
  }
  EXPECT_TRUE(WaitForFrame(view));
}

// The bars span the image at its new size after an image-size change and
// after its undo: the whole picture stays within reach of the bars.
TEST_F(ViewStateTest, ScrollRangesFollowAChangeOfImageSize) {
  ChildFrame* child = NewWhiteDocument(400, 300);
  ASSERT_NE(child, nullptr);
  auto file = child->GetDocument()->GetImgFile();
  CanvasView* view = child->GetView();
  ASSERT_TRUE(WaitForFrame(view));
  EXPECT_EQ(view->horizontalScrollBar()->maximum(), 800);
  EXPECT_EQ(view->verticalScrollBar()->maximum(), 600);
  DpisetParams params{1600, 1200, 1};
  ASSERT_TRUE(engine_->RunCommand("Dpiset", &params));
  ASSERT_EQ(file->GetImgSize(), cv::Size(1600, 1200));
  ASSERT_TRUE(WaitForFrame(view));
  EXPECT_EQ(view->horizontalScrollBar()->maximum(), 3200);
  EXPECT_EQ(view->verticalScrollBar()->maximum(), 2400);
  file->Undo(1);
  ASSERT_EQ(file->GetImgSize(), cv::Size(400, 300));
  ASSERT_TRUE(WaitForFrame(view));
  EXPECT_EQ(view->horizontalScrollBar()->maximum(), 800);
  EXPECT_EQ(view->verticalScrollBar()->maximum(), 600);
}

TEST(ToolPanelHitTest, CellsColumnsAndEmptyPlaces) {
  ToolPanel panel(nullptr, nullptr);
  for (int i = 0; i < 5; ++i) panel.AddButton(nullptr);
  panel.SetColumns(2);
  EXPECT_EQ(panel.HitTest(QPoint(0, 0)), 0);
  EXPECT_EQ(panel.HitTest(QPoint(41, 25)), 0);
  EXPECT_EQ(panel.HitTest(QPoint(42, 0)), 1);
  EXPECT_EQ(panel.HitTest(QPoint(0, 26)), 2);
  EXPECT_EQ(panel.HitTest(QPoint(43, 53)), -1);  // below the last button of a short row
  EXPECT_EQ(panel.HitTest(QPoint(84, 0)), -1);             // right of the last full column
  EXPECT_EQ(panel.HitTest(QPoint(0, 52)), 4);
  panel.SetColumns(0);  // narrower than one button: one column
  EXPECT_EQ(panel.HitTest(QPoint(0, 26 * 4)), 4);
  EXPECT_EQ(panel.HitTest(QPoint(42, 0)), -1);
}

TEST_F(ViewStateTest, ScreenshotOfTheMainWindow) {
  if (SelectInkstroke(8) == nullptr) GTEST_SKIP() << "the brush tool plug-in is not built";
  ChildFrame* child = NewWhiteDocument(400, 300);
  ASSERT_NE(child, nullptr);
  auto file = child->GetDocument()->GetImgFile();
  QWidget* vp = child->GetView()->viewport();
  // A wave with the mouse, then a pen stroke of rising pressure under it.
  QTest::mousePress(vp, Qt::LeftButton, {}, ImgToWnd(*file, 40, 100));
  for (int x = 45; x <= 360; x += 5) {
    QTest::mouseMove(vp, ImgToWnd(*file, x, 100 + 40 * std::sin(x / 40.0)));
  }
  QTest::mouseRelease(vp, Qt::LeftButton, {}, ImgToWnd(*file, 360, 100 + 40 * std::sin(9.0)));
  for (int x = 40; x <= 360; x += 4) {
    SendTablet(vp, x == 40 ? QEvent::TabletPress : QEvent::TabletMove, ImgToWnd(*file, x, 220),
               0.1 + 0.8 * (x - 40) / 320.0);
  }
  SendTablet(vp, QEvent::TabletRelease, ImgToWnd(*file, 360, 220), 0.0);
  SendProximity(vp, QEvent::TabletLeaveProximity);
  // The drawn frame holds both strokes.
  ASSERT_TRUE(QTest::qWaitFor(
      [&] {
        const QImage& f = child->GetView()->LastFrame();
        return WaitForFrame(child->GetView()) && qRed(f.pixel(ImgToWnd(*file, 40, 100))) < 128 &&
               qRed(f.pixel(ImgToWnd(*file, 340, 220))) < 128;
      },
      5000));
  ASSERT_TRUE(WaitForFrame(child->GetView()));
  QTest::qWait(50);
  EXPECT_TRUE(SaveScreenshot(frame_->grab().toImage(), "main_window"));
}

}  // namespace
