// Edit nodes on a layer: applying, backup, undo and redo through the queue,
// moves, the selection, and nodes that die while queued.
#include <gtest/gtest.h>

#include "DocTestUtil.h"
#include "canvex/EditNode.h"
#include "canvex/ImgMask.h"

using namespace doctest_util;

namespace {

const TskPixel32 kRed = tskPixel32(0, 0, 255, 255);
const TskPixel32 kBlue = tskPixel32(255, 0, 0, 255);

class EditNodes : public ::testing::Test {
 protected:
  void SetUp() override {
    f = NewDoc(300, 200);
    layer = NewLayer(f, "l");
    f->AddLayer(layer);
    // Something to protect: a blue band that strokes cross.
    layer->RectFillColor(0, 100, 300, 20, &kBlue);
  }
  void Paint(EditNode* n, RECT r, TskPixel32 c) {
    n->m_OverImg.RectFillColor(r.left - n->m_NodeRect.left, r.top - n->m_NodeRect.top, r.right - r.left,
                               r.bottom - r.top, &c);
  }
  void PushRecords(RECT r) {
    layer->PushUpdateData(Rec(layer->CreateUpdateData(), r));
    f->PushUpdateData(Rec(f->CreateUpdateData(), r));
  }
  void Apply(EditNode* n, RECT r) {
    layer->PushAddEditNodeQueue(n);
    PushRecords(r);
  }
  void TakeBack(EditNode* n) {
    layer->PushSubEditNodeQueue(n);
    PushRecords(n->m_BltRect);
  }
  uint32_t Px(int x, int y) {
    TskPixel32 p;
    p.value = 0;
    layer->GetPixel(x, y, &p);
    return p.value;
  }
  std::shared_ptr<ImgFile> f;
  std::shared_ptr<ImgLayer> layer;
};

TEST_F(EditNodes, StrokeUndoRedo) {
  const RECT whole{0, 0, 300, 200};
  EditNode* n = layer->CreateEditNode(&whole);
  EXPECT_EQ(n->m_SynthFourCC, SYNTH_FOURCC_NORM);
  EXPECT_FALSE(n->m_IsFixed);
  n->m_BltRect = RECT{0, 0, 0, 0};
  // Two dabs, each applied in its own cycle; the second crosses the band and
  // crosses a block edge.
  const RECT d1{10, 10, 30, 30}, d2{120, 90, 140, 130};
  Paint(n, d1, kRed);
  n->m_BltRect = d1;
  Apply(n, d1);
  ASSERT_TRUE(Cycle(f));
  Paint(n, d2, kRed);
  n->m_BltRect = RECT{10, 10, 140, 130};
  Apply(n, d2);
  ASSERT_TRUE(Cycle(f));
  n->m_IsFixed = true;
  EXPECT_EQ(Px(10, 10), kRed.value);
  EXPECT_EQ(Px(125, 105), kRed.value);
  EXPECT_EQ(Px(150, 105), kBlue.value);
  EXPECT_EQ(Px(5, 5), 0u);

  TakeBack(n);
  Cycle(f);
  EXPECT_EQ(Px(10, 10), 0u);
  EXPECT_EQ(Px(125, 105), kBlue.value);  // the band is back, exactly
  EXPECT_EQ(Px(125, 95), 0u);
  EXPECT_EQ(Px(150, 105), kBlue.value);

  Apply(n, n->m_BltRect);  // redo
  Cycle(f);
  EXPECT_EQ(Px(10, 10), kRed.value);
  EXPECT_EQ(Px(125, 105), kRed.value);
  // The draw image shows it, composed over the checkerboard.
  TskPixel32 d;
  f->GetDrawImgPixel(125, 105, &d);
  EXPECT_EQ(d.value, kRed.value);
  layer->DestroyEditNode(n);
}

// The drawing thread's cycle may start between a dab's node and its record
// while the record of the dab before still waits. The node then goes with its
// own record, not with the older one alone: otherwise the second dab is never
// laid where the first dab's record does not reach, and the band under it
// (an earlier stroke) shows through.
TEST_F(EditNodes, CycleBetweenADabAndItsRecordLeavesNoGap) {
  const RECT whole{0, 0, 300, 200};
  EditNode* n = layer->CreateEditNode(&whole);
  const RECT d1{100, 95, 120, 115}, d2{150, 95, 170, 115};  // in two blocks, both over the band
  Paint(n, d1, kRed);
  n->m_BltRect = d1;
  Apply(n, d1);  // node and record, no cycle yet
  Paint(n, d2, kRed);
  n->m_BltRect = RECT{100, 95, 170, 115};
  layer->PushAddEditNodeQueue(n);
  Cycle(f);  // starts before the second dab's record is pushed
  PushRecords(d2);
  Cycle(f);
  n->m_IsFixed = true;
  EXPECT_EQ(Px(110, 105), kRed.value);
  EXPECT_EQ(Px(160, 105), kRed.value);
  TakeBack(n);
  Cycle(f);
  EXPECT_EQ(Px(110, 105), kBlue.value);
  EXPECT_EQ(Px(160, 105), kBlue.value);
  layer->DestroyEditNode(n);
}

TEST_F(EditNodes, UndoRedoUndoBeforeOneCycleEndsUndone) {
  const RECT r{100, 95, 110, 105};
  EditNode* n = layer->CreateEditNode(&r);
  Paint(n, r, kRed);
  Apply(n, r);
  Cycle(f);
  n->m_IsFixed = true;
  TakeBack(n);
  Apply(n, r);
  TakeBack(n);
  Cycle(f);
  EXPECT_EQ(Px(105, 100), kBlue.value);
  EXPECT_EQ(Px(105, 96), 0u);
  layer->DestroyEditNode(n);
}

TEST_F(EditNodes, NodeThatDiesWhileQueuedLeavesTheQueue) {
  const RECT r{0, 0, 50, 50};
  EditNode* n = layer->CreateEditNode(&r);
  Paint(n, r, kRed);
  Apply(n, r);
  Cycle(f);
  n->m_IsFixed = true;
  TakeBack(n);                 // undo queued...
  layer->DestroyEditNode(n);   // ...and the history drops the operation before the cycle
  EditNode* copy = nullptr;
  {
    EditNode* m = layer->CreateEditNode(&r);
    copy = new EditNode(*m);  // a copy waits in no queue
    Apply(m, r);
    delete m;
  }
  Cycle(f);  // must not touch the freed nodes
  Cycle(f);
  // The dead node's take-back went with it: the stroke stays as applied.
  EXPECT_EQ(Px(10, 10), kRed.value);
  EXPECT_EQ(Px(10, 110), kBlue.value);
  delete copy;
}

// A move queued before its record waits for the cycle that has one, however
// many cycles pass meanwhile, and is applied once.
TEST_F(EditNodes, MoveWaitsForItsRecordAndIsAppliedOnce) {
  const RectSides before = LayerRectOf(*layer);
  layer->PushAddEditNodeQueue(new MoveNode(7, -2));
  for (int i = 0; i < 3; ++i) {
    f->PushUpdateData(Rec(f->CreateUpdateData(), RECT{0, 0, 1, 1}));
    Cycle(f);
  }
  EXPECT_EQ(LayerRectOf(*layer), before);
  PushRecords(RECT{0, 0, 1, 1});
  Cycle(f);
  PushRecords(RECT{0, 0, 1, 1});
  Cycle(f);
  EXPECT_EQ(LayerRectOf(*layer), (RectSides{before[0] + 7, before[1] - 2, before[2] + 7, before[3] - 2}));
}

TEST_F(EditNodes, RecordArrivingOneCycleLaterStillAppliesTheDab) {
  const RECT r{200, 10, 220, 30};
  EditNode* n = layer->CreateEditNode(&r);
  Paint(n, r, kRed);
  layer->PushAddEditNodeQueue(n);
  // A cycle starts between the node and its records (it sees another change).
  f->PushUpdateData(Rec(f->CreateUpdateData(), RECT{0, 0, 1, 1}));
  Cycle(f);
  EXPECT_EQ(Px(210, 20), 0u);
  PushRecords(r);
  Cycle(f);
  EXPECT_EQ(Px(210, 20), kRed.value);
  layer->DestroyEditNode(n);
}

TEST_F(EditNodes, AreaOutsideTheNodeBacksUpNothing) {
  const RECT r{0, 0, 10, 10};
  EditNode* n = layer->CreateEditNode(&r);
  Paint(n, RECT{0, 0, 300, 200}, kRed);
  Apply(n, RECT{100, 100, 120, 120});
  Cycle(f);
  EXPECT_EQ(n->m_BackupMarkImg.GetBlockCount(), 0u);
  EXPECT_EQ(n->m_BackupImg.GetBlockCount(), 0u);
  EXPECT_EQ(Px(110, 110), kBlue.value);
  layer->DestroyEditNode(n);
}

TEST_F(EditNodes, MoveShiftsTheLayerAndRedrawsBothPlaces) {
  f->RemoveLayer(layer);
  layer = NewLayer(f, "m", RECT{20, 20, 40, 40});
  f->AddLayer(layer);
  layer->RectFillColor(20, 20, 20, 20, &kRed);
  layer->PushUpdateData(Rec(layer->CreateUpdateData(), RECT{}, true));
  Cycle(f);
  layer->Nudgeplane(5, -3);
  auto* ignored = new MoveNode(100, 100);
  layer->PushSubEditNodeQueue(ignored);  // ignored; the queue owns and frees it
  layer->PushUpdateData(Rec(layer->CreateUpdateData(), RECT{}, true));
  f->PushUpdateData(Rec(f->CreateUpdateData(), RECT{}, true));
  Cycle(f);
  EXPECT_EQ(LayerRectOf(*layer), (RectSides{25, 17, 45, 37}));
  TskPixel32 d;
  f->GetDrawImgPixel(44, 17, &d);
  EXPECT_EQ(d.value, kRed.value);
  // Back again, as an undo does: only the layer record names the old place,
  // the strip the layer covers again is still recomposed.
  layer->Nudgeplane(-5, 3);
  layer->PushUpdateData(Rec(layer->CreateUpdateData(), RECT{}, true));
  Cycle(f);
  f->GetDrawImgPixel(20, 39, &d);
  EXPECT_EQ(d.value, kRed.value);
  f->GetDrawImgPixel(44, 17, &d);
  EXPECT_NE(d.value, kRed.value);
}

TEST_F(EditNodes, SelectionLimitsTheStroke) {
  auto mask = f->GetSelectMask();
  const RECT sel{0, 0, 50, 50};
  EditNode* m = mask->CreateEditNode(&sel);
  m->m_OverImg.RectFillMask(0, 0, 50, 50, 255);
  mask->PushAddEditNodeQueue(m);
  mask->PushUpdateData(Rec(mask->CreateUpdateData(), sel));
  f->PushUpdateData(Rec(f->CreateUpdateData(), sel));
  // The stroke goes in the same cycle as the selection: it meets it.
  const RECT r{40, 40, 60, 60};
  EditNode* n = layer->CreateEditNode(&r);
  Paint(n, r, kRed);
  Apply(n, r);
  Cycle(f);
  EXPECT_EQ(f->GetMaskState(), static_cast<unsigned>(MASK_STATE_EXIST));
  // A fully selected pixel takes the stroke exactly; outside nothing becomes
  // visible.
  TskPixel32 in, out;
  in.value = Px(45, 45);
  out.value = Px(55, 55);
  EXPECT_EQ(in.value, kRed.value);
  EXPECT_EQ(out.a, 0);
  layer->DestroyEditNode(n);
  mask->DestroyEditNode(m);
}

}  // namespace
