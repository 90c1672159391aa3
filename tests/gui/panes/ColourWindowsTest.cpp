// The HSV circle and RGB slider panes through the real engine: picks set the
// foreground colour, the other pane follows exactly, hue survives greys,
// swap, the step boxes' ends, alpha, round trips and the next stroke.

#include <cmath>

#include <QDialog>
#include <QTest>
#include <QWindow>

#include "CanvasView.h"
#include "CanvexUIDoc.h"
#include "ChildFrame.h"
#include "GuiFixture.h"
#include "MainFrame.h"
#include "canvex/Canvex.h"
#include "canvex/ImgFile.h"
#include "panes/CHSVCircleWnd.h"
#include "panes/CRGBSliderWnd.h"

namespace {

constexpr double kPi = 3.14159265358979323846;
const TskPixel32 kRed = tskPixel32(0, 0, 255, 255);

// Counts the facade's foreground notices.
struct ColourNotices : CanvexEventListener {
  void OnChangeFGColor(TskPixel32 c) override {
    ++count;
    last = c;
  }
  int count = 0;
  TskPixel32 last{0};
};

class ColourWindowsTest : public GuiFixture {
 protected:
  void SetUp() override {
    GuiFixture::SetUp();
    if (HasFatalFailure()) return;
    hsv_ = frame_->GetHSVCircleWnd()->Frame();
    rgb_ = frame_->GetRGBSliderWnd()->Frame();
    Float(frame_->GetHSVCircleWnd(), 320, 340);
    if (HasFatalFailure()) return;
    Float(frame_->GetRGBSliderWnd(), 300, 130);
  }

  static void Float(QDockWidget* pane, int w, int h) {
    pane->setFloating(true);
    pane->show();
    pane->resize(w, h);
    ASSERT_EVENTUALLY(pane->widget()->width() > w / 2 && pane->widget()->height() > h / 2);
  }

  const HSVCircleGeometry& G() const { return hsv_->Geometry(); }
  // A point on the middle of the ring whose hue is `hue`.
  QPoint RingPoint(double hue) const {
    const double phi = hue / 180.0 * kPi - kPi;
    const double r = G().RingRadius() - 8;
    const QPoint c = G().RingCentre();
    return QPoint(c.x() + qRound(r * std::cos(phi)), c.y() - qRound(r * std::sin(phi)));
  }
  int Span() const { return G().SquareS1() - G().SquareS0(); }
  // The point of the square that picks S and V.
  QPoint SquarePoint(double s, double v) const {
    const QPoint o = G().circle.topLeft();
    return QPoint(o.x() + G().SquareS0() + qRound(s * Span()), o.y() + G().SquareS1() - qRound(v * Span()));
  }
  void Click(QPoint p) { QTest::mouseClick(hsv_, Qt::LeftButton, {}, p); }
  TskPixel32 Fg() const { return engine_->GetSelectFGColor(); }

  CHSVCircleFrame* hsv_ = nullptr;
  CRGBSliderFrame* rgb_ = nullptr;
};

TEST_F(ColourWindowsTest, RingPointsGiveTheirHue) {
  engine_->SetSelectFGColor(kRed);
  const QPoint c = G().RingCentre();
  const int r = static_cast<int>(G().RingRadius()) - 8;
  struct Case {
    QPoint at;
    double hue;
  };
  const Case cases[] = {
      {c + QPoint(-r, 0), 360}, {c + QPoint(0, r), 90}, {c + QPoint(r, 0), 180}, {c + QPoint(0, -r), 270},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.hue);
    Click(k.at);
    EXPECT_DOUBLE_EQ(hsv_->Hue(), k.hue);
    const TskPixel32 want = tskHSV2RGB(k.hue, 1, 1);
    EXPECT_EQ(Fg().value, want.value);
    EXPECT_EQ(rgb_->ShownColour().value, want.value);
    // The marker sits on the ring's middle at that hue.
    EXPECT_LE((hsv_->HueMarkerPos() - k.at).manhattanLength(), 2);
  }
}

