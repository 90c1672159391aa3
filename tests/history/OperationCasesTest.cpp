// Worked cases and mended faults of the single kinds.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "HistTestUtil.h"
#include "canvex/ChangeCanvasSizeHandle.h"
#include "canvex/ChangeLayerLineHandle.h"
#include "canvex/ChangeLayerOpacityHandle.h"
#include "canvex/ChangeLayerSynthFourCCHandle.h"
#include "canvex/SetLayerNameHandle.h"
#include "canvex/DpisetHandle.h"
#include "canvex/EditLayerHandle.h"
#include "canvex/LogCapture.h"
#include "canvex/MergeLayerHandle.h"
#include "canvex/NudgeplaneHandle.h"
#include "canvex/RemoveLayerHandle.h"

using namespace histtest;

namespace {

RECT RectOf(const std::shared_ptr<IImgLayer>& l) {
  RECT r;
  l->GetLayerRect(&r);
  return r;
}

bool Same(RECT a, RECT b) { return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom; }

TEST(Merge, UndoThenRedoPutsBackTheSameLayer) {
  Doc d = MakeDoc();
  auto* h = Create<MergeLayerHandle>(d.f, IFH_MERGE_LAYER);
  h->AddMergingLayer(d.top);
  h->AddMergingLayer(d.g);
  ASSERT_TRUE(d.f->DoImgFileHandle(h));
  std::shared_ptr<ImgLayer> merged = h->GetMergedLayer().lock();
  EXPECT_EQ(Slots(d.f), "bg レイヤー1");  // the tree held one layer after the removal
  const uint64_t px = HashImage(merged->GetLayerImage());
  merged.reset();
  d.f->Undo(1);
  EXPECT_EQ(Slots(d.f), "bg - a b g top");
  EXPECT_FALSE(h->GetMergedLayer().expired());  // held by the entry while undone
  d.f->Redo(1);
  merged = h->GetMergedLayer().lock();
  ASSERT_TRUE(merged);
  EXPECT_EQ(d.f->GetLayerIndex(merged), 1);
  EXPECT_EQ(HashImage(merged->GetLayerImage()), px);
}

TEST(Merge, RefusesAGroupWithItsOwnChildAndEmptySets) {
  Doc d = MakeDoc();
  const std::string before = Dump(d.f);
  auto* h = Create<MergeLayerHandle>(d.f, IFH_MERGE_LAYER);
  h->AddMergingLayer(d.a);
  h->AddMergingLayer(d.g);  // added after its child: both records stay
  EXPECT_FALSE(d.f->DoImgFileHandle(h));
  EXPECT_FALSE(d.f->DoImgFileHandle(d.f->CreateImgFileHandle(IFH_MERGE_LAYER)));
  d.f->Undo(2);
  d.f->Redo(2);
  EXPECT_EQ(Dump(d.f), before);
}

// The canvas composed afresh from the whole tree.
cv::Mat Recomposed(const std::shared_ptr<ImgFile>& f) {
  PushWholeToGroups(f->GetRootLayerGroup());
  f->PushUpdateData(Rec(f->CreateUpdateData(), RECT{}, true));
  Cycle(f);
  return f->GetDrawImg()->clone();
}

// A layer clipped to the one under it shows only over that layer's pixels;
// merged down onto it, or with the group under it among all the layers, it
// keeps that look.
TEST(Merge, AClippedLayerKeepsItsLookInTheMergedLayer) {
  for (bool all : {false, true}) {
    SCOPED_TRACE(all ? "all layers" : "down");
    Doc d = MakeDoc();
    d.b->SetClipWithUnderLayer(true);  // b over a, inside g
    auto* h = Create<MergeLayerHandle>(d.f, IFH_MERGE_LAYER);
    if (all) {
      // An opaque bottom: the canvas is the same picture laid over the
      // pattern before the merge and after it.
      const TskPixel32 white = tskPixel32(255, 255, 255, 255);
      d.bg->RectFillColor(0, 0, 300, 200, &white);
      d.top->SetClipWithUnderLayer(true);  // over g
      for (const auto& l : {std::static_pointer_cast<IImgLayer>(d.bg), std::static_pointer_cast<IImgLayer>(d.g),
                            std::static_pointer_cast<IImgLayer>(d.top)})
        h->AddMergingLayer(l);
    } else {
      h->AddMergingLayer(d.b);
      h->AddMergingLayer(d.a);
    }
    const cv::Mat shown = Recomposed(d.f);
    ASSERT_TRUE(d.f->DoImgFileHandle(h));
    EXPECT_EQ(MaxDiff(Recomposed(d.f), shown), 0);
    d.f->Undo(1);
    EXPECT_EQ(MaxDiff(Recomposed(d.f), shown), 0);
  }
}

// An alpha-mask layer masks the item under it. Merged with that item (down
// onto it, or with everything), the merged layer shows the item masked; left
// over a group that is merged alone, it masks the merged layer as it masked
// the group, and not twice.
TEST(Merge, AMaskedLayerOrGroupKeepsItsLookInTheMergedLayer) {
  enum Set { kMaskDown, kAll, kGroupUnderMask };
  for (Set set : {kMaskDown, kAll, kGroupUnderMask}) {
    SCOPED_TRACE(set == kMaskDown ? "mask down onto its layer" : set == kAll ? "all layers" : "group under a mask");
    Doc d = MakeDoc();
    const TskPixel32 white = tskPixel32(255, 255, 255, 255);
    d.bg->RectFillColor(0, 0, 300, 200, &white);
    // Screen over nothing is not screen over the layers below: a mode of
    // its own would change the look whatever the mask did.
    d.top->SetLayerSynthFourCC(SYNTH_FOURCC_NORM);
    auto mask_at = [&d](int index, RECT r, int seed) {
      auto m = NewLayer(d.f, "m", r);
      FillPattern(m.get(), seed);
      m->SetLayerSynthFourCC(SYNTH_FOURCC_AMSK);
      d.f->AddLayer(std::static_pointer_cast<IImgLayer>(m), index);
      return std::static_pointer_cast<IImgLayer>(m);
    };
    // bg - a b g m1 top m2: m1 masks the group, m2 the top layer.
    auto m1 = mask_at(5, RECT{10, 20, 200, 160}, 5);
    auto m2 = mask_at(7, RECT{90, 30, 280, 180}, 6);
    ASSERT_EQ(Slots(d.f), "bg - a b g m top m");
    const auto bg = std::static_pointer_cast<IImgLayer>(d.bg), g = std::static_pointer_cast<IImgLayer>(d.g),
               top = std::static_pointer_cast<IImgLayer>(d.top);
    auto* h = Create<MergeLayerHandle>(d.f, IFH_MERGE_LAYER);
    const std::vector<std::shared_ptr<IImgLayer>> merged = set == kMaskDown ? std::vector{m2, top}
                                                           : set == kAll    ? std::vector{bg, g, m1, top, m2}
                                                                            : std::vector{g};
    for (const auto& l : merged) h->AddMergingLayer(l);
    const cv::Mat shown = Recomposed(d.f);
    ASSERT_TRUE(d.f->DoImgFileHandle(h));
    EXPECT_EQ(MaxDiff(Recomposed(d.f), shown), 0);
    d.f->Undo(1);
    EXPECT_EQ(MaxDiff(Recomposed(d.f), shown), 0);
    d.f->Redo(1);
    EXPECT_EQ(MaxDiff(Recomposed(d.f), shown), 0);
  }
}

TEST(Merge, HiddenLayersArePartOfTheResultAndNonContiguousSetsLandAboveTheGap) {
  Doc d = MakeDoc();
  auto l2 = NewLayer(d.f, "x", RECT{0, 0, 300, 200});
  d.f->SetSelectLayer(std::static_pointer_cast<IImgLayer>(d.top));
  d.f->AddLayer(std::static_pointer_cast<IImgLayer>(l2));
  d.top->SetVisible(false);
  // bg(0) ... top(5) x(6): merge bg and top around the group.
  auto* h = Create<MergeLayerHandle>(d.f, IFH_MERGE_LAYER);
  h->AddMergingLayer(d.top);
  h->AddMergingLayer(d.bg);
  ASSERT_TRUE(d.f->DoImgFileHandle(h));
  EXPECT_EQ(Slots(d.f), "- a b g レイヤー4 x");
  TskPixel32 p{}, q{};
  h->GetMergedLayer().lock()->GetPixel(150, 100, &p);
  d.top->GetPixel(150, 100, &q);
  EXPECT_NE(p.value, 0u);
  d.f->Undo(1);
  EXPECT_EQ(Slots(d.f), "bg - a b g top x");
}

TEST(Move, GroupsAndZeroMovesComeBackExactly) {
  struct M {
    int from, to;
    const char* moved;
  };
  const M cases[] = {{4, 0, "- a b g bg top"}, {4, 6, "bg top - a b g"}, {0, 0, "bg - a b g top"},
                     {5, 1, "bg top - a b g"}, {2, 5, "bg - b g a top"}, {3, 0, "b bg - a g top"},
                     {4, 3, "bg - a b g top"}};  // into itself: refused, nothing moves
  for (const M& m : cases) {
    Doc d = MakeDoc();
    const std::string before = Dump(d.f);
    auto* h = Create<ChangeLayerLineHandle>(d.f, IFH_CHANGE_LAYER_LINE);
    h->SetChangeIndex(m.from, m.to);
    EXPECT_TRUE(d.f->DoImgFileHandle(h));
    EXPECT_EQ(Slots(d.f), m.moved) << m.from << "->" << m.to;
    d.f->Undo(1);
    EXPECT_EQ(Dump(d.f), before) << m.from << "->" << m.to;
    d.f->Redo(1);
    EXPECT_EQ(Slots(d.f), m.moved) << m.from << "->" << m.to;
  }
  Doc d = MakeDoc();
  auto* h = Create<ChangeLayerLineHandle>(d.f, IFH_CHANGE_LAYER_LINE);
  h->SetChangeIndex(1, 5);  // a marker slot names no item
  EXPECT_FALSE(d.f->DoImgFileHandle(h));
}

TEST(Nudge, NeedsAPlainSelectedLayerAndUndoesTheLastShift) {
  Doc d = MakeDoc();
  d.f->SetSelectLayer(std::static_pointer_cast<IImgLayer>(d.g));
  EXPECT_FALSE(d.f->DoImgFileHandle(d.f->CreateImgFileHandle(IFH_NUDGEPLANE)));
  d.f->SetSelectLayer(std::weak_ptr<IImgLayer>());
  auto* none = Create<NudgeplaneHandle>(d.f, IFH_NUDGEPLANE);
  EXPECT_FALSE(d.f->DoImgFileHandle(none));
  none->SetMove(5, 5);  // nothing to shift: harmless
  d.f->SetSelectLayer(std::static_pointer_cast<IImgLayer>(d.top));
  auto* h = Create<NudgeplaneHandle>(d.f, IFH_NUDGEPLANE);
  ASSERT_TRUE(d.f->DoImgFileHandle(h));
  h->SetMove(10, 0);
  h->SetMove(4, 2);
  h->PushWholeUpdate();
  Cycle(d.f);
  EXPECT_TRUE(Same(RectOf(d.top), RECT{104, 52, 264, 192}));
  h->EndMove();  // grown to cover the canvas
  EXPECT_TRUE(Same(RectOf(d.top), RECT{0, 0, 300, 200}));
  d.f->Undo(1);
  Cycle(d.f);
  EXPECT_TRUE(Same(RectOf(d.top), RECT{100, 50, 260, 190}));
  d.f->Redo(1);
  Cycle(d.f);
  EXPECT_TRUE(Same(RectOf(d.top), RECT{0, 0, 300, 200}));
}

TEST(EditLayer, HiddenLayerFailsAndIsSkipped) {
  Doc d = MakeDoc();
  d.top->SetVisible(false);
  auto* h = Create<EditLayerHandle>(d.f, IFH_EDIT_LAYER);
  h->SetHandleName("ペン");
  EXPECT_STREQ(h->m_HandleName, "ペン (top)");
  EXPECT_FALSE(d.f->DoImgFileHandle(h));
  d.f->Undo(1);
  d.f->Redo(1);
  EXPECT_EQ(d.f->GetUndoHandleSize(), 1u);
}

TEST(CanvasSize, GrowsLayersAndSelectionAndUndoTakesTheGrowthBack) {
  StartLog();
  Doc d = MakeDoc(100, 100);
  LogCapture cap;
  auto* bad = Create<ChangeCanvasSizeHandle>(d.f, IFH_CHANGE_CANVAS_SIZE);
  bad->SetNewCanvasSize(cv::Size(0, 100));
  EXPECT_FALSE(d.f->DoImgFileHandle(bad));
  EXPECT_TRUE(cap.Contains(LOG_LEVEL_2, "Easelspan::Do() to change size is invalid, width:0 height:100"));
  EXPECT_EQ(d.f->GetImgSize(), cv::Size(100, 100));
  auto* h = Create<ChangeCanvasSizeHandle>(d.f, IFH_CHANGE_CANVAS_SIZE);
  h->SetNewCanvasSize(cv::Size(200, 150));
  ASSERT_TRUE(d.f->DoImgFileHandle(h));
  for (auto l : {std::static_pointer_cast<IImgLayer>(d.bg), std::static_pointer_cast<IImgLayer>(d.a),
                 std::static_pointer_cast<IImgLayer>(d.g), std::static_pointer_cast<IImgLayer>(d.top)}) {
    RECT r = RectOf(l);
    EXPECT_TRUE(r.left <= 0 && r.top <= 0 && r.right >= 200 && r.bottom >= 150) << NameOf(l);
  }
  RECT mr;
  d.f->GetSelectMask()->GetMaskRect(&mr);
  EXPECT_TRUE(Same(mr, RECT{0, 0, 200, 150}));  // selections can reach the new area
  d.f->Undo(1);
  EXPECT_EQ(d.f->GetImgSize(), cv::Size(100, 100));
  EXPECT_TRUE(Same(RectOf(d.bg), RECT{0, 0, 100, 100}));
  EXPECT_TRUE(Same(RectOf(d.a), RECT{20, 30, 180, 150}));
  d.f->GetSelectMask()->GetMaskRect(&mr);
  EXPECT_TRUE(Same(mr, RECT{0, 0, 100, 100}));
  d.f->Redo(1);
  EXPECT_TRUE(Same(RectOf(d.a), RECT{0, 0, 200, 150}));
}

TEST(Resolution, KeepsAttributesCoversTheCanvasAndRefusesBadInput) {
  StartLog();
  Doc d = MakeDoc(100, 100);
  d.a->SetLockPixelAlpha(true);
  d.b->SetClipWithUnderLayer(true);
  d.b->SetVisible(false);
  for (auto [w, h, interp] : {std::tuple{0, 50, 1}, std::tuple{50, 50, 5}, std::tuple{50, 50, -1}}) {
    auto* bad = Create<DpisetHandle>(d.f, IFH_DPISET);
    bad->SetNewResolution(cv::Size(w, h));
    bad->SetInterpolation(interp);
    EXPECT_FALSE(d.f->DoImgFileHandle(bad));
    EXPECT_EQ(d.f->GetImgSize(), cv::Size(100, 100));
  }
  // Covering layers still cover for every new size, also where the
  // scale factor is not exact in binary.
  for (int n : {33, 29, 61, 7, 1}) {
    auto* h = Create<DpisetHandle>(d.f, IFH_DPISET);
    h->SetNewResolution(cv::Size(n, 100 - n));
    ASSERT_TRUE(d.f->DoImgFileHandle(h));
    auto bg = d.f->GetLayerAtIndex(0);
    EXPECT_TRUE(Same(RectOf(bg), RECT{0, 0, n, 100 - n})) << n;
    d.f->Undo(1);
  }
  auto* h = Create<DpisetHandle>(d.f, IFH_DPISET);
  h->SetNewResolution(cv::Size(50, 50));
  ASSERT_TRUE(d.f->DoImgFileHandle(h));
  EXPECT_EQ(Slots(d.f), "bg - a b g top");
  auto a = std::static_pointer_cast<ImgLayer>(d.f->GetLayerAtIndex(2));
  auto b = std::static_pointer_cast<ImgLayer>(d.f->GetLayerAtIndex(3));
  EXPECT_NE(a, d.a);
  EXPECT_TRUE(Same(RectOf(a), RECT{10, 15, 90, 75}));
  EXPECT_EQ(a->m_Opacity, 0.5);
  EXPECT_EQ(a->GetLayerSynthFourCC(), MakeSynthFourCC("mul "));
  EXPECT_TRUE(a->IsLockPixelAlpha());
  EXPECT_TRUE(b->IsClipWithUnderLayer());
  EXPECT_FALSE(b->IsVisible());
}

}  // namespace

