// The root keeps no canvas-sized image: it composes its layers tile by tile
// when read. The draw image, the root read over transparency (the merged image
// of a save, the flattened export) and the group images must stay, byte for
// byte, what a plain whole-canvas composition gives, through edits, undo,
// redo and changes of visibility, opacity, mode, clipping and order.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "HistTestUtil.h"
#include "canvex/LayerSynthesizerMG.h"
#include "tesselkit/TskRaster.h"

using namespace histtest;

namespace {

// The visible children of `group`, composed one after the other over
// transparency into one image of the canvas: what a group image holds.
IplImageExt WholeComposite(const IImgLayer& group, cv::Size canvas) {
  IplImageExt whole;
  whole.Init(canvas.width, canvas.height, 8, 4);
  for (auto c = group.GetBottomChildLayer(); c; c = c->GetOverLayer().lock()) {
    if (c->IsVisible()) c->BltRectSynthPixel(&whole, 0, 0, 0, 0, canvas.width, canvas.height);
  }
  return whole;
}

// The root's composite laid with its own mode and opacity onto `base`.
cv::Mat RootOver(const ImgFile& f, cv::Mat base) {
  const auto root = f.GetRootLayerGroup();
  const IplImageExt whole = WholeComposite(*root, f.GetImgSize());
  LayerSynthesizerMG::BltSynth(root->GetLayerSynthFourCC(), root->m_Opacity, &base, 0, 0, base.cols, base.rows,
                               &whole, 0, 0);
  return base;
}

cv::Mat Checkerboard(cv::Size size) {
  cv::Mat m(size, CV_8UC4);
  CheckerImageRect(&m, tskPixel32(255, 255, 255, 255), tskPixel32(100, 100, 100, 255), 5);
  return m;
}

cv::Mat Pixels(const IplImageExt& img, cv::Size size) {
  cv::Mat m(size, CV_8UC4, cv::Scalar::all(0));
  img.GetRangeIplImage(&m, 0, 0, size.width, size.height, 0, 0);
  return m;
}

// After a cycle: the draw image, the root read over transparency (whole and
// in a window that starts off the block grid) and g's image against the
// whole-canvas composition.
void ExpectSameAsWholeComposition(const Doc& d, const std::string& step) {
  SCOPED_TRACE(step);
  Cycle(d.f);
  const cv::Size size = d.f->GetImgSize();
  EXPECT_EQ(MaxDiff(*d.f->GetDrawImg(), RootOver(*d.f, Checkerboard(size))), 0) << "draw image";

  const cv::Mat want = RootOver(*d.f, cv::Mat(size, CV_8UC4, cv::Scalar::all(0)));
  cv::Mat merged(size, CV_8UC4, cv::Scalar::all(0));
  d.f->GetRootLayerGroup()->BltRectSynthPixel(&merged, 0, 0, 0, 0, size.width, size.height);
  EXPECT_EQ(MaxDiff(merged, want), 0) << "root over transparency";

  const cv::Rect window(77, 35, 190, 150);
  cv::Mat part(window.size(), CV_8UC4, cv::Scalar::all(0));
  d.f->GetRootLayerGroup()->BltRectSynthPixel(&part, 0, 0, window.x, window.y, window.width, window.height);
  EXPECT_EQ(MaxDiff(part, want(window)), 0) << "root over transparency, a window";

  IplImageExt root_tiles;
  root_tiles.Init(size.width, size.height, 8, 4);
  d.f->GetRootLayerGroup()->BltRectSynthPixel(&root_tiles, 0, 0, 0, 0, size.width, size.height);
  EXPECT_EQ(MaxDiff(Pixels(root_tiles, size), want), 0) << "root onto a block image";

  ASSERT_NE(d.g->GetLayerImage(), nullptr);
  EXPECT_EQ(MaxDiff(Pixels(*d.g->GetLayerImage(), size), Pixels(WholeComposite(*d.g, size), size)), 0)
      << "group image";
}

// Records for an attribute change of `layer`: its area in its parent.
void PushChanged(const std::shared_ptr<IImgLayer>& layer) {
  RECT r;
  layer->GetLayerRect(&r);
  auto parent = layer->GetParentLayer().lock();
  parent->PushUpdateData(Rec(parent->CreateUpdateData(), r));
}

TEST(RootComposite, StaysTheWholeCanvasCompositionThroughEditsAndHistory) {
  Doc d = MakeDoc(300, 200);  // the canvas ends inside a block both ways
  ExpectSameAsWholeComposition(d, "built");

  struct Step {
    const char* name;
    std::function<void(Doc&)> act;
  };
  const std::vector<Step> steps = {
      {"stroke on top",
       [](Doc& d) {
         d.f->SetSelectLayer(d.top);
         ASSERT_TRUE(Stroke(d.f, 120, 60, tskPixel32(200, 30, 60, 100)));
       }},
      {"stroke on a, inside the group",
       [](Doc& d) {
         d.f->SetSelectLayer(d.a);
         ASSERT_TRUE(Stroke(d.f, 10, 100, tskPixel32(20, 230, 60, 160)));
       }},
      {"undo", [](Doc& d) { d.f->Undo(1); }},
      {"undo again", [](Doc& d) { d.f->Undo(1); }},
      {"redo both", [](Doc& d) { d.f->Redo(2); }},
      {"a hidden",
       [](Doc& d) {
         d.a->SetVisible(false);
         PushChanged(d.a);
       }},
      {"g at 40 %",
       [](Doc& d) {
         d.g->SetOpacityPer(40);
         PushChanged(d.g);
       }},
      {"b in difference, clipped to a shown again",
       [](Doc& d) {
         d.a->SetVisible(true);
         d.b->SetLayerSynthFourCC(MakeSynthFourCC("diff"));
         d.b->SetClipWithUnderLayer(true);
         PushChanged(d.b);
       }},
      {"b masks a",
       [](Doc& d) {
         d.b->SetClipWithUnderLayer(false);
         d.b->SetLayerSynthFourCC(SYNTH_FOURCC_AMSK);
         PushChanged(d.b);
       }},
      {"top moved to the bottom",
       [](Doc& d) {
         const int from = d.f->GetLayerIndex(d.top);
         d.f->ChangeLayerLine(from, 0);
         auto root = d.f->GetRootLayerGroup();
         root->PushUpdateData(Rec(root->CreateUpdateData(), RECT{}, true));
       }},
      {"stroke on bg, then undone",
       [](Doc& d) {
         d.f->SetSelectLayer(d.bg);
         ASSERT_TRUE(Stroke(d.f, 200, 150, tskPixel32(90, 90, 250, 200)));
         Cycle(d.f);
         d.f->Undo(1);
       }},
      {"root in multiply at 70 %",
       [](Doc& d) {
         auto root = d.f->GetRootLayerGroup();
         root->SetLayerSynthFourCC(MakeSynthFourCC("mul "));
         root->SetOpacityPer(70);
         d.f->PushUpdateData(Rec(d.f->CreateUpdateData(), RECT{}, true));
         root->PushUpdateData(Rec(root->CreateUpdateData(), RECT{}, true));
       }},
      // One layer left to show, in normal mode at full opacity: its own
      // image stands in for the composed tiles (its clear pixels hold colour
      // bytes under alpha 0).
      {"only bg shown",
       [](Doc& d) {
         for (const std::shared_ptr<IImgLayer>& l : {std::static_pointer_cast<IImgLayer>(d.g),
                                                     std::static_pointer_cast<IImgLayer>(d.top)}) {
           l->SetVisible(false);
           PushChanged(l);
         }
       }},
      {"only bg shown, stroked and undone, root normal",
       [](Doc& d) {
         auto root = d.f->GetRootLayerGroup();
         root->SetLayerSynthFourCC(SYNTH_FOURCC_NORM);
         root->SetOpacityPer(100);
         root->PushUpdateData(Rec(root->CreateUpdateData(), RECT{}, true));
         d.f->SetSelectLayer(d.bg);
         ASSERT_TRUE(Stroke(d.f, 60, 20, tskPixel32(10, 250, 250, 90)));
         Cycle(d.f);
         d.f->Undo(1);
         Cycle(d.f);
         d.f->Redo(1);
       }},
      {"bg at 99 %", [](Doc& d) {
         d.bg->SetOpacityPer(99);
         PushChanged(d.bg);
       }},
      // An opaque bottom layer: where it covers a tile the layers compose
      // straight onto the canvas; the tiles it leaves partly clear still go
      // through the composed tile.
      {"bg opaque but for a corner, everything shown",
       [](Doc& d) {
         d.bg->SetOpacityPer(100);
         // White paper with a corner of white at half alpha: only the alpha tells them apart.
         const TskPixel32 paper = tskPixel32(255, 255, 255, 255), half = tskPixel32(255, 255, 255, 128);
         d.bg->RectFillColor(0, 0, 300, 200, &paper);
         d.bg->RectFillColor(250, 150, 50, 50, &half);
         const TskPixel32 ink = tskPixel32(30, 60, 90, 200);  // top's screen over the corner's edge
         d.top->RectFillColor(200, 140, 60, 50, &ink);
         for (const std::shared_ptr<IImgLayer>& l : {std::static_pointer_cast<IImgLayer>(d.g),
                                                     std::static_pointer_cast<IImgLayer>(d.top)}) {
           l->SetVisible(true);
         }
         d.f->ChangeLayerLine(d.f->GetLayerIndex(d.bg), 0);  // bg, top, g
         auto root = d.f->GetRootLayerGroup();
         root->PushUpdateData(Rec(root->CreateUpdateData(), RECT{}, true));
       }},
      {"stroke inside the group over the opaque bottom, undone",
       [](Doc& d) {
         d.f->SetSelectLayer(d.a);
         ASSERT_TRUE(Stroke(d.f, 20, 40, tskPixel32(200, 10, 90, 120)));
         Cycle(d.f);
         d.f->Undo(1);
       }},
      // One layer over the opaque bottom: the two are laid straight onto the
      // canvas in one pass, the layer at its opacity over the paper's pixels.
      {"top alone at 60 % over the opaque bottom, inked in opaque strokes",
       [](Doc& d) {
         d.g->SetVisible(false);
         PushChanged(d.g);
         d.f->SetSelectLayer(d.bg);
         ASSERT_TRUE(Stroke(d.f, 40, 30, tskPixel32(10, 200, 40, 255)));
         Cycle(d.f);
         ASSERT_TRUE(Stroke(d.f, 150, 90, tskPixel32(220, 120, 0, 255)));
         Cycle(d.f);
         d.top->SetOpacityPer(60);
         PushChanged(d.top);
       }},
      {"stroke on top over the opaque bottom, undone and redone",
       [](Doc& d) {
         d.f->SetSelectLayer(d.top);
         ASSERT_TRUE(Stroke(d.f, 110, 60, tskPixel32(250, 0, 250, 140)));
         Cycle(d.f);
         d.f->Undo(1);
         Cycle(d.f);
         d.f->Redo(1);
       }},
      {"the layer over the opaque bottom clipped to it",
       [](Doc& d) {
         d.g->SetVisible(false);
         d.top->SetClipWithUnderLayer(true);
         PushChanged(d.top);
         PushChanged(d.g);
       }},
  };
  for (const Step& s : steps) {
    s.act(d);
    ExpectSameAsWholeComposition(d, s.name);
  }
}

}  // namespace