TEST_F(ColourWindowsTest, SquareCornersAndDragsBeyondTheEdges) {
  engine_->SetSelectFGColor(kRed);
  const QPoint o = G().circle.topLeft();
  const int s0 = G().SquareS0(), s1 = G().SquareS1(), span = Span();
  ASSERT_GT(span, 100);
  Click(o + QPoint(s0, s0));
  EXPECT_EQ(hsv_->Saturation(), 0);
  EXPECT_EQ(hsv_->Value(), 1);
  EXPECT_EQ(Fg().value, 0xFFFFFFFFu);
  Click(o + QPoint(s1, s1));
  EXPECT_EQ(hsv_->Saturation(), 1);
  EXPECT_EQ(hsv_->Value(), 0);
  EXPECT_EQ(Fg().value, 0xFF000000u);

  struct Drag {
    QPoint to;
    double s, v;
  };
  const double edge = (span - 1) / double(span);
  const Drag drags[] = {
      {QPoint(2000, 2000), edge, 0}, {QPoint(-2000, -2000), 0, edge},
      {QPoint(2000, -2000), edge, edge}, {QPoint(-2000, 2000), 0, 0},
  };
  for (const Drag& d : drags) {
    SCOPED_TRACE(testing::Message() << d.to.x() << "," << d.to.y());
    const QPoint mid = SquarePoint(0.5, 0.5);
    QTest::mousePress(hsv_, Qt::LeftButton, {}, mid);
    QTest::mouseMove(hsv_, mid + d.to);
    EXPECT_DOUBLE_EQ(hsv_->Saturation(), d.s);
    EXPECT_DOUBLE_EQ(hsv_->Value(), d.v);
    EXPECT_EQ(Fg().value, tskHSV2RGB(hsv_->Hue(), d.s, d.v).value);
    // Let go outside: the last drag step stands.
    QTest::mouseRelease(hsv_, Qt::LeftButton, {}, mid + d.to);
    EXPECT_DOUBLE_EQ(hsv_->Saturation(), d.s);
    EXPECT_EQ(rgb_->ShownColour().value, Fg().value);
  }
}

TEST_F(ColourWindowsTest, ClickingThePicturePicksTheColourShownThere) {
  engine_->SetSelectFGColor(kRed);
  const QPoint c = G().RingCentre();
  const int r = static_cast<int>(G().RingRadius());
  struct Case {
    QPoint at;
    int tolerance;  // the square's pick area is two pixels wider than its picture
  };
  const Case cases[] = {
      {c + QPoint(-(r - 8), 0), 0},  {c + QPoint(0, r - 3), 0},     {c + QPoint(r - 14, 5), 0},
      {c + QPoint(-40, -(r - 10)), 0}, {SquarePoint(0.1, 0.9), 4},  {SquarePoint(0.9, 0.2), 4},
      {SquarePoint(0.5, 0.5), 4},    {SquarePoint(0.95, 0.95), 4},  {SquarePoint(0.05, 0.05), 4},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::Message() << k.at.x() << "," << k.at.y());
    const QColor shown = hsv_->grab().toImage().pixelColor(k.at);
    Click(k.at);
    EXPECT_NEAR(Fg().r, shown.red(), k.tolerance);
    EXPECT_NEAR(Fg().g, shown.green(), k.tolerance);
    EXPECT_NEAR(Fg().b, shown.blue(), k.tolerance);
  }
  // The markers are drawn where the last picks are: inverted pixels.
  const QImage shot = hsv_->grab().toImage();
  const QPoint m = hsv_->SquareMarkerPos();
  const TskPixel32 under = tskHSV2RGB(hsv_->Hue(), hsv_->Saturation(), hsv_->Value());
  const QColor ring = shot.pixelColor(m + QPoint(4, 0));
  EXPECT_NEAR(ring.red(), 255 - under.r, 16);
  EXPECT_NEAR(ring.green(), 255 - under.g, 16);
  EXPECT_NEAR(ring.blue(), 255 - under.b, 16);
}

