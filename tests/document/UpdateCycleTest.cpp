// The document's update cycle and the display image it builds.
#include <gtest/gtest.h>

#include <opencv2/imgproc.hpp>
#include <random>

#include "DocTestUtil.h"
#include "canvex/ImgMask.h"
#include "canvex/LogCapture.h"

using namespace doctest_util;

namespace {

// Runs update cycles on small documents and compares the display image with the draw image, or
// with pixels worked out by hand. A test sets the window size and view, fills a layer, queues
// records through Whole or Select, and reads the images after Cycle has composed them. Cycle's
// return value and the listener's count tell whether anything changed. Setting the view or the
// overlay type is followed by a new record before the display is checked.
struct UpdateRec : ImgFileEventListener {
  int updates = 0;
  void OnUpdateImgFile() override { ++updates; }
};

// Pass a null layer when its pixels have not changed and just the view or overlay needs drawing
// again; the document's record is pushed either way.
void Whole(const std::shared_ptr<ImgFile>& f, const std::shared_ptr<IImgLayer>& l) {
  if (l) l->PushUpdateData(Rec(l->CreateUpdateData(), RECT{}, true));
  f->PushUpdateData(Rec(f->CreateUpdateData(), RECT{}, true));
}

// Gives the same pixels for the same seed. Adding the layer queues no record here, so callers
// follow up with Whole before they run a cycle.
std::shared_ptr<ImgLayer> RandomLayer(const std::shared_ptr<ImgFile>& f, unsigned seed) {
  auto l = NewLayer(f, "r");
  std::mt19937 rng(seed);
  const cv::Size s = f->GetImgSize();
  for (int y = 0; y < s.height; ++y)
    for (int x = 0; x < s.width; ++x) {
      TskPixel32 p;
      // Full alpha hides the checkerboard, so a composed pixel equals the layer's own and can be
      // compared directly.
      p.value = rng() | 0xFF000000u;
      l->SetPixel(x, y, &p);
    }
  f->AddLayer(l);
  return l;
}

// Runs its own cycle, so the selection is in the mask on return and stays there after the node is
// destroyed. The mask's record covers r, while the document's asks for the whole area. An overlay
// type set after this call needs another record and cycle to show.
void Select(const std::shared_ptr<ImgFile>& f, RECT r, unsigned char v = 255) {
  auto mask = f->GetSelectMask();
  EditNode* n = mask->CreateEditNode(&r);
  n->m_OverImg.RectFillMask(r.left, r.top, r.right - r.left, r.bottom - r.top, v);
  mask->PushAddEditNodeQueue(n);
  mask->PushUpdateData(Rec(mask->CreateUpdateData(), r));
  f->PushUpdateData(Rec(f->CreateUpdateData(), RECT{}, true));
  Cycle(f);
  mask->DestroyEditNode(n);
}

TEST(UpdateCycle, NothingQueuedChangesNothing) {
  auto f = NewDoc(16, 16);
  UpdateRec rec;
  f->AddEventListener(&rec);
  EXPECT_FALSE(Cycle(f));
  EXPECT_EQ(rec.updates, 0);
  StartLog();
  LogCapture cap;
  _UPDATE_DATA* d = f->CreateUpdateData();
  // Update() does not handle this flag in a document record: it logs the fact, and the cycle
  // reports no change.
  d->update_flag = UPDATE_FLAG_LAYER;
  f->PushUpdateData(d);
  EXPECT_FALSE(Cycle(f));
  EXPECT_TRUE(cap.Contains(LOG_LEVEL_1, "ImgFile::Update() unknown update_flag"));
  f->PushUpdateData(Rec(f->CreateUpdateData(), RECT{500, 500, 600, 600}));  // clamps to empty, still a change
  EXPECT_TRUE(Cycle(f));
  // A count of one also proves that neither of the two earlier cycles called the listener.
  EXPECT_EQ(rec.updates, 1);
  EXPECT_GE(f->GetDisplayImgUpdateTime(), 0.0);
}

TEST(UpdateCycle, IdentityViewShowsTheDrawImageToTheLastPixel) {
  // With blocks of 128, the second column is 22 pixels wide (150 - 128) and the second row 3 high
  // (131 - 128), so partly filled blocks are covered too.
  auto f = NewDoc(150, 131);  // odd sizes, more than one block
  RECT client{0, 0, 150, 131};
  f->OnWindowReSize(&client);
  auto l = RandomLayer(f, 3);
  Whole(f, l);
  ASSERT_TRUE(Cycle(f));
  const cv::Mat* draw = f->GetDrawImg();
  const cv::Mat* disp = f->GetDisplayImg();
  ASSERT_EQ(cv::norm(*draw, *disp, cv::NORM_INF), 0.0);
  // The draw image is the layer composed over the checkerboard.
  TskPixel32 p, q;
  l->GetPixel(149, 130, &p);
  f->GetDrawImgPixel(149, 130, &q);
  EXPECT_EQ(p.value, q.value);
}

TEST(UpdateCycle, WholeAreaFillsTheBackgroundOutsideTheCanvas) {
  auto f = NewDoc(20, 10);
  RECT client{0, 0, 60, 40};
  f->OnWindowReSize(&client);  // zoom 100, no rotation: the identity
  TskPixel32 bg;
  bg.value = 0xFF123456u;
  f->SetBGColor(bg);
  auto l = RandomLayer(f, 5);
  Whole(f, l);
  Cycle(f);
  const cv::Mat* disp = f->GetDisplayImg();
  // Arguments are row, then column. This is the window's last pixel; the next two checks take the
  // first row below the canvas (10) and the first column to its right (20).
  EXPECT_EQ(disp->at<uint32_t>(39, 59), bg.value);
  EXPECT_EQ(disp->at<uint32_t>(10, 0), bg.value);
  EXPECT_EQ(disp->at<uint32_t>(0, 20), bg.value);
  TskPixel32 d;
  f->GetDrawImgPixel(0, 0, &d);
  EXPECT_EQ(disp->at<uint32_t>(0, 0), d.value);
  f->GetDrawImgPixel(19, 9, &d);
  EXPECT_EQ(disp->at<uint32_t>(9, 19), d.value);
}

TEST(UpdateCycle, HalfZoomAveragesBlocks) {
  auto f = NewDoc(8, 6);
  RECT client{0, 0, 5, 4};
  f->OnWindowReSize(&client);
  f->SetViewSize(50);
  ImgFile::ViewState v = f->GetViewState();
  // Zooming turns about the centre: window = (image - centre) / 2 + centre + pos. With pos =
  // -centre this leaves image / 2, so window pixel (x, y) covers the 2 x 2 image block at (2x,
  // 2y).
  const cv::Point2d pos = -v.center;  // window = image / 2
  f->SetViewPos(&pos);
  auto l = RandomLayer(f, 9);
  Whole(f, l);
  Cycle(f);
  const cv::Mat* draw = f->GetDrawImg();
  const cv::Mat* disp = f->GetDisplayImg();
  // The 8 x 6 canvas shrinks to 4 x 3, which leaves the last column and row of the 5 x 4 window
  // uncovered.
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 4; ++x) {
      int sum[3] = {0, 0, 0};
      for (int j = 0; j < 2; ++j)
        for (int i = 0; i < 2; ++i) {
          const cv::Vec4b p = draw->at<cv::Vec4b>(2 * y + j, 2 * x + i);
          for (int k = 0; k < 3; ++k) sum[k] += p[k];
        }
      const cv::Vec4b got = disp->at<cv::Vec4b>(y, x);
      // The average is cut, not rounded: a sum of 43 gives 43 >> 2 = 10, although 43 / 4 is 10.75.
      EXPECT_EQ(got, cv::Vec4b(sum[0] >> 2, sum[1] >> 2, sum[2] >> 2, 255)) << x << "," << y;
    }
  // Outside the canvas the window keeps the background.
  EXPECT_EQ(disp->at<uint32_t>(3, 4), 0xFF000000u);
}

