// The navigator as a painter uses it: the thumbnail following the edits, the
// red quadrilateral matching what the canvas shows at any zoom, turn and
// mirror, dragging it to move the view, the turn and mirror buttons keeping
// the canvas centre, and the zoom slider.

#include <algorithm>
#include <cmath>

#include <QApplication>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QWheelEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMessageBox>
#include <QSlider>
#include <QTest>

#include "CanvasView.h"
#include "CanvexUIDoc.h"
#include "ChildFrame.h"
#include "GuiFixture.h"
#include "MainFrame.h"
#include "WholeRedraw.h"
#include "canvex/Canvex.h"
#include "canvex/ImgFile.h"
#include "panes/CNavigatorWnd.h"
#include "panes/CPreviewFrame.h"
#include "panes/NavigatorGeometry.h"
#include "widgets/CEditSliderCtrl.h"
#include "widgets/CHoverBitmapButton.h"

namespace {

TEST(NavigatorGeometry, ThumbnailFitsThePreviewKeepingTheCanvasProportions) {
  struct Case {
    QSize preview, canvas, thumb;
    QPoint at;
  };
  const Case cases[] = {
      {{200, 150}, {2000, 1000}, {200, 100}, {0, 25}},  // wide: width first
      {{200, 150}, {1000, 2000}, {75, 150}, {62, 0}},   // tall: height first
      {{200, 150}, {100, 100}, {150, 150}, {25, 0}},    // square: height first
      {{200, 100}, {400, 300}, {133, 100}, {33, 0}},    // wide, but the height overflows
      {{100, 200}, {300, 400}, {100, 133}, {0, 33}},    // tall, but the width overflows
      {{200, 150}, {20000, 10}, {200, 1}, {0, 74}},     // a strip: still one pixel high
      {{200, 150}, {10, 20000}, {1, 150}, {99, 0}},     // and one pixel wide
      {{200, 150}, {0, 100}, {0, 0}, {100, 75}},        // no canvas: no thumbnail
      {{0, 150}, {100, 100}, {0, 0}, {0, 75}},          // no room
  };
  for (const Case& c : cases) {
    const QSize thumb = FitThumbnail(c.preview, c.canvas);
    EXPECT_EQ(thumb.isEmpty() ? QSize(0, 0) : thumb, c.thumb) << c.canvas.width() << "x" << c.canvas.height();
    EXPECT_EQ(ThumbnailOffset(c.preview, thumb.isEmpty() ? QSize(0, 0) : thumb), c.at);
  }
}

class NavigatorPaneTest : public GuiFixture {
 protected:
  void SetUp() override {
    GuiFixture::SetUp();
    if (HasFatalFailure()) return;
    pane_ = frame_->GetNavigatorWnd();
    ASSERT_NE(pane_, nullptr);
    pane_->show();
    pane_->setFloating(true);
    pane_->resize(260, 280);
    // A window smaller than the canvas at some zooms, so the quadrilateral lies on the thumbnail.
    frame_->resize(640, 480);
    preview_ = pane_->Preview();
    OpenDocument(400, 300);
  }
  void TearDown() override {
    file_.reset();
    GuiFixture::TearDown();
  }

  void OpenDocument(int w, int h) {
    child_ = NewWhiteDocument(w, h);
    ASSERT_NE(child_, nullptr);
    file_ = child_->GetDocument()->GetImgFile();
    view_ = child_->GetView();
    ASSERT_TRUE(WaitForFrame(view_));
    ASSERT_TRUE(WaitForThumbnail());
  }

  // A thumbnail sampled after every change made so far.
  bool WaitForThumbnail() {
    if (!WaitForFrame(view_)) return false;
    const unsigned long before = preview_->ThumbnailSerial();
    QMetaObject::invokeMethod(preview_, "RefreshThumbnail", Qt::QueuedConnection);
    return QTest::qWaitFor(
        [&] { return preview_->ThumbnailSerial() > before && !preview_->IsRefreshing(); }, 5000);
  }