TEST_F(ColourWindowsTest, DraggingOnTheRingUpdatesEverythingAtEachStep) {
  engine_->SetSelectFGColor(kRed);
  ColourNotices notices;
  engine_->AddEventListener(&notices);
  QTest::mousePress(hsv_, Qt::LeftButton, {}, RingPoint(10));
  for (double hue = 20; hue <= 350; hue += 30) {
    QTest::mouseMove(hsv_, RingPoint(hue));
    EXPECT_NEAR(hsv_->Hue(), hue, 1.0);
    EXPECT_EQ(Fg().value, tskHSV2RGB(hsv_->Hue(), 1, 1).value);
    EXPECT_EQ(rgb_->ShownColour().value, Fg().value);
    EXPECT_EQ(notices.last.value, Fg().value);
  }
  // Off the ring the drag still follows the direction from the centre.
  QTest::mouseMove(hsv_, G().RingCentre() + QPoint(0, 5));
  EXPECT_DOUBLE_EQ(hsv_->Hue(), 90);
  QTest::mouseRelease(hsv_, Qt::LeftButton, {}, G().RingCentre() + QPoint(0, 5));
  engine_->DeleteEventListener(&notices);
  EXPECT_EQ(notices.count, 14);  // the press, twelve moves on the ring, one off it; not the release
}

TEST_F(ColourWindowsTest, PicksRoundTripThroughTheOtherPaneWithinOneStep) {
  struct Pick {
    double hue, s, v;
  };
  const Pick picks[] = {
      {10, 1, 1}, {45, 0.8, 0.9}, {120, 0.5, 0.6}, {200, 0.3, 0.9}, {275, 0.9, 0.4}, {330, 0.6, 0.3},
  };
  const double hue_step = 360 / (2 * kPi * (G().RingRadius() - 8));  // one pixel along the ring
  for (const Pick& p : picks) {
    SCOPED_TRACE(p.hue);
    engine_->SetSelectFGColor(kRed);
    Click(RingPoint(p.hue));
    Click(SquarePoint(p.s, p.v));
    const TskPixel32 picked = Fg();
    // The RGB pane shows the picked colour exactly.
    EXPECT_EQ(rgb_->ShownColour().value, picked.value);
    EXPECT_EQ(picked.value, tskHSV2RGB(hsv_->Hue(), hsv_->Saturation(), hsv_->Value()).value);
    // A pane that only learns the colour (as after a restart) shows it
    // within a step of where it was picked.
    CHSVCircleFrame fresh(engine_.get(), nullptr);
    fresh.resize(hsv_->size());
    fresh.show();
    EXPECT_NEAR(fresh.Hue(), hsv_->Hue(), 2 * hue_step + 360.0 / 255 / (p.s * p.v));
    EXPECT_NEAR(fresh.Saturation(), hsv_->Saturation(), 1.5 / 255 / p.v);
    EXPECT_NEAR(fresh.Value(), hsv_->Value(), 0.5 / 255 + 1e-9);
    EXPECT_LE(std::abs(fresh.SquareMarkerPos().x() - hsv_->SquareMarkerPos().x()), 2);
    EXPECT_LE(std::abs(fresh.SquareMarkerPos().y() - hsv_->SquareMarkerPos().y()), 1);
  }
}

TEST_F(ColourWindowsTest, ColoursSetElsewhereReadBackIdentically) {
  const TskPixel32 colours[] = {
      tskPixel32(0, 0, 255, 255),   tskPixel32(12, 200, 34, 255), tskPixel32(250, 128, 7, 255),
      tskPixel32(1, 2, 3, 255),     tskPixel32(200, 100, 150, 255), tskPixel32(64, 64, 65, 255),
      tskPixel32(255, 254, 0, 255), tskPixel32(90, 30, 180, 255),
  };
  for (const TskPixel32& c : colours) {
    SCOPED_TRACE(testing::Message() << std::hex << c.value);
    engine_->SetSelectFGColor(c);
    EXPECT_EQ(rgb_->ShownColour().value, c.value);
    // What the circle shows converts back to the very same colour...
    EXPECT_EQ(tskHSV2RGB(hsv_->Hue(), hsv_->Saturation(), hsv_->Value()).value, c.value);
    // ...and picking it again at its markers lands within a step of it.
    Click(hsv_->HueMarkerPos());
    Click(hsv_->SquareMarkerPos());
    const TskPixel32 again = Fg();
    const int tolerance = 6;  // a pixel of hue and the pick area's extra edge
    EXPECT_NEAR(again.r, c.r, tolerance);
    EXPECT_NEAR(again.g, c.g, tolerance);
    EXPECT_NEAR(again.b, c.b, tolerance);
  }
}