// Counts the pixels that differ from fill and expects each to be pure black or white. The picture
// must therefore fill the window with that one colour, or background pixels would be counted and
// fail the check.
int OutlinePixels(const std::shared_ptr<ImgFile>& f, uint32_t fill) {
  const cv::Mat* disp = f->GetDisplayImg();
  int n = 0;
  for (int y = 0; y < disp->rows; ++y)
    for (int x = 0; x < disp->cols; ++x) {
      const uint32_t v = disp->at<uint32_t>(y, x);
      if (v != fill) {
        EXPECT_TRUE(v == 0xFF000000u || v == 0xFFFFFFFFu) << x << "," << y;
        ++n;
      }
    }
  return n;
}

TEST(UpdateCycle, OutlineShowsAtEveryQuarterTurn) {
  auto f = NewDoc(64, 64);
  RECT client{0, 0, 64, 64};
  f->OnWindowReSize(&client);
  TskPixel32 bg;
  // This differs from the layer's red, so a pixel left uncovered by a quarter turn fails the
  // colour check in OutlinePixels.
  bg.value = 0xFF0000FFu;
  f->SetBGColor(bg);
  auto l = NewLayer(f, "red");
  const TskPixel32 red = tskPixel32(0, 0, 255, 255);
  l->RectFillColor(0, 0, 64, 64, &red);
  f->AddLayer(l);
  Whole(f, l);
  Cycle(f);
  Select(f, RECT{20, 20, 30, 30});
  f->SetMaskDrawType(MASK_DRAW_TYPE_OUTLINE);
  for (double rot : {0.0, 90.0, 180.0, 270.0}) {
    f->SetSpindial(rot);
    Whole(f, nullptr);
    Cycle(f);
    // The border of a 10 x 10 selection has 4 * 10 - 4 = 36 pixels, each corner counted once. A
    // side lost or doubled at some turn changes the count.
    EXPECT_EQ(OutlinePixels(f, red.value), 36) << rot;
  }
  f->SetSpindial(0.0);
  f->SetMaskDrawType(7);  // no overlay
  Whole(f, nullptr);
  Cycle(f);
  EXPECT_EQ(OutlinePixels(f, red.value), 0);
}

