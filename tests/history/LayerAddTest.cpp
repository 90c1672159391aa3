// Adding layers, groups and copies: names, places, selection, failures.
#include <gtest/gtest.h>

#include "HistTestUtil.h"
#include "canvex/AddCopyLayerHandle.h"
#include "canvex/AddNewLayerGroupHandle.h"
#include "canvex/AddNewLayerHandle.h"
#include "canvex/LogCapture.h"

using namespace histtest;

namespace {

TEST(AddLayers, NamesCountTheTreeBeforeInsertion) {
  auto f = NewDoc(100, 80);
  auto* h = Create<AddNewLayerHandle>(f, IFH_ADD_NEW_LAYER);
  ASSERT_TRUE(f->DoImgFileHandle(h));
  auto l0 = h->GetNewLayer().lock();
  EXPECT_EQ(NameOf(l0), "レイヤー0");
  EXPECT_EQ(f->GetSelectLayer().lock(), l0);
  RECT r;
  l0->GetLayerRect(&r);
  EXPECT_EQ(r.right, 100);
  EXPECT_EQ(r.bottom, 80);
  f->DoImgFileHandle(f->CreateImgFileHandle(IFH_ADD_NEW_LAYER));
  auto* g = Create<AddNewLayerGroupHandle>(f, IFH_ADD_NEW_LAYER_GROUP);
  ASSERT_TRUE(f->DoImgFileHandle(g));
  EXPECT_EQ(NameOf(g->GetNewLayeyGroup().lock()), "レイヤーグループ2");
  // Top and bottom 0: the whole canvas, whatever left and right say.
  auto* h2 = Create<AddNewLayerHandle>(f, IFH_ADD_NEW_LAYER);
  RECT odd{10, 0, 20, 0};
  h2->SetNewLayerRect(&odd);
  f->DoImgFileHandle(h2);
  auto l3 = h2->GetNewLayer().lock();
  EXPECT_EQ(NameOf(l3), "レイヤー3");
  l3->GetLayerRect(&r);
  EXPECT_EQ(r.left, 0);
  EXPECT_EQ(r.right, 100);
  // The selected group received the new layer on its top.
  EXPECT_EQ(l3->GetParentLayer().lock(), std::static_pointer_cast<IImgLayer>(g->GetNewLayeyGroup().lock()));
  EXPECT_EQ(Slots(f), "レイヤー0 レイヤー1 - レイヤー3 レイヤーグループ2");
  EXPECT_EQ(l3->GetLayerSynthFourCC(), SYNTH_FOURCC_NORM);
}

// Redo puts a layer, a copy or a group back where it first landed (same
// group, same neighbours), whatever is selected by then.
TEST(AddLayers, RedoPutsTheItemBackWhereItLanded) {
  struct Case {
    const char* name;
    int kind;
    const char* after_do;
  };
  const Case cases[] = {
      {"layer", IFH_ADD_NEW_LAYER, "bg - a レイヤー5 b g top"},
      {"copy", IFH_ADD_COPY_LAYER, "bg - a aのコピー b g top"},
      {"group", IFH_ADD_NEW_LAYER_GROUP, "bg - a - レイヤーグループ5 b g top"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto d = MakeDoc();
    d.f->SetSelectLayer(std::static_pointer_cast<IImgLayer>(d.a));
    ASSERT_TRUE(d.f->DoImgFileHandle(d.f->CreateImgFileHandle(c.kind)));
    EXPECT_EQ(Slots(d.f), c.after_do);
    for (auto sel : {std::static_pointer_cast<IImgLayer>(d.top), std::static_pointer_cast<IImgLayer>(d.g),
                     std::shared_ptr<IImgLayer>()}) {
      d.f->Undo(1);
      EXPECT_EQ(Slots(d.f), "bg - a b g top");
      d.f->SetSelectLayer(sel);
      d.f->Redo(1);
      EXPECT_EQ(Slots(d.f), c.after_do);
    }
  }
}

std::shared_ptr<IImgLayer> AddedBy(ImgFileHandle* h, int kind) {
  if (kind == IFH_ADD_NEW_LAYER) return static_cast<AddNewLayerHandle*>(h)->GetNewLayer().lock();
  if (kind == IFH_ADD_NEW_LAYER_GROUP) return static_cast<AddNewLayerGroupHandle*>(h)->GetNewLayeyGroup().lock();
  return static_cast<AddCopyLayerHandle*>(h)->GetAddLayer().lock();
}

// Undo of an added layer, group or copy that is selected (as the layers pane
// selects it) selects again the layer that was selected before: with nothing
// selected, the next stroke would be refused; the redo selects the item
// again, as the step left it. A layer the painter selected since then stays
// selected through both.
TEST(AddLayers, UndoSelectsAgainWhatWasSelectedBefore) {
  const int kinds[] = {IFH_ADD_NEW_LAYER, IFH_ADD_NEW_LAYER_GROUP, IFH_ADD_COPY_LAYER};
  for (int kind : kinds) {
    SCOPED_TRACE(kind);
    auto d = MakeDoc();
    d.f->SetSelectLayer(d.a);
    const std::string before = Dump(d.f);
    ImgFileHandle* h = d.f->CreateImgFileHandle(kind);
    ASSERT_TRUE(d.f->DoImgFileHandle(h));
    const std::shared_ptr<IImgLayer> added = AddedBy(h, kind);
    ASSERT_TRUE(added);
    d.f->SetSelectLayer(added);
    for (int round = 0; round < 2; ++round) {
      d.f->Undo(1);
      EXPECT_EQ(d.f->GetSelectLayer().lock(), std::static_pointer_cast<IImgLayer>(d.a));
      EXPECT_EQ(Dump(d.f), before);
      d.f->Redo(1);
      EXPECT_EQ(d.f->GetSelectLayer().lock(), added);  // as the step itself left it
    }
    d.f->SetSelectLayer(d.b);
    d.f->Undo(1);
    EXPECT_EQ(d.f->GetSelectLayer().lock(), std::static_pointer_cast<IImgLayer>(d.b));
    d.f->Redo(1);
    EXPECT_EQ(d.f->GetSelectLayer().lock(), std::static_pointer_cast<IImgLayer>(d.b));
  }
}


// Redo selects the item again exactly when the undo took it out selected:
// an item added while nothing was selected comes back selected (else the
// next stroke is refused), and one the painter had not selected (a copy,
// with nothing selected at the undo) comes back leaving the selection alone.
TEST(AddLayers, RedoSelectsTheItemOnlyWhenItWasSelectedAtTheUndo) {
  const int kinds[] = {IFH_ADD_NEW_LAYER, IFH_ADD_NEW_LAYER_GROUP, IFH_ADD_COPY_LAYER};
  for (int kind : kinds) {
    SCOPED_TRACE(kind);
    auto d = MakeDoc();
    // A copy needs a selected source; the others start with nothing selected.
    d.f->SetSelectLayer(kind == IFH_ADD_COPY_LAYER ? std::weak_ptr<IImgLayer>(d.a) : std::weak_ptr<IImgLayer>());
    ImgFileHandle* h = d.f->CreateImgFileHandle(kind);
    ASSERT_TRUE(d.f->DoImgFileHandle(h));
    const std::shared_ptr<IImgLayer> added = AddedBy(h, kind);
    ASSERT_TRUE(added);
    d.f->SetSelectLayer(added);
    d.f->Undo(1);
    d.f->Redo(1);
    EXPECT_EQ(d.f->GetSelectLayer().lock(), added);

    d.f->SetSelectLayer(std::weak_ptr<IImgLayer>());
    d.f->Undo(1);
    EXPECT_FALSE(d.f->GetSelectLayer().lock());
    d.f->Redo(1);
    EXPECT_FALSE(d.f->GetSelectLayer().lock());
  }
}
TEST(AddLayers, CopyKeepsPixelsAndRectButResetsAttributes) {
  auto d = MakeDoc();
  d.top->SetOpacity(0.5);
  d.f->SetSelectLayer(std::static_pointer_cast<IImgLayer>(d.top));
  auto* h = Create<AddCopyLayerHandle>(d.f, IFH_ADD_COPY_LAYER);
  ASSERT_TRUE(d.f->DoImgFileHandle(h));
  auto copy = h->GetAddLayer().lock();
  ASSERT_TRUE(copy);
  EXPECT_EQ(NameOf(copy), "topのコピー");
  EXPECT_EQ(copy->m_Opacity, 1.0);
  EXPECT_EQ(copy->GetLayerSynthFourCC(), SYNTH_FOURCC_NORM);
  RECT a, b;
  copy->GetLayerRect(&a);
  d.top->GetLayerRect(&b);
  EXPECT_EQ(std::tie(a.left, a.top, a.right, a.bottom), std::tie(b.left, b.top, b.right, b.bottom));
  EXPECT_EQ(HashImage(copy->GetLayerImage()), HashImage(d.top->GetLayerImage()));
  EXPECT_EQ(d.f->GetSelectLayer().lock(), std::static_pointer_cast<IImgLayer>(d.top));  // not selected
  EXPECT_EQ(Slots(d.f), "bg - a b g top topのコピー");
}

TEST(AddLayers, CopyFailsWithoutAPlainSelectedLayer) {
  StartLog();
  auto d = MakeDoc();
  LogCapture cap;
  const std::string before = Dump(d.f);
  d.f->SetSelectLayer(std::static_pointer_cast<IImgLayer>(d.g));
  auto* h = Create<AddCopyLayerHandle>(d.f, IFH_ADD_COPY_LAYER);
  h->SetCopyLayer(d.a);  // still refused: the selection decides
  EXPECT_FALSE(d.f->DoImgFileHandle(h));
  EXPECT_TRUE(cap.Contains(LOG_LEVEL_2, "AddCopyLayerHandle::Do() select layer is not normal layer"));
  d.f->SetSelectLayer(std::weak_ptr<IImgLayer>());
  EXPECT_FALSE(d.f->DoImgFileHandle(d.f->CreateImgFileHandle(IFH_ADD_COPY_LAYER)));
  EXPECT_TRUE(cap.Contains(LOG_LEVEL_2, "AddCopyLayerHandle::Do() select layer is expired"));
  EXPECT_EQ(d.f->GetUndoHandleSize(), 2u);
  d.f->Undo(2);
  d.f->Redo(2);
  EXPECT_EQ(Dump(d.f), before);
}

TEST(AddLayers, CopyNameIsCutOnACharacterBoundary) {
  auto d = MakeDoc();
  std::string name;
  for (int i = 0; i < 84; ++i) name += "あ";  // 252 bytes; "のコピー" adds 12
  d.top->SetName(name.c_str());
  auto* h = Create<AddCopyLayerHandle>(d.f, IFH_ADD_COPY_LAYER);
  d.f->DoImgFileHandle(h);
  const std::string got = NameOf(h->GetAddLayer().lock());
  EXPECT_EQ(got, name + "の");  // 255 bytes, whole characters only
}

TEST(AddLayers, UndoneLayersLiveInTheirOperation) {
  auto f = NewDoc(64, 64);
  auto* h = Create<AddNewLayerHandle>(f, IFH_ADD_NEW_LAYER);
  f->DoImgFileHandle(h);
  std::weak_ptr<ImgLayer> layer = h->GetNewLayer();
  f->Undo(1);
  EXPECT_FALSE(layer.expired());  // held while undone
  f->DoImgFileHandle(f->CreateImgFileHandle(IFH_NULL));  // clears the redo list
  EXPECT_TRUE(layer.expired());
}

}  // namespace

// A new empty layer or group put directly under an alpha-mask layer or a
// clipped layer takes the mask or the clip from the layer below it, so the
// canvas changes although the new item paints nothing.
TEST(AddLayers, ANewItemUnderAMaskOrAClippedLayerRecomposesTheCanvas) {
  struct Case {
    const char* name;
    bool mask;  // b is an alpha-mask layer, else clipped to a
    int kind;
  };
  const Case cases[] = {{"layer under a mask", true, IFH_ADD_NEW_LAYER},
                        {"group under a mask", true, IFH_ADD_NEW_LAYER_GROUP},
                        {"layer under a clipped layer", false, IFH_ADD_NEW_LAYER},
                        {"group under a clipped layer", false, IFH_ADD_NEW_LAYER_GROUP}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto d = MakeDoc();
    if (c.mask) {
      d.b->SetLayerSynthFourCC(SYNTH_FOURCC_AMSK);
    } else {
      d.b->SetClipWithUnderLayer(true);
    }
    PushWholeToGroups(d.f->GetRootLayerGroup());
    d.f->PushUpdateData(Rec(d.f->CreateUpdateData(), RECT{}, true));
    Cycle(d.f);
    d.f->SetSelectLayer(d.a);  // the new item lands between a and b
    ASSERT_TRUE(d.f->DoImgFileHandle(d.f->CreateImgFileHandle(c.kind)));
    EXPECT_EQ(Dump(d.f).find("STALE"), std::string::npos);
  }
}