  // The image point that the view turns, mirrors and zooms about: the one
  // under the middle of the window.
  cv::Point2d Pivot() const {
    const cv::Size d = file_->GetDisplaySize();
    const cv::Point2d mid(d.width / 2, d.height / 2);
    cv::Point2d img;
    file_->ConvertPosWndToImg(&mid, &img);
    return img;
  }
  ImgFile::ViewState State() const { return file_->GetViewState(); }

  void Click(CViewCtrlPane::ButtonId id) {
    CHoverBitmapButton* b = pane_->ViewCtrl()->Button(id);
    QTest::mouseClick(b, Qt::LeftButton, {}, b->rect().center());
  }

  CNavigatorWnd* pane_ = nullptr;
  CPreviewFrame* preview_ = nullptr;
  ChildFrame* child_ = nullptr;
  std::shared_ptr<ImgFile> file_;
  CanvasView* view_ = nullptr;
};

TEST_F(NavigatorPaneTest, QuadrilateralIsTheWindowSeenThroughTheViewAtAnyZoomTurnAndMirror) {
  struct Case {
    int zoom;
    double rot;
    bool flip_h, flip_v;
  };
  const Case cases[] = {{100, 0, false, false}, {50, 0, false, false},  {200, 45, false, false},
                        {25, 90, false, false}, {150, 135, true, false}, {400, 300, false, true},
                        {33, 200, true, true}};
  int edges_seen = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "zoom " << c.zoom << " rot " << c.rot << " flips " << c.flip_h << c.flip_v);
    file_->SetViewSize(c.zoom);
    file_->SetViewRot(c.rot);
    file_->SetViewFlipH(c.flip_h);
    file_->SetViewFlipV(c.flip_v);
    PushWholeRedraw(*file_);
    ASSERT_TRUE(WaitForThumbnail());
    const double scale = double(preview_->Thumbnail().width()) / file_->GetImgSize().width;
    const QPoint origin = preview_->ThumbnailOrigin();
    const std::array<QPoint, 4> quad = preview_->Quad();
    // Each corner, taken back from the thumbnail to the window, is the
    // window's own corner (within what the thumbnail's pixel holds).
    const cv::Size d = file_->GetDisplaySize();
    const cv::Point2d corners[4] = {{0, 0}, {d.width - 1.0, 0}, {d.width - 1.0, d.height - 1.0}, {0, d.height - 1.0}};
    const double slack = (c.zoom / 100.0) / scale * 1.5 + 1;
    for (int i = 0; i < 4; ++i) {
      const cv::Point2d img((quad[i].x() - origin.x()) / scale, (quad[i].y() - origin.y()) / scale);
      cv::Point2d wnd;
      file_->ConvertPosImgToWnd(&img, &wnd, 1);
      EXPECT_NEAR(wnd.x, corners[i].x, slack) << "corner " << i;
      EXPECT_NEAR(wnd.y, corners[i].y, slack) << "corner " << i;
    }
    // And the pane draws it in red: the middle of an edge inside the preview.
    const QImage shot = preview_->grab().toImage();
    for (int i = 0; i < 4; ++i) {
      const QPoint mid = (quad[i] + quad[(i + 1) % 4]) / 2;
      if (!preview_->rect().adjusted(2, 2, -2, -2).contains(mid)) continue;
      ++edges_seen;
      bool red = false;  // the pen is two pixels wide; corners are truncated
      for (int dy = -2; dy <= 2; ++dy) {
        for (int dx = -2; dx <= 2; ++dx) red = red || shot.pixel(mid + QPoint(dx, dy)) == qRgb(255, 0, 0);
      }
      EXPECT_TRUE(red) << "edge " << i << " at " << mid.x() << "," << mid.y();
    }
  }
  // Zoomed in, the window shows part of the canvas: its edges lie on the thumbnail.
  EXPECT_GE(edges_seen, 4);
}

