// Every kind: do -> undo -> redo -> undo gives back byte-identical pixels and
// the identical tree, also when the history limit has dropped older entries.
#include <gtest/gtest.h>

#include <functional>

#include "HistTestUtil.h"
#include "canvex/AddCopyLayerHandle.h"
#include "canvex/AddNewLayerGroupHandle.h"
#include "canvex/AddNewLayerHandle.h"
#include "canvex/AddNewMaskHandle.h"
#include "canvex/ChangeCanvasSizeHandle.h"
#include "canvex/ChangeLayerLineHandle.h"
#include "canvex/ChangeLayerOpacityHandle.h"
#include "canvex/ChangeLayerSynthFourCCHandle.h"
#include "canvex/DpisetHandle.h"
#include "canvex/EditLayerHandle.h"
#include "canvex/EditMaskHandle.h"
#include "canvex/MergeLayerHandle.h"
#include "canvex/NudgeplaneHandle.h"
#include "canvex/RemoveLayerHandle.h"
#include "canvex/SetLayerNameHandle.h"
#include "canvex/StackHandle.h"

using namespace histtest;

namespace {

// Opaque, so a pixel covered by two dabs looks the same as one covered once; the translucent case
// passes its own ink.
const TskPixel32 kInk = tskPixel32(30, 200, 90, 255);

// A stroke of a few dabs, each pushed and applied in its own cycle.
void Stroke(const std::shared_ptr<ImgFile>& f, EditLayerHandle* h, int x0, int y0, TskPixel32 ink = kInk) {
  // One node serves all five dabs. Each dab is 20 pixels square and sits 17 right and 9 down from
  // the last, so neighbours share a patch 3 wide and 11 high.
  EditNode* n = h->CreateEditNode();
  // A right edge of 0 means no dab yet, which holds as long as strokes start at non-negative
  // positions.
  n->m_BltRect = RECT{0, 0, 0, 0};
  for (int i = 0; i < 5; ++i) {
    const RECT dab{x0 + i * 17, y0 + i * 9, x0 + i * 17 + 20, y0 + i * 9 + 20};
    // Dabs are in canvas coordinates while the node's image is addressed from the corner of
    // m_NodeRect, hence the subtraction.
    n->m_OverImg.RectFillColor(dab.left - n->m_NodeRect.left, dab.top - n->m_NodeRect.top, 20, 20, &ink);
    // The node's rectangle grows to the union of the dabs so far: a stroke from (40, 40) begins as
    // {40, 40, 60, 60} and ends as {40, 40, 128, 96}.
    n->m_BltRect = n->m_BltRect.right == 0 ? dab
                                            : RECT{std::min(n->m_BltRect.left, dab.left),
                                                   std::min(n->m_BltRect.top, dab.top),
                                                   std::max(n->m_BltRect.right, dab.right),
                                                   std::max(n->m_BltRect.bottom, dab.bottom)};
    // Only the new dab is pushed, not the grown union, so each cycle is asked for just the part
    // that changed.
    h->PushEditNode(&dab);
    Cycle(f);
  }
  h->EndEdit();
}

// ASSERT_TRUE needs a void function and on failure returns from this helper alone; the calling
// case runs on until the test checks HasFatalFailure.
void SelectRect(const std::shared_ptr<ImgFile>& f, RECT r) {
  auto* h = Create<EditMaskHandle>(f, IFH_EDIT_MASK);
  h->SetHandleName("矩形選択");
  ASSERT_TRUE(f->DoImgFileHandle(h));
  EditNode* n = h->CreateEditNode(&r);
  n->m_OverImg.RectFillMask(r.left, r.top, r.right - r.left, r.bottom - r.top, 255);
  // This helper runs no Cycle of its own, so a case can go straight on to its next handle.
  h->PushEditNode(&r);
  h->EndEdit();
}

// One row of the table. The name also becomes the test's name, so it has to be unique and made of
// letters, digits and underscores.
struct Case {
  const char* name;
  std::function<void(Doc&)> run;
  bool undo_keeps_rects = true;  // false: undo leaves layers grown (canvas size)
  bool changes = true;           // false: an entry that changes nothing
};

// The table is built before any fixture exists, so the rows hold no document or handle; each
// lambda makes its handles from the Doc it is given.
std::vector<Case> Cases() {
  std::vector<Case> c;
  // undo_keeps_rects has to be spelled out here only to reach the changes flag behind it.
  c.push_back({"null", [](Doc& d) { d.f->DoImgFileHandle(d.f->CreateImgFileHandle(IFH_NULL)); }, true, false});
  c.push_back({"stack_new_layer_and_fill", [](Doc& d) {
                 auto* st = Create<StackHandle>(d.f, IFH_STACK);
                 st->SetHandleName("選択領域をコピーしてレイヤー複製");
                 auto* add = Create<AddNewLayerHandle>(d.f, IFH_ADD_NEW_LAYER);
                 // The layer is pushed before the edit that draws on it. The edit names its target
                 // by index because the layer does not exist yet.
                 st->Push(add);
                 auto* edit = Create<EditLayerHandle>(d.f, IFH_EDIT_LAYER);
                 edit->m_EditLayerIndex = 6;  // where the new layer will stand
                 st->Push(edit);
                 ASSERT_TRUE(d.f->DoImgFileHandle(st));
                 // The dabs go through the inner edit handle after the stack was run, so undo has
                 // to take back both the pixels and the layer.
                 Stroke(d.f, edit, 40, 40);
               }});
  c.push_back({"copy_layer", [](Doc& d) {
                 // The copy handle is told no source, so the case sets the selected layer first.
                 d.f->SetSelectLayer(std::static_pointer_cast<IImgLayer>(d.a));
                 ASSERT_TRUE(d.f->DoImgFileHandle(d.f->CreateImgFileHandle(IFH_ADD_COPY_LAYER)));
               }});
  c.push_back({"new_layer", [](Doc& d) {
                 ASSERT_TRUE(d.f->DoImgFileHandle(d.f->CreateImgFileHandle(IFH_ADD_NEW_LAYER)));
               }});
  c.push_back({"new_group", [](Doc& d) {
                 ASSERT_TRUE(d.f->DoImgFileHandle(d.f->CreateImgFileHandle(IFH_ADD_NEW_LAYER_GROUP)));
               }});
  c.push_back({"new_mask", [](Doc& d) {
                 auto* h = Create<AddNewMaskHandle>(d.f, IFH_ADD_NEW_MASK);
                 // With changes false the dump need not differ after the case, but undo and redo
                 // must still reproduce it.
                 h->SetAddToIndex(3);
                 ASSERT_TRUE(d.f->DoImgFileHandle(h));
               },
               true, false});
  c.push_back({"canvas_grow",
               [](Doc& d) {
                 // The canvas changes while a selection is present, and the case performs two
                 // operations; RunCase counts the entries instead of assuming one.
                 SelectRect(d.f, RECT{10, 10, 90, 60});
                 auto* h = Create<ChangeCanvasSizeHandle>(d.f, IFH_CHANGE_CANVAS_SIZE);
                 h->SetNewCanvasSize(cv::Size(400, 260));
                 ASSERT_TRUE(d.f->DoImgFileHandle(h));
               },
               false});
  c.push_back({"canvas_shrink",
               [](Doc& d) {
                 auto* h = Create<ChangeCanvasSizeHandle>(d.f, IFH_CHANGE_CANVAS_SIZE);
                 h->SetNewCanvasSize(cv::Size(150, 120));
                 ASSERT_TRUE(d.f->DoImgFileHandle(h));
               },
               false});
  c.push_back({"move_layer_up", [](Doc& d) {
                 auto* h = Create<ChangeLayerLineHandle>(d.f, IFH_CHANGE_LAYER_LINE);
                 h->SetChangeIndex(0, 5);
                 ASSERT_TRUE(d.f->DoImgFileHandle(h));
               }});
  c.push_back({"move_layer_down_out_of_group", [](Doc& d) {
                 auto* h = Create<ChangeLayerLineHandle>(d.f, IFH_CHANGE_LAYER_LINE);
                 h->SetChangeIndex(3, 0);
                 ASSERT_TRUE(d.f->DoImgFileHandle(h));
               }});
  c.push_back({"move_group_up", [](Doc& d) {
                 auto* h = Create<ChangeLayerLineHandle>(d.f, IFH_CHANGE_LAYER_LINE);
                 h->SetChangeIndex(4, 6);
                 ASSERT_TRUE(d.f->DoImgFileHandle(h));
               }});
  c.push_back({"move_group_down", [](Doc& d) {
                 auto* h = Create<ChangeLayerLineHandle>(d.f, IFH_CHANGE_LAYER_LINE);
                 h->SetChangeIndex(4, 0);
                 ASSERT_TRUE(d.f->DoImgFileHandle(h));
               }});
  c.push_back({"move_zero_to_zero", [](Doc& d) {
                 auto* h = Create<ChangeLayerLineHandle>(d.f, IFH_CHANGE_LAYER_LINE);
                 // Source and target are equal, so the result of the call is not asserted; if
                 // nothing is recorded, steps is 0.
                 h->SetChangeIndex(0, 0);
                 d.f->DoImgFileHandle(h);
               },
               true, false});
  c.push_back({"opacity", [](Doc& d) {
                 auto* h = Create<ChangeLayerOpacityHandle>(d.f, IFH_CHANGE_LAYER_OPACITY);
                 h->SetEditLayer(d.b);
                 h->SetChangeOpacity(128);
                 ASSERT_TRUE(d.f->DoImgFileHandle(h));
               }});
  c.push_back({"group_opacity", [](Doc& d) {
                 auto* h = Create<ChangeLayerOpacityHandle>(d.f, IFH_CHANGE_LAYER_OPACITY);
                 h->SetEditLayer(d.g);
                 h->SetChangeOpacity(60);
                 ASSERT_TRUE(d.f->DoImgFileHandle(h));
               }});
  c.push_back({"blend_mode", [](Doc& d) {
                 auto* h = Create<ChangeLayerSynthFourCCHandle>(d.f, IFH_CHANGE_LAYER_SYNTH_FOURCC);
                 h->SetEditLayer(d.b);
                 // The trailing space belongs to the four-character code.
                 h->SetChangeFourCC(static_cast<int>(MakeSynthFourCC("mul ")));
                 ASSERT_TRUE(d.f->DoImgFileHandle(h));
               }});
  c.push_back({"resolution_half", [](Doc& d) {
                 SelectRect(d.f, RECT{10, 10, 90, 60});
                 auto* h = Create<DpisetHandle>(d.f, IFH_DPISET);
                 // Scaling down loses pixels, so scaling back up could not give the old bytes;
                 // undo has to restore kept ones.
                 h->SetNewResolution(cv::Size(150, 100));
                 ASSERT_TRUE(d.f->DoImgFileHandle(h));
               }});
  c.push_back({"resolution_odd", [](Doc& d) {
                 auto* h = Create<DpisetHandle>(d.f, IFH_DPISET);
                 // Narrower but taller than the half-size case, with both sides odd, so the two
                 // axes scale by unrelated factors.
                 h->SetNewResolution(cv::Size(97, 333));
                 h->SetInterpolation(2);
                 ASSERT_TRUE(d.f->DoImgFileHandle(h));
               }});
  c.push_back({"stroke", [](Doc& d) {
                 d.f->SetSelectLayer(std::static_pointer_cast<IImgLayer>(d.b));
                 auto* h = Create<EditLayerHandle>(d.f, IFH_EDIT_LAYER);
                 h->SetHandleName("ペン");
                 ASSERT_TRUE(d.f->DoImgFileHandle(h));
                 Stroke(d.f, h, 100, 60);
               }});
  c.push_back({"stroke_in_selection", [](Doc& d) {
                 // The dabs run from (100, 60) to (188, 116) and so cross the selection: the first
                 // straddles its left edge at 110, and the last, from x 168, lies wholly beyond
                 // its right edge at 160.
                 SelectRect(d.f, RECT{110, 60, 160, 110});
                 auto* h = Create<EditLayerHandle>(d.f, IFH_EDIT_LAYER);
                 ASSERT_TRUE(d.f->DoImgFileHandle(h));
                 Stroke(d.f, h, 100, 60);
               }});
  c.push_back({"translucent_overlapping_dabs", [](Doc& d) {
                 auto* h = Create<EditLayerHandle>(d.f, IFH_EDIT_LAYER);
                 ASSERT_TRUE(d.f->DoImgFileHandle(h));
                 // At alpha 140 a pixel blended once too often changes value, which opaque ink
                 // would hide. The first two dabs overlap at x 107 to 110 and y 64 to 75.
                 Stroke(d.f, h, 90, 55, tskPixel32(200, 40, 90, 140));
               }});
  // changes stays true, so the selection itself has to show up in the dump.
  c.push_back({"selection", [](Doc& d) { SelectRect(d.f, RECT{5, 5, 200, 150}); }});
  c.push_back({"merge_two_layers", [](Doc& d) {
                 auto* h = Create<MergeLayerHandle>(d.f, IFH_MERGE_LAYER);
                 h->AddMergingLayer(d.top);
                 h->AddMergingLayer(d.bg);
                 ASSERT_TRUE(d.f->DoImgFileHandle(h));
               }});
  c.push_back({"merge_group_and_layer", [](Doc& d) {
                 auto* h = Create<MergeLayerHandle>(d.f, IFH_MERGE_LAYER);
                 h->AddMergingLayer(d.g);
                 h->AddMergingLayer(d.bg);
                 h->AddMergingLayer(d.a);  // covered by the group: not added again
                 ASSERT_TRUE(d.f->DoImgFileHandle(h));
               }});
  c.push_back({"nudge", [](Doc& d) {
                 auto* h = Create<NudgeplaneHandle>(d.f, IFH_NUDGEPLANE);
                 ASSERT_TRUE(d.f->DoImgFileHandle(h));
                 // One handle is moved twice after it was run; the cycle after each push applies
                 // the first offset before the second is set.
                 h->SetMove(10, 0);
                 h->PushWholeUpdate();
                 Cycle(d.f);
                 h->SetMove(-7, 13);
                 h->PushWholeUpdate();
                 Cycle(d.f);
               }});
  c.push_back({"remove_layer", [](Doc& d) {
                 auto* h = Create<RemoveLayerHandle>(d.f, IFH_REMOVE_LAYER);
                 h->SetRemoveLayer(d.a);
                 ASSERT_TRUE(d.f->DoImgFileHandle(h));
               }});
  c.push_back({"remove_group", [](Doc& d) {
                 auto* h = Create<RemoveLayerHandle>(d.f, IFH_REMOVE_LAYER);
                 // The group takes its children along, so undo has to bring back the whole subtree
                 // in its place.
                 h->SetRemoveLayer(d.g);
                 ASSERT_TRUE(d.f->DoImgFileHandle(h));
               }});
  c.push_back({"rename", [](Doc& d) {
                 auto* h = Create<SetLayerNameHandle>(d.f, IFH_SET_LAYER_NAME);
                 h->SetEditLayer(d.g);
                 // The rename touches no pixels, so this case passes only if the dump also covers
                 // layer names.
                 h->SetNewName("線画");
                 ASSERT_TRUE(d.f->DoImgFileHandle(h));
               }});
  return c;
}

class RoundTrip : public ::testing::TestWithParam<Case> {
 protected:
  // Runs the case on the fresh document: the dumps before and after, and the
  // number of entries it recorded.
  void RunCase() {
    const Case& c = GetParam();
    // Both sides of the undo comparison are dumped with this flag, since they must leave out the
    // same things. The dumps of the done state use the default.
    before = Dump(d.f, c.undo_keeps_rects);
    // Entries that building the document may have recorded are subtracted, so undo never reaches
    // behind the case.
    const uint64_t entries = d.f->GetUndoHandleSize();
    c.run(d);
    // A failed ASSERT inside the lambda leaves only the lambda. This check ends RunCase, and its
    // callers repeat it to end the test.
    if (HasFatalFailure()) return;
    steps = static_cast<int>(d.f->GetUndoHandleSize() - entries);
    after = Dump(d.f);
  }

