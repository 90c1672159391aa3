// The pen coming near and going away as Qt reports it from a real tablet:
// proximity events go to the application, never to a widget. Near, the pen
// is the only source; gone, the mouse paints again, and a stroke the pen
// left while pressed ends at its last sample.

#include <QTest>

#include "CanvasView.h"
#include "ChildFrame.h"
#include "GuiFixture.h"

namespace {

using PenProximityTest = GuiFixture;

TEST_F(PenProximityTest, ProximityOfTheApplicationSwitchesBetweenPenAndMouse) {
  ChildFrame* child = NewWhiteDocument(400, 300);
  ASSERT_NE(child, nullptr);
  CanvasView* view = child->GetView();
  QWidget* vp = view->viewport();
  const PenInput& pen = view->GetPenInput();

  SendAppProximity(QEvent::TabletEnterProximity);
  EXPECT_TRUE(pen.IsInProximity());
  // The mouse under a pen that is near is ignored.
  QTest::mousePress(vp, Qt::LeftButton, {}, QPoint(20, 20));
  QTest::mouseRelease(vp, Qt::LeftButton, {}, QPoint(20, 20));
  EXPECT_TRUE(tool_.calls.empty());

  // The pen goes away while pressed: the stroke ends where it was.
  SendTablet(vp, QEvent::TabletPress, QPointF(50, 60), 0.8);
  SendTablet(vp, QEvent::TabletMove, QPointF(70, 60), 0.8);
  SendAppProximity(QEvent::TabletLeaveProximity);
  EXPECT_FALSE(pen.IsInProximity());
  EXPECT_FALSE(pen.IsButtonDown());
  ASSERT_EQ(tool_.calls.size(), 3u);
  EXPECT_EQ(tool_.calls[0].kind, 'd');
  EXPECT_EQ(tool_.calls[1].kind, 'm');
  EXPECT_EQ(tool_.calls[2].kind, 'u');
  EXPECT_DOUBLE_EQ(tool_.calls[2].data.x, 70);

  // Then the mouse paints again.
  QTest::mousePress(vp, Qt::LeftButton, {}, QPoint(30, 40));
  QTest::mouseRelease(vp, Qt::LeftButton, {}, QPoint(30, 40));
  ASSERT_EQ(tool_.calls.size(), 5u);
  EXPECT_EQ(tool_.calls[3].kind, 'd');
  EXPECT_DOUBLE_EQ(tool_.calls[3].data.x, 30);
  EXPECT_DOUBLE_EQ(tool_.calls[3].data.p, 1.0);
  EXPECT_EQ(tool_.calls[4].kind, 'u');
}

}  // namespace
