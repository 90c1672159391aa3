// Painting as a user does: the brush tool selected in the palette, a stroke
// with the mouse and with the pen, the frame from the drawing thread, one
// history entry, Ctrl+Z through the key hook, save and reopen.

#include <QMdiArea>
#include <QTabletEvent>
#include <QTest>

#include "CanvasView.h"
#include "CanvexUIDoc.h"
#include "ChildFrame.h"
#include "KeyHook.h"
#include "MainFrame.h"
#include "ToolPane.h"
#include "WhiteCanvasFixture.h"
#include "canvex/Canvex.h"
#include "canvex/IImgLayer.h"
#include "canvex/ImgFile.h"

namespace {

// The helpers take image coordinates and map them to the viewport at each call, so a test can
// change zoom or rotation and go on using the same image points. Input goes in as pointer events
// on the viewport. What came of it is read from the undo count, the document's pixels or the last
// frame, and a frame has to be waited for, since another thread draws it.
class PaintTest : public WhiteCanvasFixture {
 protected:
  QPoint Wnd(double x, double y) const { return ImgToWnd(*file_, x, y); }
  // The frame's pixel over an image point.
  QRgb FramePixel(double x, double y) const { return view_->LastFrame().pixel(Wnd(x, y)); }

  // Press at x 100, ten moves from 110 to 200, release at 200: the sampled x of 150 lies in the
  // middle of the stroke.
  void MouseStroke(double y) {
    QWidget* vp = view_->viewport();
    QTest::mousePress(vp, Qt::LeftButton, {}, Wnd(100, y));
    for (int x = 110; x <= 200; x += 10) QTest::mouseMove(vp, Wnd(x, y));
    QTest::mouseRelease(vp, Qt::LeftButton, {}, Wnd(200, y));
  }

};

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
  // Without this an empty palette would pass, as the loops would check nothing.
  EXPECT_TRUE(found);
}

TEST_F(PaintTest, MouseStrokePaintsOneHistoryEntryAndCtrlZUndoesIt) {
  const uint64_t undo_before = file_->GetUndoHandleSize();
  // The OR forces alpha to 255, so only the colour is compared with white.
  EXPECT_EQ(qRgb(255, 255, 255), FramePixel(150, 100) | 0xFF000000u);
  MouseStroke(100);
  EXPECT_EQ(file_->GetUndoHandleSize(), undo_before + 1);
  // A finished frame may still predate the stroke, so new ones are awaited until red drops from
  // white's 255 to below 128.
  ASSERT_TRUE(QTest::qWaitFor(
      [&] { return WaitForFrame(view_) && qRed(FramePixel(150, 100)) < 128; }, 5000));
  EXPECT_GT(qBlue(FramePixel(150, 100)), 200);
  EXPECT_EQ(FramePixel(150, 200) | 0xFF000000u, qRgb(255, 255, 255));  // away from the stroke

  KeyHookFilter hook;
  qApp->installEventFilter(&hook);
  QTest::keyClick(frame_->windowHandle(), Qt::Key_Z, Qt::ControlModifier);
  qApp->removeEventFilter(&hook);
  // The undo need not be done when the key click returns, so the count is polled first and the
  // repainted frame after it.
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
  // Read only after the second stroke has shown up in a frame, so paint from the earlier, light
  // stroke would be visible by now.
  EXPECT_EQ(FramePixel(150, 50) | 0xFF000000u, qRgb(255, 255, 255));
}

// Every layer's name and pixels, for comparing a document with its reopened copy.
struct LayerShot {
  std::string name;
  cv::Mat pixels;
};
std::vector<LayerShot> Layers(const ImgFile& file) {
  std::vector<LayerShot> out;
  const cv::Size size = file.GetImgSize();
  for (int i = 0; i < file.GetLayerSize(); ++i) {
    auto layer = file.GetLayerAtIndex(i);
    // One byte more than the name's size leaves room for a terminator; the resize below cuts it
    // off, so that names compare by their text alone.
    std::string name(layer->GetNameSize() + 1, '\0');
    layer->GetName(name.data());
    name.resize(layer->GetNameSize());
    // Zeroed, so pixels the copy leaves untouched are equal in both shots. The matrix is new on
    // each pass because copying a cv::Mat into the list shares its buffer.
    cv::Mat m = cv::Mat::zeros(size, CV_8UC4);
    layer->CopyLayerImage(&m, 0, 0, 0, 0, size.width, size.height, nullptr);
    out.push_back({name, m});
  }
  return out;
}

