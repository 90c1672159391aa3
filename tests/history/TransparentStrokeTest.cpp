// A stroke on a layer that is not opaque: undo gives back every byte of the
// layer, including the colour bytes that lie under alpha 0, and redo gives
// back the painted bytes, however the dabs overlapped.
#include <gtest/gtest.h>

#include <cmath>

#include "HistTestUtil.h"
#include "canvex/EditLayerHandle.h"
#include "canvex/EditMaskHandle.h"

using namespace histtest;

namespace {

constexpr int kW = 300, kH = 200;

// Colour bytes that differ from pixel to pixel, under alphas that are 0,
// partial or opaque in small checks.
TskPixel32 PatternAt(int x, int y) {
  uint8_t a = 0;
  switch ((x / 7 + y / 5) % 3) {
    case 0: a = 0; break;
    case 1: a = static_cast<uint8_t>(1 + (x * 31 + y * 17) % 254); break;
    default: a = 255; break;
  }
  return tskPixel32(static_cast<uint8_t>(x * 7 + y * 13 + 1), static_cast<uint8_t>(((x * 3) ^ y) | 1),
                    static_cast<uint8_t>(x + y * 5 + 9), a);
}

cv::Mat LayerBytes(ImgLayer& l) {
  const IplImageExt* img = l.GetLayerImage();
  cv::Mat m(img->GetHeight(), img->GetWidth(), CV_8UC4, cv::Scalar::all(0));
  img->GetRangeIplImage(&m, 0, 0, m.cols, m.rows, 0, 0);
  return m;
}

bool SameBytes(const cv::Mat& a, const cv::Mat& b) {
  return a.size() == b.size() && std::memcmp(a.data, b.data, a.total() * a.elemSize()) == 0;
}

// Where the two images differ first, for the failure message.
std::string FirstDifference(const cv::Mat& got, const cv::Mat& want) {
  for (int y = 0; y < got.rows; ++y) {
    for (int x = 0; x < got.cols; ++x) {
      const cv::Vec4b g = got.at<cv::Vec4b>(y, x), w = want.at<cv::Vec4b>(y, x);
      if (g != w) {
        char buf[160];
        std::snprintf(buf, sizeof buf, "(%d,%d): got %d,%d,%d,%d want %d,%d,%d,%d", x, y, g[0], g[1], g[2], g[3],
                      w[0], w[1], w[2], w[3]);
        return buf;
      }
    }
  }
  return "none";
}

// A round dab: the disc's alpha falls off towards its rim; the rest of the
// dab's square keeps what the over image held (alpha 0 where nothing was
// painted yet). Overlapping dabs keep the larger alpha.
void PaintDab(EditNode* n, int cx, int cy, int radius, TskPixel32 ink) {
  for (int y = cy - radius; y < cy + radius; ++y) {
    for (int x = cx - radius; x < cx + radius; ++x) {
      const double d = std::hypot(x + 0.5 - cx, y + 0.5 - cy);
      if (d >= radius) continue;
      const int nx = x - n->m_NodeRect.left, ny = y - n->m_NodeRect.top;
      TskPixel32 p;
      p.value = 0;
      n->m_OverImg.GetPixel(nx, ny, &p);
      const uint8_t a = static_cast<uint8_t>(1 + 220 * (1.0 - d / radius));
      if (a <= p.a) continue;
      ink.a = a;
      n->m_OverImg.SetPixel(nx, ny, ink);
    }
  }
}

struct StrokeCase {
  const char* name;
  const char* mode;
  bool lock_alpha;
  bool selection;
};

class TransparentStroke : public ::testing::TestWithParam<StrokeCase> {};

TEST_P(TransparentStroke, UndoAndRedoGiveBackEveryByte) {
  const StrokeCase& c = GetParam();
  auto f = NewDoc(kW, kH);
  auto layer = NewLayer(f, "glass");
  f->AddLayer(std::static_pointer_cast<IImgLayer>(layer));
  f->SetSelectLayer(layer);
  for (int y = 0; y < kH; ++y) {
    for (int x = 0; x < kW; ++x) {
      const TskPixel32 p = PatternAt(x, y);
      layer->SetPixel(x, y, &p);
    }
  }
  layer->SetLockPixelAlpha(c.lock_alpha);
  if (c.selection) {
    auto* sel = static_cast<EditMaskHandle*>(f->CreateImgFileHandle(IFH_EDIT_MASK));
    ASSERT_TRUE(f->DoImgFileHandle(sel));
    const RECT r{60, 40, 220, 170};
    EditNode* m = sel->CreateEditNode(&r);
    IplExtFillEllipseMask(&m->m_OverImg, 255, r.left, r.top, r.right - r.left, r.bottom - r.top);
    sel->PushEditNode(&r);
    sel->EndEdit();
  }
  Cycle(f);
  const cv::Mat original = LayerBytes(*layer);

  auto* h = static_cast<EditLayerHandle*>(f->CreateImgFileHandle(IFH_EDIT_LAYER));
  h->SetHandleName("ブラシ");
  ASSERT_TRUE(f->DoImgFileHandle(h));
  EditNode* n = h->CreateEditNode();
  n->m_SynthFourCC = MakeSynthFourCC(c.mode[0], c.mode[1], c.mode[2], c.mode[3]);
  n->m_BltRect = RECT{0, 0, 0, 0};
  // Dabs closer than their radius, across the block edges at 128; some
  // cycles apply two dabs at once, and the stroke comes back over itself.
  const int path[][2] = {{90, 60},  {102, 70}, {114, 82}, {126, 96}, {138, 110}, {150, 124}, {160, 136},
                         {150, 140}, {136, 134}, {122, 124}, {110, 112}, {118, 100}, {131, 127}};
  int i = 0;
  for (const auto& p : path) {
    const int r = 14 + (i % 3) * 3;
    const TskPixel32 ink = tskPixel32(static_cast<uint8_t>(40 + i * 15), 200, static_cast<uint8_t>(250 - i * 9), 0);
    PaintDab(n, p[0], p[1], r, ink);
    const RECT dab{p[0] - r, p[1] - r, p[0] + r, p[1] + r};
    n->m_BltRect = i == 0 ? dab
                          : RECT{std::min(n->m_BltRect.left, dab.left), std::min(n->m_BltRect.top, dab.top),
                                 std::max(n->m_BltRect.right, dab.right), std::max(n->m_BltRect.bottom, dab.bottom)};
    h->PushEditNode(&dab);
    if (i % 3 != 1) Cycle(f);
    ++i;
  }
  h->EndEdit();
  const cv::Mat painted = LayerBytes(*layer);
  ASSERT_FALSE(SameBytes(painted, original));
  // The stroke leaves alone what it does not cover: the corners of the dabs'
  // squares, and what lies outside the selection.
  const cv::Mat* sel = c.selection ? f->GetDrawMaskImg() : nullptr;
  int untouched = 0;
  for (int y = 0; y < kH; ++y) {
    for (int x = 0; x < kW; ++x) {
      TskPixel32 t;
      t.value = 0;
      n->m_OverImg.GetPixel(x - n->m_NodeRect.left, y - n->m_NodeRect.top, &t);
      if (t.a != 0 && (!sel || sel->at<uint8_t>(y, x) != 0)) continue;
      ++untouched;
      ASSERT_EQ(painted.at<cv::Vec4b>(y, x), original.at<cv::Vec4b>(y, x)) << "(" << x << "," << y << ")";
    }
  }
  ASSERT_GT(untouched, 0);

  for (int round = 0; round < 2; ++round) {
    f->Undo(1);
    Cycle(f);
    const cv::Mat undone = LayerBytes(*layer);
    EXPECT_TRUE(SameBytes(undone, original)) << "undo " << round << ": " << FirstDifference(undone, original);
    f->Redo(1);
    Cycle(f);
    const cv::Mat redone = LayerBytes(*layer);
    EXPECT_TRUE(SameBytes(redone, painted)) << "redo " << round << ": " << FirstDifference(redone, painted);
  }
}

INSTANTIATE_TEST_SUITE_P(Modes, TransparentStroke,
                         ::testing::Values(StrokeCase{"norm", "norm", false, false},
                                           StrokeCase{"norm_lock_alpha", "norm", true, false},
                                           StrokeCase{"norm_in_selection", "norm", false, true},
                                           StrokeCase{"mul", "mul ", false, false},
                                           StrokeCase{"scrn_lock_alpha", "scrn", true, false},
                                           StrokeCase{"amsk", "amsk", false, false},
                                           StrokeCase{"subA", "subA", false, false}),
                         [](const ::testing::TestParamInfo<StrokeCase>& i) { return std::string(i.param.name); });

}  // namespace