TEST_F(ColourWindowsTest, GreyAndBlackKeepTheHueShown) {
  engine_->SetSelectFGColor(kRed);
  Click(RingPoint(200));
  const double hue = hsv_->Hue();
  ASSERT_NEAR(hue, 200, 1);
  // The pane's own pick of a grey keeps its hue.
  Click(SquarePoint(0, 0.5));
  EXPECT_EQ(hsv_->Hue(), hue);
  EXPECT_EQ(hsv_->Saturation(), 0);
  // So do greys and black set elsewhere.
  struct Case {
    TskPixel32 colour;
    double s, v;
  };
  const Case cases[] = {
      {tskPixel32(100, 100, 100, 255), 0, 100 / 255.0},
      {tskPixel32(255, 255, 255, 255), 0, 1},
  };
  for (const Case& c : cases) {
    engine_->SetSelectFGColor(c.colour);
    EXPECT_EQ(hsv_->Hue(), hue);
    EXPECT_DOUBLE_EQ(hsv_->Saturation(), c.s);
    EXPECT_DOUBLE_EQ(hsv_->Value(), c.v);
  }
  Click(SquarePoint(0.7, 0.7));
  const double s = hsv_->Saturation();
  engine_->SetSelectFGColor(tskPixel32(0, 0, 0, 255));
  EXPECT_EQ(hsv_->Hue(), hue);
  EXPECT_EQ(hsv_->Saturation(), s);
  EXPECT_EQ(hsv_->Value(), 0);
  // A notice repeating the colour the pane last knew changes nothing.
  Click(SquarePoint(0.4, 0.8));
  const double h1 = hsv_->Hue(), s1 = hsv_->Saturation(), v1 = hsv_->Value();
  engine_->SetSelectFGColor(Fg());
  EXPECT_EQ(hsv_->Hue(), h1);
  EXPECT_EQ(hsv_->Saturation(), s1);
  EXPECT_EQ(hsv_->Value(), v1);
  // A real colour moves the ring again.
  engine_->SetSelectFGColor(tskPixel32(0, 255, 0, 255));
  EXPECT_DOUBLE_EQ(hsv_->Hue(), 120);
}

TEST_F(ColourWindowsTest, BackgroundBoxSwapsColours) {
  engine_->SetSelectFGColor(kRed);
  const QRect bg = G().bg_box, fg = G().fg_box;
  struct Case {
    QPoint at;
    bool swaps;
  };
  const Case cases[] = {
      {bg.bottomRight() - QPoint(2, 2), true},       // the uncovered part
      {QPoint(bg.left() + 2, bg.top() + 2), true},  // under the foreground box
      {QPoint(fg.left() + 2, fg.top() + 2), false}, // the foreground box alone
      {QPoint(1, 1), false},
      {bg.bottomRight() + QPoint(1, 1), false},     // just outside (right and bottom exclusive)
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.at.x() << "," << c.at.y());
    const TskPixel32 f = Fg(), b = engine_->GetSelectBGColor();
    Click(c.at);
    EXPECT_EQ(Fg().value, (c.swaps ? b : f).value);
    EXPECT_EQ(engine_->GetSelectBGColor().value, (c.swaps ? f : b).value);
    EXPECT_EQ(rgb_->ShownColour().value, Fg().value);
  }
}