TEST(UpdateCycle, TintLaysBlueOverTheSelection) {
  auto f = NewDoc(16, 16);
  RECT client{0, 0, 16, 16};
  f->OnWindowReSize(&client);
  auto l = NewLayer(f, "red");
  const TskPixel32 red = tskPixel32(0, 0, 255, 255);
  l->RectFillColor(0, 0, 16, 16, &red);
  f->AddLayer(l);
  Whole(f, l);
  Cycle(f);
  // Set before Select, whose own cycle then draws the tint.
  f->SetMaskDrawType(MASK_DRAW_TYPE_TINT);
  Select(f, RECT{0, 0, 4, 4});
  TskPixel32 expect = red;
  const TskPixel32 blue = tskPixel32(255, 0, 0, 99);
  AlphaBlendPixel(&red, &blue, 255, &expect);
  const cv::Mat* disp = f->GetDisplayImg();
  EXPECT_EQ(disp->at<uint32_t>(2, 2), expect.value);
  EXPECT_EQ(disp->at<uint32_t>(8, 8), red.value);
}

TEST(UpdateCycle, ClosedDocumentRefusesRecords) {
  auto f = NewDoc(16, 16);
  f->Close();
  f->PushUpdateData(f->CreateUpdateData());  // freed, not kept
  EXPECT_FALSE(f->IsInit());
  EXPECT_EQ(f->GetDrawImg(), nullptr);
}

}  // namespace

namespace {

// Maps each window pixel's centre back to the image and expects the draw image's pixel found
// there, or the background when the point lies outside the canvas.
TEST(UpdateCycle, RotatedViewSamplesUnderEachPixelCentre) {
  auto f = NewDoc(300, 200);
  RECT client{0, 0, 320, 240};
  f->OnWindowReSize(&client);
  TskPixel32 bg;
  bg.value = 0xFF0000FFu;
  f->SetBGColor(bg);
  auto l = RandomLayer(f, 11);
  for (int zoom : {100, 200, 33}) {
    for (double rot : {30.0, 145.0}) {
      f->SetViewSize(zoom);
      f->SetSpindial(rot);
      f->SetTopwend(zoom == 200);
      Whole(f, l);
      Cycle(f);
      const cv::Matx33d m = f->GetViewState().matrix;
      cv::Mat inv;
      // OpenCV inverts the upper two rows of the view matrix, which gives the test its own way
      // back from window to image.
      cv::invertAffineTransform(cv::Mat(cv::Matx23d(m(0, 0), m(0, 1), m(0, 2), m(1, 0), m(1, 1), m(1, 2))), inv);
      const cv::Mat* draw = f->GetDrawImg();
      const cv::Mat* disp = f->GetDisplayImg();
      int checked = 0, off = 0;
      for (int y = 0; y < disp->rows; ++y)
        for (int x = 0; x < disp->cols; ++x) {
          // Window pixel x spans x to x + 1, so its centre is at x + 0.5; sampling at the corner
          // would shift the picture by half a pixel.
          const double cx = x + 0.5, cy = y + 0.5;
          const double ix = inv.at<double>(0, 0) * cx + inv.at<double>(0, 1) * cy + inv.at<double>(0, 2);
          const double iy = inv.at<double>(1, 0) * cx + inv.at<double>(1, 1) * cy + inv.at<double>(1, 2);
          const uint32_t got = disp->at<uint32_t>(y, x);
          // Well inside or well outside: no rounding can change the answer.
          const bool in = ix >= 0.01 && iy >= 0.01 && ix < 299.99 && iy < 199.99;
          const bool out = ix < -0.01 || iy < -0.01 || ix >= 300.01 || iy >= 200.01;
          if (out) {
            ASSERT_EQ(got, bg.value) << x << "," << y;
          } else if (in) {
            ++checked;
            // The coordinates are positive here, so the cast to int rounds down to the pixel that
            // holds the point.
            if (got != draw->at<uint32_t>(int(iy), int(ix))) ++off;  // a pixel boundary within 1/65536
          }
        }
      // Guards against a view that shows almost none of the canvas, where the next check would
      // mean little.
      EXPECT_GT(checked, 1000);
      // One pixel in a thousand may fall on the other side of a boundary: 6500 checked pixels
      // allow 6.
      EXPECT_LE(off, checked / 1000) << zoom << " " << rot;
    }
  }
}

}  // namespace