TEST_F(NavigatorPaneTest, ThumbnailFollowsEditsAndTheActiveDocument) {
  const QImage before = preview_->Thumbnail();
  ASSERT_FALSE(before.isNull());
  const double scale = double(before.width()) / 400;
  const QPoint spot(int(200 * scale), int(150 * scale));
  EXPECT_EQ(before.pixel(spot), qRgb(255, 255, 255));
  const unsigned long serial = preview_->ThumbnailSerial();
  PaintBlock(file_, RECT{150, 100, 250, 200}, tskPixel32(0, 0, 255, 255));  // red
  view_->RequestFrame();
  // No poke of the pane's own: the document's cycle brings the new picture.
  ASSERT_EVENTUALLY(preview_->ThumbnailSerial() > serial && preview_->Thumbnail().pixel(spot) == qRgb(255, 0, 0));

  // Another document: its own picture and proportions.
  OpenDocument(100, 300);
  ASSERT_EVENTUALLY(preview_->File() == file_ && preview_->Thumbnail().height() > preview_->Thumbnail().width());
  EXPECT_EQ(preview_->Thumbnail().pixel(preview_->Thumbnail().width() / 2, preview_->Thumbnail().height() / 2),
            qRgb(255, 255, 255));
}

TEST_F(NavigatorPaneTest, DraggingTheQuadrilateralMovesTheViewAndTheCanvasRedraws) {
  file_->SetViewSize(200);
  PushWholeRedraw(*file_);
  ASSERT_TRUE(WaitForThumbnail());
  const double scale = preview_->Scale();
  ASSERT_GT(scale, 0);
  std::array<QPoint, 4> quad = preview_->Quad();
  const QPoint inside = (quad[0] + quad[2]) / 2;
  cv::Point2d pos0;
  file_->GetViewPos(&pos0);
  const cv::Point2d pivot0 = Pivot();

  // A press outside the quadrilateral's box does nothing.
  QTest::mousePress(preview_, Qt::LeftButton, {}, QPoint(1, 1));
  EXPECT_FALSE(preview_->IsDragging());
  QTest::mouseMove(preview_, QPoint(11, 1));
  QTest::mouseRelease(preview_, Qt::LeftButton, {}, QPoint(11, 1));
  cv::Point2d pos;
  file_->GetViewPos(&pos);
  EXPECT_EQ(pos, pos0);

  const unsigned long frames = view_->FrameSerial();
  QTest::mousePress(preview_, Qt::LeftButton, {}, inside);
  EXPECT_TRUE(preview_->IsDragging());
  QTest::mouseMove(preview_, inside + QPoint(10, 0));
  QTest::mouseMove(preview_, inside + QPoint(10, 5));
  QTest::mouseRelease(preview_, Qt::LeftButton, {}, inside + QPoint(10, 5));
  EXPECT_FALSE(preview_->IsDragging());
  file_->GetViewPos(&pos);
  EXPECT_NEAR(pos.x, pos0.x - 10 / scale, 1e-9);
  EXPECT_NEAR(pos.y, pos0.y - 5 / scale, 1e-9);
  // The middle of the window now shows what lay under the new place of the quadrilateral.
  EXPECT_NEAR(Pivot().x, pivot0.x + 10 / scale, 1e-6);
  EXPECT_NEAR(Pivot().y, pivot0.y + 5 / scale, 1e-6);
  const std::array<QPoint, 4> moved = preview_->Quad();
  for (int i = 0; i < 4; ++i) {
    EXPECT_NEAR(moved[i].x(), quad[i].x() + 10, 1);
    EXPECT_NEAR(moved[i].y(), quad[i].y() + 5, 1);
  }
  // The canvas drew a frame at the new position without being asked.
  ASSERT_EVENTUALLY(view_->FrameSerial() > frames);
}

