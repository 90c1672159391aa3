/*
 * Tests undo and redo against a model: a list of actions runs on a live document, and at the
 * checks that document must equal one built from the start by the steps that are still done, with
 * no undo at all. Generator draws actions that fit the live document, DoStep carries a step out on
 * either document, and RunActions keeps its own account of what the history should hold. Take
 * turns a document into a Shot and Compare names the first thing that differs. The method rests on
 * a step giving the same result on both documents, so its random choices come from its own seed.
 * Shrink shortens a failing list by running it again with parts left out.
 */
#include "HistoryModel.h"

#include <algorithm>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <iterator>

#include "DocTestUtil.h"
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
#include "canvex/HistoryMark.h"
#include "canvex/ImgFileHandleMG.h"
#include "canvex/ImgMask.h"
#include "canvex/MergeLayerHandle.h"
#include "canvex/NudgeplaneHandle.h"
#include "canvex/RemoveLayerHandle.h"
#include "canvex/SetLayerNameHandle.h"
#include "canvex/StackHandle.h"

namespace histmodel {

using namespace doctest_util;

namespace {

// The SSE2 composition rows agree with the scalar rows exactly in alpha and
// only approximately in colour where the over rule meets two partial alphas;
// which row handles a pixel depends on where an applied or recomposed area
// starts. Colours of pixels with alpha are therefore compared premultiplied,
// within this many levels; alpha and fully transparent pixels exactly.
constexpr int kRowSlack = 3;

// Indexed by the value of Kind, so the order must be that of the enum; a new kind needs its name
// at the same place.
const char* const kKindNames[] = {"null",  "new_mask", "new_layer", "new_group",  "copy",   "remove",
                                  "move",  "merge",    "opacity",   "blend_mode", "rename", "nudge",
                                  "canvas", "resolution", "stroke", "mask_edit",  "stack",  "tool_stroke"};

// Strokes index this with % 8 and can draw each entry, while layer modes and stack steps use %
// kLayerModes and stop before the last. An entry that a layer may carry therefore has to go before
// "subA", with both numbers raised.
const uint32_t kModes[] = {SYNTH_FOURCC_NORM, MakeSynthFourCC("mul "), MakeSynthFourCC("scrn"),
                           MakeSynthFourCC("dark"), MakeSynthFourCC("lite"), MakeSynthFourCC("diff"),
                           MakeSynthFourCC("over"), MakeSynthFourCC("subA")};
constexpr int kLayerModes = 7;  // "subA" only edits

// A negative index stands for no layer and gives null without asking the document.
std::shared_ptr<IImgLayer> At(const std::shared_ptr<ImgFile>& f, int index) {
  return index < 0 ? nullptr : f->GetLayerAtIndex(index);
}

bool IsPlain(const std::shared_ptr<IImgLayer>& l) { return l && l->GetLayerType() == LAYER_TYPE_NORMAL; }

// With no root group this is -1, so loops up to it do not run and MaxIndex + 1, the highest place
// an insert may name, is 0.
int MaxIndex(const std::shared_ptr<ImgFile>& f) {
  auto root = f->GetRootLayerGroup();
  return root ? root->GetMaxLayerIndex() : -1;
}

// The own slots of every layer and group, and of the plain layers only.
std::vector<int> Items(const std::shared_ptr<ImgFile>& f, bool plain_only) {
  std::vector<int> out;
  // An index can have no layer of its own, so it is tested rather than counted on; the list may be
  // shorter than MaxIndex + 1.
  for (int i = 0; i <= MaxIndex(f); ++i) {
    auto l = At(f, i);
    if (l && (!plain_only || IsPlain(l))) out.push_back(i);
  }
  return out;
}

// A negative index clears the selection by passing an empty pointer.
void Select(const std::shared_ptr<ImgFile>& f, int index) {
  f->SetSelectLayer(index < 0 ? std::weak_ptr<IImgLayer>() : std::weak_ptr<IImgLayer>(At(f, index)));
}

// Only `a` is tested for being empty, so the area gathered so far goes first. An empty {0,0,0,0}
// joined with {10,10,30,30} gives the second as it is, not {0,0,30,30}, which would draw in the
// origin.
RECT Union(const RECT& a, const RECT& b) {
  if (a.right <= a.left || a.bottom <= a.top) return b;
  return RECT{std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
              std::max(a.bottom, b.bottom)};
}

// A stroke of dabs drawn from the seed into the node, each pushed; cycles
// run after the dabs whose bit is set in `cycles`.
void PaintStroke(const std::shared_ptr<ImgFile>& f, EditLayerHandle* h, uint32_t seed, bool translucent,
                 uint32_t mode) {
  // Everything random in the stroke comes from this generator, so the live and the reference
  // document get the same dabs when they start from the same state.
  std::mt19937 rng(seed);
  EditNode* n = h->CreateEditNode();
  if (!n) return;
  n->m_SynthFourCC = mode;
  n->m_BltRect = RECT{0, 0, 0, 0};
  const cv::Size canvas = f->GetImgSize();
  const TskPixel32 ink = tskPixel32(static_cast<uint8_t>(rng()), static_cast<uint8_t>(rng()),
                                    static_cast<uint8_t>(rng()), translucent ? static_cast<uint8_t>(30 + rng() % 170) : 255);
  // One bit for each dab: there are 3 to 8 of them, so bits 0 to 7 are enough.
  const uint32_t cycles = rng();
  // The max with 1 keeps the remainder from dividing by zero on a canvas without width or height.
  int x = static_cast<int>(rng() % std::max(canvas.width, 1)), y = static_cast<int>(rng() % std::max(canvas.height, 1));
  const int dabs = 3 + static_cast<int>(rng() % 6);
  std::shared_ptr<ImgLayer> layer = h->m_pEditLayer.lock();
  for (int i = 0; i < dabs; ++i) {
    const int r = 6 + static_cast<int>(rng() % 20);
    // The node may be applied by a drawing thread meanwhile: paint under the
    // layer's edit-node lock, as the tools do.
    if (layer) layer->ResourceLock(LAYER_LOCK_EDIT_NODE);
    // Round dabs that build up where they overlap, as the brush stamp does.
    for (int py = y - r; py < y + r; ++py) {
      for (int px = x - r; px < x + r; ++px) {
        const double d = std::hypot(px + 0.5 - x, py + 0.5 - y);
        if (d >= r) continue;
        // Dabs are placed in document coordinates, the node image starts at the corner of
        // m_NodeRect.
        const int nx = px - n->m_NodeRect.left, ny = py - n->m_NodeRect.top;
        TskPixel32 p{0u};
        // A dab may reach past the node or the canvas; pixels that cannot be read there are passed
        // over.
        if (!n->m_OverImg.GetPixel(nx, ny, &p)) continue;
        // Strength falls in a straight line from the centre to the rim: ink alpha 200, radius 10
        // and distance 5 give 100. It is kept at 1 or more, so that the rim still leaves a mark
        // where the product rounds down to 0.
        const int a = std::max(1, static_cast<int>(ink.a * (1.0 - d / r)));
        TskPixel32 q = ink;
        // Coverage adds up without passing 255: 100 over 100 leaves 155 * 155 / 255 = 94
        // uncovered, so the alpha becomes 161. The colour needs no mixing, since the whole stroke
        // has one ink.
        q.a = static_cast<uint8_t>(255 - (255 - p.a) * (255 - a) / 255);
        n->m_OverImg.SetPixel(nx, ny, q);
      }
    }
    const RECT dab{x - r, y - r, x + r, y + r};
    // Grown under the same lock as the pixels, so a thread that takes the lock finds the rectangle
    // covering all dabs painted so far.
    n->m_BltRect = Union(n->m_BltRect, dab);
    if (layer) layer->ResourceUnlock(LAYER_LOCK_EDIT_NODE);
    h->PushEditNode(&dab);
    // Some dabs are followed by a cycle and others pile up, so the node is applied both in small
    // portions and in larger ones.
    if (cycles >> i & 1) Cycle(f);
    // The next centre lies at most 20 away on each axis and may leave the canvas.
    x += static_cast<int>(rng() % 41) - 20;
    y += static_cast<int>(rng() % 41) - 20;
  }
  h->EndEdit();
}

// Takes the colour by value so that callers can pass a temporary, where RectFillColor wants a
// pointer.
void Fill(ImgLayer& l, int x, int y, int w, int h, TskPixel32 colour) { l.RectFillColor(x, y, w, h, &colour); }

void Name(ImgFileHandle* h, const char* name) { std::snprintf(h->m_HandleName, sizeof h->m_HandleName, "%s", name); }

// Tells whether a step can run on the document as it is now. Generated steps are drawn to fit, but
// once Shrink has taken earlier actions out, an index may point past the tree or at a group where
// a plain layer is needed. RunActions skips such a step instead of failing on it.
bool Valid(const std::shared_ptr<ImgFile>& f, const Step& s) {
  if (s.select > MaxIndex(f) || (s.select >= 0 && !At(f, s.select))) return false;
  for (int t : s.targets) {
    if (!At(f, t)) return false;
  }
  switch (s.kind) {
    case Kind::kBlendMode:
      // DoStep casts this layer to ImgLayer, which is right only for a plain one. The step must
      // have a target, as the generator gives it.
      return IsPlain(At(f, s.targets[0]));
    case Kind::kMove:
      return At(f, s.a) && s.b >= 0 && s.b <= MaxIndex(f) + 1;
    case Kind::kNudge:
    case Kind::kStack:
      // A stack step uses its edit handle without a null test, and the factory refuses that handle
      // when a group is selected, so the selection has to be a plain layer here.
      return IsPlain(At(f, s.select));
    case Kind::kNewLayer:
    case Kind::kNewGroup:
      // -1 passes too: it means that DoStep sets no index on the handle.
      return s.a <= MaxIndex(f) + 1;
    default:
      return true;
  }
}

}  // namespace

// More than a text for messages: Reference takes two steps as equal when these strings are equal.
// A new field that changes what DoStep does must be added here, or a state kept for another step
// would be used.
std::string Step::ToString() const {
  char buf[160];
  std::snprintf(buf, sizeof buf, "%s sel=%d a=%d b=%d c=%d seed=%u t=[", kKindNames[static_cast<int>(kind)], select,
                a, b, c, seed);
  std::string s = buf;
  for (size_t i = 0; i < targets.size(); ++i) s += (i ? "," : "") + std::to_string(targets[i]);
  return s + "]";
}

std::string Action::ToString() const {
  switch (type) {
    case kDo: return "do " + step.ToString();
    case kUndo: return "undo " + std::to_string(n);
    case kRedo: return "redo " + std::to_string(n);
    case kCycle: return "cycle";
    case kSelect: return "select " + std::to_string(n);
    case kLimit: return "limit " + std::to_string(n);
  }
  return "?";
}

// The numbers are places in the list from 0. They match the "after action" number of a failure
// when no action was skipped, as in the list that RunGenerated hands back.
std::string Describe(const std::vector<Action>& actions) {
  std::string s;
  for (size_t i = 0; i < actions.size(); ++i) s += "  " + std::to_string(i) + ": " + actions[i].ToString() + "\n";
  return s;
}

// Builds the one document that live and reference runs both start from, without anything random.
// It has what makes composition hard: partial alpha, a mode other than normal, an opacity below 1
// and layers smaller than the canvas. The layers are added directly and not through handles, since
// the count of entries in RunActions starts at 0.
std::shared_ptr<ImgFile> StartDocument(const Runner&) {
  auto f = NewDoc(200, 140);
  auto bg = NewLayer(f, "bg");
  f->AddLayer(std::static_pointer_cast<IImgLayer>(bg));
  Fill(*bg, 0, 0, 200, 140, tskPixel32(230, 220, 200, 255));
  Fill(*bg, 20, 10, 90, 70, tskPixel32(40, 90, 160, 255));
  auto g = NewGroup(f, "g");
  f->SetSelectLayer(bg);
  f->AddLayer(g);
  f->SetSelectLayer(std::static_pointer_cast<IImgLayer>(g));
  auto a = NewLayer(f, "a", RECT{30, 20, 170, 120});
  f->AddLayer(std::static_pointer_cast<IImgLayer>(a));
  Fill(*a, 40, 30, 100, 60, tskPixel32(200, 40, 40, 150));
  a->SetLayerSynthFourCC(MakeSynthFourCC("mul "));
  f->SetSelectLayer(a);
  auto b = NewLayer(f, "b");
  f->AddLayer(std::static_pointer_cast<IImgLayer>(b));
  Fill(*b, 110, 60, 70, 60, tskPixel32(10, 180, 60, 255));
  f->SetSelectLayer(std::weak_ptr<IImgLayer>());
  auto top = NewLayer(f, "top", RECT{60, 40, 190, 135});
  f->AddLayer(std::static_pointer_cast<IImgLayer>(top));
  Fill(*top, 60, 40, 130, 95, tskPixel32(250, 250, 20, 90));
  top->SetOpacity(0.75);
  // The layers were filled directly, so the updates of the root, the group and the file are pushed
  // by hand before the cycle.
  for (auto l : {std::static_pointer_cast<IImgLayer>(f->GetRootLayerGroup()), std::static_pointer_cast<IImgLayer>(g)})
    l->PushUpdateData(Rec(l->CreateUpdateData(), RECT{}, true));
  f->PushUpdateData(Rec(f->CreateUpdateData(), RECT{}, true));
  Cycle(f);
  return f;
}

void DoStep(const std::shared_ptr<ImgFile>& f, const Step& s, const Runner& runner) {
  // Each step brings its own selection, so what a select action left behind does not change its
  // result. That is why the reference can be built from the steps alone, without the select
  // actions between them.
  Select(f, s.select);
  std::mt19937 rng(s.seed);
  switch (s.kind) {
    case Kind::kNull: {
      ImgFileHandle* h = f->CreateImgFileHandle(IFH_NULL);
      Name(h, "null");
      f->DoImgFileHandle(h);
      break;
    }
    case Kind::kNewMask: {
      auto* h = static_cast<AddNewMaskHandle*>(f->CreateImgFileHandle(IFH_ADD_NEW_MASK));
      h->SetAddToIndex(s.a);
      f->DoImgFileHandle(h);
      break;
    }
    case Kind::kNewLayer: {
      auto* h = static_cast<AddNewLayerHandle*>(f->CreateImgFileHandle(IFH_ADD_NEW_LAYER));
      if (s.a >= 0) h->SetAddLayerIndex(s.a);
      if (s.b) {
        // The ranges cannot meet: left is at most 79 and right at least 100, top at most 60 and
        // bottom at least 80, so the rectangle is never empty or turned round.
        const RECT r{static_cast<int>(rng() % 80), static_cast<int>(rng() % 60) + 1, 100 + static_cast<int>(rng() % 90),
                     80 + static_cast<int>(rng() % 50)};
        h->SetNewLayerRect(&r);
      }
      f->DoImgFileHandle(h);
      break;
    }
    case Kind::kNewGroup: {
      auto* h = static_cast<AddNewLayerGroupHandle*>(f->CreateImgFileHandle(IFH_ADD_NEW_LAYER_GROUP));
      if (s.a >= 0) h->SetAddLayerIndex(s.a);
      f->DoImgFileHandle(h);
      break;
    }
    case Kind::kCopyLayer:
      f->DoImgFileHandle(f->CreateImgFileHandle(IFH_ADD_COPY_LAYER));
      break;
    case Kind::kRemove: {
      auto* h = static_cast<RemoveLayerHandle*>(f->CreateImgFileHandle(IFH_REMOVE_LAYER));
      h->SetRemoveLayer(At(f, s.targets[0]));
      f->DoImgFileHandle(h);
      break;
    }
    case Kind::kMove: {
      auto* h = static_cast<ChangeLayerLineHandle*>(f->CreateImgFileHandle(IFH_CHANGE_LAYER_LINE));
      h->SetChangeIndex(s.a, s.b);
      f->DoImgFileHandle(h);
      break;
    }
    case Kind::kMerge: {
      auto* h = static_cast<MergeLayerHandle*>(f->CreateImgFileHandle(IFH_MERGE_LAYER));
      for (int t : s.targets) h->AddMergingLayer(At(f, t));
      f->DoImgFileHandle(h);
      break;
    }
    case Kind::kOpacity: {
      auto* h = static_cast<ChangeLayerOpacityHandle*>(f->CreateImgFileHandle(IFH_CHANGE_LAYER_OPACITY));
      h->SetEditLayer(At(f, s.targets[0]));
      h->SetChangeOpacity(static_cast<unsigned char>(s.a));
      f->DoImgFileHandle(h);
      break;
    }
    case Kind::kBlendMode: {
      auto* h = static_cast<ChangeLayerSynthFourCCHandle*>(f->CreateImgFileHandle(IFH_CHANGE_LAYER_SYNTH_FOURCC));
      h->SetEditLayer(std::static_pointer_cast<ImgLayer>(At(f, s.targets[0])));
      h->SetChangeFourCC(static_cast<int>(kModes[s.a % kLayerModes]));
      f->DoImgFileHandle(h);
      break;
    }
    case Kind::kRename: {
      auto* h = static_cast<SetLayerNameHandle*>(f->CreateImgFileHandle(IFH_SET_LAYER_NAME));
      h->SetEditLayer(At(f, s.targets[0]));
      h->SetNewName(("名前" + std::to_string(s.seed % 100)).c_str());
      f->DoImgFileHandle(h);
      break;
    }
    case Kind::kNudge: {
      // As the layer-moving tool: the total shift set at each step, the layer
      // grown to the canvas at the end.
      auto* h = static_cast<NudgeplaneHandle*>(f->CreateImgFileHandle(IFH_NUDGEPLANE));
      // A handle that fails is still recorded by the history, so there is nothing to release here,
      // only no move to make.
      if (!f->DoImgFileHandle(h)) break;
      const int moves = 1 + static_cast<int>(rng() % 3);
      for (int i = 0; i < moves; ++i) {
        h->SetMove(static_cast<int>(rng() % 61) - 30, static_cast<int>(rng() % 61) - 30);
        h->PushWholeUpdate();
        if (rng() & 1) Cycle(f);
      }
      h->EndMove();
      h->PushWholeUpdate();
      break;
    }
    case Kind::kCanvasSize: {
      auto* h = static_cast<ChangeCanvasSizeHandle*>(f->CreateImgFileHandle(IFH_CHANGE_CANVAS_SIZE));
      h->SetNewCanvasSize(cv::Size(s.a, s.b));
      f->DoImgFileHandle(h);
      break;
    }
    case Kind::kResolution: {
      auto* h = static_cast<DpisetHandle*>(f->CreateImgFileHandle(IFH_DPISET));
      h->SetNewResolution(cv::Size(s.a, s.b));
      h->SetInterpolation(s.c);
      f->DoImgFileHandle(h);
      break;
    }
    case Kind::kStroke: {
      auto* h = static_cast<EditLayerHandle*>(f->CreateImgFileHandle(IFH_EDIT_LAYER));
      if (!h) break;  // a group is selected: the factory refuses
      h->SetHandleName("stroke");
      // The entry is recorded first and painted afterwards through the same pointer, which belongs
      // to the history by then.
      if (f->DoImgFileHandle(h)) PaintStroke(f, h, s.seed, s.b != 0, kModes[s.a % 8]);
      break;
    }
    case Kind::kMaskEdit: {
      auto* h = static_cast<EditMaskHandle*>(f->CreateImgFileHandle(IFH_EDIT_MASK));
      h->SetHandleName("select");
      f->DoImgFileHandle(h);
      const cv::Size canvas = f->GetImgSize();
      const int l = static_cast<int>(rng() % std::max(canvas.width, 1)) - 20;
      const int t = static_cast<int>(rng() % std::max(canvas.height, 1)) - 20;
      // 20 to 139 wide and 20 to 109 high, starting up to 20 outside the canvas, so edits that
      // cross its border occur as well.
      const RECT r{l, t, l + 20 + static_cast<int>(rng() % 120), t + 20 + static_cast<int>(rng() % 90)};
      EditNode* n = h->CreateEditNode(&r);
      if (!n) break;
      const uint32_t codes[] = {SYNTH_FOURCC_ADD, SYNTH_FOURCC_SUB, MakeSynthFourCC("copy")};
      n->m_SynthFourCC = codes[s.a % 3];
      const uint8_t value = s.b ? static_cast<uint8_t>(40 + rng() % 200) : 255;
      // Both shapes take coordinates within the node, hence the shift by the corner of m_NodeRect.
      if (rng() & 1) {
        IplExtFillEllipseMask(&n->m_OverImg, value, r.left - n->m_NodeRect.left, r.top - n->m_NodeRect.top,
                              r.right - r.left, r.bottom - r.top);
      } else {
        n->m_OverImg.RectFillMask(r.left - n->m_NodeRect.left, r.top - n->m_NodeRect.top, r.right - r.left,
                                  r.bottom - r.top, value);
      }
      h->PushEditNode(&r);
      h->EndEdit();
      break;
    }
    case Kind::kStack: {
      // As the copy-to-new-layer command: a new layer above the selected one
      // and an edit of it, one entry.
      auto* st = static_cast<StackHandle*>(f->CreateImgFileHandle(IFH_STACK));
      st->SetHandleName("stack");
      st->Push(f->CreateImgFileHandle(IFH_ADD_NEW_LAYER));
      auto* edit = static_cast<EditLayerHandle*>(f->CreateImgFileHandle(IFH_EDIT_LAYER));
      // The new layer does not exist yet when the edit is set up. It will stand just above the
      // selected one, so its index is given ahead; the stack runs its children in push order, and
      // the layer is there when the edit starts.
      edit->m_EditLayerIndex = s.select + 1;
      st->Push(edit);
      // The stack owns `edit` since the push; painting through it is possible only after the stack
      // has run it.
      if (f->DoImgFileHandle(st)) PaintStroke(f, edit, s.seed, s.b != 0, kModes[s.a % kLayerModes]);
      break;
    }
    case Kind::kToolStroke:
      // Without a callback the step does nothing, and RunActions then finds no new entry and does
      // not count it.
      if (runner.tool_stroke) runner.tool_stroke(f, s);
      break;
  }
}

// Draws a step that can run on `f` as it stands. A kind that does not fit is dropped by
// `continue`, which goes on to the next try of the loop. Each case tests before it writes, so a
// dropped kind leaves nothing but s.kind behind.
Step Generator::RandomStep(const std::shared_ptr<ImgFile>& f) {
  const std::vector<int> items = Items(f, false);
  const std::vector<int> plains = Items(f, true);
  // From nine items on, the new layer, new group, copy and stack steps are dropped, which holds
  // back the growth of the tree.
  const bool crowded = items.size() >= 9;
  auto any_item = [&] { return items.empty() ? -1 : items[Pick(static_cast<int>(items.size()))]; };
  auto any_plain = [&] { return plains.empty() ? -1 : plains[Pick(static_cast<int>(plains.size()))]; };
  Step s;
  s.seed = rng_();
  s.select = Pick(5) == 0 ? -1 : any_item();
  for (int tries = 0; tries < 20; ++tries) {
    // The numbers cover the kinds from 0 up; kToolStroke has to stay the last one, so that 17
    // leaves out just that kind.
    const int k = Pick(tools_ ? 18 : 17);
    s.kind = static_cast<Kind>(k);
    switch (s.kind) {
      case Kind::kNewLayer:
      case Kind::kNewGroup:
        if (crowded) continue;
        s.a = Pick(3) == 0 ? Pick(MaxIndex(f) + 2) : -1;
        s.b = Pick(3) == 0;
        return s;
      case Kind::kCopyLayer:
        if (crowded) continue;
        if (Pick(4)) s.select = any_plain();
        return s;
      case Kind::kStack:
        if (crowded || plains.empty()) continue;
        s.select = any_plain();
        s.a = Pick(kLayerModes);
        s.b = Pick(2);
        return s;
      case Kind::kRemove:
        if (items.size() < 2) continue;
        s.targets = {any_item()};
        return s;
      case Kind::kMove:
        if (items.empty()) continue;
        s.a = any_item();
        s.b = Pick(MaxIndex(f) + 2);
        return s;
      case Kind::kMerge: {
        if (items.size() < 2) continue;
        const int n = 1 + Pick(3);
        // Each target is drawn by itself, so the same layer may come twice, or a group together
        // with a layer inside it.
        for (int i = 0; i < n; ++i) s.targets.push_back(any_item());
        return s;
      }
      case Kind::kOpacity:
        if (items.empty()) continue;
        s.targets = {any_item()};
        s.a = Pick(256);
        return s;
      case Kind::kBlendMode:
      case Kind::kRename:
        if (plains.empty()) continue;
        // A rename may hit a group as well. The test for plain layers above still holds for it:
        // where there is a plain layer, the list of items is not empty, so the target is never -1.
        s.targets = {s.kind == Kind::kRename ? any_item() : any_plain()};
        s.a = Pick(kLayerModes);
        return s;
      case Kind::kNudge:
        if (plains.empty()) continue;
        s.select = any_plain();
        return s;
      case Kind::kCanvasSize:
      case Kind::kResolution:
        s.a = 100 + Pick(200);
        s.b = 80 + Pick(140);
        s.c = Pick(5);
        return s;
      case Kind::kStroke:
      case Kind::kToolStroke:
        if (plains.empty()) continue;
        // One time in six the selection drawn at the top stays, which may be a group or none, so
        // the refusal of the factory is reached too.
        if (Pick(6)) s.select = any_plain();
        s.a = Pick(8);
        s.b = Pick(3) != 0;  // mostly translucent: opaque ink hides a second coat
        return s;
      case Kind::kMaskEdit:
        s.a = Pick(3);
        s.b = Pick(2);
        return s;
      case Kind::kNull:
      case Kind::kNewMask:
        s.a = Pick(5);
        return s;
    }
  }
  // Twenty tries without a fit end in a null step, which needs no layer.
  s.kind = Kind::kNull;
  return s;
}

Action Generator::Next(const std::shared_ptr<ImgFile>& f) {
  Action a;
  // limits_ is tested first, so without limits no number is drawn here; the same seed gives
  // different actions with and without them.
  if (limits_ && Pick(12) == 0) {
    static constexpr int kLimits[] = {0, 1, 2, 3, 5, 8, 100};
    a.type = Action::kLimit;
    a.n = kLimits[Pick(static_cast<int>(std::size(kLimits)))];
    return a;
  }
  const int r = Pick(100);
  if (r < 45) {
    a.type = Action::kDo;
    a.step = RandomStep(f);
  } else if (r < 60) {
    a.type = Action::kUndo;
    // Up to 5 steps, often more than the list holds: such an undo does nothing at all, while a
    // redo takes as many as there are. RunActions mirrors both.
    a.n = 1 + Pick(5);
  } else if (r < 72) {
    a.type = Action::kRedo;
    a.n = 1 + Pick(5);
  } else if (r < 86) {
    a.type = Action::kCycle;
  } else {
    a.type = Action::kSelect;
    const std::vector<int> items = Items(f, false);
    a.n = items.empty() || Pick(5) == 0 ? -1 : items[Pick(static_cast<int>(items.size()))];
  }
  return a;
}

namespace {

// What is compared of a document: the tree with every attribute, each item's
// pixels in document coordinates, the selection and the composed canvas.
struct ItemShot {
  // The attributes as one line of text, indented by depth, so that comparing lines compares the
  // shape of the tree too.
  std::string line;
  RECT rect;
  cv::Mat px;
};

struct Shot {
  cv::Size canvas;
  std::vector<ItemShot> items;
  unsigned mask_state = 0;
  cv::Mat draw, draw_mask;
};

// Goes from the bottom child upwards and puts a group before its children, so equal trees give
// equal lists.
void ShootItems(const std::shared_ptr<IImgLayer>& group, int depth, std::vector<ItemShot>* out) {
  for (auto c = group->GetBottomChildLayer(); c; c = c->GetOverLayer().lock()) {
    ItemShot s;
    char buf[400];
    const bool is_group = c->GetLayerType() == LAYER_TYPE_GROUP;
    std::string flags;
    if (!is_group) {
      auto* pl = static_cast<ImgLayer*>(c.get());
      flags = std::string(pl->IsLockPixelAlpha() ? "L" : "-") + (pl->IsClipWithUnderLayer() ? "C" : "-");
    }
    // The empty string padded to depth * 2 makes the indent.
    std::snprintf(buf, sizeof buf, "%*s%s '%s' op=%d mode=%08x vis=%d %s", depth * 2, "", is_group ? "G" : "L",
                  NameOf(c).c_str(), c->GetOpacity(), c->GetLayerSynthFourCC(), c->IsVisible() ? 1 : 0, flags.c_str());
    s.line = buf;
    c->GetLayerRect(&s.rect);
    const IplImageExt* img = c->GetLayerImage();
    if (img) {
      s.px = cv::Mat(img->GetHeight(), img->GetWidth(), CV_8UC4, cv::Scalar::all(0));
      img->GetRangeIplImage(&s.px, 0, 0, s.px.cols, s.px.rows, 0, 0);
    }
    out->push_back(std::move(s));
    if (is_group) ShootItems(c, depth + 1, out);
  }
}

// Meant to be called after a cycle. The images are cloned, so later edits of the document do not
// change a Shot that is kept.
Shot Take(const std::shared_ptr<ImgFile>& f) {
  Shot s;
  s.canvas = f->GetImgSize();
  ShootItems(f->GetRootLayerGroup(), 0, &s.items);
  s.mask_state = f->GetMaskState();
  s.draw = f->GetDrawImg()->clone();
  s.draw_mask = f->GetDrawMaskImg()->clone();
  return s;
}

// The first pixel where the two images (of one size) disagree, or "".
std::string FirstDifference(const cv::Mat& got, const cv::Mat& want, int ox, int oy) {
  // Has to come first: the loops read both images with the size and channels of `got`.
  if (got.size() != want.size() || got.type() != want.type()) return "size or type differs";
  for (int y = 0; y < got.rows; ++y) {
    for (int x = 0; x < got.cols; ++x) {
      bool same = true;
      if (got.channels() == 1) {
        same = got.at<uint8_t>(y, x) == want.at<uint8_t>(y, x);
      } else {
        const cv::Vec4b g = got.at<cv::Vec4b>(y, x), w = want.at<cv::Vec4b>(y, x);
        same = g[3] == w[3];
        for (int c = 0; c < 3 && same; ++c) {
          // The slack applies to colour times alpha, at most 3 * 255 = 765. At alpha 255 a channel
          // may be off by 3, at alpha 100 by 7 (700) but not by 8 (800).
          same = g[3] == 0 ? g[c] == w[c] : std::abs(g[c] - w[c]) * g[3] <= kRowSlack * 255;
        }
      }
      if (same) continue;
      char buf[200];
      if (got.channels() == 1) {
        std::snprintf(buf, sizeof buf, "(%d,%d): got %d want %d", x + ox, y + oy, got.at<uint8_t>(y, x),
                      want.at<uint8_t>(y, x));
      } else {
        const cv::Vec4b g = got.at<cv::Vec4b>(y, x), w = want.at<cv::Vec4b>(y, x);
        std::snprintf(buf, sizeof buf, "(%d,%d): got %d,%d,%d,%d want %d,%d,%d,%d", x + ox, y + oy, g[0], g[1], g[2],
                      g[3], w[0], w[1], w[2], w[3]);
      }
      return buf;
    }
  }
  return "";
}

// Both items' pixels over the union of their rectangles: a layer that undo
// left grown (the canvas operations, a move) holds nothing in the growth.
cv::Mat InDocument(const ItemShot& s, const RECT& u) {
  cv::Mat m(u.bottom - u.top, u.right - u.left, CV_8UC4, cv::Scalar::all(0));
  // The rectangle `u` must contain that of the item, as the union does, or the target area would
  // lie outside `m`. An item at (30,20) in a union starting at (0,0) is copied to (30,20), and the
  // rest stays transparent.
  if (!s.px.empty()) s.px.copyTo(m(cv::Rect(s.rect.left - u.left, s.rect.top - u.top, s.px.cols, s.px.rows)));
  return m;
}

// Returns "" when the two agree. The tree goes before the pixels, not only for a clearer message:
// equal texts mean equally many items, which the loop over both lists by one index relies on.
std::string Compare(const Shot& got, const Shot& want) {
  if (got.canvas != want.canvas) return "canvas size differs";
  std::string tree_got, tree_want;
  for (const auto& i : got.items) tree_got += i.line + "\n";
  for (const auto& i : want.items) tree_want += i.line + "\n";
  if (tree_got != tree_want) return "tree differs:\n got:\n" + tree_got + " want:\n" + tree_want;
  for (size_t i = 0; i < got.items.size(); ++i) {
    const RECT u = Union(got.items[i].rect, want.items[i].rect);
    const std::string d = FirstDifference(InDocument(got.items[i], u), InDocument(want.items[i], u), u.left, u.top);
    if (!d.empty()) return "pixels of " + got.items[i].line + " differ at " + d;
  }
  if (got.mask_state != want.mask_state) return "mask state differs";
  std::string d = FirstDifference(got.draw_mask, want.draw_mask, 0, 0);
  if (!d.empty()) return "selection differs at " + d;
  d = FirstDifference(got.draw, want.draw, 0, 0);
  if (!d.empty()) return "composed canvas differs at " + d;
  return "";
}

// Reference documents rebuilt from scratch along the live entries, with the
// state after each prefix kept while the live history stays on that path.
class Reference {
 public:
  explicit Reference(const Runner& runner) : runner_(runner) { Restart(); }

