/*
 * Covers what lets drawing and interactive code run without a screen: a surface that records draw
 * calls, the clock, hooks for alerts and the cursor position, and a lock its holder can enter
 * again. The drawing test hands the recorder to code that expects an HDC and then inspects the
 * recorded calls. Hooks outlive the test that sets them, so each such test ends by setting an
 * empty one.
 */
#include <gtest/gtest.h>

#include <opencv2/core.hpp>

#include <string>
#include <thread>
#include <vector>

#include "platform/Alert.h"
#include "platform/Clock.h"
#include "platform/Cursor.h"
#include "platform/CriticalSection.h"
#include "platform/RecordingDrawSurface.h"

namespace {

// What an overlay does: select a pen, draw, put the old pen back.
void DrawHandleBox(HDC hdc, POINT p) {
  // SelectPen returns the pen it replaces, which is kept for putting back below.
  CXPen prev = hdc->SelectPen({RGB(255, 0, 0), 2, PenStyle::kSolid, false});
  hdc->Rectangle({p.x - 4, p.y - 4, p.x + 4, p.y + 4});
  // The first point is repeated at the end to close the triangle.
  const POINT outline[] = {{0, 0}, {10, 0}, {10, 10}, {0, 0}};
  hdc->Polyline(outline, 4);
  hdc->Ellipse({0, 0, 20, 10});
  hdc->SelectPen(prev);
  // Drawn after the old pen is back, so this call shows whether restoring worked.
  hdc->Line({1, 2}, {3, 4});
}

TEST(RecordingDrawSurface, RecordsCallsWithTheirPen) {
  RecordingDrawSurface surface;
  CXPen inverting;
  inverting.invert = true;
  surface.SelectPen(inverting);
  DrawHandleBox(&surface, {10, 20});
  cv::Mat image(4, 6, CV_8UC4);
  surface.DrawImage(1, 2, 3, 4, image, 0, 1);

  const auto& calls = surface.calls();
  // Rectangle, polyline, ellipse, line and image; choosing a pen is not recorded as a call of its
  // own.
  ASSERT_EQ(calls.size(), 5u) << surface.Describe();
  EXPECT_EQ(calls[0].op, RecordingDrawSurface::Op::kRectangle);
  EXPECT_EQ(calls[0].pen.color, 0x0000FFu);  // red in the low byte
  EXPECT_EQ(calls[0].pen.width, 2);
  // The box reaches 4 units each way from (10, 20): left is 10 - 4 = 6, bottom is 20 + 4 = 24.
  EXPECT_EQ(calls[0].points[0].x, 6);
  EXPECT_EQ(calls[0].points[1].y, 24);
  EXPECT_EQ(calls[1].points.size(), 4u);
  EXPECT_EQ(calls[2].op, RecordingDrawSurface::Op::kEllipse);
  EXPECT_EQ(calls[3].op, RecordingDrawSurface::Op::kLine);
  EXPECT_EQ(calls[3].pen, inverting);  // the pen was restored
  EXPECT_EQ(calls[4].image_channels, 4);
  EXPECT_EQ(calls[4].image_cols, 6);
  EXPECT_NE(surface.Describe().find("ellipse"), std::string::npos);
}

TEST(Clock, TicksAndWrapAround) {
  uint32_t a = platform::TickMs();
  int64_t c = platform::PerformanceCounter();
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  // Asks for less than the 20 ms slept, to allow for a coarse tick; the counter below must pass a
  // hundredth of a second.
  EXPECT_GE(platform::ElapsedMs(a, platform::TickMs()), 15u);
  EXPECT_GT(platform::PerformanceCounter() - c, platform::PerformanceFrequency() / 100);
  // 10 ms before the wrap to 5 ms after it.
  EXPECT_EQ(platform::ElapsedMs(0xFFFFFFF6u, 5u), 15u);
}

TEST(AlertHook, HookReplacesStderrAndCanBeRemoved) {
  std::string got;
  platform::SetAlertHook([&](const std::string& t) { got = t; });
  // Capturing starts before the hooked alert, so the exact comparison at the end also proves that
  // this alert wrote nothing to stderr.
  testing::internal::CaptureStderr();
  platform::ShowAlert("SSE2対応のCPUではありません");
  EXPECT_EQ(got, "SSE2対応のCPUではありません");
  platform::AlertHook prev = platform::SetAlertHook({});
  EXPECT_TRUE(static_cast<bool>(prev));
  platform::ShowAlert("headless");
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "alert: headless\n");
}

TEST(AlertHook, GatheringTakesEveryThreadsAlertsInOrderAndPutsTheHookBack) {
  std::vector<std::string> shown;
  platform::SetAlertHook([&](const std::string& t) { shown.push_back(t); });
  const std::vector<std::string> gathered = platform::GatherAlerts([] {
    platform::ShowAlert("保存できません");
    // Joined inside the callback, so the second alert arrives while gathering is still on and the
    // order is fixed.
    std::thread([] { platform::ShowAlert("from the drawing thread"); }).join();
  });
  EXPECT_EQ(gathered, (std::vector<std::string>{"保存できません", "from the drawing thread"}));
  // While alerts are gathered, the hook set before sees none of them.
  EXPECT_TRUE(shown.empty());
  platform::ShowAlert("after");
  EXPECT_EQ(shown, std::vector<std::string>{"after"});
  platform::SetAlertHook({});
}

TEST(CriticalSection, ReentersOnOneThreadAndKeepsOthersOut) {
  CriticalSection cs;
  {
    CriticalSectionLock outer(cs);
    // Pairs with the unlock below; every entry needs its own leave before another thread can get
    // in.
    EXPECT_TRUE(cs.try_lock());  // the holder enters again
    cs.unlock();
    CriticalSectionLock inner(cs);
    bool other_entered = true;
    // The attempt needs another thread, as this one would be let in again.
    std::thread([&] {
      other_entered = cs.try_lock();
      if (other_entered) cs.unlock();
    }).join();
    EXPECT_FALSE(other_entered);
  }
  // Left as often as entered: free for another thread.
  bool entered_after = false;
  std::thread([&] {
    entered_after = cs.try_lock();
    if (entered_after) cs.unlock();
  }).join();
  EXPECT_TRUE(entered_after);
}

}  // namespace

namespace {

TEST(CursorHook, HeadlessIsOriginAndHookAnswers) {
  // Without a hook the position is (0, 0).
  EXPECT_EQ(platform::GetCursorScreenPos().x, 0);
  platform::SetCursorPosHook([] { return POINT{300, -20}; });
  POINT p = platform::GetCursorScreenPos();
  EXPECT_EQ(p.x, 300);
  EXPECT_EQ(p.y, -20);
  platform::SetCursorPosHook({});
  EXPECT_EQ(platform::GetCursorScreenPos().y, 0);
}

}  // namespace