TEST_F(PaintTest, PaintedDocumentSurvivesSaveCloseAndReopenAsPvdAndPsd) {
  MouseStroke(100);
  ASSERT_TRUE(WaitForFrame(view_));
  const std::vector<LayerShot> painted = Layers(*file_);
  ASSERT_EQ(painted.size(), 1u);
  // at() takes the row first: this is x 150, y 100, on the stroke. Channel 0 is blue and 2 is red.
  const cv::Vec4b stroke = painted[0].pixels.at<cv::Vec4b>(100, 150);
  EXPECT_GT(stroke[0], 200);  // blue
  EXPECT_LT(stroke[2], 128);
  // Both copies are written before the document closes.
  for (const char* name : {"painted.pvd", "painted.psd"}) {
    ASSERT_TRUE(frame_->SaveDocumentAs(child_, dir_.File(name))) << name;
    EXPECT_FALSE(child_->GetDocument()->IsModified());
  }
  // The test's own reference goes first, then the window, whose deferred deletion is delivered by
  // hand; the count must reach zero so that the opens below start with no document left.
  file_.reset();
  child_->close();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  ASSERT_EQ(engine_->GetImgFileCount(), 0u);

  for (const char* name : {"painted.pvd", "painted.psd"}) {
    ChildFrame* again = frame_->OpenDocumentFile(dir_.File(name));
    ASSERT_NE(again, nullptr) << name;
    auto file = again->GetDocument()->GetImgFile();
    ASSERT_TRUE(WaitForFrame(again->GetView()));
    EXPECT_EQ(file->GetImgSize(), cv::Size(400, 300)) << name;
    const std::vector<LayerShot> reopened = Layers(*file);
    ASSERT_EQ(reopened.size(), painted.size()) << name;
    for (size_t i = 0; i < painted.size(); ++i) {
      EXPECT_EQ(reopened[i].name, painted[i].name) << name;
      // NORM_INF is the largest difference in any channel, so 0.0 demands identical pixels from
      // both formats.
      EXPECT_EQ(cv::norm(reopened[i].pixels, painted[i].pixels, cv::NORM_INF), 0.0)
          << name << " layer " << i;
    }
    // The reopened window shows the stroke.
    const QRgb shown = again->GetView()->LastFrame().pixel(ImgToWnd(*file, 150, 100));
    EXPECT_LT(qRed(shown), 128) << name;
    file.reset();
    again->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
  // The window it pointed to was closed above.
  child_ = nullptr;
}

// Zoomed, rotated and mirrored, the brush paints the image point under the
// cursor, and the frame shows the paint there.
TEST_F(PaintTest, StrokeLandsUnderTheCursorWhateverTheViewState) {
  struct Case {
    int zoom;
    double rot;
    bool flip_h, flip_v;
  };
  const Case cases[] = {{200, 0, false, false}, {50, 30, false, false}, {150, -90, true, false},
                        {100, 45, true, true}, {66, 180, false, true}};
  // Each case paints its own row, 30, 80, 130, 180 and 230, in the same document. The unpainted
  // check 20 below, at 50 for the first, falls between two rows.
  double y = 30;
  for (const Case& c : cases) {
    file_->SetViewSize(c.zoom);
    file_->SetSpindial(c.rot);
    file_->SetSidewend(c.flip_h);
    file_->SetTopwend(c.flip_v);
    // Centred after the view state is set, since the check below needs both stroke ends inside the
    // viewport.
    CentreCanvas();
    QCoreApplication::processEvents();
    QWidget* vp = view_->viewport();
    ASSERT_TRUE(vp->rect().contains(Wnd(120, y)) && vp->rect().contains(Wnd(180, y)))
        << c.zoom << " " << c.rot << ": " << Wnd(120, y).x() << "," << Wnd(120, y).y();
    // A short horizontal stroke in image space, from x 120 to 180.
    QTest::mousePress(vp, Qt::LeftButton, {}, Wnd(120, y));
    for (int x = 130; x <= 180; x += 10) QTest::mouseMove(vp, Wnd(x, y));
    QTest::mouseRelease(vp, Qt::LeftButton, {}, Wnd(180, y));
    ASSERT_TRUE(WaitForFrame(view_));
    // The document's pixel shows where the paint landed, whatever the view; the frame's pixel,
    // checked last, shows that the drawing maps it back under the cursor.
    TskPixel32 on{}, off{};
    file_->GetDrawImgPixel(150, static_cast<int>(y), &on);
    file_->GetDrawImgPixel(150, static_cast<int>(y) + 20, &off);
    EXPECT_LT(on.r, 128) << c.zoom << " " << c.rot;
    EXPECT_EQ(off.value, 0xFFFFFFFFu) << c.zoom << " " << c.rot;
    EXPECT_LT(qRed(FramePixel(150, y)), 128) << c.zoom << " " << c.rot;
    y += 50;
  }
}

}  // namespace
