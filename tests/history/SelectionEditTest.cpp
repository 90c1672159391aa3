// A plain colour fill of a rectangle on a partly transparent layer through an
// elliptical selection with a soft rim: pixels outside the selection keep every
// byte, pixels inside take the over rule at the selection's strength to the
// byte, and undo and redo give back every byte.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>

#include "HistTestUtil.h"
#include "canvex/EditLayerHandle.h"
#include "canvex/EditMaskHandle.h"

using namespace histtest;

namespace {

constexpr int kW = 300, kH = 220;

cv::Mat LayerBytes(ImgLayer& l) {
  const IplImageExt* img = l.GetLayerImage();
  cv::Mat m(img->GetHeight(), img->GetWidth(), CV_8UC4, cv::Scalar::all(0));
  img->GetRangeIplImage(&m, 0, 0, m.cols, m.rows, 0, 0);
  return m;
}

int CountDifferences(const cv::Mat& a, const cv::Mat& b) {
  cv::Mat d;
  cv::absdiff(a, b, d);
  return cv::countNonZero(d.reshape(1));
}

int Round(double v) { return static_cast<int>(std::floor(v + 0.5)); }

// The over rule for one pixel, stated independently: top colour t at alpha a
// laid onto the bottom pixel b; what is left of b weighs its alpha times
// 1 - a, and the colour is the weighted mean.
cv::Vec4b Over(cv::Vec4b t, int a, cv::Vec4b b) {
  if (a == 0) return b;
  const int left = Round(b[3] * (255.0 - a) / 255.0);
  const int out = a + left;
  cv::Vec4b r;
  for (int c = 0; c < 3; ++c) r[c] = static_cast<uint8_t>(Round((t[c] * a + b[c] * left) / double(out)));
  r[3] = static_cast<uint8_t>(out);
  return r;
}

struct FillCase {
  const char* name;
  cv::Vec4b colour;  // B, G, R, A
  bool aligned;      // the rectangle starts on a 16-byte boundary of the layer rows
};

class SelectionFill : public ::testing::TestWithParam<FillCase> {};

TEST_P(SelectionFill, OutsideKeepsEveryByteAndUndoRedoAreExact) {
  const FillCase& c = GetParam();
  auto f = NewDoc(kW, kH);
  auto layer = NewLayer(f, "glass");
  f->AddLayer(std::static_pointer_cast<IImgLayer>(layer));
  f->SetSelectLayer(layer);
  std::mt19937 rng(1234);
  for (int y = 0; y < kH; ++y) {
    for (int x = 0; x < kW; ++x) {
      const uint32_t v = rng();
      TskPixel32 p = tskPixel32(static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v >> 16),
                                static_cast<uint8_t>(1 + (v >> 24) % 254));
      layer->SetPixel(x, y, &p);
    }
  }

  // The selection: 255 inside an ellipse across the block edges at 128, a
  // rim falling to 1 over six pixels, 0 beyond.
  const double cx = 131.3, cy = 117.6, rx = 70.0, ry = 52.0;
  auto* sel = static_cast<EditMaskHandle*>(f->CreateImgFileHandle(IFH_EDIT_MASK));
  ASSERT_TRUE(f->DoImgFileHandle(sel));
  const RECT whole{0, 0, kW, kH};
  EditNode* m = sel->CreateEditNode(&whole);
  for (int y = 0; y < kH; ++y) {
    for (int x = 0; x < kW; ++x) {
      const double d = std::hypot((x + 0.5 - cx) / rx, (y + 0.5 - cy) / ry);
      const double px = (d - 1.0) * std::min(rx, ry);  // pixels outside the rim's inner edge
      int v = px <= 0 ? 255 : px >= 6 ? 0 : static_cast<int>(254 * (1 - px / 6)) + 1;
      if (v > 255) v = 255;
      if (v != 0) m->m_OverImg.RectFillMask(x, y, 1, 1, static_cast<uint8_t>(v));
    }
  }
  sel->PushEditNode(&whole);
  sel->EndEdit();
  Cycle(f);
  ASSERT_EQ(f->GetMaskState(), static_cast<unsigned>(MASK_STATE_EXIST));
  const cv::Mat mask = f->GetDrawMaskImg()->clone();
  const cv::Mat before = LayerBytes(*layer);

  // The fill: a rectangle well beyond the ellipse on every side.
  const RECT fill = c.aligned ? RECT{40, 50, 232, 190} : RECT{43, 51, 229, 187};
  auto* h = static_cast<EditLayerHandle*>(f->CreateImgFileHandle(IFH_EDIT_LAYER));
  ASSERT_TRUE(f->DoImgFileHandle(h));
  EditNode* n = h->CreateEditNode(&fill);
  ASSERT_NE(n, nullptr);
  const TskPixel32 ink = tskPixel32(c.colour[0], c.colour[1], c.colour[2], c.colour[3]);
  n->m_OverImg.RectFillColor(fill.left - n->m_NodeRect.left, fill.top - n->m_NodeRect.top, fill.right - fill.left,
                             fill.bottom - fill.top, ink);
  h->PushEditNode(&fill);
  h->EndEdit();
  Cycle(f);
  const cv::Mat after = LayerBytes(*layer);

  int outside = 0, inside = 0, full = 0, changed_outside = 0;
  for (int y = 0; y < kH; ++y) {
    for (int x = 0; x < kW; ++x) {
      const cv::Vec4b u = before.at<cv::Vec4b>(y, x), got = after.at<cv::Vec4b>(y, x);
      const int mv = mask.at<uint8_t>(y, x);
      const bool in_fill = x >= fill.left && x < fill.right && y >= fill.top && y < fill.bottom;
      if (mv == 0 || !in_fill) {
        ++outside;
        if (got != u) ++changed_outside;
        continue;
      }
      ++inside;
      // The ink's alpha scaled by the selection (a fully selected pixel takes
      // it whole), laid once onto the layer as it was.
      const int e = Round(c.colour[3] * mv / 255.0);
      if (mv == 255) ++full;
      ASSERT_EQ(got, Over(c.colour, e, u)) << "(" << x << "," << y << ") m=" << mv << " under " << u;
      if (mv == 255 && c.colour[3] == 255) {
        ASSERT_EQ(got, c.colour) << "(" << x << "," << y << ")";
      }
    }
  }
  EXPECT_EQ(changed_outside, 0) << "of " << outside << " pixels outside the selection";
  ASSERT_GT(full, 1000);
  ASSERT_GT(inside, full);

  for (int round = 0; round < 2; ++round) {
    f->Undo(1);
    Cycle(f);
    EXPECT_EQ(CountDifferences(LayerBytes(*layer), before), 0) << "undo " << round;
    f->Redo(1);
    Cycle(f);
    EXPECT_EQ(CountDifferences(LayerBytes(*layer), after), 0) << "redo " << round;
  }
}

INSTANTIATE_TEST_SUITE_P(Fills, SelectionFill,
                         ::testing::Values(FillCase{"opaque_ink", cv::Vec4b(30, 200, 90, 255), true},
                                           FillCase{"opaque_ink_unaligned", cv::Vec4b(30, 200, 90, 255), false},
                                           FillCase{"translucent_ink", cv::Vec4b(250, 10, 128, 180), true},
                                           FillCase{"translucent_ink_unaligned", cv::Vec4b(250, 10, 128, 180), false}),
                         [](const ::testing::TestParamInfo<FillCase>& i) { return std::string(i.param.name); });

}  // namespace
