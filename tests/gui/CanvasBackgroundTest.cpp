// Window strips no frame covers (before the first frame, or after the window
// grew until its next frame) show the configured canvas background, the
// colour the frames show beside the canvas.

#include <memory>

#include <QImage>
#include <QPixmap>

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

}  // namespace