// Zoomed far into a large canvas the window covers less than a thumbnail
// pixel: the frame still shows where the view is, and can be dragged.
TEST_F(NavigatorPaneTest, FrameUnderAThumbnailPixelStillShowsAndDrags) {
  OpenDocument(8000, 100);
  file_->SetViewSize(3200);
  PushWholeRedraw(*file_);
  ASSERT_TRUE(WaitForThumbnail());
  const double scale = double(preview_->ThumbnailSize().width()) / 8000;
  const cv::Size d = file_->GetDisplaySize();
  ASSERT_LT(d.width / 32.0 * scale, 1.0);  // the window, on the thumbnail
  const cv::Point2d pivot = Pivot();
  const QPoint centre = preview_->ThumbnailOrigin() + QPoint(int(pivot.x * scale), int(pivot.y * scale));

  const std::array<QPoint, 4> quad = preview_->Quad();
  const auto [left, right] = std::minmax({quad[0].x(), quad[1].x(), quad[2].x(), quad[3].x()});
  const auto [top, bottom] = std::minmax({quad[0].y(), quad[1].y(), quad[2].y(), quad[3].y()});
  EXPECT_GE(right - left, 4);
  EXPECT_GE(bottom - top, 4);
  EXPECT_NEAR((left + right) / 2, centre.x(), 2);
  EXPECT_NEAR((top + bottom) / 2, centre.y(), 2);
  const QImage shot = preview_->grab().toImage();
  int red = 0;
  for (int y = top - 1; y <= bottom + 1; ++y)
    for (int x = left - 1; x <= right + 1; ++x) red += shot.pixel(x, y) == qRgb(255, 0, 0);
  EXPECT_GE(red, 8);

  cv::Point2d pos0;
  file_->GetViewPos(&pos0);
  QTest::mousePress(preview_, Qt::LeftButton, {}, centre);
  EXPECT_TRUE(preview_->IsDragging());
  QTest::mouseMove(preview_, centre + QPoint(-20, 0));
  QTest::mouseRelease(preview_, Qt::LeftButton, {}, centre + QPoint(-20, 0));
  cv::Point2d pos;
  file_->GetViewPos(&pos);
  EXPECT_NEAR(pos.x, pos0.x + 20 / scale, 1e-6);
}

// A canvas thousands of times wider than high: its thumbnail is a line one
// pixel high, with the frame on it, and dragging the frame moves the view.
TEST_F(NavigatorPaneTest, CanvasFarWiderThanHighStillShowsAndDrags) {
  OpenDocument(20000, 10);
  ASSERT_FALSE(preview_->Thumbnail().isNull());
  EXPECT_EQ(preview_->ThumbnailSize(), QSize(preview_->width(), 1));
  const std::array<QPoint, 4> quad = preview_->Quad();
  const QPoint inside = (quad[0] + quad[2]) / 2;
  const QImage shot = preview_->grab().toImage();
  int red = 0;
  for (int y = inside.y() - 4; y <= inside.y() + 4; ++y)
    for (int x = 0; x < shot.width(); ++x) red += shot.pixel(x, y) == qRgb(255, 0, 0);
  EXPECT_GE(red, 8);

  cv::Point2d pos0;
  file_->GetViewPos(&pos0);
  QTest::mousePress(preview_, Qt::LeftButton, {}, inside);
  ASSERT_TRUE(preview_->IsDragging());
  QTest::mouseMove(preview_, inside + QPoint(30, 0));
  QTest::mouseRelease(preview_, Qt::LeftButton, {}, inside + QPoint(30, 0));
  cv::Point2d pos;
  file_->GetViewPos(&pos);
  EXPECT_NEAR(pos.x, pos0.x - 30 / preview_->Scale(), 1e-6);
}

