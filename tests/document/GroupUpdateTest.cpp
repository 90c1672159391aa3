// A group's part of the update cycle, layer copies and thumbnails.
#include <gtest/gtest.h>

#include "DocTestUtil.h"
#include "canvex/ImgLayerEventListener.h"

using namespace doctest_util;

namespace {

const TskPixel32 kRed = tskPixel32(0, 0, 255, 255);
const TskPixel32 kGreen = tskPixel32(0, 255, 0, 255);

struct Counter : ImgLayerEventListener {
  int updates = 0;
  void OnUpdateLayer() override { ++updates; }
};

uint32_t At(const std::shared_ptr<IImgLayer>& l, int x, int y) {
  TskPixel32 p;
  p.value = 0;
  l->GetPixel(x, y, &p);
  return p.value;
}

TEST(GroupUpdate, HiddenChildrenUpdateButDoNotShow) {
  auto f = NewDoc(64, 64);
  auto g = NewGroup(f, "g");
  auto a = NewLayer(f, "a"), b = NewLayer(f, "b");
  f->AddLayer(g);
  g->AddLayer(a);
  g->AddLayer(b);
  f->GetRootLayerGroup()->CountMaxLayerIndex();
  a->RectFillColor(0, 0, 64, 64, &kRed);
  b->RectFillColor(0, 0, 32, 32, &kGreen);
  Counter gc;
  g->AddEventLilstener(&gc);
  // Nothing queued: the group reports nothing and keeps its image.
  EXPECT_FALSE(Cycle(f));
  EXPECT_EQ(gc.updates, 0);

  b->SetVisible(false);
  b->PushUpdateData(Rec(b->CreateUpdateData(), RECT{0, 0, 32, 32}));
  f->PushUpdateData(Rec(f->CreateUpdateData(), RECT{0, 0, 32, 32}));
  EXPECT_TRUE(Cycle(f));
  EXPECT_EQ(gc.updates, 1);
  EXPECT_EQ(At(g, 10, 10), kRed.value);  // recomposed from the visible child only
  EXPECT_EQ(At(g, 40, 40), 0u);          // outside the changed area: untouched (never composed)

  // A whole-area record of the group recomposes all of it from its children.
  g->PushUpdateData(Rec(g->CreateUpdateData(), RECT{}, true));
  g->PushUpdateData(Rec(g->CreateUpdateData(), RECT{0, 0, 1, 1}));  // after it: not read
  b->SetVisible(true);
  EXPECT_TRUE(Cycle(f));
  EXPECT_EQ(At(g, 10, 10), kGreen.value);
  EXPECT_EQ(At(g, 40, 40), kRed.value);
  TskPixel32 d;
  f->GetDrawImgPixel(63, 63, &d);
  EXPECT_EQ(d.value, kRed.value);
  g->DeleteEventListener(&gc);
}

TEST(GroupUpdate, PushToAllDirectChildren) {
  auto f = NewDoc(16, 16);
  auto g = NewGroup(f, "g");
  auto inner = NewGroup(f, "inner");
  auto a = NewLayer(f, "a"), b = NewLayer(f, "b");
  g->AddLayer(a);
  g->AddLayer(inner);
  inner->AddLayer(b);
  Counter ca, cb, ci;
  a->AddEventLilstener(&ca);
  b->AddEventLilstener(&cb);
  inner->AddEventLilstener(&ci);
  struct Pushes : ImgLayerEventListener {
    int n = 0;
    void OnPushUpdateData(_UPDATE_DATA*) override { ++n; }
  } pa, pb, pi;
  a->AddEventLilstener(&pa);
  b->AddEventLilstener(&pb);
  inner->AddEventLilstener(&pi);
  _UPDATE_DATA mine;
  mine.update_flag = UPDATE_FLAG_LAYER;
  mine.rect = RECT{0, 0, 4, 4};
  g->PushUpdateDataToAllLayer(&mine);
  EXPECT_EQ(pa.n, 1);
  EXPECT_EQ(pi.n, 1);
  EXPECT_EQ(pb.n, 0);
  g->LockUpdateData();
  RECT r;
  EXPECT_TRUE(g->Update(nullptr, &r));
  g->ClearUpdateData();
  g->UnlockUpdateData();
  EXPECT_EQ(r.right, 4);
  EXPECT_EQ(ca.updates, 1);
  EXPECT_EQ(ci.updates, 1);
  EXPECT_EQ(cb.updates, 0);
}

TEST(GroupUpdate, ClipToTheLayerBelow) {
  auto f = NewDoc(32, 32);
  auto base = NewLayer(f, "base"), top = NewLayer(f, "top");
  f->AddLayer(base);
  f->AddLayer(top);
  base->RectFillColor(0, 0, 16, 32, &kGreen);
  top->RectFillColor(0, 0, 32, 32, &kRed);
  top->SetClipWithUnderLayer(true);
  f->GetRootLayerGroup()->PushUpdateData(Rec(f->GetRootLayerGroup()->CreateUpdateData(), RECT{}, true));
  Cycle(f);
  // The root read over transparency, as a save's merged image reads it.
  cv::Mat composed(32, 32, CV_8UC4, cv::Scalar::all(0));
  f->GetRootLayerGroup()->BltRectSynthPixel(&composed, 0, 0, 0, 0, 32, 32);
  TskPixel32 in, out;
  in.value = composed.at<uint32_t>(5, 5);    // where the layer below has pixels (its alpha scales)
  out.value = composed.at<uint32_t>(5, 20);  // nowhere else
  EXPECT_GE(in.r, 250);
  EXPECT_EQ(in.g, 0);
  EXPECT_EQ(out.a, 0);
}

// A canvas-sized group holding small layers keeps blocks only under what its
// children paint: a whole-area recomposition (what opening a document does)
// costs the painted area, not the canvas. A clipped layer, an empty
// canvas-sized layer and a nested group take part.
TEST(GroupUpdate, GroupImageHoldsOnlyWhatItsChildrenPaint) {
  auto f = NewDoc(2048, 2048);  // 16 x 16 blocks
  auto g = NewGroup(f, "g"), inner = NewGroup(f, "inner");
  auto a = NewLayer(f, "a", RECT{300, 700, 400, 750});
  auto clipped = NewLayer(f, "clipped", RECT{250, 650, 450, 800});
  auto empty = NewLayer(f, "empty");
  auto d = NewLayer(f, "d", RECT{1500, 100, 1510, 110});
  f->AddLayer(g);
  g->AddLayer(a);
  g->AddLayer(clipped);
  g->AddLayer(empty);
  g->AddLayer(inner);
  inner->AddLayer(d);
  f->GetRootLayerGroup()->CountMaxLayerIndex();
  a->RectFillColor(300, 700, 100, 50, &kRed);
  clipped->SetClipWithUnderLayer(true);
  const TskPixel32 half = tskPixel32(0, 255, 0, 128);
  clipped->RectFillColor(250, 650, 200, 150, &half);
  d->RectFillColor(1500, 100, 10, 10, &kGreen);
  // Every layer changed as a whole, as the readers report them.
  for (const auto& l : {a, clipped, empty, d}) l->PushUpdateData(Rec(l->CreateUpdateData(), RECT{}, true));
  EXPECT_TRUE(Cycle(f));

  // a covers blocks (2, 5) and (3, 5); d block (11, 0).
  EXPECT_EQ(inner->GetLayerImage()->GetBlockCount(), 1u);
  EXPECT_EQ(g->GetLayerImage()->GetBlockCount(), 3u);
  EXPECT_EQ(At(g, 350, 720) & 0xFF0000FFu, 0xFF000000u);  // red under green, opaque, some blue 0
  EXPECT_NE(At(g, 350, 720), kRed.value);                 // the clipped layer shows on a
  EXPECT_EQ(At(g, 260, 660), 0u);                         // and nowhere else
  EXPECT_EQ(At(g, 1505, 105), kGreen.value);
  TskPixel32 p;
  f->GetDrawImgPixel(1505, 105, &p);
  EXPECT_EQ(p.value, kGreen.value);
}

TEST(GroupUpdate, CopyLayerAndThumbnails) {
  auto f = NewDoc(4, 2);
  auto a = NewLayer(f, "a");
  f->AddLayer(a);
  for (int x = 0; x < 4; ++x)
    for (int y = 0; y < 2; ++y) {
      TskPixel32 p = tskPixel32(uint8_t(x * 10), uint8_t(y * 10), 0, 255);
      a->SetPixel(x, y, &p);
    }
  auto copy = CreateCXImgLayer(f);
  EXPECT_TRUE(a->CopyImgLayer(copy));
  EXPECT_EQ(NameOf(copy), "a");
  EXPECT_EQ(At(copy, 3, 1), At(a, 3, 1));
  a->PushUpdateData(Rec(a->CreateUpdateData(), RECT{}, true));
  Cycle(f);
  cv::Mat same(2, 4, CV_8UC4);
  f->CopyFileImageThumbnail(&same);
  EXPECT_EQ(cv::norm(same, *f->GetDrawImg(), cv::NORM_INF), 0.0);
  cv::Mat big(4, 8, CV_8UC4);
  f->CopyFileImageThumbnail(&big);  // every pixel twice in each direction
  EXPECT_EQ(big.at<uint32_t>(3, 7), f->GetDrawImg()->at<uint32_t>(1, 3));
  EXPECT_EQ(big.at<uint32_t>(2, 6), f->GetDrawImg()->at<uint32_t>(1, 3));
  EXPECT_EQ(big.at<uint32_t>(0, 1), f->GetDrawImg()->at<uint32_t>(0, 0));
}

}  // namespace