namespace {

// Undo of a stroke, then a new stroke started before any cycle ran: the new
// entry drops the undone one (and its nodes) while they are still queued.
TEST(EditLayer, NewStrokeBeforeTheNextCycleAfterUndo) {
  Doc d = MakeDoc();
  const TskPixel32 ink = tskPixel32(10, 20, 250, 200);
  for (int round = 0; round < 3; ++round) {
    auto* h = Create<EditLayerHandle>(d.f, IFH_EDIT_LAYER);
    ASSERT_TRUE(d.f->DoImgFileHandle(h));
    EditNode* n = h->CreateEditNode();
    const RECT dab{120 + round * 10, 70, 160 + round * 10, 110};
    n->m_BltRect = dab;
    n->m_OverImg.RectFillColor(dab.left - n->m_NodeRect.left, dab.top - n->m_NodeRect.top, 40, 40, &ink);
    h->PushEditNode(&dab);
    Cycle(d.f);
    h->EndEdit();
    d.f->Undo(1);
    if (round == 1) d.f->Redo(1);  // queued apply, then dropped below
  }
  Cycle(d.f);
  EXPECT_EQ(d.f->GetRedoHandleSize(), 1u);
}

TEST(Attributes, OpacityTravelsAsAByteAndNamesAreTakenAtSetEditLayer) {
  Doc d = MakeDoc();
  auto* h = Create<ChangeLayerOpacityHandle>(d.f, IFH_CHANGE_LAYER_OPACITY);
  h->SetEditLayer(d.top);
  EXPECT_STREQ(h->m_HandleName, "レイヤー不透明度変更 (top)");
  EXPECT_FALSE(d.f->DoImgFileHandle(h));  // no value set: nothing changes
  h = Create<ChangeLayerOpacityHandle>(d.f, IFH_CHANGE_LAYER_OPACITY);
  h->SetEditLayer(d.top);
  h->SetChangeOpacity(128);
  d.top->SetName("renamed");
  ASSERT_TRUE(d.f->DoImgFileHandle(h));
  EXPECT_STREQ(h->m_HandleName, "レイヤー不透明度変更 (top)");
  EXPECT_EQ(d.top->m_Opacity, 128 / 255.0);
  d.f->Undo(1);
  EXPECT_EQ(d.top->m_Opacity, 1.0);
  d.f->Redo(1);
  EXPECT_EQ(d.top->m_Opacity, 128 / 255.0);

  auto* m = Create<ChangeLayerSynthFourCCHandle>(d.f, IFH_CHANGE_LAYER_SYNTH_FOURCC);
  m->SetEditLayer(d.b);
  EXPECT_STREQ(m->m_HandleName, "レイヤー合成モード変更 (b)");
  m->SetChangeFourCC(static_cast<int>(MakeSynthFourCC("scrn")));
  ASSERT_TRUE(d.f->DoImgFileHandle(m));
  d.f->Undo(1);
  EXPECT_EQ(d.b->GetLayerSynthFourCC(), SYNTH_FOURCC_NORM);

  auto* n = Create<SetLayerNameHandle>(d.f, IFH_SET_LAYER_NAME);
  EXPECT_STREQ(n->m_HandleName, "レイヤー名変更");
  std::string long_name;
  for (int i = 0; i < 90; ++i) long_name += "線";  // 270 bytes
  n->SetEditLayer(d.a);
  n->SetNewName(long_name.c_str());
  ASSERT_TRUE(d.f->DoImgFileHandle(n));
  EXPECT_EQ(NameOf(d.a).size(), 255u);  // 85 whole characters
  d.f->Undo(1);
  EXPECT_EQ(NameOf(d.a), "a");
  auto* gone = Create<SetLayerNameHandle>(d.f, IFH_SET_LAYER_NAME);
  EXPECT_FALSE(d.f->DoImgFileHandle(gone));  // no layer set
}

// A native file keeps 255 bytes of cp932: 127 double-byte characters come in
// as 381 bytes of UTF-8. A step that puts a name back or carries it over to
// a rebuilt layer keeps it whole.
TEST(Attributes, ALongNameFromAFileComesBackWholeAfterAnUndoneRenameAndAnImageSizeChange) {
  Doc d = MakeDoc(100, 100);
  std::string longest;
  for (int i = 0; i < 127; ++i) longest += "長";
  d.a->SetName(longest.c_str());
  auto* n = Create<SetLayerNameHandle>(d.f, IFH_SET_LAYER_NAME);
  n->SetEditLayer(d.a);
  n->SetNewName("短い");
  ASSERT_TRUE(d.f->DoImgFileHandle(n));
  d.f->Undo(1);
  EXPECT_EQ(NameOf(d.a), longest) << "the rename undone";
  auto* h = Create<DpisetHandle>(d.f, IFH_DPISET);
  h->SetNewResolution(cv::Size(50, 50));
  ASSERT_TRUE(d.f->DoImgFileHandle(h));
  EXPECT_EQ(NameOf(d.f->GetLayerAtIndex(2)), longest) << "the image size changed";
}

TEST(Remove, GroupComesBackBetweenTheSameNeighbours) {
  Doc d = MakeDoc();
  auto* h = Create<RemoveLayerHandle>(d.f, IFH_REMOVE_LAYER);
  h->SetRemoveLayer(d.g);
  ASSERT_TRUE(d.f->DoImgFileHandle(h));
  EXPECT_EQ(h->m_RemoveLayerIndex, 4);
  EXPECT_EQ(Slots(d.f), "bg top");
  d.f->Undo(1);
  EXPECT_EQ(Slots(d.f), "bg - a b g top");
  auto* gone = Create<RemoveLayerHandle>(d.f, IFH_REMOVE_LAYER);
  gone->SetRemoveLayer(std::shared_ptr<IImgLayer>());
  EXPECT_FALSE(d.f->DoImgFileHandle(gone));
}

// Removing the selected item hands the selection to its neighbour (the one
// under it, else over it, else its group), so that the next stroke is not
// refused; undo selects the item again, redo its neighbour again. A layer
// picked in between keeps the selection, and a removal of an item that is
// not selected leaves the selection alone.
TEST(Remove, TheSelectionGoesToTheNeighbourAndComesBackWithTheItem) {
  struct Case {
    const char* removed;
    const char* selected_before;
    const char* selected_after;  // "" for none
  };
  const Case cases[] = {
      {"b", "b", "a"},    {"a", "a", "b"},   {"g", "g", "bg"},
      {"bg", "bg", "g"},  {"top", "top", "g"}, {"b", "a", "a"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(std::string(k.removed) + " with " + k.selected_before + " selected");
    Doc d = MakeDoc();
    const std::map<std::string, std::shared_ptr<IImgLayer>> item = {
        {"bg", d.bg}, {"a", d.a}, {"b", d.b}, {"g", d.g}, {"top", d.top}};
    d.f->SetSelectLayer(item.at(k.selected_before));
    auto* h = Create<RemoveLayerHandle>(d.f, IFH_REMOVE_LAYER);
    h->SetRemoveLayer(item.at(k.removed));
    ASSERT_TRUE(d.f->DoImgFileHandle(h));
    for (int round = 0; round < 2; ++round) {
      EXPECT_EQ(d.f->GetSelectLayer().lock(), item.at(k.selected_after));
      d.f->Undo(1);
      EXPECT_EQ(d.f->GetSelectLayer().lock(), item.at(k.selected_before));
      d.f->Redo(1);
    }
    // Picked by the user after the removal: kept through the undo.
    d.f->SetSelectLayer(d.top == item.at(k.removed) ? d.bg : d.top);
    const std::shared_ptr<IImgLayer> picked = d.f->GetSelectLayer().lock();
    d.f->Undo(1);
    EXPECT_EQ(d.f->GetSelectLayer().lock(), picked);
  }
}

// The document's only layer leaves nothing selected; its undo selects it
// again, so that the next stroke paints instead of being refused.
TEST(Remove, TheLastLayerOfAGroupHandsTheSelectionToTheGroupAndTheOnlyLayerToNothing) {
  Doc d = MakeDoc();
  auto* first = Create<RemoveLayerHandle>(d.f, IFH_REMOVE_LAYER);
  first->SetRemoveLayer(d.a);
  ASSERT_TRUE(d.f->DoImgFileHandle(first));
  d.f->SetSelectLayer(d.b);
  auto* last = Create<RemoveLayerHandle>(d.f, IFH_REMOVE_LAYER);
  last->SetRemoveLayer(d.b);
  ASSERT_TRUE(d.f->DoImgFileHandle(last));
  EXPECT_EQ(d.f->GetSelectLayer().lock(), std::static_pointer_cast<IImgLayer>(d.g));

  auto f = NewDoc(40, 30);
  auto only = NewLayer(f, "only");
  f->AddLayer(std::static_pointer_cast<IImgLayer>(only));
  f->SetSelectLayer(only);
  auto* h = Create<RemoveLayerHandle>(f, IFH_REMOVE_LAYER);
  h->SetRemoveLayer(only);
  ASSERT_TRUE(f->DoImgFileHandle(h));
  for (int round = 0; round < 2; ++round) {
    EXPECT_TRUE(f->GetSelectLayer().expired());
    f->Undo(1);
    EXPECT_EQ(f->GetSelectLayer().lock(), std::static_pointer_cast<IImgLayer>(only));
    f->Redo(1);
  }
}

}  // namespace
