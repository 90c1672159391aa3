// Undo and redo never lose or change a pixel: a step acts on its own layer
// wherever that stands now, a redo gives back the pixels of its own Do, an
// entry recorded right after an undo meets the undone state, a finished edit
// is laid once, and group images follow what changed inside them.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "HistTestUtil.h"
#include "canvex/AddNewLayerHandle.h"
#include "canvex/ChangeCanvasSizeHandle.h"
#include "canvex/DpisetHandle.h"
#include "canvex/EditLayerHandle.h"
#include "canvex/MergeLayerHandle.h"
#include "canvex/RemoveLayerHandle.h"

using namespace histtest;

namespace {

uint64_t PixelsOf(const std::shared_ptr<IImgLayer>& l) { return HashImage(l->GetLayerImage()); }

// Layers bg, mid, top; a new layer added above bg and painted; undone and
// redone with top selected: the layer comes back above bg, the stroke on it,
// and undoing the stroke again clears the new layer, never mid.
TEST(UndoRedoPixels, StepsActOnTheirOwnLayerWhateverIsSelected) {
  auto f = NewDoc(200, 150);
  std::shared_ptr<ImgLayer> bg = NewLayer(f, "bg"), mid = NewLayer(f, "mid"), top = NewLayer(f, "top");
  for (auto& l : {bg, mid, top}) {
    f->SetSelectLayer(std::weak_ptr<IImgLayer>());
    f->AddLayer(std::static_pointer_cast<IImgLayer>(l));
  }
  FillPattern(mid.get(), 2);
  Dump(f);  // composes the canvas the layers were built on
  f->SetSelectLayer(bg);
  auto* add = Create<AddNewLayerHandle>(f, IFH_ADD_NEW_LAYER);
  ASSERT_TRUE(f->DoImgFileHandle(add));
  ASSERT_TRUE(Stroke(f, 30, 40, tskPixel32(200, 30, 60, 100)));
  Cycle(f);
  const std::string painted = Dump(f);
  const uint64_t mid_px = PixelsOf(mid);
  for (auto sel : {std::static_pointer_cast<IImgLayer>(top), std::static_pointer_cast<IImgLayer>(mid)}) {
    f->Undo(2);
    f->SetSelectLayer(sel);
    f->Redo(2);
    EXPECT_EQ(Dump(f), painted);
    f->Undo(1);
    Cycle(f);
    EXPECT_EQ(PixelsOf(mid), mid_px);
    EXPECT_EQ(PixelsOf(add->GetNewLayer().lock()), PixelsOf(NewLayer(f, "empty")));
    f->Redo(1);
  }
}

// Overlapping translucent strokes A then B, undone and redone in different
// interleavings of steps and cycles: every state shows exactly the pixels the
// steps still done had produced. "u" undo, "r" redo, digits the step count,
// "c" an update cycle.
TEST(UndoRedoPixels, RedoGivesBackThePixelsOfItsOwnDo) {
  struct Case {
    const char* steps;
    int done;  // strokes done at the end: 0, 1 (A) or 2 (A and B)
  };
  const Case cases[] = {{"u2 r1", 1}, {"u1 u1 r1", 1}, {"u1 c u1 r1", 1}, {"u2 r1 r1", 2}, {"u1 r1 u2 r2", 2},
                        {"u2 c r1 u1 r2", 2}, {"u1 r1 u1 u1 r1", 1}, {"u2", 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.steps);
    Doc d = MakeDoc();
    d.f->SetSelectLayer(d.b);
    uint64_t px[3];
    px[0] = PixelsOf(d.b);
    ASSERT_TRUE(Stroke(d.f, 40, 50, tskPixel32(20, 200, 120, 100)));
    px[1] = PixelsOf(d.b);
    ASSERT_TRUE(Stroke(d.f, 60, 60, tskPixel32(220, 40, 30, 140)));
    px[2] = PixelsOf(d.b);
    const std::string done = Dump(d.f);
    for (const char* s = c.steps; *s; ++s) {
      if (*s == 'u') d.f->Undo(s[1] - '0');
      if (*s == 'r') d.f->Redo(s[1] - '0');
      if (*s == 'c') Cycle(d.f);
    }
    Cycle(d.f);
    EXPECT_EQ(PixelsOf(d.b), px[c.done]);
    d.f->Redo(2);
    EXPECT_EQ(Dump(d.f), done);
  }
}

// A finished translucent edit is laid once, however many cycles follow and
// whatever else they carry.
TEST(UndoRedoPixels, FinishedEditIsLaidOnce) {
  auto f = NewDoc(160, 120);
  auto l = NewLayer(f, "ink");
  f->AddLayer(std::static_pointer_cast<IImgLayer>(l));
  f->SetSelectLayer(l);
  auto* h = Create<EditLayerHandle>(f, IFH_EDIT_LAYER);
  ASSERT_TRUE(f->DoImgFileHandle(h));
  const RECT r{20, 20, 60, 60};
  EditNode* n = h->CreateEditNode(&r);
  n->m_OverImg.RectFillColor(r.left, r.top, 40, 40, tskPixel32(0, 0, 255, 100));
  h->PushEditNode(&r);
  h->EndEdit();
  for (int i = 0; i < 3; ++i) {
    l->PushUpdateData(Rec(l->CreateUpdateData(), RECT{0, 0, 160, 120}));
    Cycle(f);
    TskPixel32 p{0u};
    l->GetPixel(30, 30, &p);
    EXPECT_EQ(p.a, 100) << "cycle " << i;
  }
}

// A stroke undone and, before any cycle, followed by a step that reads or
// replaces pixels: the new step meets the undone state, and the stroke does
// not come back when that step is undone and redone.
TEST(UndoRedoPixels, EntryAfterAnUndoMeetsTheUndoneState) {
  struct Case {
    const char* name;
    std::function<void(Doc&)> run;
  };
  const Case cases[] = {
      {"remove", [](Doc& d) {
         auto* h = Create<RemoveLayerHandle>(d.f, IFH_REMOVE_LAYER);
         h->SetRemoveLayer(d.top);
         ASSERT_TRUE(d.f->DoImgFileHandle(h));
       }},
      {"resolution", [](Doc& d) {
         auto* h = Create<DpisetHandle>(d.f, IFH_DPISET);
         h->SetNewResolution(cv::Size(240, 160));
         ASSERT_TRUE(d.f->DoImgFileHandle(h));
       }},
      {"merge", [](Doc& d) {
         auto* h = Create<MergeLayerHandle>(d.f, IFH_MERGE_LAYER);
         h->AddMergingLayer(d.b);
         h->AddMergingLayer(d.top);
         ASSERT_TRUE(d.f->DoImgFileHandle(h));
       }},
      {"canvas", [](Doc& d) {
         auto* h = Create<ChangeCanvasSizeHandle>(d.f, IFH_CHANGE_CANVAS_SIZE);
         h->SetNewCanvasSize(cv::Size(320, 220));
         ASSERT_TRUE(d.f->DoImgFileHandle(h));
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The same step on a document where the stroke never happened.
    Doc want = MakeDoc();
    c.run(want);
    Doc d = MakeDoc();
    d.f->SetSelectLayer(d.b);
    ASSERT_TRUE(Stroke(d.f, 40, 50, tskPixel32(20, 200, 120, 160)));
    d.f->Undo(1);
    c.run(d);
    EXPECT_EQ(Dump(d.f), Dump(want.f));
    d.f->Undo(1);
    d.f->Redo(1);
    EXPECT_EQ(Dump(d.f), Dump(want.f));
  }
}

// Merging two layers inside a group: the group's image loses them and shows
// the result once.
TEST(UndoRedoPixels, MergeInsideAGroupRecomposesTheGroup) {
  Doc d = MakeDoc();
  d.a->SetLayerSynthFourCC(SYNTH_FOURCC_NORM);
  d.a->SetOpacity(0.5);
  auto* h = Create<MergeLayerHandle>(d.f, IFH_MERGE_LAYER);
  h->AddMergingLayer(d.a);
  h->AddMergingLayer(d.b);
  ASSERT_TRUE(d.f->DoImgFileHandle(h));
  // Dump compares the cycle's own composite with a full recomposition.
  EXPECT_EQ(Dump(d.f).find("STALE"), std::string::npos);
  d.f->Undo(1);
  EXPECT_EQ(Dump(d.f).find("STALE"), std::string::npos);
  d.f->Redo(1);
  EXPECT_EQ(Dump(d.f).find("STALE"), std::string::npos);
}

}  // namespace
