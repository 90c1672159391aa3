// Every operation kind leaves a selected layer behind, and undo and redo give
// back the selection of before and the one the step left: a document with
// layers but none selected refuses the next stroke ('選択レイヤーがありません').
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>

#include "HistTestUtil.h"
#include "canvex/AddCopyLayerHandle.h"
#include "canvex/AddNewLayerGroupHandle.h"
#include "canvex/AddNewLayerHandle.h"
#include "canvex/ChangeCanvasSizeHandle.h"
#include "canvex/ChangeLayerLineHandle.h"
#include "canvex/ChangeLayerOpacityHandle.h"
#include "canvex/ChangeLayerSynthFourCCHandle.h"
#include "canvex/DpisetHandle.h"
#include "canvex/MergeLayerHandle.h"
#include "canvex/NudgeplaneHandle.h"
#include "canvex/RemoveLayerHandle.h"
#include "canvex/SetLayerNameHandle.h"

using namespace histtest;

namespace {

using Items = std::map<std::string, std::shared_ptr<IImgLayer>>;

// The keys have to be the names the layers themselves carry, because the test looks an item up by
// key and later compares that same string with NameOf of whatever is selected.
Items ItemsOf(const Doc& d) {
  return {{"bg", d.bg}, {"a", d.a}, {"b", d.b}, {"g", d.g}, {"top", d.top}};
}

// With nothing selected this gives a string that is none of the picked names, so a lost selection
// shows up as a readable mismatch and NameOf is never handed a null pointer.
std::string NameOrNone(const std::shared_ptr<IImgLayer>& l) { return l ? NameOf(l) : std::string("(none)"); }

std::shared_ptr<IImgLayer> Selected(const Doc& d) { return d.f->GetSelectLayer().lock(); }

// Only builds the handle and fills its set in the order given; nothing is merged until the caller
// passes it to DoImgFileHandle.
ImgFileHandle* Merge(const Doc& d, std::initializer_list<std::shared_ptr<IImgLayer>> set) {
  auto* h = Create<MergeLayerHandle>(d.f, IFH_MERGE_LAYER);
  for (const auto& l : set) h->AddMergingLayer(l);
  return h;
}

ImgFileHandle* Remove(const Doc& d, const std::shared_ptr<IImgLayer>& item) {
  auto* h = Create<RemoveLayerHandle>(d.f, IFH_REMOVE_LAYER);
  h->SetRemoveLayer(item);
  return h;
}

struct Op {
  const char* name;
  // Called after the selection is set, since some entries read Selected(d) to choose their target.
  std::function<ImgFileHandle*(const Doc&)> make;
};

const Op kOps[] = {
    {"new layer", [](const Doc& d) { return d.f->CreateImgFileHandle(IFH_ADD_NEW_LAYER); }},
    {"new group", [](const Doc& d) { return d.f->CreateImgFileHandle(IFH_ADD_NEW_LAYER_GROUP); }},
    {"copy", [](const Doc& d) {
       auto* h = Create<AddCopyLayerHandle>(d.f, IFH_ADD_COPY_LAYER);
       // The source is b, which the test never picks, so the copied layer is always other than the
       // selected one.
       h->SetCopyLayer(d.b);
       return static_cast<ImgFileHandle*>(h);
     }},
    {"remove the selected", [](const Doc& d) { return Remove(d, Selected(d)); }},
    {"remove the group", [](const Doc& d) { return Remove(d, d.g); }},
    {"remove another", [](const Doc& d) { return Remove(d, Selected(d) == d.b ? d.top : d.b); }},
    {"merge down in the group", [](const Doc& d) { return Merge(d, {d.b, d.a}); }},
    {"merge down onto bg", [](const Doc& d) { return Merge(d, {d.top, d.bg}); }},
    {"merge the group", [](const Doc& d) { return Merge(d, {d.g}); }},
    {"merge visible", [](const Doc& d) { return Merge(d, {d.bg, d.g, d.top}); }},
    {"move top to the bottom", [](const Doc& d) {
       auto* h = Create<ChangeLayerLineHandle>(d.f, IFH_CHANGE_LAYER_LINE);
       h->SetChangeIndex(5, 0);
       return static_cast<ImgFileHandle*>(h);
     }},
    {"move bg into the group", [](const Doc& d) {
       auto* h = Create<ChangeLayerLineHandle>(d.f, IFH_CHANGE_LAYER_LINE);
       h->SetChangeIndex(0, 3);
       return static_cast<ImgFileHandle*>(h);
     }},
    {"opacity", [](const Doc& d) {
       auto* h = Create<ChangeLayerOpacityHandle>(d.f, IFH_CHANGE_LAYER_OPACITY);
       // Aims at whatever is selected, so the group gets its opacity changed too when it is the
       // picked item.
       h->SetEditLayer(Selected(d));
       h->SetChangeOpacity(100);
       return static_cast<ImgFileHandle*>(h);
     }},
    {"blend mode", [](const Doc& d) {
       auto* h = Create<ChangeLayerSynthFourCCHandle>(d.f, IFH_CHANGE_LAYER_SYNTH_FOURCC);
       h->SetEditLayer(d.b);
       // The code takes four characters, hence the space that pads "mul ".
       h->SetChangeFourCC(static_cast<int>(MakeSynthFourCC("mul ")));
       return static_cast<ImgFileHandle*>(h);
     }},
    {"name", [](const Doc& d) {
       auto* h = Create<SetLayerNameHandle>(d.f, IFH_SET_LAYER_NAME);
       h->SetEditLayer(Selected(d));
       h->SetNewName("renamed");
       return static_cast<ImgFileHandle*>(h);
     }},
    {"nudge", [](const Doc& d) { return d.f->CreateImgFileHandle(IFH_NUDGEPLANE); }},
    {"canvas size", [](const Doc& d) {
       auto* h = Create<ChangeCanvasSizeHandle>(d.f, IFH_CHANGE_CANVAS_SIZE);
       h->SetNewCanvasSize(cv::Size(320, 240));
       return static_cast<ImgFileHandle*>(h);
     }},
    {"image size", [](const Doc& d) {
       auto* h = Create<DpisetHandle>(d.f, IFH_DPISET);
       h->SetNewResolution(cv::Size(150, 100));
       return static_cast<ImgFileHandle*>(h);
     }},
};

// Each kind with each kind of item selected: a plain layer, one inside a
// closed group, the group, the top layer.
TEST(SelectionKept, EveryKindLeavesASelectionAndUndoAndRedoGiveBackTheirOwn) {
  for (const Op& op : kOps) {
    for (const char* picked : {"bg", "a", "g", "top"}) {
      SCOPED_TRACE(std::string(op.name) + " with " + picked + " selected");
      // A fresh document for each pair, so that no earlier operation shapes the result and Undo(1)
      // takes back just the operation under test.
      Doc d = MakeDoc();
      d.g->SetOpen(false);
      const Items item = ItemsOf(d);
      // Has to come before op.make below: "opacity", "name" and the removals look at the selection
      // while they build their handle.
      d.f->SetSelectLayer(item.at(picked));
      d.f->DoImgFileHandle(op.make(d));
      // Held as a strong pointer for all the rounds, so redo can be checked for bringing back this
      // very object and not a lookalike.
      const std::shared_ptr<IImgLayer> done = Selected(d);
      // Stops here on null, as the redo check would otherwise compare null with null and pass.
      ASSERT_TRUE(done) << "nothing selected after the step";
      // A pointer alone does not prove the layer is still in the document, since a removed one can
      // be kept alive by its owners; its index does.
      EXPECT_NE(d.f->GetLayerIndex(done), -1);
      for (int round = 0; round < 3; ++round) {
        d.f->Undo(1);
        // Compared by name, so for the "name" operation undo must also have turned "renamed" back
        // into the picked name.
        EXPECT_EQ(NameOrNone(Selected(d)), picked) << "after undo " << round;
        d.f->Redo(1);
        EXPECT_EQ(Selected(d), done) << "after redo " << round << ": " << NameOrNone(Selected(d));
      }
    }
  }
}

// A layer the painter picks after a merge keeps the selection through the
// undo and the redo; one picked after the undo keeps it through the redo
// unless the redo takes it out with the merged set.
TEST(SelectionKept, AMergeKeepsALayerPickedInBetween) {
  Doc d = MakeDoc();
  d.f->SetSelectLayer(d.top);
  // Merge returns the base type; the cast back is needed to ask for the merged layer once the step
  // is done.
  auto* h = static_cast<MergeLayerHandle*>(Merge(d, {d.b, d.a}));
  ASSERT_TRUE(d.f->DoImgFileHandle(h));
  const std::shared_ptr<IImgLayer> merged = h->GetMergedLayer().lock();
  // From here the selection differs from both of the merge's own: top before it, and what it left
  // after it. Neither undo nor redo may put those back over bg.
  d.f->SetSelectLayer(d.bg);
  d.f->Undo(1);
  EXPECT_EQ(Selected(d), std::static_pointer_cast<IImgLayer>(d.bg));
  d.f->Redo(1);
  EXPECT_EQ(Selected(d), std::static_pointer_cast<IImgLayer>(d.bg));

  d.f->Undo(1);
  d.f->SetSelectLayer(d.a);  // one of the set: leaves with it
  d.f->Redo(1);
  EXPECT_EQ(Selected(d), merged);
  // The redo replaced a with the merged layer, and this undo takes that one away in turn. The
  // selection falls back to top, the one from before the merge, not to a, which was picked later.
  d.f->Undo(1);
  EXPECT_EQ(Selected(d), std::static_pointer_cast<IImgLayer>(d.top));
  d.f->SetSelectLayer(d.bg);  // outside the set
  d.f->Redo(1);
  EXPECT_EQ(Selected(d), std::static_pointer_cast<IImgLayer>(d.bg));
}

// The only layer of a document, through the kinds that add, merge or
// rebuild.
TEST(SelectionKept, TheOnlyLayerStaysSelected) {
  const int kinds[] = {IFH_ADD_NEW_LAYER, IFH_ADD_NEW_LAYER_GROUP, IFH_ADD_COPY_LAYER, IFH_MERGE_LAYER, IFH_DPISET};
  for (int kind : kinds) {
    SCOPED_TRACE(kind);
    auto f = NewDoc(40, 30);
    auto only = NewLayer(f, "only");
    f->AddLayer(std::static_pointer_cast<IImgLayer>(only));
    f->SetSelectLayer(only);
    ImgFileHandle* h = f->CreateImgFileHandle(kind);
    // These three kinds need an argument before they run; the two that add an empty item go as
    // created. Each cast relies on the handle's class matching its kind.
    if (kind == IFH_ADD_COPY_LAYER) static_cast<AddCopyLayerHandle*>(h)->SetCopyLayer(only);
    if (kind == IFH_MERGE_LAYER) static_cast<MergeLayerHandle*>(h)->AddMergingLayer(only);
    if (kind == IFH_DPISET) static_cast<DpisetHandle*>(h)->SetNewResolution(cv::Size(20, 15));
    ASSERT_TRUE(f->DoImgFileHandle(h));
    // May be the same layer or a new one, depending on the kind; the test only asks that every
    // redo gives back this one.
    const std::shared_ptr<IImgLayer> done = f->GetSelectLayer().lock();
    ASSERT_TRUE(done);
    for (int round = 0; round < 3; ++round) {
      f->Undo(1);
      // Compares the object itself, so after a merge or a resize the original layer has to return,
      // not a rebuilt copy with the same name.
      EXPECT_EQ(f->GetSelectLayer().lock(), std::static_pointer_cast<IImgLayer>(only));
      f->Redo(1);
      EXPECT_EQ(f->GetSelectLayer().lock(), done);
    }
  }
}

}  // namespace
