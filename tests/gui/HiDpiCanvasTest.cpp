// The canvas on a scaled desktop (QT_SCALE_FACTOR 2 and 1.5, the ctests
// gui_canvas_scale_*): the engine works in screen pixels, so the canvas is
// drawn sharp (one image pixel to one screen pixel at 100 %), the brush
// paints under the pointer and the wheel zooms about it. At scale 1 the same
// checks hold with screen and Qt pixels alike.

#include <cmath>

#include <QTest>

#include "CanvasView.h"
#include "CanvexUIDoc.h"
#include "ChildFrame.h"
#include "WhiteCanvasFixture.h"
#include "canvex/ImgFile.h"

namespace {

constexpr TskPixel32 kWhite{0xFFFFFFFFu};
constexpr TskPixel32 kBlack{0xFF000000u};

class HiDpiCanvasTest : public WhiteCanvasFixture {
 protected:
  HiDpiCanvasTest() : WhiteCanvasFixture(8) {}

  qreal Ratio() const { return view_->viewport()->devicePixelRatioF(); }
  // What the user sees: the viewport as the screen shows it, in screen pixels.
  QImage Screen() const { return view_->viewport()->grab().toImage(); }
  // The image point under a screen pixel, by the view's own conversion.
  cv::Point2d ImgAt(QPointF screen) const {
    const cv::Point2d w(screen.x(), screen.y());
    cv::Point2d img;
    file_->ConvertPosWndToImg(&w, &img);
    return img;
  }
};

// A painter at 100 % expects the canvas's own pixels on the screen: one
// black image pixel shows as one black screen pixel, not a block of 2 x 2 or
// an uneven 1-or-2 of a scaled picture, and the frame fills the viewport.
TEST_F(HiDpiCanvasTest, AtFullSizeOneImagePixelIsOneScreenPixel) {
  file_->SetViewSize(100);
  CentreCanvas();
  PaintBlock(file_, RECT{200, 150, 201, 151}, kBlack);
  ASSERT_TRUE(WaitForFrame(view_));
  const QImage& frame = view_->LastFrame();
  EXPECT_EQ(frame.devicePixelRatio(), Ratio());
  EXPECT_GE(frame.width(), std::floor(view_->viewport()->width() * Ratio()));
  EXPECT_GE(frame.height(), std::floor(view_->viewport()->height() * Ratio()));

  const QImage screen = Screen();
  ASSERT_FALSE(screen.isNull());
  int dark = 0;
  QPoint where;
  for (int y = 0; y < screen.height(); ++y) {
    for (int x = 0; x < screen.width(); ++x) {
      if (qRed(screen.pixel(x, y)) < 40) {  // the grey around the canvas is not
        ++dark;
        where = QPoint(x, y);
      }
    }
  }
  EXPECT_EQ(dark, 1) << "ratio " << Ratio();
  const cv::Point2d img = ImgAt(QPointF(where) + QPointF(0.5, 0.5));
  EXPECT_EQ(int(std::floor(img.x)), 200) << img.x;
  EXPECT_EQ(int(std::floor(img.y)), 150) << img.y;
}

// Zoomed out and in, turned and mirrored, a click paints the image point
// that the screen shows under the pointer, and the screen shows it there.
TEST_F(HiDpiCanvasTest, AClickPaintsUnderThePointerWhateverTheView) {
  struct Case {
    int zoom;
    double rot;
    bool flip_h, flip_v;
  };
  const Case cases[] = {{100, 0, false, false}, {33, 0, false, false}, {400, 0, false, false},
                        {100, 30, false, false}, {150, -90, true, false}, {66, 45, true, true}};
  for (const Case& c : cases) {
    const std::string what = std::to_string(c.zoom) + "% " + std::to_string(c.rot) + "deg " +
                             (c.flip_h ? "H" : "") + (c.flip_v ? "V" : "");
    PaintBlock(file_, RECT{0, 0, 400, 300}, kWhite);
    file_->SetViewSize(c.zoom);
    file_->SetSpindial(c.rot);
    file_->SetSidewend(c.flip_h);
    file_->SetTopwend(c.flip_v);
    CentreCanvas();
    QWidget* vp = view_->viewport();
    // Off the middle, so a mix-up of Qt and screen pixels shows.
    const QPoint pointer(vp->width() / 2 + 13, vp->height() / 2 + 7);
    QTest::mouseClick(vp, Qt::LeftButton, {}, pointer);
    ASSERT_TRUE(WaitForFrame(view_)) << what;

    const QPointF screen_at = QPointF(pointer) * Ratio();
    const cv::Point2d img = ImgAt(screen_at);
    TskPixel32 px{};
    file_->GetDrawImgPixel(int(img.x), int(img.y), &px);
    EXPECT_LT(px.r, 128) << what << " image point " << img.x << "," << img.y;
    const QImage screen = Screen();
    const QPoint sp(int(screen_at.x()), int(screen_at.y()));
    ASSERT_TRUE(screen.rect().contains(sp)) << what;
    EXPECT_LT(qRed(screen.pixel(sp)), 128) << what << " screen " << sp.x() << "," << sp.y();
  }
}

// The wheel keeps the image point under the pointer where it is.
TEST_F(HiDpiCanvasTest, WheelZoomKeepsThePointUnderThePointer) {
  file_->SetViewSize(100);
  CentreCanvas();
  QWidget* vp = view_->viewport();
  const QPointF pointer(vp->width() / 2 + 40, vp->height() / 2 + 30);
  const cv::Point2d before = ImgAt(pointer * Ratio());
  for (bool in : {true, true, false, false, false}) {
    view_->ZoomStep(in, pointer);
    const cv::Point2d after = ImgAt(pointer * Ratio());
    EXPECT_NEAR(after.x, before.x, 1.0) << "zoom " << file_->GetViewSize();
    EXPECT_NEAR(after.y, before.y, 1.0) << "zoom " << file_->GetViewSize();
  }
}

}  // namespace