  // Built with the fixture, so every test of every case starts from its own document.
  Doc d = MakeDoc();
  std::string before, after;
  int steps = 0;
};

TEST_P(RoundTrip, UndoRedoRestoreExactly) {
  const Case& c = GetParam();
  RunCase();
  if (HasFatalFailure()) return;
  // Without this an operation that did nothing would pass all the comparisons below.
  if (c.changes) {
    EXPECT_NE(after, before) << "the operation changed nothing";
  }
  // The second round undoes a state made by redo, not by the operation itself, so it catches
  // entries whose stored data is used up after one pass.
  for (int round = 0; round < 2; ++round) {
    d.f->Undo(steps);
    EXPECT_EQ(Dump(d.f, c.undo_keeps_rects), before) << "undo, round " << round;
    d.f->Redo(steps);
    EXPECT_EQ(Dump(d.f), after) << "redo, round " << round;
  }
}

// The same with a history that keeps a single entry: older entries (and what
// they hold) are dropped while the newest still undoes and redoes exactly.
TEST_P(RoundTrip, LimitZeroKeepsTheNewestEntryWorking) {
  const Case& c = GetParam();
  // Set before the case runs, so the case's own entries are subject to the limit too. RunCase is
  // not used because its count by difference fails once entries are dropped.
  d.f->SetNumOfHistory(0);
  c.run(d);
  if (HasFatalFailure()) return;
  // A second operation of another kind drops the first entry.
  auto* h = Create<SetLayerNameHandle>(d.f, IFH_SET_LAYER_NAME);
  // Looked up now rather than taken from the Doc, whose layers the case may have removed or
  // merged.
  auto sel = d.f->GetRootLayerGroup()->GetBottomChildLayer();
  h->SetEditLayer(sel);
  h->SetNewName("最後");
  // Taken after the case, because only the rename can still be undone.
  const std::string renamed_before = Dump(d.f);
  ASSERT_TRUE(d.f->DoImgFileHandle(h));
  EXPECT_EQ(d.f->GetUndoHandleSize(), 1u);
  const std::string renamed_after = Dump(d.f);
  d.f->Undo(1);
  EXPECT_EQ(Dump(d.f), renamed_before);
  d.f->Redo(1);
  EXPECT_EQ(Dump(d.f), renamed_after);
}

// Undo queues its work for the next cycle; a new entry recorded before any
// cycle ran deletes the undone steps, and their queued work must still land.
TEST_P(RoundTrip, NewEntryRightAfterUndoKeepsTheUndo) {
  RunCase();
  if (HasFatalFailure()) return;
  // No Cycle or Dump may come between this and the next entry: it could carry out the queued work
  // early and the test would prove nothing.
  d.f->Undo(steps);
  // A null entry discards the redo steps without editing the document, so the expected state is
  // still the one before the case.
  d.f->DoImgFileHandle(d.f->CreateImgFileHandle(IFH_NULL));
  EXPECT_EQ(d.f->GetRedoHandleSize(), 0u);
  EXPECT_EQ(Dump(d.f, GetParam().undo_keeps_rects), before);
}

// Each of the three tests above runs once for every row.
INSTANTIATE_TEST_SUITE_P(Kinds, RoundTrip, ::testing::ValuesIn(Cases()),
                         [](const ::testing::TestParamInfo<Case>& i) { return std::string(i.param.name); });

}  // namespace
