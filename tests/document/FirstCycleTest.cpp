// The draw image a document's first cycle fills, against references made
// the plain way: the canvas's checkerboard written pixel by pixel from its
// rule (white where x / 5 + y / 5 is even, grey where odd), and a painted
// layer laid over that reference by the layer compositor. Odd canvas widths
// put the rows off any 16-byte boundary; later areas are redrawn at odd
// offsets, large enough to take the wide-area path.
#include <gtest/gtest.h>

#include <string>

#include "DocTestUtil.h"
#include "canvex/LayerSynthesizerMG.h"

using namespace doctest_util;

namespace {

cv::Mat CheckerReference(int w, int h) {
  cv::Mat m(h, w, CV_8UC4);
  const uint32_t white = tskPixel32(255, 255, 255, 255).value, grey = tskPixel32(100, 100, 100, 255).value;
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) m.at<uint32_t>(y, x) = ((x / 5 + y / 5) & 1) ? grey : white;
  }
  return m;
}

// Where the draw image first differs from want, or empty.
std::string Difference(const std::shared_ptr<ImgFile>& f, const cv::Mat& want) {
  const cv::Mat* draw = f->GetDrawImg();
  if (draw == nullptr || draw->size() != want.size()) return "no draw image of the canvas's size";
  for (int y = 0; y < want.rows; ++y) {
    for (int x = 0; x < want.cols; ++x) {
      if (draw->at<uint32_t>(y, x) != want.at<uint32_t>(y, x)) {
        return "first difference at (" + std::to_string(x) + ", " + std::to_string(y) + ")";
      }
    }
  }
  return "";
}

void PushLayerRect(const std::shared_ptr<ImgLayer>& l, RECT r, bool whole = false) {
  _UPDATE_DATA* d = l->CreateUpdateData();
  d->update_flag = UPDATE_FLAG_LAYER;
  l->PushUpdateData(Rec(d, r, whole));
}

const cv::Size kSizes[] = {{1, 1}, {7, 3}, {131, 97}, {389, 263}, {517, 301}, {1031, 139}};

TEST(FirstCycle, EmptyDocumentIsTheCheckerboardToTheLastByte) {
  for (const cv::Size& s : kSizes) {
    auto f = NewDoc(s.width, s.height);
    RECT client{0, 0, 640, 480};
    f->OnWindowReSize(&client);
    auto l = NewLayer(f, "empty");
    f->AddLayer(l);
    PushLayerRect(l, RECT{}, true);
    ASSERT_TRUE(Cycle(f));
    EXPECT_EQ(Difference(f, CheckerReference(s.width, s.height)), "") << s.width << " x " << s.height;
  }
}

// A group holding one layer painted here and there, as a native file opens:
// the first cycle, then areas at odd offsets painted and redrawn alone.
TEST(FirstCycle, SparseDocumentIsTheLayerOverTheCheckerboard) {
  for (const cv::Size& s : kSizes) {
    auto f = NewDoc(s.width, s.height);
    auto g = NewGroup(f, "group");
    f->AddLayer(g);
    auto l = NewLayer(f, "sparse");
    g->AddLayer(l);
    const TskPixel32 blue = tskPixel32(40, 120, 220, 200), red = tskPixel32(200, 30, 10, 255);
    l->RectFillColor(s.width / 3, s.height / 4, s.width / 5 + 1, s.height / 3 + 1, &blue);
    PushLayerRect(l, RECT{}, true);
    ASSERT_TRUE(Cycle(f));
    auto want = [&] {
      cv::Mat m = CheckerReference(s.width, s.height);
      LayerSynthesizerMG::BltSynth(SYNTH_FOURCC_NORM, 1.0, &m, 0, 0, s.width, s.height, l->GetLayerImage(), 0, 0);
      return m;
    };
    EXPECT_EQ(Difference(f, want()), "") << s.width << " x " << s.height << ", first cycle";
    const RECT areas[] = {{3, 1, s.width - 2, s.height - 1}, {s.width / 2 + 1, 5, s.width, s.height / 2 + 3}};
    for (const RECT& a : areas) {
      if (a.right <= a.left || a.bottom <= a.top) continue;
      l->RectFillColor(a.left + 1, a.top + 2, (a.right - a.left) / 7 + 1, (a.bottom - a.top) / 5 + 1, &red);
      PushLayerRect(l, a);
      ASSERT_TRUE(Cycle(f));
      EXPECT_EQ(Difference(f, want()), "") << s.width << " x " << s.height << ", area at " << a.left << ", " << a.top;
    }
  }
}

}  // namespace
