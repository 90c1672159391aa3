// Pen samples at and beyond the edges of what a tablet reports: pressure
// exactly at the press threshold and at 1, pressure outside 0..1 or NaN, tilt
// NaN, and positions that are NaN, infinite or far beyond any window. A
// sample the view cannot place is dropped like one outside the view; nothing
// reaches the tool from it.

#include <cmath>
#include <limits>
#include <numbers>

#include "CanvasView.h"
#include "ChildFrame.h"
#include "GuiFixture.h"

namespace {

using PenSampleEdgeTest = GuiFixture;

TEST_F(PenSampleEdgeTest, OnlyPlaceableSamplesInRangePress) {
  ChildFrame* child = NewWhiteDocument(400, 300);
  ASSERT_NE(child, nullptr);
  QWidget* vp = child->GetView()->viewport();
  constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
  constexpr double kInf = std::numeric_limits<double>::infinity();
  struct Case {
    const char* name;
    QPointF at;
    double pressure;
    float x_tilt, y_tilt;
    bool presses;
  };
  const Case cases[] = {
      {"threshold", {50, 50}, kPenDownPressure, 0, 0, true},
      {"under threshold", {50, 50}, 0.0299, 0, 0, false},
      {"full pressure, NaN tilt", {50, 50}, 1.0, float(kNaN), float(kNaN), true},
      {"pressure above 1", {50, 50}, 1.5, 0, 0, false},
      {"negative pressure", {50, 50}, -0.5, 0, 0, false},
      {"NaN pressure", {50, 50}, kNaN, 0, 0, false},
      {"NaN x", {kNaN, 50}, 0.5, 0, 0, false},
      {"NaN y", {50, kNaN}, 0.5, 0, 0, false},
      {"infinite x", {kInf, 50}, 0.5, 0, 0, false},
      {"minus infinite y", {50, -kInf}, 0.5, 0, 0, false},
      {"huge", {1e300, 1e300}, 0.5, 0, 0, false},
      {"huge negative", {-1e300, -1e300}, 0.5, 0, 0, false},
      {"beyond int", {5e9, 50}, 0.5, 0, 0, false},
  };
  SendProximity(vp, QEvent::TabletEnterProximity);
  for (const Case& c : cases) {
    tool_.calls.clear();
    SendTablet(vp, QEvent::TabletPress, c.at, c.pressure, c.x_tilt, c.y_tilt);
    SendTablet(vp, QEvent::TabletRelease, c.at, 0.0);
    if (!c.presses) {
      EXPECT_TRUE(tool_.calls.empty()) << c.name;
      continue;
    }
    ASSERT_EQ(tool_.calls.size(), 2u) << c.name;
    EXPECT_EQ(tool_.calls[0].kind, 'd') << c.name;
    EXPECT_EQ(tool_.calls[1].kind, 'u') << c.name;
    EXPECT_DOUBLE_EQ(tool_.calls[0].data.p, c.pressure) << c.name;
    // Tilt that cannot be read is an upright pen.
    EXPECT_DOUBLE_EQ(tool_.calls[0].data.azimuth, 0.0) << c.name;
    EXPECT_DOUBLE_EQ(tool_.calls[0].data.altitude, std::numbers::pi / 2) << c.name;
  }
  SendProximity(vp, QEvent::TabletLeaveProximity);
}

}  // namespace
