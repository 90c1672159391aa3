// View state and the conversions between window and image coordinates.
#include <gtest/gtest.h>

#include <cmath>
#include <opencv2/imgproc.hpp>
#include <random>

#include "DocTestUtil.h"

using namespace doctest_util;

namespace {

// Checks how zoom, rotation, mirrors, position and window size combine into the conversions
// between window and image points. Most tests start from Shown, change the view through its
// setters and compare converted points with hand-worked values, an OpenCV matrix or the same
// points before the change. The listener turns callbacks into strings, so tests can also tell
// which setters fire and which stay silent; they clear its list before the calls they want to
// count.
struct ViewRec : ImgFileEventListener {
  std::vector<std::string> ev;
  void OnChangeViewSize(int z) override { ev.push_back("size " + std::to_string(z)); }
  void OnChangeViewRot(int r) override { ev.push_back("rot " + std::to_string(r)); }
  void OnChangeViewPos(const cv::Point2d*) override { ev.push_back("pos"); }
  void OnChangeViewFlipH(double v) override { ev.push_back("fliph " + std::to_string(int(v))); }
};

// The 200 x 100 window puts the pivot of zoom and rotation at (100, 50), and the worked numbers in
// the tests below rest on that.
std::shared_ptr<ImgFile> Shown(int w = 400, int h = 300) {
  auto f = NewDoc(w, h);
  RECT client{0, 0, 200, 100};
  f->OnWindowReSize(&client);
  return f;
}

TEST(View, ZoomSteps) {
  auto f = Shown();
  ViewRec rec;
  f->AddEventListener(&rec);
  // A zoom between two steps moves to the nearest step in the direction asked: 110 goes up to 150
  // or down to 100. At the ends, 3200 and 1, it stays put, and 4000, above the last step, comes
  // down to 3200.
  struct {
    int from;
    bool up;
    int to;
  } cases[] = {{100, true, 150}, {110, true, 150}, {3200, true, 3200}, {110, false, 100},
               {1, false, 1},    {25, false, 16},  {4000, false, 3200}};
  for (auto c : cases) {
    f->SetViewSize(c.from);
    // Drops the event that setting the start value may have fired, so the count below belongs to
    // the step alone.
    rec.ev.clear();
    c.up ? f->UpViewSize() : f->DownViewSize();
    EXPECT_EQ(f->GetViewSize(), c.to) << c.from;
    EXPECT_EQ(rec.ev.size(), c.from == c.to ? 0u : 1u) << c.from;
  }
  f->SetViewSize(100);
  rec.ev.clear();
  // Zero and negative zooms are ignored, and setting the current zoom again fires nothing.
  for (int bad : {0, -5}) f->SetViewSize(bad);
  f->SetViewSize(100);
  EXPECT_EQ(f->GetViewSize(), 100);
  EXPECT_TRUE(rec.ev.empty());
}

TEST(View, RotationNormalisedOnce) {
  auto f = Shown();
  ViewRec rec;
  f->AddEventListener(&rec);
  struct {
    double in, stored;
  } cases[] = {{-30, 330}, {370, 10}, {360, 360}, {-400, -40}, {12.9, 12.9}};
  // At most one full turn is added or taken off: -30 becomes 330 and 370 becomes 10, but -400
  // stops at -40, still negative. Exactly 360 is kept.
  for (auto c : cases) {
    f->SetSpindial(c.in);
    EXPECT_DOUBLE_EQ(f->GetSpindial(), c.stored) << c.in;
  }
  // The callback takes an int, so a stored 12.9 is reported as 12.
  EXPECT_EQ(rec.ev.back(), "rot 12");
  rec.ev.clear();
  f->SetSpindial(12.9);
  for (double bad : {std::nan(""), double(INFINITY), -double(INFINITY)}) f->SetSpindial(bad);
  // A position with a NaN part is refused, and (0, 0) is still the current position, so neither
  // call may fire.
  const cv::Point2d badpos(NAN, 0), same(0, 0);
  f->SetViewPos(&badpos);
  f->SetViewPos(&same);
  EXPECT_TRUE(rec.ev.empty());
  f->SetSidewend(false);  // the same flag rebuilds and fires again
  f->SetSidewend(false);
  EXPECT_EQ(rec.ev, (std::vector<std::string>{"fliph 0", "fliph 0"}));
}

TEST(View, ZoomAndMirrorAboutTheCentre) {
  auto f = Shown();
  const cv::Point2d c = f->GetViewCenterPos();
  EXPECT_DOUBLE_EQ(c.x, 100);  // the window centre, through the identity
  EXPECT_DOUBLE_EQ(c.y, 50);
  f->SetViewSize(200);
  // The pivot stays fixed, so 10 image pixels to its right become 20 window pixels at zoom 200.
  cv::Point2d in(c.x + 10, c.y), out;
  f->ConvertPosImgToWnd(&in, &out);
  EXPECT_NEAR(out.x, c.x + 20, 1e-9);
  EXPECT_NEAR(out.y, c.y, 1e-9);
  f->SetViewSize(100);
  f->SetSidewend(true);
  const cv::Point2d pos(3, 4);
  f->SetViewPos(&pos);
  const cv::Point2d centre = f->GetViewCenterPos();
  in = cv::Point2d(centre.x + 10, centre.y);
  f->ConvertPosImgToWnd(&in, &out);
  // The position moves the whole picture, so the mirrored point is measured from where the centre
  // now lands, not from the centre's image coordinates.
  cv::Point2d at_centre;
  f->ConvertPosImgToWnd(&centre, &at_centre);
  EXPECT_NEAR(out.x, at_centre.x - 10, 1e-9);
}

TEST(View, Rounding) {
  auto f = Shown();
  f->SetViewSize(50);  // window = (image - 100) / 2 + 100 in x
  POINT a{5, 50}, wa;
  f->ConvertPosImgToWnd(&a, &wa);
  // (5 - 100) / 2 + 100 = 52.5 becomes 53, while -52.5 below becomes -52: halves go towards the
  // larger number on both sides of zero.
  EXPECT_EQ(wa.x, 53);  // 52.5
  POINT b{-205, 50}, wb;
  f->ConvertPosImgToWnd(&b, &wb);
  EXPECT_EQ(wb.x, -52);  // -52.5
  f->SetViewSize(1000);  // image = (window - 100) / 10 + 100
  cv::Point w(127, 50), i;
  f->ConvertPosWndToImg(&w, &i);
  // Window to image rounds down instead: (127 - 100) / 10 + 100 = 102.7 lies in image pixel 102.
  EXPECT_EQ(i.x, 102);  // 102.7
  RECT r{100, 50, 110, 60}, ir;
  f->ConvertPosWndToImg(&r, &ir);
  EXPECT_EQ(ir.left, 100);
  EXPECT_EQ(ir.right, 101);
}

// Converts random window points to the image and back for each mix of zoom, turn and mirrors, and
// compares the unmirrored views with OpenCV's matrix as well.
TEST(View, RoundTripsOverRotationsAndMirrors) {
  auto f = Shown();
  std::mt19937 rng(7);
  std::uniform_real_distribution<double> u(-500, 500);
  for (int zoom : {33, 100, 250}) {
    for (double rot : {0.0, 30.0, 90.0, 181.5, 270.0}) {
      for (int flips = 0; flips < 4; ++flips) {
        f->SetViewSize(zoom);
        f->SetSpindial(rot);
        // Bit 0 of flips mirrors left to right and bit 1 top to bottom, so 0 to 3 covers the four
        // combinations.
        f->SetSidewend(flips & 1);
        f->SetTopwend(flips & 2);
        const cv::Point2d pos(u(rng) / 10, u(rng) / 10);
        f->SetViewPos(&pos);
        const ImgFile::ViewState v = f->GetViewState();
        cv::Mat ref = cv::getRotationMatrix2D(cv::Point2f(v.center), rot, zoom / 100.0);
        // getRotationMatrix2D knows just centre, angle and scale; the view position is added
        // afterwards as a plain shift in window pixels.
        ref.at<double>(0, 2) += v.pos.x;
        ref.at<double>(1, 2) += v.pos.y;
        cv::Mat inv;
        cv::invertAffineTransform(ref, inv);
        for (int k = 0; k < 20; ++k) {
          const cv::Point2d w(u(rng), u(rng));
          cv::Point2d img, back;
          f->ConvertPosWndToImg(&w, &img);
          f->ConvertPosImgToWnd(&img, &back);
          ASSERT_NEAR(back.x, w.x, 1e-7);
          ASSERT_NEAR(back.y, w.y, 1e-7);
          _CX_INPUT_DATA d;
          d.x = w.x;
          d.y = w.y;
          d.p = 0.75;
          // This overload converts x and y in place and must leave the pressure p alone.
          f->ConvertPosWndToImg(&d);
          EXPECT_DOUBLE_EQ(d.x, img.x);
          EXPECT_EQ(d.p, 0.75);
          // The reference matrix has no mirror, so it applies to the unflipped view alone.
          if (flips == 0) {
            // getRotationMatrix2D takes its centre in float precision.
            const double rx = inv.at<double>(0, 0) * w.x + inv.at<double>(0, 1) * w.y + inv.at<double>(0, 2);
            const double ry = inv.at<double>(1, 0) * w.x + inv.at<double>(1, 1) * w.y + inv.at<double>(1, 2);
            ASSERT_NEAR(img.x, rx, 1e-3) << zoom << " " << rot;
            ASSERT_NEAR(img.y, ry, 1e-3) << zoom << " " << rot;
          }
        }
      }
    }
  }
}

TEST(View, WindowSizes) {
  auto f = NewDoc(64, 64);
  EXPECT_EQ(f->GetDisplaySize(), cv::Size(0, 0));
  // Before any window size is known, the centre is half the canvas: 64 / 2 = 32.
  EXPECT_DOUBLE_EQ(f->GetViewCenterPos().x, 32);
  // Left equals right, so the width is zero and no display image is made.
  RECT zero_w{10, 0, 10, 50};
  f->OnWindowReSize(&zero_w);
  EXPECT_EQ(f->GetDisplayImg(), nullptr);
  RECT r{0, 0, 80, 60};
  f->OnWindowReSize(&r);
  EXPECT_EQ(f->GetDisplaySize(), cv::Size(80, 60));
  RECT empty{0, 0, 0, 0};
  f->OnWindowReSize(&empty);
  // An empty client rectangle keeps the last 80 x 60 display image, yet the rectangle itself is
  // stored, so the two can disagree afterwards.
  EXPECT_EQ(f->GetDisplaySize(), cv::Size(80, 60));
  RECT stored;
  f->GetDrawWndClientRect(&stored);
  EXPECT_EQ(stored.right, 0);
}

// Resizing the window leaves the picture where it is, whatever the zoom,
// turn and mirrors; the pivot of the next zoom becomes the point under the
// new window's centre.
TEST(View, ResizingKeepsThePictureAndCentresThePivot) {
  struct Case {
    int zoom;
    double rot;
    bool flip_h, flip_v;
  };
  const Case cases[] = {{100, 0, false, false}, {200, 0, false, false}, {50, 30, false, false},
                        {100, 0, true, false},  {300, 0, false, true},  {150, 45, true, true}};
  const cv::Point2d probes[] = {{0, 0}, {123.5, 45}, {399, 299}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.zoom);
    SCOPED_TRACE(c.rot);
    auto f = Shown();
    f->SetViewSize(c.zoom);
    f->SetSpindial(c.rot);
    f->SetSidewend(c.flip_h);
    f->SetTopwend(c.flip_v);
    // The sizes are applied one after another to the same document, so each resize starts from the
    // pivot the last one left. The final size equals the one from Shown.
    for (RECT r : {RECT{0, 0, 320, 180}, RECT{0, 0, 90, 250}, RECT{0, 0, 200, 100}}) {
      cv::Point2d before[3];
      f->ConvertPosImgToWnd(probes, before, 3);
      f->OnWindowReSize(&r);
      cv::Point2d after[3];
      f->ConvertPosImgToWnd(probes, after, 3);
      for (int i = 0; i < 3; ++i) {
        EXPECT_NEAR(after[i].x, before[i].x, 1e-9) << r.right;
        EXPECT_NEAR(after[i].y, before[i].y, 1e-9) << r.right;
      }
      // A zoom step now turns about the window's centre.
      const cv::Point2d mid(r.right / 2, r.bottom / 2);
      // The point under the window's middle must be the same before and after the zoom step, which
      // holds only if the resize moved the pivot there.
      cv::Point2d under, still;
      f->ConvertPosWndToImg(&mid, &under);
      f->UpViewSize();
      f->ConvertPosWndToImg(&mid, &still);
      EXPECT_NEAR(still.x, under.x, 1e-9);
      EXPECT_NEAR(still.y, under.y, 1e-9);
      f->DownViewSize();
    }
  }
}

TEST(View, NoMatrixLeavesOutputs) {
  auto f = CreateCXImgFile();  // not initialised
  cv::Point2d in(1, 2), out(9, 9);
  f->ConvertPosWndToImg(&in, &out);
  // Without a matrix the conversion returns without writing, so a caller sees whatever the output
  // held before, here the 9s and below the 7.
  EXPECT_EQ(out, cv::Point2d(9, 9));
  POINT p{1, 1}, q{7, 7};
  f->ConvertPosImgToWnd(&p, &q);
  EXPECT_EQ(q.x, 7);
}

}  // namespace
