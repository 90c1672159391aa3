// Painting as a user does: the brush tool selected in the palette, a stroke
// with the mouse and with the pen, the frame from the drawing thread, one
// history entry, Ctrl+Z through the key hook, save and reopen.

#include <QMdiArea>
#include <QTabletEvent>
#include <QTest>

#include "CanvasView.h"
#include "CanvexUIDoc.h"
#include "ChildFrame.h"
#include "GuiFixture.h"
#include "KeyHook.h"
#include "MainFrame.h"
#include "ToolPane.h"
#include "canvex/CXEMBrush.h"
#include "canvex/Canvex.h"
#include "canvex/ImgFile.h"

namespace {

class PaintTest : public GuiFixture {
 protected:
  void SetUp() override {
    GuiFixture::SetUp();
    if (HasFatalFailure()) return;
    ink_ = engine_->GetCXToolFromName("Inkstroke");
    if (ink_ == nullptr) GTEST_SKIP() << "the brush tool plug-in is not built";
    engine_->SetSelectTool(ink_);
    // A hard round brush of radius 4.
    ASSERT_GE(engine_->GetSelectBrushGroupIndex(), 0);
    auto brush = CreateCXEMBrush();
    brush->SetOrgRadius(4);
    brush->SetRadius(4);
    brush->SetHardness(100);
    brush->SetInterval(25);
    brush->SetMinAlpha(0);
    brush->SetMinRadius(0);
    engine_->AddBrush(brush);
    engine_->SetSelectBrush(engine_->GetBrushSize() - 1);
    engine_->SetSelectFGColor(tskPixel32(255, 0, 0, 255));  // blue
    child_ = NewWhiteDocument(400, 300);
    ASSERT_NE(child_, nullptr);
    file_ = child_->GetDocument()->GetImgFile();
    view_ = child_->GetView();
    ASSERT_TRUE(WaitForFrame(view_));
  }
  void TearDown() override {
    file_.reset();
    GuiFixture::TearDown();
  }

  QPoint Wnd(double x, double y) const {
    const cv::Point2d in(x, y);
    cv::Point2d out;
    file_->ConvertPosImgToWnd(&in, &out, 1);
    return QPoint(qRound(out.x), qRound(out.y));
  }
  // The frame's pixel over an image point.
  QRgb FramePixel(double x, double y) const { return view_->LastFrame().pixel(Wnd(x, y)); }

  void MouseStroke(double y) {
    QWidget* vp = view_->viewport();
    QTest::mousePress(vp, Qt::LeftButton, {}, Wnd(100, y));
    for (int x = 110; x <= 200; x += 10) QTest::mouseMove(vp, Wnd(x, y));
    QTest::mouseRelease(vp, Qt::LeftButton, {}, Wnd(200, y));
  }

