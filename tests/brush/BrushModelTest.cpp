// The common brush model: defaults, percent exchange, control sources, dab
// parameters, notification and the image cache.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "canvex/CXEMBrush.h"

namespace {

// Turns each callback into a line of text in call order, so a test can compare the whole sequence,
// with old and new radii, in one check.
struct RecordingListener : CXBrushEventListener {
  std::vector<std::string> calls;
  void OnChangeBrushRadius(int o, int n) override {
    calls.push_back("radius " + std::to_string(o) + "->" + std::to_string(n));
  }
  void OnChangeBrushOrgRadius(int o, int n) override {
    calls.push_back("org " + std::to_string(o) + "->" + std::to_string(n));
  }
  void OnChangeBrushHardness() override { calls.push_back("hardness"); }
  void OnChangeBrushParam() override { calls.push_back("param"); }
};

// The position stays at 0,0 because only the four pen values matter to the control sources.
_CX_INPUT_DATA Sample(double p, double azi = 0, double alt = 0, double rnd = 0) {
  return _CX_INPUT_DATA{0, 0, p, azi, alt, rnd};
}

TEST(BrushModel, NewBrushDefaults) {
  auto b = CreateCXEMBrush();
  EXPECT_EQ(b->GetRadius(), 1);
  EXPECT_EQ(b->GetOrgRadius(), 1);
  EXPECT_EQ(b->GetMinRadius(), 0);
  EXPECT_EQ(b->GetMinAlpha(), 100);
  EXPECT_EQ(b->GetInterval(), 20);
  EXPECT_EQ(b->GetHardness(), 100);
  EXPECT_EQ(b->GetRadiusCtrlID(), CX_BRUSH_CTRL_PRESSURE);
  EXPECT_EQ(b->GetAlphaCtrlID(), CX_BRUSH_CTRL_PRESSURE);
  EXPECT_FALSE(b->IsValidTexture());
  EXPECT_EQ(b->GetBrushType(), 1);
  EXPECT_STREQ(b->GetName(), "");
  double x, y;
  // The starting point lies far from ordinary canvas positions, so the spacing check does not hold
  // back a first dab.
  b->GetPrevDrawPt(&x, &y);
  EXPECT_EQ(x, -1000.0);
  EXPECT_EQ(y, -1000.0);
}

// Every whole percent reads back as set, across the dialog's ranges and the
// values a hand-edited list may hold (-1 for a missing value): 29, 57, 58 and
// 113 once read back one lower, because the fraction is not exact in binary.
TEST(BrushModel, PercentRoundTrip) {
  auto b = CreateCXEMBrush();
  std::vector<int> changed;
  // Failing values are collected instead of asserted one by one, so a single run lists them all.
  auto check = [&](int v) {
    b->SetInterval(v);
    b->SetMinRadius(v);
    b->SetMinAlpha(v);
    b->SetHardness(v);
    if (b->GetInterval() != v || b->GetMinRadius() != v || b->GetMinAlpha() != v || b->GetHardness() != v)
      changed.push_back(v);
  };
  for (int v = -1000; v <= 1250; ++v) check(v);
  // The extremes must come back too, so the setters may neither clamp a percent nor lose it to
  // overflow.
  for (int v : {INT_MIN, INT_MIN + 1, INT_MAX - 1, INT_MAX}) check(v);
  EXPECT_EQ(changed, std::vector<int>{});
}

// Rotation is the azimuth as a share of a full turn: pi gives 0.5. Tilt starts at 0.5 and a
// quarter turn of altitude adds 0.25. Switched off, or with an id outside the enum such as 7 or
// -1, the control yields 1.0, whatever the pressure.
TEST(BrushModel, ControlValues) {
  const double pi = std::numbers::pi;
  struct Row {
    CX_BRUSH_CTRL_ID id;
    _CX_INPUT_DATA d;
    double v;
  } rows[] = {
      {CX_BRUSH_CTRL_OFF, Sample(0.3, 2, 1, 0.5), 1.0},
      {CX_BRUSH_CTRL_PRESSURE, Sample(0.3), 0.3},
      {CX_BRUSH_CTRL_ROTATION, Sample(0, pi), 0.5},
      {CX_BRUSH_CTRL_TILT, Sample(0, 0, 0), 0.5},
      {CX_BRUSH_CTRL_TILT, Sample(0, 0, pi / 2), 0.75},
      {CX_BRUSH_CTRL_RANDOM, Sample(0, 0, 0, 0.25), 0.25},
      {static_cast<CX_BRUSH_CTRL_ID>(7), Sample(0.3), 1.0},
      {static_cast<CX_BRUSH_CTRL_ID>(-1), Sample(0.3), 1.0},
  };
  for (const Row& r : rows) EXPECT_DOUBLE_EQ(CXBrush::GetCtrlValue(r.id, &r.d), r.v) << r.id;
}

// The dab radius is the brush radius times the larger of minimum and control: 10 * max(0.5, 0.3) =
// 5. The step is that radius times the interval, 5 * 0.2 = 1, and the step size is the step raised
// to at least 1, so 0.12 becomes 1.
TEST(BrushModel, BrushCtrlRows) {
  struct Row {
    int radius, min_radius, interval;
    double pressure;
    double dab_radius, step, step_size;
  } rows[] = {
      {10, 50, 20, 0.3, 5.0, 1.0, 1.0},  // the minimum radius wins
      {10, 50, 20, 0.8, 8.0, 1.6, 1.6},
      {2, 0, 20, 0.3, 0.6, 0.12, 1.0},
      {2, 50, 20, 0.3, 1.0, 0.2, 1.0},
      {10, 0, 0, 1.0, 10.0, 0.0, 1.0},
  };
  for (const Row& r : rows) {
    // A new brush for each row keeps settings from carrying over.
    auto b = CreateCXEMBrush();
    b->SetOrgRadius(r.radius);
    b->SetMinRadius(r.min_radius);
    b->SetInterval(r.interval);
    _CX_INPUT_DATA d{12.5, 7.25, r.pressure, 0, 0, 0};
    _BRUSH_CTRL c;
    b->GetBrushCtrl(&c, &d);
    EXPECT_DOUBLE_EQ(c.radius, r.dab_radius);
    // A tolerance is used because fractions such as 0.2 are not exact in binary.
    EXPECT_NEAR(c.step, r.step, 1e-12);
    EXPECT_NEAR(b->GetStepSize(&d), r.step_size, 1e-12);
    EXPECT_DOUBLE_EQ(c.alpha, std::max(1.0, r.pressure));  // minimum opacity 100 %
    EXPECT_EQ(c.x, 12.5);
    EXPECT_EQ(c.y, 7.25);
  }
}

TEST(BrushModel, AlphaTakesTheLargerOfMinimumAndControl) {
  auto b = CreateCXEMBrush();
  b->SetMinAlpha(40);
  _CX_INPUT_DATA d = Sample(0.3);
  _BRUSH_CTRL c;
  b->GetBrushCtrl(&c, &d);
  // max(0.4, 0.3) is the minimum; below, pressure 0.9 exceeds it and passes through unchanged.
  EXPECT_DOUBLE_EQ(c.alpha, 0.4);
  d.p = 0.9;
  b->GetBrushCtrl(&c, &d);
  EXPECT_DOUBLE_EQ(c.alpha, 0.9);
}

TEST(BrushModel, SettersNotifyOnlyOnChange) {
  auto b = CreateCXEMBrush();
  RecordingListener l;
  b->AddEventListener(&l);
  b->SetMinRadius(30);
  b->SetMinRadius(30);
  b->SetMinAlpha(100);  // unchanged
  b->SetInterval(25);
  b->SetRadiusCtrlID(CX_BRUSH_CTRL_TILT);
  b->SetRadiusCtrlID(CX_BRUSH_CTRL_TILT);
  b->SetAlphaCtrlID(CX_BRUSH_CTRL_OFF);
  b->SetHardness(100);  // unchanged
  b->SetHardness(40);
  b->SetName("x");      // names notify nobody
  // Four parameter changes in order: minimum radius, interval, radius control, alpha control.
  // Hardness has its own callback and raises no "param" as well.
  EXPECT_EQ(l.calls, (std::vector<std::string>{"param", "param", "param", "param", "hardness"}));
}

TEST(BrushModel, OrgRadiusSetsWorkingRadius) {
  auto b = CreateCXEMBrush();
  RecordingListener l;
  b->AddEventListener(&l);
  b->SetOrgRadius(12);
  // The original radius is reported before the working radius that follows it.
  EXPECT_EQ(l.calls, (std::vector<std::string>{"org 1->12", "radius 1->12"}));
  b->SetRadius(5);
  b->SetOrgRadius(12);  // unchanged: the working radius stays
  EXPECT_EQ(b->GetRadius(), 5);
  // The third call comes from SetRadius(5); repeating 12 adds none.
  EXPECT_EQ(l.calls.size(), 3u);
}

TEST(BrushModel, MutedAndNotifyingListenersAreSkipped) {
  auto b = CreateCXEMBrush();
  RecordingListener muted, normal;
  muted.m_IsMute = true;
  b->AddEventListener(&muted);
  b->AddEventListener(&normal);
  b->SetInterval(50);
  EXPECT_TRUE(muted.calls.empty());
  EXPECT_EQ(normal.calls.size(), 1u);
  // The flag must be cleared after the call, or this listener would miss later changes.
  EXPECT_FALSE(normal.m_IsNotifying);

  // A listener that changes the brush from its own call is not called again.
  struct Reentrant : RecordingListener {
    CXBrush* brush = nullptr;
    void OnChangeBrushParam() override {
      RecordingListener::OnChangeBrushParam();
      // Each call makes a real change, so without the notifying flag this would recurse without
      // end.
      brush->SetInterval(brush->GetInterval() + 1);
    }
  } re;
  re.brush = b.get();
  b->DeleteEventListener(&muted);
  b->AddEventListener(&re);
  // The interval goes from 50 to 10, then to 11 inside re's call. The inner round skips re but
  // reaches normal, which ends at 1 + 2 = 3 calls.
  b->SetInterval(10);
  EXPECT_EQ(re.calls.size(), 1u);
  EXPECT_EQ(normal.calls.size(), 3u);  // told of both changes
}

TEST(BrushModel, ListenerMayRemoveItselfWhileCalled) {
  auto b = CreateCXEMBrush();
  struct SelfRemoving : RecordingListener {
    CXBrush* brush = nullptr;
    void OnChangeBrushParam() override {
      RecordingListener::OnChangeBrushParam();
      brush->DeleteEventListener(this);
    }
  } first;
  first.brush = b.get();
  RecordingListener second;
  b->AddEventListener(&first);
  b->AddEventListener(&second);
  // Removing the first listener during the round must not make the round skip the second.
  b->SetInterval(50);
  EXPECT_EQ(first.calls.size(), 1u);
  EXPECT_EQ(second.calls.size(), 1u);
  b->SetInterval(60);
  EXPECT_EQ(first.calls.size(), 1u);
  EXPECT_EQ(second.calls.size(), 2u);
}

TEST(BrushModel, NamesAreCutAtACharacterBoundary) {
  auto b = CreateCXEMBrush();
  std::string jp;
  for (int i = 0; i < 100; ++i) jp += "円";  // 3 bytes each
  b->SetName(jp.c_str());
  // 300 bytes are cut to 85 whole characters of 3 bytes, 255 in all.
  EXPECT_EQ(std::string(b->GetName()).size(), 255u);
  std::string ascii(300, 'a');
  b->SetName(ascii.c_str());
  char buf[CXBrush::kNameSize];
  // No length is passed, so the buffer is declared with kNameSize.
  b->GetName(buf);
  EXPECT_EQ(std::string(buf), std::string(255, 'a'));
}

TEST(BrushModel, ImageCacheEmptiesAboveItsLimit) {
  auto b = CreateCXEMBrush();
  b->AddBrushToTable(1, cv::Mat(1000, 1000, CV_8UC1));
  b->AddBrushToTable(2, cv::Mat(10, 10, CV_8UC1));  // 1,000,000 is not above the limit
  // The limit is tested against the count before the new image is added, so the total may end
  // above it: 1,000,000 + 100.
  EXPECT_EQ(b->GetCachedPixels(), 1000100);
  ASSERT_NE(b->GetBrushFromTable(1), nullptr);
  b->AddBrushToTable(3, cv::Mat(5, 5, CV_8UC1));  // emptied first
  EXPECT_EQ(b->GetBrushFromTable(1), nullptr);
  EXPECT_EQ(b->GetCachedPixels(), 25);
  // The old 25 pixels are subtracted before the new 4 are added.
  b->AddBrushToTable(3, cv::Mat(2, 2, CV_8UC1));  // replacing a key keeps the count right
  EXPECT_EQ(b->GetCachedPixels(), 4);
  b->ClearBrushImgBufMap();
  EXPECT_EQ(b->GetCachedPixels(), 0);
  EXPECT_EQ(b->GetBrushFromTable(3), nullptr);
}

}  // namespace