TEST_F(NavigatorPaneTest, TurningAndMirroringKeepTheCanvasCentreAndComeBackToTheStart) {
  PaintBlock(file_, RECT{220, 80, 300, 120}, tskPixel32(255, 0, 0, 255));  // blue, off centre, so turns show
  ASSERT_TRUE(WaitForFrame(view_));
  const QImage start_frame = view_->LastFrame();
  const ImgFile::ViewState start = State();
  const cv::Point2d pivot = Pivot();

  auto expect_back_at_start = [&](const char* what) {
    const ImgFile::ViewState now = State();
    for (int r = 0; r < 3; ++r) {
      for (int c = 0; c < 3; ++c) EXPECT_NEAR(now.matrix(r, c), start.matrix(r, c), 1e-9) << what;
    }
    ASSERT_TRUE(WaitForFrame(view_));
    EXPECT_EQ(view_->LastFrame(), start_frame) << what;
  };

  // Eight turns each way: 45 degrees a step, the centre stays put, the
  // canvas redraws at each.
  for (auto [id, step] : {std::pair{CViewCtrlPane::kTurnLeft, 45}, std::pair{CViewCtrlPane::kTurnRight, -45}}) {
    QImage last = start_frame;
    for (int i = 1; i <= 8; ++i) {
      Click(id);
      const double want = std::fmod(step * i + 720.0, 360.0);
      EXPECT_NEAR(std::fmod(file_->GetSpindial(), 360.0), want, 1e-9) << "turn " << i;
      EXPECT_NEAR(Pivot().x, pivot.x, 1e-6);
      EXPECT_NEAR(Pivot().y, pivot.y, 1e-6);
      ASSERT_TRUE(WaitForFrame(view_));
      if (i < 8) {
        EXPECT_NE(view_->LastFrame(), last) << "turn " << i << " did not redraw the canvas";
      }
      last = view_->LastFrame();
    }
    expect_back_at_start(step > 0 ? "eight left turns" : "eight right turns");
  }

  for (auto id : {CViewCtrlPane::kMirrorH, CViewCtrlPane::kMirrorV}) {
    Click(id);
    EXPECT_TRUE(pane_->ViewCtrl()->Button(id)->IsCheckedState());
    EXPECT_TRUE(id == CViewCtrlPane::kMirrorH ? file_->IsSidewend() : file_->IsTopwend());
    EXPECT_NEAR(Pivot().x, pivot.x, 1e-6);
    EXPECT_NEAR(Pivot().y, pivot.y, 1e-6);
    ASSERT_TRUE(WaitForFrame(view_));
    EXPECT_NE(view_->LastFrame(), start_frame);
    Click(id);
    EXPECT_FALSE(pane_->ViewCtrl()->Button(id)->IsCheckedState());
    expect_back_at_start(id == CViewCtrlPane::kMirrorH ? "mirrored left-right twice" : "mirrored top-bottom twice");
  }

  // A turn from between the steps lands on the next multiple of 45.
  struct Turn {
    double from;
    CViewCtrlPane::ButtonId id;
    double to;
  };
  for (const Turn& t : {Turn{100, CViewCtrlPane::kTurnLeft, 135}, Turn{100, CViewCtrlPane::kTurnRight, 45},
                        Turn{0, CViewCtrlPane::kTurnRight, 315}}) {
    file_->SetViewRot(t.from);
    Click(t.id);
    EXPECT_DOUBLE_EQ(file_->GetSpindial(), t.to) << "from " << t.from;
  }

  // A mirror turned on elsewhere (the mirror command) shows on its button.
  file_->SetViewFlipV(true);
  EXPECT_TRUE(pane_->ViewCtrl()->Button(CViewCtrlPane::kMirrorV)->IsCheckedState());
}