  ICXTool* ink_ = nullptr;
  ChildFrame* child_ = nullptr;
  std::shared_ptr<ImgFile> file_;
  CanvasView* view_ = nullptr;
};

const QPointingDevice* Pen() {
  static const QPointingDevice pen("paint pen", 4343, QInputDevice::DeviceType::Stylus,
                                   QPointingDevice::PointerType::Pen,
                                   QInputDevice::Capability::Position | QInputDevice::Capability::Pressure,
                                   1, 3);
  return &pen;
}

void SendTablet(QWidget* w, QEvent::Type type, QPoint pos, double pressure) {
  QTabletEvent ev(type, Pen(), QPointF(pos), w->mapToGlobal(QPointF(pos)), pressure, 0, 0, 0, 0, 0,
                  Qt::NoModifier, Qt::LeftButton,
                  type == QEvent::TabletRelease ? Qt::NoButton : Qt::LeftButton);
  QApplication::sendEvent(w, &ev);
}

TEST_F(PaintTest, PaletteShowsTheSelectedBrushTool) {
  bool found = false;
  for (ToolPanel* panel : frame_->GetToolPane()->Frame()->Panels()) {
    for (const auto& b : panel->Buttons()) {
      if (b.tool == ink_) {
        found = true;
        EXPECT_EQ(b.state, 2);
      } else {
        EXPECT_NE(b.state, 2);
      }
    }
  }
  EXPECT_TRUE(found);
}

TEST_F(PaintTest, MouseStrokePaintsOneHistoryEntryAndCtrlZUndoesIt) {
  const uint64_t undo_before = file_->GetUndoHandleSize();
  EXPECT_EQ(qRgb(255, 255, 255), FramePixel(150, 100) | 0xFF000000u);
  MouseStroke(100);
  EXPECT_EQ(file_->GetUndoHandleSize(), undo_before + 1);
  ASSERT_TRUE(QTest::qWaitFor(
      [&] { return WaitForFrame(view_) && qRed(FramePixel(150, 100)) < 128; }, 5000));
  EXPECT_GT(qBlue(FramePixel(150, 100)), 200);
  EXPECT_EQ(FramePixel(150, 200) | 0xFF000000u, qRgb(255, 255, 255));  // away from the stroke

  KeyHookFilter hook;
  qApp->installEventFilter(&hook);
  QTest::keyClick(frame_->windowHandle(), Qt::Key_Z, Qt::ControlModifier);
  qApp->removeEventFilter(&hook);
  ASSERT_TRUE(QTest::qWaitFor([&] { return file_->GetUndoHandleSize() == undo_before; }, 5000));
  ASSERT_TRUE(QTest::qWaitFor(
      [&] { return WaitForFrame(view_) && qRed(FramePixel(150, 100)) == 255; }, 5000));
}

TEST_F(PaintTest, PenPaintsOnlyWhenPressedHardEnough) {
  QWidget* vp = view_->viewport();
  const uint64_t undo_before = file_->GetUndoHandleSize();
  // 0.02 is a hovering pen: no stroke.
  SendTablet(vp, QEvent::TabletPress, Wnd(100, 50), 0.02);
  for (int x = 110; x <= 200; x += 10) SendTablet(vp, QEvent::TabletMove, Wnd(x, 50), 0.02);
  SendTablet(vp, QEvent::TabletRelease, Wnd(200, 50), 0.0);
  EXPECT_EQ(file_->GetUndoHandleSize(), undo_before);
  // 0.8 paints.
  SendTablet(vp, QEvent::TabletPress, Wnd(100, 150), 0.8);
  for (int x = 110; x <= 200; x += 10) SendTablet(vp, QEvent::TabletMove, Wnd(x, 150), 0.8);
  SendTablet(vp, QEvent::TabletRelease, Wnd(200, 150), 0.0);
  EXPECT_EQ(file_->GetUndoHandleSize(), undo_before + 1);
  ASSERT_TRUE(QTest::qWaitFor(
      [&] { return WaitForFrame(view_) && qRed(FramePixel(150, 150)) < 200; }, 5000));
  EXPECT_EQ(FramePixel(150, 50) | 0xFF000000u, qRgb(255, 255, 255));
}

TEST_F(PaintTest, PaintedDocumentSurvivesSaveAndReopenAsPvdAndPsd) {
  MouseStroke(100);
  ASSERT_TRUE(WaitForFrame(view_));
  for (const char* name : {"painted.pvd", "painted.psd"}) {
    const std::string path = dir_.File(name);
    ASSERT_TRUE(frame_->SaveDocumentAs(child_, path)) << name;
    ChildFrame* again = frame_->OpenDocumentFile(path);
    ASSERT_NE(again, nullptr) << name;
    auto file = again->GetDocument()->GetImgFile();
    ASSERT_TRUE(WaitForFrame(again->GetView()));
    EXPECT_EQ(file->GetImgSize(), cv::Size(400, 300));
    EXPECT_EQ(file->GetLayerSize(), file_->GetLayerSize()) << name;
    for (const cv::Point p : {cv::Point(150, 100), cv::Point(150, 200), cv::Point(100, 100)}) {
      TskPixel32 a{}, b{};
      file_->GetDrawImgPixel(p.x, p.y, &a);
      file->GetDrawImgPixel(p.x, p.y, &b);
      EXPECT_EQ(a.value, b.value) << name << " at " << p;
    }
    again->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // The first document is active again for the next round.
    frame_->MdiArea()->setActiveSubWindow(child_);
  }
}

}  // namespace
