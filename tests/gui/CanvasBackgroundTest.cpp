// Window strips no frame covers (before the first frame, or after the window
// grew until its next frame) show the configured canvas background, the
// colour the frames show beside the canvas.

#include <memory>
#include <mutex>

#include <QImage>
#include <QPixmap>

#include "DrawWorker.h"
#include "WhiteCanvasFixture.h"
#include "canvex/Canvex.h"

namespace {

class CanvasBackgroundTest : public WhiteCanvasFixture {};

TEST_F(CanvasBackgroundTest, UncoveredStripsShowTheCanvasBackground) {
  const TskPixel32 bg = tskPixel32(90, 160, 30, 255);  // blue, green, red
  const QColor want(30, 160, 90);
  engine_->SetEditWndBGColor(bg);
  ASSERT_TRUE(WaitForFrame(view_));

  {
    SCOPED_TRACE("before the first frame");
    CanvasView fresh(engine_.get(), nullptr);  // no document: it draws no frame
    fresh.resize(200, 150);
    const QImage shot = fresh.viewport()->grab().toImage();
    ASSERT_FALSE(shot.isNull());
    EXPECT_EQ(shot.pixelColor(shot.width() / 2, shot.height() / 2), want);
  }
  {
    SCOPED_TRACE("the window grown, its next frame not there yet");
    const QSize before = view_->LastFrame().deviceIndependentSize().toSize();
    view_->resize(view_->width() + 80, view_->height() + 60);
    QWidget* vp = view_->viewport();
    ASSERT_GT(vp->width(), before.width());
    ASSERT_GT(vp->height(), before.height());
    // Grabbed at once: the grown window's frame comes only through the event loop.
    const QImage shot = vp->grab().toImage();
    ASSERT_EQ(view_->LastFrame().deviceIndependentSize().toSize(), before);
    const qreal r = shot.devicePixelRatio();
    EXPECT_EQ(shot.pixelColor(QPointF(vp->width() - 2, 2).toPoint() * r), want) << "right strip";
    EXPECT_EQ(shot.pixelColor(QPointF(2, vp->height() - 2).toPoint() * r), want) << "bottom strip";
  }
}

// A frame larger than the document's display image (the window grew and the
// document has not sized its display to it yet): the drawing thread fills
// the rest with the canvas background too.
TEST_F(CanvasBackgroundTest, FrameBeyondTheDisplayImageShowsTheCanvasBackground) {
  const QColor want(30, 160, 90);
  engine_->SetEditWndBGColor(tskPixel32(90, 160, 30, 255));
  PushWholeRedraw(*file_);
  ASSERT_TRUE(WaitForFrame(view_));
  const cv::Size display = file_->GetDisplaySize();
  ASSERT_GT(display.area(), 0);

  std::mutex mutex;
  QImage got;
  DrawWorker worker(engine_.get(), [&](QImage frame) {
    const std::lock_guard<std::mutex> lock(mutex);
    got = std::move(frame);
  });
  worker.SetTarget(file_, QSize(display.width + 50, display.height + 40));
  worker.Request();
  ASSERT_EVENTUALLY([&] {
    const std::lock_guard<std::mutex> lock(mutex);
    return !got.isNull();
  }());
  worker.Stop();
  EXPECT_EQ(got.pixelColor(display.width + 25, display.height / 2), want) << "right of the display";
  EXPECT_EQ(got.pixelColor(display.width / 2, display.height + 20), want) << "below the display";
}

}  // namespace