TEST_F(NavigatorPaneTest, ZoomSliderSetsTheZoomAndFollowsIt) {
  CEditSliderCtrl* zoom = pane_->ZoomCtrl()->Slider();
  EXPECT_EQ(zoom->GetValue(), file_->GetViewSize());
  const cv::Point2d pivot = Pivot();
  // The slider's ends as a user reaches them: the keys, and a number typed past the end.
  struct End {
    Qt::Key key;
    const char* typed;
    int want;
  };
  for (const End& e : {End{Qt::Key_End, nullptr, 3200}, End{Qt::Key_Home, nullptr, 1},
                       End{Qt::Key_unknown, "5000", 3200}, End{Qt::Key_unknown, "0", 1}}) {
    const unsigned long frames = view_->FrameSerial();
    if (e.typed) {
      zoom->NumberBox()->selectAll();
      QTest::keyClicks(zoom->NumberBox(), e.typed);
      QTest::keyClick(zoom->NumberBox(), Qt::Key_Return);
    } else {
      zoom->Slider()->setFocus();
      QTest::keyClick(zoom->Slider(), e.key);
    }
    EXPECT_EQ(file_->GetViewSize(), e.want) << (e.typed ? e.typed : "key");
    EXPECT_EQ(zoom->GetValue(), e.want);
    EXPECT_NEAR(Pivot().x, pivot.x, 1e-6);
    EXPECT_NEAR(Pivot().y, pivot.y, 1e-6);
    ASSERT_EVENTUALLY(view_->FrameSerial() > frames);
  }
  // A zoom set by the canvas (the wheel) moves the slider.
  view_->ZoomStep(true, QPointF(10, 10));
  EXPECT_EQ(file_->GetViewSize(), 2);
  EXPECT_EQ(zoom->GetValue(), 2);
  // A wheel turn over the pane zooms the canvas one step, about its centre.
  const cv::Point2d middle = Pivot();
  const QPointF at(preview_->width() / 2.0, preview_->height() / 2.0);
  QWheelEvent up(at, preview_->mapToGlobal(at), QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier,
                 Qt::NoScrollPhase, false);
  QApplication::sendEvent(preview_, &up);
  EXPECT_EQ(file_->GetViewSize(), 3);
  EXPECT_EQ(zoom->GetValue(), 3);
  EXPECT_NEAR(Pivot().x, middle.x, 1e-3);
  EXPECT_NEAR(Pivot().y, middle.y, 1e-3);
}

// With no document the zoom control shows no number and no handle position
// (not the closed document's) and takes none, as the buttons and the preview
// do nothing; the next document shows its own zoom.
TEST_F(NavigatorPaneTest, ZoomShowsNothingOnceTheLastDocumentCloses) {
  CEditSliderCtrl* zoom = pane_->ZoomCtrl()->Slider();
  file_->SetViewSize(250);
  EXPECT_EQ(zoom->NumberBox()->text(), "250");
  EXPECT_TRUE(zoom->isEnabled());
  frame_->m_AskSaveChanges = [](const QString&) { return int(QMessageBox::Discard); };
  file_.reset();
  ASSERT_TRUE(child_->close());
  ASSERT_EVENTUALLY(engine_->GetActiveFile() == nullptr);
  EXPECT_EVENTUALLY(zoom->NumberBox()->text().isEmpty());
  EXPECT_FALSE(zoom->isEnabled());
  // Nor does the handle stay at the closed document's zoom: it rests at the start.
  EXPECT_EQ(zoom->Slider()->value(), zoom->Slider()->minimum());

  OpenDocument(200, 100);
  EXPECT_EVENTUALLY(zoom->isEnabled());
  EXPECT_EQ(zoom->NumberBox()->text(), QString::number(file_->GetViewSize()));
  EXPECT_EQ(zoom->GetValue(), file_->GetViewSize());
}

TEST_F(NavigatorPaneTest, ZoomLabelShowsItsWholeTextFromTheFirstLayout) {
  // A control laid out once, as the pane is when the program opens.
  CFileSizeScroll fresh(engine_.get(), nullptr);
  fresh.resize(258, 40);
  fresh.show();
  const QLabel* label = fresh.Slider()->Label();
  ASSERT_EVENTUALLY(label->isVisible());
  EXPECT_GE(label->width(), QFontMetrics(label->font()).horizontalAdvance(label->text()));
}

TEST_F(NavigatorPaneTest, ScreenshotOfThePane) {
  PaintBlock(file_, RECT{150, 100, 250, 200}, tskPixel32(0, 0, 255, 255));
  file_->SetViewSize(200);
  file_->SetViewRot(45);
  PushWholeRedraw(*file_);
  ASSERT_TRUE(WaitForThumbnail());
  EXPECT_TRUE(SaveScreenshot(pane_->grab().toImage(), "CNavigatorWnd"));
}

}  // namespace