TEST_F(ColourWindowsTest, RgbBarsAndStepBoxes) {
  engine_->SetSelectFGColor(tskPixel32(10, 20, 30, 0x80));
  ColourNotices notices;
  engine_->AddEventListener(&notices);
  struct Case {
    int channel;
    double at;  // fraction of the bar's width, or a step: +1 upper half, -1 lower half
    bool step;
    int value;
  };
  const QRect red = rgb_->Bar(CRGBSliderFrame::kRed);
  const int w = red.width();
  const Case cases[] = {
      {CRGBSliderFrame::kRed, 0, false, 0},
      {CRGBSliderFrame::kRed, 0.5, false, static_cast<int>(double(w / 2) / w * 255)},
      {CRGBSliderFrame::kGreen, 0.25, false, static_cast<int>(double(w / 4) / w * 255)},
      {CRGBSliderFrame::kBlue, 1, true, 11},
      {CRGBSliderFrame::kBlue, -1, true, 10},
  };
  for (const Case& c : cases) {
    const QRect bar = rgb_->Bar(c.channel), step = rgb_->StepBox(c.channel);
    const QPoint at = c.step ? QPoint(step.center().x(), c.at > 0 ? step.top() + 2 : step.bottom() - 2)
                             : QPoint(bar.left() + static_cast<int>(c.at * bar.width()), bar.top() + 5);
    QTest::mouseClick(rgb_, Qt::LeftButton, {}, at);
    EXPECT_EQ(rgb_->ChannelValue(c.channel), c.value) << c.channel;
    EXPECT_EQ(Fg().value, rgb_->ShownColour().value);
    EXPECT_EQ(Fg().a, 0x80);  // the alpha stays
  }
  // The step boxes stop at the ends, but still set the (same) colour.
  engine_->SetSelectFGColor(tskPixel32(0, 255, 7, 255));
  for (int round = 0; round < 2; ++round) {
    const int before = notices.count;
    const QRect g = rgb_->StepBox(CRGBSliderFrame::kGreen), b = rgb_->StepBox(CRGBSliderFrame::kBlue);
    QTest::mouseClick(rgb_, Qt::LeftButton, {}, QPoint(g.center().x(), g.top() + 2));
    QTest::mouseClick(rgb_, Qt::LeftButton, {}, QPoint(b.center().x(), b.bottom() - 2));
    EXPECT_EQ(Fg().value, tskPixel32(0, 255, 7, 255).value);
    EXPECT_EQ(notices.count, before + 2);
  }
  // A drag past either end holds the end value.
  const QRect bar = rgb_->Bar(CRGBSliderFrame::kRed);
  QTest::mousePress(rgb_, Qt::LeftButton, {}, bar.center());
  QTest::mouseMove(rgb_, QPoint(bar.right() + 50, bar.center().y() + 40));
  EXPECT_EQ(rgb_->ChannelValue(CRGBSliderFrame::kRed), 255);
  QTest::mouseMove(rgb_, QPoint(bar.left() - 50, bar.center().y()));
  EXPECT_EQ(rgb_->ChannelValue(CRGBSliderFrame::kRed), 0);
  QTest::mouseRelease(rgb_, Qt::LeftButton, {}, QPoint(bar.right() + 50, bar.center().y()));
  EXPECT_EQ(Fg().r, 255);
  engine_->DeleteEventListener(&notices);
  // The circle followed every change.
  EXPECT_EQ(tskHSV2RGB(hsv_->Hue(), hsv_->Saturation(), hsv_->Value()).value, Fg().value | 0xFF000000u);
}

