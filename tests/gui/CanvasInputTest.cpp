// The canvas view end to end: a new document, its frames from the drawing
// thread, mouse and pen input as the engine receives it, wheel zoom, saving,
// reopening and closing.

#include <cmath>
#include <filesystem>
#include <numbers>

#include <QApplication>
#include <QMdiArea>
#include <QPointingDevice>
#include <QTabletEvent>
#include <QTest>
#include <QWheelEvent>

#include "CanvasView.h"
#include "CanvexUIDoc.h"
#include "ChildFrame.h"
#include "GuiFixture.h"
#include "MainFrame.h"
#include "canvex/CXEventCapture.h"
#include "canvex/Canvex.h"
#include "canvex/ImgFile.h"
#include "panes/CNavigatorWnd.h"

namespace {

using CanvasTest = GuiFixture;

std::vector<CapturedEvent> Only(const std::vector<CapturedEvent>& all, int id) {
  std::vector<CapturedEvent> out;
  for (const auto& e : all) {
    if (e.id == id) out.push_back(e);
  }
  return out;
}

TEST_F(CanvasTest, NewDocumentShowsWhiteCanvasFromTheDrawingThread) {
  ChildFrame* child = NewWhiteDocument(400, 300);
  ASSERT_NE(child, nullptr);
  auto file = child->GetDocument()->GetImgFile();
  EXPECT_EQ(file->GetImgSize(), cv::Size(400, 300));
  EXPECT_EQ(engine_->GetActiveFile(), file);
  CanvasView* view = child->GetView();
  ASSERT_TRUE(WaitForFrame(view));
  const QImage& frame = view->LastFrame();
  EXPECT_EQ(frame.format(), QImage::Format_RGB32);
  EXPECT_EQ(frame.size(), view->viewport()->size());
  // The document's middle, where the view state puts it.
  const cv::Point2d in(200, 150);
  cv::Point2d at;
  file->ConvertPosImgToWnd(&in, &at, 1);
  ASSERT_TRUE(QRect(QPoint(0, 0), frame.size()).contains(QPoint(int(at.x), int(at.y))));
  const QRgb centre = frame.pixel(int(at.x), int(at.y));
  EXPECT_EQ(qAlpha(centre), 255);
  EXPECT_EQ(qRed(centre), 255);
  EXPECT_EQ(qGreen(centre), 255);
  EXPECT_EQ(qBlue(centre), 255);
  // Outside the document (the view's corner, whatever the panes leave the
  // view): the opaque background, not black.
  const cv::Point2d corner(frame.width() - 1, frame.height() - 1);
  cv::Point2d corner_img;
  file->ConvertPosWndToImg(&corner, &corner_img);
  ASSERT_TRUE(corner_img.x >= 400 || corner_img.y >= 300);
  const QRgb bg = frame.pixel(frame.width() - 1, frame.height() - 1);
  EXPECT_EQ(qAlpha(bg), 255);
  EXPECT_GT(qGreen(bg), 0);
}

TEST_F(CanvasTest, MouseStrokeReachesTheEngine) {
  ChildFrame* child = NewWhiteDocument(400, 300);
  ASSERT_NE(child, nullptr);
  QWidget* vp = child->GetView()->viewport();
  const std::string capture = dir_.File("mouse.cap");
  ASSERT_TRUE(engine_->StartEventCapture(capture.c_str()));
  QTest::mousePress(vp, Qt::LeftButton, {}, QPoint(100, 100));
  for (int i = 1; i <= 5; ++i) QTest::mouseMove(vp, QPoint(100 + 10 * i, 100 + 5 * i));
  QTest::mouseRelease(vp, Qt::LeftButton, {}, QPoint(150, 125));
  engine_->EndEventCapture();

  const auto all = ReadCapture(capture);
  const auto downs = Only(all, CX_CAPTURE_LBUTTON_DOWN);
  const auto drags = Only(all, CX_CAPTURE_LDRAG);
  const auto ups = Only(all, CX_CAPTURE_LBUTTON_UP);
  ASSERT_EQ(tool_.calls.size(), 7u);
  EXPECT_EQ(tool_.calls.front().kind, 'd');
  EXPECT_EQ(tool_.calls.back().kind, 'u');
  EXPECT_DOUBLE_EQ(tool_.calls[3].data.x, 130);
  ASSERT_EQ(downs.size(), 1u);
  ASSERT_EQ(ups.size(), 1u);
  EXPECT_EQ(drags.size(), 5u);
  EXPECT_DOUBLE_EQ(downs[0].x, 100);
  EXPECT_DOUBLE_EQ(downs[0].y, 100);
  for (const auto& e : all) {
    if (e.id > CX_CAPTURE_LBUTTON_UP) continue;
    EXPECT_DOUBLE_EQ(e.p, 1.0);
    EXPECT_DOUBLE_EQ(e.azimuth, 0.0);
    EXPECT_DOUBLE_EQ(e.altitude, std::numbers::pi / 2);
    EXPECT_GE(e.random, 0.0);
    EXPECT_LT(e.random, 1.0);
  }
  EXPECT_TRUE(WaitForFrame(child->GetView()));
}

TEST_F(CanvasTest, PenStrokeWithPressureAndMouseIgnoredInProximity) {
  ChildFrame* child = NewWhiteDocument(400, 300);
  ASSERT_NE(child, nullptr);
  QWidget* vp = child->GetView()->viewport();
  const std::string capture = dir_.File("pen.cap");
  ASSERT_TRUE(engine_->StartEventCapture(capture.c_str()));
  // Every tablet event is taken, light, outside or not: none comes back as a
  // mouse event of Qt's making.
  EXPECT_TRUE(SendProximity(vp, QEvent::TabletEnterProximity));
  // The mouse is ignored while the pen is near.
  QTest::mousePress(vp, Qt::LeftButton, {}, QPoint(20, 20));
  QTest::mouseRelease(vp, Qt::LeftButton, {}, QPoint(20, 20));
  // Too light to press: nothing reaches the engine.
  EXPECT_TRUE(SendTablet(vp, QEvent::TabletPress, QPointF(50, 60), 0.02));
  EXPECT_TRUE(SendTablet(vp, QEvent::TabletMove, QPointF(55, 60), 0.8, 30, 0));
  EXPECT_TRUE(SendTablet(vp, QEvent::TabletMove, QPointF(60, 60), 0.8));
  // A pressed sample outside the view is dropped.
  EXPECT_TRUE(SendTablet(vp, QEvent::TabletMove, QPointF(-5, 60), 0.8));
  EXPECT_TRUE(SendTablet(vp, QEvent::TabletMove, QPointF(65, 60), 0.8));
  EXPECT_TRUE(SendTablet(vp, QEvent::TabletRelease, QPointF(65, 60), 0.0));
  EXPECT_TRUE(SendProximity(vp, QEvent::TabletLeaveProximity));
  QTest::mousePress(vp, Qt::LeftButton, {}, QPoint(30, 30));
  QTest::mouseRelease(vp, Qt::LeftButton, {}, QPoint(30, 30));
  engine_->EndEventCapture();

  const auto all = ReadCapture(capture);
  const auto downs = Only(all, CX_CAPTURE_LBUTTON_DOWN);
  const auto drags = Only(all, CX_CAPTURE_LDRAG);
  const auto ups = Only(all, CX_CAPTURE_LBUTTON_UP);
  ASSERT_EQ(downs.size(), 2u);  // the pen, then the mouse after the pen left
  ASSERT_EQ(drags.size(), 2u);
  ASSERT_EQ(ups.size(), 2u);
  EXPECT_DOUBLE_EQ(downs[0].x, 55);
  EXPECT_DOUBLE_EQ(downs[0].p, 0.8);
  // Tilted 30 degrees towards +x (the tablet's right): a quarter turn
  // clockwise from its top, altitude 60 degrees.
  EXPECT_NEAR(downs[0].azimuth, std::numbers::pi / 2, 1e-9);
  EXPECT_NEAR(downs[0].altitude, std::numbers::pi / 3, 1e-6);
  // Upright pen: azimuth 0, altitude pi/2.
  EXPECT_DOUBLE_EQ(drags[0].azimuth, 0.0);
  EXPECT_DOUBLE_EQ(drags[0].altitude, std::numbers::pi / 2);
  EXPECT_DOUBLE_EQ(drags[1].x, 65);
  EXPECT_DOUBLE_EQ(downs[1].x, 30);
  EXPECT_DOUBLE_EQ(downs[1].p, 1.0);
}

TEST_F(CanvasTest, WheelZoomsOneStepPerTurn) {
  ChildFrame* child = NewWhiteDocument(400, 300);
  ASSERT_NE(child, nullptr);
  auto file = child->GetDocument()->GetImgFile();
  QWidget* vp = child->GetView()->viewport();
  auto wheel = [&](int delta) {
    QWheelEvent ev(QPointF(50, 50), vp->mapToGlobal(QPointF(50, 50)), QPoint(), QPoint(0, delta),
                   Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(vp, &ev);
  };
  file->SetViewSize(100);
  wheel(120);
  EXPECT_EQ(file->GetViewSize(), 150);
  wheel(1);
  EXPECT_EQ(file->GetViewSize(), 200);
  wheel(0);
  EXPECT_EQ(file->GetViewSize(), 150);
  wheel(-360);
  EXPECT_EQ(file->GetViewSize(), 100);
  EXPECT_TRUE(WaitForFrame(child->GetView()));
}

// Only the vertical wheel zooms, over the canvas and over the navigator: a
// wheel tilted sideways and a touchpad swipe's start and end (no delta) each
// zoomed out a step.
TEST_F(CanvasTest, SidewaysWheelAndEmptySwipeEventsLeaveTheZoom) {
  ChildFrame* child = NewWhiteDocument(400, 300);
  ASSERT_NE(child, nullptr);
  auto file = child->GetDocument()->GetImgFile();
  QWidget* preview = frame_->GetNavigatorWnd()->findChild<QWidget*>("CPreviewFrame");
  ASSERT_NE(preview, nullptr);
  struct Event {
    QPoint delta;
    Qt::ScrollPhase phase;
  };
  const Event ignored[] = {{{120, 0}, Qt::NoScrollPhase},
                           {{-120, 0}, Qt::NoScrollPhase},
                           {{0, 0}, Qt::ScrollBegin},
                           {{0, 0}, Qt::ScrollEnd}};
  for (QWidget* w : {child->GetView()->viewport(), preview}) {
    SCOPED_TRACE(w == preview ? "navigator" : "canvas");
    auto wheel = [w](QPoint delta, Qt::ScrollPhase phase) {
      QWheelEvent ev(QPointF(20, 20), w->mapToGlobal(QPointF(20, 20)), QPoint(), delta, Qt::NoButton,
                     Qt::NoModifier, phase, false);
      QApplication::sendEvent(w, &ev);
    };
    file->SetViewSize(100);
    for (const Event& e : ignored) {
      wheel(e.delta, e.phase);
      EXPECT_EQ(file->GetViewSize(), 100) << e.delta.x() << "," << e.delta.y() << " phase " << e.phase;
    }
    // The vertical wheel, even with a sideways part, still zooms.
    wheel(QPoint(30, 120), Qt::NoScrollPhase);
    EXPECT_EQ(file->GetViewSize(), 150);
  }
}

TEST_F(CanvasTest, SaveReopenAndClose) {
  ChildFrame* child = NewWhiteDocument(400, 300);
  ASSERT_NE(child, nullptr);
  ASSERT_TRUE(WaitForFrame(child->GetView()));
  EXPECT_TRUE(child->GetDocument()->IsModified());

  // A save that cannot be written leaves the document modified and untitled.
  EXPECT_FALSE(frame_->SaveDocumentAs(child, dir_.File("missing/folder/a.pvd")));
  EXPECT_TRUE(child->GetDocument()->IsModified());
  EXPECT_EQ(child->GetDocument()->GetPathName(), "");
  EXPECT_EQ(save_failures_.size(), 1);  // the user is told, once

  const std::string path = dir_.File("a.pvd");
  ASSERT_TRUE(frame_->SaveDocumentAs(child, path));
  EXPECT_FALSE(child->GetDocument()->IsModified());
  EXPECT_EQ(child->GetDocument()->GetTitle(), "a.pvd");
  EXPECT_TRUE(std::filesystem::exists(path));

  child->close();
  QCoreApplication::processEvents();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(frame_->MdiArea()->subWindowList().isEmpty());
  EXPECT_EQ(engine_->GetImgFileCount(), 0u);

  ChildFrame* reopened = frame_->OpenDocumentFile(path);
  ASSERT_NE(reopened, nullptr);
  auto file = reopened->GetDocument()->GetImgFile();
  EXPECT_EQ(file->GetImgSize(), cv::Size(400, 300));
  // The composed image, once the drawing thread has run a cycle.
  ASSERT_TRUE(WaitForFrame(reopened->GetView()));
  TskPixel32 px{};
  file->GetDrawImgPixel(200, 150, &px);
  EXPECT_EQ(px.value, 0xFFFFFFFFu);
}

TEST_F(CanvasTest, OpeningAMissingFileMakesNoWindow) {
  EXPECT_EQ(frame_->OpenDocumentFile(dir_.File("nothing.pvd")), nullptr);
  EXPECT_TRUE(frame_->MdiArea()->subWindowList().isEmpty());
}

}  // namespace