  // shots_[n] is the state after the first n steps of path_, so there is always one more shot than
  // steps, and doc_ stands at the end of path_. The result is a reference into shots_ and holds
  // only until the next call.
  const Shot& For(const std::vector<Step>& live) {
    size_t common = 0;
    while (common < live.size() && common < path_.size() && live[common].ToString() == path_[common].ToString())
      ++common;
    if (common < path_.size()) {
      // An undo only shortens the list, so the state is already there. path_ stays as it is and a
      // later redo finds its states again: after a, b, c a live list of a gives shots_[1].
      if (common == live.size()) return shots_[common];
      // The live history left this path: rebuild the shared part, keep its states.
      shots_.resize(common + 1);
      path_.resize(common);
      // The document is not undone to the shared part, as undo is the thing under test, but built
      // again. With a, b, c kept and a, b, d live, a and b are run again, their shots stay, and d
      // is added below.
      doc_ = StartDocument(runner_);
      for (const Step& s : path_) Apply(s);
    }
    for (size_t i = path_.size(); i < live.size(); ++i) {
      Apply(live[i]);
      path_.push_back(live[i]);
      shots_.push_back(Take(doc_));
    }
    return shots_[live.size()];
  }

 private:
  void Restart() {
    doc_ = StartDocument(runner_);
    path_.clear();
    shots_.assign(1, Take(doc_));
  }
  void Apply(const Step& s) {
    DoStep(doc_, s, runner_);
    // Cycles after each step whatever the policy of the live run, so the reference states have no
    // updates pending from earlier steps.
    Cycle(doc_);
  }