// A dialog that opens during a drag (a shortcut, a message) takes the
// release; the pane's next press starts afresh instead of dragging on.
TEST_F(ColourWindowsTest, ADragWhoseReleaseWasLostEndsAtTheNextPress) {
  auto lose_release = [](QWidget* pane, QPoint press, QPoint release) {
    QTest::mousePress(pane, Qt::LeftButton, {}, press);
    QDialog dialog(pane->window());
    dialog.setModal(true);
    dialog.show();
    ASSERT_EVENTUALLY(QApplication::activeModalWidget() == &dialog);
    // As the window system delivers it: to the pane's window, which the
    // dialog blocks.
    QWindow* window = pane->window()->windowHandle();
    ASSERT_NE(window, nullptr);
    QTest::mouseRelease(window, Qt::LeftButton, {}, window->mapFromGlobal(pane->mapToGlobal(release)));
    dialog.close();
    ASSERT_EVENTUALLY(QApplication::activeModalWidget() == nullptr);
  };
  // The circle: a ring drag, then a click on the background box that moves
  // a little swaps the colours and nothing else.
  engine_->SetSelectFGColor(kRed);
  lose_release(hsv_, RingPoint(180), RingPoint(200));
  if (HasFatalFailure()) return;
  // Blue behind, green in front.
  engine_->SetSelectFGColor(tskPixel32(255, 0, 0, 255));
  engine_->ExchangeColorFGForBG();
  engine_->SetSelectFGColor(tskPixel32(0, 255, 0, 255));
  const TskPixel32 fg = Fg(), bg = engine_->GetSelectBGColor();
  const QPoint box = G().bg_box.bottomRight() - QPoint(3, 3);
  QTest::mousePress(hsv_, Qt::LeftButton, {}, box);
  QTest::mouseMove(hsv_, box + QPoint(1, 1));
  QTest::mouseRelease(hsv_, Qt::LeftButton, {}, box + QPoint(1, 1));
  EXPECT_EQ(Fg().value, bg.value);
  EXPECT_EQ(engine_->GetSelectBGColor().value, fg.value);
  EXPECT_DOUBLE_EQ(hsv_->Hue(), 240);

  // The sliders: a red drag, then a press beside the bars dragged across
  // the red bar changes nothing.
  engine_->SetSelectFGColor(tskPixel32(10, 20, 30, 255));
  const QRect red = rgb_->Bar(CRGBSliderFrame::kRed);
  lose_release(rgb_, red.center(), red.center());
  if (HasFatalFailure()) return;
  const TskPixel32 before = Fg();
  const QPoint label(red.left() - 10, red.center().y());
  QTest::mousePress(rgb_, Qt::LeftButton, {}, label);
  QTest::mouseMove(rgb_, QPoint(red.right() + 20, red.center().y()));
  QTest::mouseRelease(rgb_, Qt::LeftButton, {}, QPoint(red.right() + 20, red.center().y()));
  EXPECT_EQ(Fg().value, before.value);
  EXPECT_EQ(rgb_->ShownColour().value, before.value);
}

TEST_F(ColourWindowsTest, TranslucentColourShowsTheCheckerboardAndAPickIsOpaque) {
  engine_->SetSelectFGColor(tskPixel32(255, 0, 0, 0x40));
  const QImage shot = hsv_->grab().toImage();
  const QPoint box = G().fg_box.topLeft();
  // Two checker cells under the colour box differ; an opaque colour would not.
  EXPECT_NE(shot.pixel(box + QPoint(4, 4)), shot.pixel(box + QPoint(7, 4)));
  Click(RingPoint(60));
  EXPECT_EQ(Fg().a, 255);
  const QImage opaque = hsv_->grab().toImage();
  EXPECT_EQ(opaque.pixel(box + QPoint(4, 4)), opaque.pixel(box + QPoint(7, 4)));
}

TEST_F(ColourWindowsTest, ThePickedColourPaintsTheNextStroke) {
  if (SelectInkstroke(6) == nullptr) GTEST_SKIP() << "the brush tool plug-in is not built";
  ChildFrame* child = NewWhiteDocument(300, 200);
  ASSERT_NE(child, nullptr);
  auto file = child->GetDocument()->GetImgFile();
  QWidget* vp = child->GetView()->viewport();
  // Cyan from the ring, then a darker cyan from the square.
  engine_->SetSelectFGColor(kRed);
  Click(RingPoint(180));
  Click(SquarePoint(1, 0.5));
  const TskPixel32 want = Fg();
  QTest::mousePress(vp, Qt::LeftButton, {}, ImgToWnd(*file, 50, 100));
  for (int x = 60; x <= 250; x += 10) QTest::mouseMove(vp, ImgToWnd(*file, x, 100));
  QTest::mouseRelease(vp, Qt::LeftButton, {}, ImgToWnd(*file, 250, 100));
  ASSERT_TRUE(WaitForFrame(child->GetView()));
  TskPixel32 px{};
  file->GetDrawImgPixel(150, 100, &px);
  EXPECT_EQ(px.value, want.value);
}

TEST_F(ColourWindowsTest, ScreenshotOfThePanes) {
  engine_->SetSelectFGColor(tskPixel32(40, 160, 230, 255));
  Click(RingPoint(40));
  Click(SquarePoint(0.7, 0.85));
  for (QDockWidget* pane : {static_cast<QDockWidget*>(frame_->GetHSVCircleWnd()),
                            static_cast<QDockWidget*>(frame_->GetRGBSliderWnd())}) {
    EXPECT_TRUE(SaveScreenshot(pane->grab().toImage(), pane->objectName().toStdString()));
  }
}

}  // namespace
