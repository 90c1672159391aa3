// How the layer tree composes: an alpha-mask ("amsk") layer masks the layer
// directly below it at its level and paints nothing itself; groups compose
// their children over transparency, so a blend mode inside a group shows only
// over what the group holds.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "DocTestUtil.h"

using namespace doctest_util;

namespace {

constexpr int kW = 300, kH = 140;  // wider than two 128-pixel blocks
const RECT kMaskRect{50, 20, 260, 130};
const TskPixel32 kWhite = tskPixel32(255, 255, 255, 255);
const TskPixel32 kRed = tskPixel32(0, 0, 255, 255);

int Round(double v) { return static_cast<int>(std::floor(v + 0.5)); }

// The mask layer's pixel at document (x, y): a grey ramp whose darkest channel
// is blue, with an alpha that falls off along y.
TskPixel32 MaskPixel(int x, int y) {
  const int g = (x * 7 + y * 3) & 255;
  return tskPixel32(static_cast<uint8_t>(g), static_cast<uint8_t>(std::min(255, g + 40)), 255,
                    static_cast<uint8_t>(255 - (y - kMaskRect.top)));
}

// The value by which the mask scales the alpha below it, stated from the rule:
// darkest channel times alpha, at the mask layer's opacity; 0 outside it.
int MaskValue(int x, int y, double opacity) {
  if (x < kMaskRect.left || x >= kMaskRect.right || y < kMaskRect.top || y >= kMaskRect.bottom) return 0;
  const TskPixel32 m = MaskPixel(x, y);
  return Round(Round(m.b * m.a / 255.0) * Round(opacity * 65535) / 65535.0);
}

std::shared_ptr<ImgLayer> Filled(const std::shared_ptr<ImgFile>& f, const char* name, TskPixel32 colour) {
  auto l = NewLayer(f, name);
  l->RectFillColor(0, 0, kW, kH, &colour);
  return l;
}

std::shared_ptr<ImgLayer> MaskLayer(const std::shared_ptr<ImgFile>& f) {
  auto m = NewLayer(f, "mask", kMaskRect);
  m->SetLayerSynthFourCC(SYNTH_FOURCC_AMSK);
  for (int y = kMaskRect.top; y < kMaskRect.bottom; ++y) {
    for (int x = kMaskRect.left; x < kMaskRect.right; ++x) {
      const TskPixel32 p = MaskPixel(x, y);
      m->SetPixel(x, y, &p);
    }
  }
  return m;
}

// Red laid with alpha v over white.
uint32_t RedOverWhite(int v) {
  const auto c = static_cast<uint8_t>(255 - v);
  return tskPixel32(c, c, 255, 255).value;
}

// Every node of the tree recomposes all of its area in the next cycle.
void PushWholeEverywhere(const std::shared_ptr<IImgLayer>& node) {
  node->PushUpdateData(Rec(node->CreateUpdateData(), RECT{}, true));
  for (auto c = node->GetBottomChildLayer(); c; c = c->GetOverLayer().lock()) PushWholeEverywhere(c);
}

void ComposeAll(const std::shared_ptr<ImgFile>& f) {
  PushWholeEverywhere(f->GetRootLayerGroup());
  f->PushUpdateData(Rec(f->CreateUpdateData(), RECT{}, true));
  Cycle(f);
}

using Root = std::shared_ptr<ImgLayerGroup>;

struct MaskCase {
  const char* name;
  // Builds the tree over an opaque white bottom layer, from the bottom up.
  std::function<void(const std::shared_ptr<ImgFile>&, const Root&)> build;
  // The alpha with which the red layer shows at (x, y).
  std::function<int(int, int)> shown;
};

const MaskCase kMaskCases[] = {
    {"mask over a layer",
     [](auto& f, auto& root) {
       root->AddLayer(Filled(f, "red", kRed));
       root->AddLayer(MaskLayer(f));
     },
     [](int x, int y) { return MaskValue(x, y, 1.0); }},
    {"hidden mask masks nothing",
     [](auto& f, auto& root) {
       root->AddLayer(Filled(f, "red", kRed));
       auto m = MaskLayer(f);
       m->SetVisible(false);
       root->AddLayer(m);
     },
     [](int, int) { return 255; }},
    {"mask at 40 % opacity",
     [](auto& f, auto& root) {
       root->AddLayer(Filled(f, "red", kRed));
       auto m = MaskLayer(f);
       m->SetOpacity(0.4);
       root->AddLayer(m);
     },
     [](int x, int y) { return MaskValue(x, y, 0.4); }},
    {"mask over a group masks the group's picture",
     [](auto& f, auto& root) {
       auto g = NewGroup(f, "g");
       root->AddLayer(g);
       g->AddLayer(Filled(f, "red", kRed));
       root->AddLayer(MaskLayer(f));
     },
     [](int x, int y) { return MaskValue(x, y, 1.0); }},
    {"mask at the bottom of a group does nothing",
     [](auto& f, auto& root) {
       auto g = NewGroup(f, "g");
       root->AddLayer(g);
       g->AddLayer(MaskLayer(f));
       g->AddLayer(Filled(f, "red", kRed));
     },
     [](int, int) { return 255; }},
    {"mask masks only the layer right below it",
     [](auto& f, auto& root) {
       root->AddLayer(Filled(f, "red", kRed));
       root->AddLayer(MaskLayer(f));
       root->AddLayer(Filled(f, "clear", tskPixel32(0, 0, 0, 0)));
     },
     [](int x, int y) { return MaskValue(x, y, 1.0); }},
};

class LayerMasks : public ::testing::TestWithParam<MaskCase> {};

TEST_P(LayerMasks, RedShowsThroughTheMask) {
  const MaskCase& c = GetParam();
  auto f = NewDoc(kW, kH);
  auto root = f->GetRootLayerGroup();
  root->AddLayer(Filled(f, "white", kWhite));
  c.build(f, root);
  ComposeAll(f);
  cv::Mat composed(kH, kW, CV_8UC4, cv::Scalar::all(0));
  root->BltRectSynthPixel(&composed, 0, 0, 0, 0, kW, kH);
  for (int y = 0; y < kH; ++y) {
    for (int x = 0; x < kW; ++x) {
      ASSERT_EQ(composed.at<uint32_t>(y, x), RedOverWhite(c.shown(x, y))) << "(" << x << "," << y << ")";
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, LayerMasks, ::testing::ValuesIn(kMaskCases),
                         [](const ::testing::TestParamInfo<MaskCase>& i) {
                           std::string n = i.param.name;
                           for (char& ch : n) {
                             if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
                           }
                           return n;
                         });

// A layer and its mask alone in the document (the canvas takes the layer's
// pixels in one pass then) show as they show with an empty layer under them:
// the mask at any opacity, 0 included, masks the layer on the canvas and in
// the composite.
TEST(LayerMaskAlone, ShowsAsWithALayerUnderIt) {
  for (double opacity : {1.0, 0.4, 0.0}) {
    SCOPED_TRACE(opacity);
    auto build = [opacity](bool clear_under) {
      auto f = NewDoc(kW, kH);
      auto root = f->GetRootLayerGroup();
      if (clear_under) root->AddLayer(Filled(f, "clear", tskPixel32(0, 0, 0, 0)));
      root->AddLayer(Filled(f, "red", kRed));
      auto m = MaskLayer(f);
      m->SetOpacity(opacity);
      root->AddLayer(m);
      ComposeAll(f);
      return f;
    };
    auto alone = build(false), under = build(true);
    cv::Mat canvas_alone(kH, kW, CV_8UC4), canvas_under(kH, kW, CV_8UC4);
    ASSERT_TRUE(alone->CopyFileImage(&canvas_alone));
    ASSERT_TRUE(under->CopyFileImage(&canvas_under));
    EXPECT_EQ(cv::countNonZero(canvas_alone.reshape(1) != canvas_under.reshape(1)), 0);
    cv::Mat composed(kH, kW, CV_8UC4, cv::Scalar::all(0));
    alone->GetRootLayerGroup()->BltRectSynthPixel(&composed, 0, 0, 0, 0, kW, kH);
    for (int y = 0; y < kH; ++y) {
      for (int x = 0; x < kW; ++x) {
        ASSERT_EQ(composed.at<cv::Vec4b>(y, x)[3], MaskValue(x, y, opacity)) << "(" << x << "," << y << ")";
      }
    }
  }
}

// A red multiply layer inside a group, over the group's transparent pixels,
// with white below the group: the group holds plain red, so red shows.
TEST(GroupComposition, MultiplyInsideAGroupOverWhiteStaysRed) {
  auto f = NewDoc(64, 64);
  auto root = f->GetRootLayerGroup();
  root->AddLayer(Filled(f, "white", kWhite));
  auto g = NewGroup(f, "g");
  root->AddLayer(g);
  auto red = NewLayer(f, "red", RECT{8, 8, 40, 40});
  red->SetLayerSynthFourCC(SYNTH_FOURCC_MUL);
  red->RectFillColor(8, 8, 32, 32, &kRed);
  g->AddLayer(red);
  ComposeAll(f);
  TskPixel32 p;
  f->GetDrawImgPixel(20, 20, &p);
  EXPECT_EQ(p.value, kRed.value);
  f->GetDrawImgPixel(50, 50, &p);
  EXPECT_EQ(p.value, kWhite.value);
}

}  // namespace