  // Held by reference: the runner must outlive this object.
  const Runner& runner_;
  std::shared_ptr<ImgFile> doc_;
  std::vector<Step> path_;
  std::vector<Shot> shots_;
};

// With a generator, `count` actions are drawn, each for the live document as it then is, and
// stored in *actions; without one, the given list is run. Stops at the first difference.
Outcome RunActions(std::vector<Action>* actions, Generator* gen, int count, CyclePolicy policy,
                   const Runner& runner) {
  Outcome out;
  auto live = StartDocument(runner);
  if (runner.live_start) runner.live_start(live);
  Reference ref(runner);
  // The steps applied on the live document (its undo list is their newest
  // `kept`; the limit dropped the older ones) and its redo list (undone last
  // at the back).
  std::vector<Step> done, undone;
  // `done` may be longer than `kept`: an entry dropped by the limit can no longer be undone, but
  // its effect stays in the document, so the reference still needs the step.
  uint64_t kept = 0;
  std::vector<Action> ran;
  const size_t total = gen ? static_cast<size_t>(count) : actions->size();
  for (size_t i = 0; i < total; ++i) {
    const Action a = gen ? gen->Next(live) : (*actions)[i];
    switch (a.type) {
      case Action::kDo: {
        // A skipped action does not get into `ran` and has no check of its own.
        if (!Valid(live, a.step)) continue;
        // Only what the history recorded is a live entry (a factory may
        // refuse); a full history records without growing.
        const HistoryMark before(*live);
        DoStep(live, a.step, runner);
        if (HistoryMark(*live) != before) {
          done.push_back(a.step);
          undone.clear();
          // The oldest entry goes when the list holds the limit (0 keeps one).
          if (kept == 0 || kept < live->GetNumOfHistory()) ++kept;
        }
        break;
      }
      case Action::kUndo:
        live->Undo(a.n);
        // An undo of more steps than the list holds leaves everything as it was, so the model must
        // not move either.
        if (static_cast<uint64_t>(a.n) <= kept) {
          for (int k = 0; k < a.n; ++k) {
            undone.push_back(done.back());
            done.pop_back();
          }
          kept -= a.n;
        }
        break;
      case Action::kRedo:
        live->Redo(a.n);
        for (int k = 0; k < a.n && !undone.empty(); ++k) {
          done.push_back(undone.back());
          undone.pop_back();
          // Redo does not apply the limit, so the count may rise above it.
          ++kept;
        }
        break;
      case Action::kLimit:
        live->SetNumOfHistory(static_cast<unsigned>(a.n));
        // Lowering the limit drops the surplus at once and leaves the redo list alone: 5 kept and
        // a limit of 3 give 3, while `done` still has all its steps.
        kept = std::min<uint64_t>(kept, static_cast<uint64_t>(a.n));
        break;
      case Action::kCycle:
        // When checks come only at the end, the cycles are left out too, so the updates of all
        // actions meet in the last one.
        if (policy != CyclePolicy::kAtTheEnd) Cycle(live);
        break;
      case Action::kSelect:
        if (a.n > MaxIndex(live)) continue;
        Select(live, a.n);
        break;
    }
    ran.push_back(a);
    const bool last = i + 1 == total;
    const bool check = last || policy == CyclePolicy::kEachAction ||
                       (policy == CyclePolicy::kBatched && ran.size() % 4 == 0);
    if (!check) continue;
    if (runner.check) runner.check(true);
    // The canvas is composed before it is read, as in the reference. The two check calls around
    // this let the runner tell the checking from the actions.
    Cycle(live);
    const Shot got = Take(live);
    if (runner.check) runner.check(false);
    std::string d = Compare(got, ref.For(done));
    if (d.empty() && (live->GetUndoHandleSize() != kept || live->GetRedoHandleSize() != undone.size())) {
      d = "lists hold " + std::to_string(live->GetUndoHandleSize()) + "|" + std::to_string(live->GetRedoHandleSize()) +
          " entries, want " + std::to_string(kept) + "|" + std::to_string(undone.size());
    }
    if (!d.empty()) {
      out.ok = false;
      out.failure = "after action " + std::to_string(ran.size() - 1) + " (" + a.ToString() + "): " + d;
      break;
    }
  }
  if (runner.live_end) runner.live_end(live);
  // Only the actions that ran are handed back, ending with the failing one if there was one, so
  // the list can be run again without the generator.
  if (gen) *actions = ran;
  return out;
}

}  // namespace

Outcome Run(const std::vector<Action>& actions, CyclePolicy policy, const Runner& runner) {
  // RunActions wants a list it may write to, though it writes only when it has a generator.
  std::vector<Action> copy = actions;
  return RunActions(&copy, nullptr, 0, policy, runner);
}

// `actions` receives the list and must not be null.
Outcome RunGenerated(uint32_t seed, int count, CyclePolicy policy, bool with_tools, const Runner& runner,
                     std::vector<Action>* actions, bool with_limits) {
  Generator gen(seed, with_tools, with_limits);
  return RunActions(actions, &gen, count, policy, runner);
}

std::vector<Action> Shrink(std::vector<Action> actions, CyclePolicy policy, const Runner& runner) {
  // Drops chunks, halving their size, as long as the shorter list still fails.
  int budget = 400;
  // The budget bounds the number of runs, since each one builds its documents anew. A list of 12
  // is tried with chunks of 6, 3 and 1.
  for (size_t chunk = std::max<size_t>(actions.size() / 2, 1); chunk >= 1 && budget > 0; chunk /= 2) {
    for (size_t at = 0; at < actions.size() && budget > 0;) {
      std::vector<Action> shorter = actions;
      shorter.erase(shorter.begin() + static_cast<long>(at),
                    shorter.begin() + static_cast<long>(std::min(at + chunk, shorter.size())));
      --budget;
      // A shorter list may hold steps that no longer fit; the run skips them. Whatever failure it
      // gives counts, not only the first one seen.
      if (!Run(shorter, policy, runner).ok) {
        // `at` stays where it is, because the actions after the removed chunk have moved up to
        // that place.
        actions = std::move(shorter);
      } else {
        at += chunk;
      }
    }
    if (chunk == 1) break;
  }
  return actions;
}

}  // namespace histmodel
