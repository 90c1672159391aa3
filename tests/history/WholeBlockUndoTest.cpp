// Undo and redo of strokes that cover whole 128 x 128 blocks: those blocks
// change places with the node's instead of being copied, so every state a
// sequence of undo, redo and new strokes reaches must still hold the bytes it
// held when it was first reached: the layer's image, the canvas and the
// selection. Strokes cover whole blocks, blocks they only partly cover and
// blocks cut by the canvas edge; the layer starts empty, partly covered or
// opaque, with and without a selection and protected alpha, moved or not.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "HistTestUtil.h"
#include "canvex/EditLayerHandle.h"
#include "canvex/EditMaskHandle.h"
#include "canvex/NudgeplaneHandle.h"
#include "tesselkit/TskRect.h"

using namespace histtest;

namespace {

constexpr int kW = 600, kH = 420;  // the canvas ends inside a block both ways

cv::Mat Bytes(const IplImageExt* img) {
  cv::Mat m(img->GetHeight(), img->GetWidth(), CV_8UC(img->GetChannels()), cv::Scalar::all(0));
  img->GetRangeIplImage(&m, 0, 0, m.cols, m.rows, 0, 0);
  return m;
}

bool Same(const cv::Mat& a, const cv::Mat& b) {
  return a.size() == b.size() && a.type() == b.type() && cv::norm(a, b, cv::NORM_INF) == 0;
}

// What a state shows: the layer (its rectangle and pixels), the canvas and
// the selection.
struct State {
  RECT rect;
  cv::Mat layer, draw, mask;
};

State Take(const std::shared_ptr<ImgFile>& f, const ImgLayer& l) {
  Cycle(f);
  State s;
  l.GetLayerRect(&s.rect);
  s.layer = Bytes(l.GetLayerImage());
  s.draw = f->GetDrawImg()->clone();
  s.mask = f->GetDrawMaskImg()->clone();
  return s;
}

std::string Differs(const State& want, const State& got) {
  if (want.rect.left != got.rect.left || want.rect.top != got.rect.top || want.rect.right != got.rect.right ||
      want.rect.bottom != got.rect.bottom) {
    return "layer rectangle";
  }
  if (!Same(want.layer, got.layer)) return "layer pixels";
  if (!Same(want.draw, got.draw)) return "canvas";
  if (!Same(want.mask, got.mask)) return "selection";
  return "";
}

// One stroke over `r`: ink whose alpha varies from pixel to pixel, holes of
// alpha 0 (pixels of touched blocks the stroke leaves alone), opaque runs.
// The node's dabs are pushed and applied in several cycles.
void Stroke(const std::shared_ptr<ImgFile>& f, RECT r, int seed) {
  auto* h = static_cast<EditLayerHandle*>(f->CreateImgFileHandle(IFH_EDIT_LAYER));
  ASSERT_TRUE(f->DoImgFileHandle(h));
  EditNode* n = h->CreateEditNode();
  n->m_BltRect = RECT{0, 0, 0, 0};
  const int bands = 4;
  const int band_h = (r.bottom - r.top + bands - 1) / bands;
  for (int b = 0; b < bands; ++b) {
    const RECT dab{r.left, r.top + b * band_h, r.right, std::min<int32_t>(r.bottom, r.top + (b + 1) * band_h)};
    for (int y = dab.top; y < dab.bottom; ++y) {
      for (int x = dab.left; x < dab.right; ++x) {
        const int v = (x * 7 + y * 13 + seed * 31) & 255;
        if ((x / 3 + y / 5) % 7 == 0) continue;  // a hole
        const uint8_t a = v < 40 ? 255 : static_cast<uint8_t>(v);
        n->m_OverImg.SetPixel(x - n->m_NodeRect.left, y - n->m_NodeRect.top,
                              tskPixel32(static_cast<uint8_t>(v ^ seed), static_cast<uint8_t>(x), static_cast<uint8_t>(y), a));
      }
    }
    if (b == 0) {
      n->m_BltRect = dab;
    } else {
      OrRect(&n->m_BltRect, &dab, &n->m_BltRect);
    }
    h->PushEditNode(&dab);
    if (b % 2 == 1) Cycle(f);
  }
  h->EndEdit();
}

// A selection of stripes: full, half, none and faint, across block edges.
void Select(const std::shared_ptr<ImgFile>& f) {
  auto* sel = static_cast<EditMaskHandle*>(f->CreateImgFileHandle(IFH_EDIT_MASK));
  ASSERT_TRUE(f->DoImgFileHandle(sel));
  const RECT whole{0, 0, kW, kH};
  EditNode* m = sel->CreateEditNode(&whole);
  const uint8_t levels[4] = {255, 128, 0, 40};
  for (int x = 30; x < kW - 20; x += 9) {
    m->m_OverImg.RectFillMask(x, 20, 9, kH - 60, levels[(x / 9) % 4]);
  }
  sel->PushEditNode(&whole);
  sel->EndEdit();
  Cycle(f);
  ASSERT_EQ(f->GetMaskState(), static_cast<unsigned>(MASK_STATE_EXIST));
}

// Moves the layer as the moving tool does, grown back to the canvas at the
// end: its image is replaced on undo and on redo.
void Nudge(const std::shared_ptr<ImgFile>& f, int dx, int dy) {
  auto* h = static_cast<NudgeplaneHandle*>(f->CreateImgFileHandle(IFH_NUDGEPLANE));
  ASSERT_TRUE(f->DoImgFileHandle(h));
  h->SetMove(dx, dy);
  h->PushWholeUpdate();
  Cycle(f);
  h->EndMove();
  h->PushWholeUpdate();
}

void Fill(ImgLayer* l, int x, int y, int w, int h, TskPixel32 c) { l->RectFillColor(x, y, w, h, &c); }

// A document with a paper layer, filled in its upper part, and an empty
// layer over it (its rectangle `layer`, {0, 0, 0, 0}: the whole canvas),
// selected.
struct InkDoc {
  std::shared_ptr<ImgFile> f;
  std::shared_ptr<ImgLayer> paper, ink;
};

InkDoc InkOverPaper(RECT layer) {
  InkDoc d;
  d.f = NewDoc(kW, kH);
  d.paper = NewLayer(d.f, "paper");
  d.f->AddLayer(std::static_pointer_cast<IImgLayer>(d.paper));
  Fill(d.paper.get(), 0, 0, kW, 200, tskPixel32(235, 225, 205, 255));
  d.f->SetSelectLayer(d.paper);
  d.ink = NewLayer(d.f, "ink", layer);
  d.f->AddLayer(std::static_pointer_cast<IImgLayer>(d.ink));
  d.f->SetSelectLayer(d.ink);
  return d;
}

// Recomposes the whole canvas at the next cycle (after pixels were written
// outside the history).
void ShowWhole(const InkDoc& d) {
  for (auto item : {std::static_pointer_cast<IImgLayer>(d.paper), std::static_pointer_cast<IImgLayer>(d.ink)}) {
    item->PushUpdateData(Rec(item->CreateUpdateData(), RECT{}, true));
  }
  d.f->PushUpdateData(Rec(d.f->CreateUpdateData(), RECT{}, true));
}

enum class Start { kEmpty, kPartly, kOpaque };

struct Case {
  const char* name;
  Start start;
  RECT layer;  // {0, 0, 0, 0}: the whole canvas
  bool selection;
  bool lock_alpha;
  bool nudge;  // the layer is moved between the first two strokes
};

TEST(WholeBlockUndo, EveryStateKeepsItsBytesThroughUndoRedoAndNewStrokes) {
  const Case cases[] = {
      {"empty", Start::kEmpty, {}, false, false, false},
      {"partly covered", Start::kPartly, {}, false, false, false},
      {"opaque", Start::kOpaque, {}, false, false, false},
      {"partly covered, selection", Start::kPartly, {}, true, false, false},
      {"opaque, protected alpha", Start::kOpaque, {}, false, true, false},
      {"partly covered, selection, protected alpha", Start::kPartly, {}, true, true, false},
      {"layer off the canvas grid", Start::kPartly, RECT{37, 21, kW, kH}, false, false, false},
      {"moved between strokes", Start::kPartly, {}, false, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    InkDoc d = InkOverPaper(c.layer);
    auto& f = d.f;
    auto& l = d.ink;
    RECT lr;
    l->GetLayerRect(&lr);
    if (c.start == Start::kPartly) {
      // Blocks absent, present with colour under alpha 0, and painted.
      Fill(l.get(), lr.left, lr.top, 260, 150, tskPixel32(9, 99, 201, 0));
      Fill(l.get(), lr.left + 200, lr.top + 100, 230, 190, tskPixel32(120, 40, 220, 180));
    } else if (c.start == Start::kOpaque) {
      Fill(l.get(), lr.left, lr.top, lr.right - lr.left, lr.bottom - lr.top, tskPixel32(250, 250, 240, 255));
    }
    l->SetLockPixelAlpha(c.lock_alpha);
    ShowWhole(d);
    if (c.selection) Select(f);

    // The entries done (in order) and undone (last undone at the back); a
    // state is named by the entries done, and reached again it must show
    // what it showed the first time.
    std::vector<std::string> done, undone;
    std::map<std::string, State> seen;
    auto reach = [&]() {
      std::string name = "0";
      for (const std::string& e : done) name += e;
      const State now = Take(f, *l);
      auto it = seen.find(name);
      if (it == seen.end()) {
        seen.emplace(name, now);
      } else {
        EXPECT_EQ(Differs(it->second, now), "") << "at " << name;
      }
    };
    auto step = [&](char kind, int n = 1) {
      for (int i = 0; i < n; ++i) {
        std::vector<std::string>& from = kind == 'u' ? done : undone;
        std::vector<std::string>& to = kind == 'u' ? undone : done;
        ASSERT_FALSE(from.empty());
        to.push_back(from.back());
        from.pop_back();
      }
      if (kind == 'u') f->Undo(n);
      if (kind == 'r') f->Redo(n);
      reach();
    };
    auto record = [&](const char* name) {
      undone.clear();
      done.push_back(name);
      reach();
    };
    reach();
    // Whole blocks and partly covered ones inside the canvas.
    ASSERT_NO_FATAL_FAILURE(Stroke(f, RECT{100, 90, 470, 330}, 1));
    record("A");
    if (c.nudge) {
      ASSERT_NO_FATAL_FAILURE(Nudge(f, 41, -19));
      record("M");
    }
    // Overlapping the first, reaching the canvas's right and bottom edges.
    ASSERT_NO_FATAL_FAILURE(Stroke(f, RECT{250, 200, kW, kH}, 2));
    record("B");
    for (char k : std::string("uuurrrururuurr")) {
      if ((k == 'u' && done.empty()) || (k == 'r' && undone.empty())) continue;
      ASSERT_NO_FATAL_FAILURE(step(k));
    }
    ASSERT_NO_FATAL_FAILURE(step('u'));
    // A new stroke from the canvas's corner drops the undone one.
    ASSERT_NO_FATAL_FAILURE(Stroke(f, RECT{0, 0, 300, 270}, 3));
    record("C");
    for (char k : std::string("urur")) ASSERT_NO_FATAL_FAILURE(step(k));
    // Every entry at once, without a cycle between them, and back.
    const int all = static_cast<int>(done.size());
    ASSERT_NO_FATAL_FAILURE(step('u', all));
    ASSERT_NO_FATAL_FAILURE(step('r', all));
    ASSERT_NO_FATAL_FAILURE(step('u'));
  }
}

// The blocks of `img` that lie wholly inside the document rectangle `r` and
// the image, row by row: '1' present, 'z' present and all 0, '0' absent; the
// image's pixel (0, 0) lies at document (ox, oy).
std::string WholeBlocksPresent(const IplImageExt* img, int ox, int oy, RECT r) {
  std::string out;
  const int gx = img->x0 - ox, gy = img->y0 - oy;  // document to grid
  for (int by = (r.top + gy + TSK_BLOCK_MASK) >> TSK_BLOCK_SHIFT; (by + 1) * TSK_BLOCK_SIZE - gy <= r.bottom; ++by) {
    for (int bx = (r.left + gx + TSK_BLOCK_MASK) >> TSK_BLOCK_SHIFT; (bx + 1) * TSK_BLOCK_SIZE - gx <= r.right;
         ++bx) {
      const int x = bx * TSK_BLOCK_SIZE - img->x0, y = by * TSK_BLOCK_SIZE - img->y0;
      if (!img->IsWholeBlockAt(x, y)) continue;
      const cv::Mat* blk = img->GetBlockImgFromPos(x, y);
      out += !blk ? '0' : cv::countNonZero(blk->reshape(1)) == 0 ? 'z' : '1';
    }
    out += '/';
  }
  return out;
}

// What a take-back leaves of the blocks `present` lists: a block of zeros
// goes absent.
std::string ZerosAbsent(std::string present) {
  for (char& c : present) {
    if (c == 'z') c = '0';
  }
  return present;
}

std::string LayerBlocks(const ImgLayer& l, RECT r) {
  RECT lr;
  l.GetLayerRect(&lr);
  return WholeBlocksPresent(l.GetLayerImage(), lr.left, lr.top, r);
}

// A stroke laid where the layer had no block, or a block of zeros, is taken
// back by leaving those blocks absent (no block of zeros to read and
// compose), and redone by bringing them back. Every state keeps its bytes,
// and the layer's blocks wholly inside the stroke undone are those of the
// state it returns to, blocks of zeros absent: absent where it had none,
// present where it held pixels (colour under alpha 0 included), and the
// redone ones as the stroke left them; also under a second stroke over
// the first and beside it, a selection, protected alpha, and a block the
// layer got outside the history while the second stroke was undone.
TEST(WholeBlockUndo, UndoLeavesBlocksAbsentWhereTheLayerHadNone) {
  const struct {
    const char* name;
    bool partly;
    RECT layer;
    bool selection, lock_alpha;
  } cases[] = {
      {"empty", false, {}, false, false},
      {"partly covered", true, {}, false, false},
      {"layer off the canvas grid", true, RECT{37, 21, kW, kH}, false, false},
      {"selection", true, {}, true, false},
      {"protected alpha", true, {}, false, true},
  };
  // The first stroke covers whole blocks and cuts a row of blocks; the
  // second lies over one of its whole blocks, one it cut and blocks it
  // left alone.
  const RECT a{0, 0, 384, 300}, b{250, 120, kW, kH};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    InkDoc d = InkOverPaper(c.layer);
    auto& f = d.f;
    auto& l = d.ink;
    if (c.partly) {
      // Colour under alpha 0, painted pixels, and a block of zeros.
      Fill(l.get(), 140, 10, 60, 60, tskPixel32(9, 99, 201, 0));
      Fill(l.get(), 300, 140, 40, 40, tskPixel32(120, 40, 220, 180));
      Fill(l.get(), 150, 150, 20, 20, tskPixel32(0, 0, 0, 0));
    }
    l->SetLockPixelAlpha(c.lock_alpha);
    ShowWhole(d);
    if (c.selection) Select(f);

    const State s0 = Take(f, *l);
    const std::string none_a = LayerBlocks(*l, a);
    if (c.partly && c.layer.left == 0) {
      ASSERT_EQ(none_a, "010/0z1/");
    }
    if (!c.partly) {
      ASSERT_EQ(none_a, "000/000/");
    }
    ASSERT_NO_FATAL_FAILURE(Stroke(f, a, 1));
    const State sa = Take(f, *l);
    const std::string a_a = LayerBlocks(*l, a), a_b = LayerBlocks(*l, b);
    if (!c.lock_alpha) {
      ASSERT_EQ(a_a.find_first_of("0z"), std::string::npos) << a_a;
    }
    // Undo (n < 0) or redo n entries; the state must be `want`, and the
    // blocks wholly inside `r` those listed.
    auto step = [&](int n, const State& want, RECT r, const std::string& blocks, const char* at) {
      if (n < 0) f->Undo(-n);
      if (n > 0) f->Redo(n);
      EXPECT_EQ(Differs(want, Take(f, *l)), "") << at;
      EXPECT_EQ(LayerBlocks(*l, r), blocks) << at;
    };
    for (int round = 0; round < 2; ++round) {
      SCOPED_TRACE(round);
      step(-1, s0, a, ZerosAbsent(none_a), "first undone");
      step(1, sa, a, a_a, "first redone");
    }
    ASSERT_NO_FATAL_FAILURE(Stroke(f, b, 2));
    const State sb = Take(f, *l);
    const std::string b_a = LayerBlocks(*l, a), b_b = LayerBlocks(*l, b);
    step(-1, sa, b, ZerosAbsent(a_b), "second undone");
    step(-1, s0, a, ZerosAbsent(none_a), "both undone");
    step(2, sb, a, b_a, "both redone");
    EXPECT_EQ(LayerBlocks(*l, b), b_b);
    step(-2, s0, a, ZerosAbsent(none_a), "both undone again");
    step(1, sa, b, ZerosAbsent(a_b), "first redone again");

    // A block the layer gets outside the history where the undone stroke
    // left none: the redo takes it in exchange, the next undo gives it back.
    RECT lr;
    l->GetLayerRect(&lr);
    const int gx = 450, gy = 300;  // a block wholly inside the second stroke only
    ASSERT_EQ(l->GetLayerImage()->GetBlockImgFromPos(gx - lr.left, gy - lr.top), nullptr);
    Fill(l.get(), gx, gy, 10, 10, tskPixel32(1, 2, 3, 200));
    const cv::Mat written = Bytes(l->GetLayerImage());
    f->Redo(1);
    Cycle(f);
    EXPECT_TRUE(Same(Bytes(l->GetLayerImage()), sb.layer)) << "second redone over the written block";
    f->Undo(1);
    Cycle(f);
    EXPECT_TRUE(Same(Bytes(l->GetLayerImage()), written)) << "the written block back";
  }
}

// The selection's own edits: a selection covering whole blocks, undone and
// redone with a second one over it.
TEST(WholeBlockUndo, SelectionEditsKeepTheirBytes) {
  auto f = NewDoc(kW, kH);
  auto l = NewLayer(f, "ink");
  f->AddLayer(std::static_pointer_cast<IImgLayer>(l));
  f->SetSelectLayer(l);
  auto select = [&](RECT r, int seed) {
    auto* sel = static_cast<EditMaskHandle*>(f->CreateImgFileHandle(IFH_EDIT_MASK));
    ASSERT_TRUE(f->DoImgFileHandle(sel));
    EditNode* m = sel->CreateEditNode(&r);
    for (int y = r.top; y < r.bottom; ++y) {
      for (int x = r.left; x < r.right; ++x) {
        const int v = (x * 5 + y * 3 + seed * 17) & 255;
        if (v > 20) m->m_OverImg.RectFillMask(x, y, 1, 1, static_cast<uint8_t>(v));
      }
    }
    sel->PushEditNode(&r);
    sel->EndEdit();
  };
  auto mask = [&] {
    Cycle(f);
    return std::make_pair(Bytes(f->GetSelectMask()->GetMaskImage()), f->GetDrawMaskImg()->clone());
  };
  const auto none = mask();
  // The selection's blocks wholly inside the first selection: none before
  // it, none again when it is undone.
  auto blocks = [&] { return WholeBlocksPresent(f->GetSelectMask()->GetMaskImage(), 0, 0, RECT{100, 90, 470, 400}); };
  ASSERT_EQ(blocks(), "00/00/");
  ASSERT_NO_FATAL_FAILURE(select(RECT{100, 90, 470, 400}, 1));
  const auto one = mask();
  ASSERT_NO_FATAL_FAILURE(select(RECT{0, 120, kW, kH}, 2));
  const auto two = mask();
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    f->Undo(1);
    auto got = mask();
    EXPECT_TRUE(Same(got.first, one.first) && Same(got.second, one.second)) << "one undone";
    f->Undo(1);
    got = mask();
    EXPECT_TRUE(Same(got.first, none.first) && Same(got.second, none.second)) << "both undone";
    EXPECT_EQ(blocks(), "00/00/");
    f->Redo(2);
    got = mask();
    EXPECT_TRUE(Same(got.first, two.first) && Same(got.second, two.second)) << "both redone";
    EXPECT_EQ(blocks(), "11/11/");
  }
}

}  // namespace
