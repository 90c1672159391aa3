// Undo and redo of a stroke recompose, in each block the stroke touched, only
// the bounding rectangle of the pixels its marker holds. Whatever that leaves
// out must not have changed: after every step the draw image, the display
// image and the group images must be what a recomposition of the whole canvas
// gives, for strokes of several shapes, over transparency and over an opaque
// paper, in modes other than normal, inside a group, as an alpha mask, through
// a selection and with protected alpha.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "HistTestUtil.h"
#include "canvex/EditLayerHandle.h"
#include "canvex/EditMaskHandle.h"
#include "canvex/ImgFileEventListener.h"
#include "canvex/SynthFourCC.h"
#include "tesselkit/TskRect.h"

using namespace histtest;

namespace {

constexpr int kW = 520, kH = 400;  // the canvas ends inside a block both ways

// A stroke of rectangular dabs in ink whose alpha builds up where they
// overlap; two dabs per cycle.
EditLayerHandle* Dabs(const std::shared_ptr<ImgFile>& f, const std::vector<RECT>& dabs, int seed) {
  auto* h = static_cast<EditLayerHandle*>(f->CreateImgFileHandle(IFH_EDIT_LAYER));
  if (!f->DoImgFileHandle(h)) return nullptr;
  EditNode* n = h->CreateEditNode();
  n->m_BltRect = RECT{0, 0, 0, 0};
  for (size_t i = 0; i < dabs.size(); ++i) {
    const RECT& dab = dabs[i];
    for (int y = dab.top; y < dab.bottom; ++y) {
      for (int x = dab.left; x < dab.right; ++x) {
        TskPixel32 p{0u};
        n->m_OverImg.GetPixel(x - n->m_NodeRect.left, y - n->m_NodeRect.top, &p);
        const auto a = static_cast<uint8_t>(255 - (255 - p.a) * 140 / 255);
        n->m_OverImg.SetPixel(x - n->m_NodeRect.left, y - n->m_NodeRect.top,
                              tskPixel32(static_cast<uint8_t>(x * 3 + seed), static_cast<uint8_t>(y * 5),
                                         static_cast<uint8_t>(40 * seed + static_cast<int>(i)), a));
      }
    }
    if (i == 0) {
      n->m_BltRect = dab;
    } else {
      OrRect(&n->m_BltRect, &dab, &n->m_BltRect);
    }
    h->PushEditNode(&dab);
    if (i % 2 == 1) Cycle(f);
  }
  h->EndEdit();
  return h;
}

std::vector<RECT> Diagonal() {
  std::vector<RECT> out;
  for (int i = 0; i < 24; ++i) out.push_back(RECT{30 + i * 17, 20 + i * 15, 30 + i * 17 + 24, 20 + i * 15 + 24});
  return out;
}

// Far apart, two in one block at opposite corners, one ending on a block edge.
std::vector<RECT> Scattered() {
  return {RECT{5, 6, 15, 14}, RECT{110, 100, 127, 127}, RECT{300, 40, 320, 52}, RECT{400, 300, 430, 330},
          RECT{140, 260, 150, 270}, RECT{240, 370, 256, 384}};
}

std::vector<RECT> BlockCorner() { return {RECT{113, 249, 141, 270}}; }

// Covers whole blocks and reaches the canvas's right edge.
std::vector<RECT> WholeBlocks() { return {RECT{100, 110, 300, 300}, RECT{250, 120, kW, 270}}; }

void Fill(const std::shared_ptr<ImgLayer>& l, RECT r, TskPixel32 c) {
  l->RectFillColor(r.left, r.top, r.right - r.left, r.bottom - r.top, &c);
}

// A selection of stripes: full, half and none.
void Select(const std::shared_ptr<ImgFile>& f) {
  auto* sel = static_cast<EditMaskHandle*>(f->CreateImgFileHandle(IFH_EDIT_MASK));
  ASSERT_TRUE(f->DoImgFileHandle(sel));
  const RECT whole{0, 0, kW, kH};
  EditNode* m = sel->CreateEditNode(&whole);
  const uint8_t levels[3] = {255, 128, 0};
  for (int x = 0; x < kW; x += 11) m->m_OverImg.RectFillMask(x, 0, 11, kH, levels[(x / 11) % 3]);
  sel->PushEditNode(&whole);
  sel->EndEdit();
  Cycle(f);
  ASSERT_EQ(f->GetMaskState(), static_cast<unsigned>(MASK_STATE_EXIST));
}

struct Case {
  const char* name;
  std::vector<RECT> dabs;
  bool paper;        // an opaque paper at the bottom
  SynthFourCC mode;  // the stroked layer's
  double opacity;
  bool grouped;  // the stroked layer inside a group, with a layer over it there
  bool selection;
  bool lock_alpha;
};

struct Scene {
  std::shared_ptr<ImgFile> f;
  std::shared_ptr<ImgLayerGroup> g;  // null when not grouped
};

Scene Build(const Case& c) {
  Scene s;
  s.f = NewDoc(kW, kH);
  RECT client{0, 0, kW, kH};
  s.f->OnWindowReSize(&client);  // zoom 100, no rotation: the display shows the draw image
  const auto add = [&](const std::shared_ptr<IImgLayer>& l) {
    s.f->AddLayer(l);
    s.f->SetSelectLayer(l);
  };
  if (c.paper) {
    auto paper = NewLayer(s.f, "paper");
    add(paper);
    Fill(paper, RECT{0, 0, kW, kH}, tskPixel32(235, 225, 205, 255));
    Fill(paper, RECT{200, 0, 330, kH}, tskPixel32(20, 120, 220, 255));
  }
  // Painted in parts, colour under alpha 0 elsewhere: what the modes and the
  // alpha mask work on.
  auto under = NewLayer(s.f, "under", RECT{60, 50, 480, 360});
  add(under);
  Fill(under, RECT{60, 50, 480, 360}, tskPixel32(9, 99, 201, 0));
  Fill(under, RECT{90, 80, 400, 300}, tskPixel32(200, 60, 30, 170));
  if (c.grouped) {
    s.g = NewGroup(s.f, "g");
    add(s.g);
  }
  auto ink = NewLayer(s.f, "ink");
  add(ink);
  Fill(ink, RECT{0, 0, 260, 200}, tskPixel32(50, 150, 50, 0));
  Fill(ink, RECT{180, 150, 420, 330}, tskPixel32(120, 40, 220, 150));
  ink->SetLayerSynthFourCC(c.mode);
  ink->SetOpacity(c.opacity);
  ink->SetLockPixelAlpha(c.lock_alpha);
  if (c.grouped) {
    auto over = NewLayer(s.f, "over", RECT{0, 100, 300, kH});
    add(over);
    Fill(over, RECT{0, 100, 300, kH}, tskPixel32(250, 250, 0, 90));
    over->SetOpacity(0.6);
  }
  s.f->SetSelectLayer(ink);
  PushWholeToGroups(s.f->GetRootLayerGroup());
  for (auto l = s.f->GetRootLayerGroup()->GetBottomChildLayer(); l; l = l->GetOverLayer().lock()) {
    l->PushUpdateData(Rec(l->CreateUpdateData(), RECT{}, true));
  }
  s.f->PushUpdateData(Rec(s.f->CreateUpdateData(), RECT{}, true));
  Cycle(s.f);
  return s;
}

cv::Mat GroupPixels(const Scene& s) {
  const IplImageExt* img = s.g->GetLayerImage();
  cv::Mat m(img->GetHeight(), img->GetWidth(), CV_8UC4, cv::Scalar::all(0));
  img->GetRangeIplImage(&m, 0, 0, m.cols, m.rows, 0, 0);
  return m;
}

// After the step's own cycle: its images against those of a cycle over the
// whole canvas.
void ExpectAsWholeRecomposition(const Scene& s, const std::string& step) {
  SCOPED_TRACE(step);
  Cycle(s.f);
  const cv::Mat draw = s.f->GetDrawImg()->clone();
  const cv::Mat display = s.f->GetDisplayImg()->clone();
  const cv::Mat group = s.g ? GroupPixels(s) : cv::Mat();
  PushWholeToGroups(s.f->GetRootLayerGroup());
  s.f->PushUpdateData(Rec(s.f->CreateUpdateData(), RECT{}, true));
  Cycle(s.f);
  EXPECT_EQ(MaxDiff(draw, *s.f->GetDrawImg()), 0) << "draw image";
  EXPECT_EQ(MaxDiff(display, *s.f->GetDisplayImg()), 0) << "display image";
  if (s.g) {
    EXPECT_EQ(MaxDiff(group, GroupPixels(s)), 0) << "group image";
  }
}

TEST(TouchedAreaUndo, UndoAndRedoLeaveTheCanvasAsAWholeRecompositionWould) {
  const Case cases[] = {
      {"diagonal, alone over transparency", Diagonal(), false, MakeSynthFourCC("norm"), 1.0, false, false, false},
      {"diagonal, over the paper", Diagonal(), true, MakeSynthFourCC("norm"), 1.0, false, false, false},
      {"diagonal, multiply, in a group", Diagonal(), false, MakeSynthFourCC("mul "), 1.0, true, false, false},
      {"scattered, over the paper", Scattered(), true, MakeSynthFourCC("norm"), 1.0, false, false, false},
      {"scattered, screen at 60 %, in a group over the paper", Scattered(), true, MakeSynthFourCC("scrn"), 0.6, true, false, false},
      {"across a block corner, difference", BlockCorner(), false, MakeSynthFourCC("diff"), 1.0, false, false, false},
      {"across a block corner, alpha mask over the layer below", BlockCorner(), true, MakeSynthFourCC("amsk"), 1.0, false, false,
       false},
      {"whole blocks, in a group", WholeBlocks(), false, MakeSynthFourCC("norm"), 1.0, true, false, false},
      {"diagonal through a selection, protected alpha", Diagonal(), false, MakeSynthFourCC("norm"), 1.0, true, true, true},
      {"whole blocks through a selection, over the paper", WholeBlocks(), true, MakeSynthFourCC("mul "), 0.8, false, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Scene s = Build(c);
    if (c.selection) {
      ASSERT_NO_FATAL_FAILURE(Select(s.f));
    }
    ASSERT_NE(Dabs(s.f, c.dabs, 1), nullptr);
    ExpectAsWholeRecomposition(s, "stroke");
    // A second stroke over the first, so that the first is undone under it.
    ASSERT_NE(Dabs(s.f, {RECT{150, 140, 210, 190}, RECT{170, 160, 240, 230}}, 2), nullptr);
    ExpectAsWholeRecomposition(s, "second stroke");
    for (int round = 0; round < 2; ++round) {
      SCOPED_TRACE(round);
      s.f->Undo(1);
      ExpectAsWholeRecomposition(s, "second undone");
      s.f->Undo(1);
      ExpectAsWholeRecomposition(s, "both undone");
      s.f->Redo(1);
      ExpectAsWholeRecomposition(s, "first redone");
      s.f->Redo(1);
      ExpectAsWholeRecomposition(s, "both redone");
    }
  }
}

// The area is the bounding rectangle of the marked pixels in each block, not
// the blocks, its sides moved out to a multiple of 8 columns inside the
// stroke's rectangle: the records an undo and a redo push give back a dab
// across a block corner as its own rectangle, two dabs in one block as the
// rectangle that holds both, a dab past the canvas's edge cut to the layer.
TEST(TouchedAreaUndo, StepsNameTheMarkedPixelsPerBlock) {
  auto f = NewDoc(kW, kH);
  auto ink = NewLayer(f, "ink");
  f->AddLayer(std::static_pointer_cast<IImgLayer>(ink));
  f->SetSelectLayer(ink);
  struct Records : ImgFileEventListener {
    std::vector<RECT> rects;
    void OnPushUpdateData(_UPDATE_DATA* d) override { rects.push_back(d->rect); }
  } records;
  f->AddEventListener(&records);
  struct Want {
    std::vector<RECT> dabs;
    std::vector<RECT> pieces;  // top to bottom, left to right
  };
  const Want wants[] = {
      {BlockCorner(), BlockCorner()},
      {{RECT{5, 6, 15, 14}, RECT{110, 100, 127, 127}, RECT{300, 40, 320, 52}},
       {RECT{5, 6, 128, 127}, RECT{296, 40, 320, 52}}},
      {{RECT{500, 390, 530, 420}}, {RECT{500, 390, kW, kH}}},
  };
  const auto expect_pieces = [&](const std::vector<RECT>& want, const char* step) {
    SCOPED_TRACE(step);
    ASSERT_EQ(records.rects.size(), want.size());
    for (size_t i = 0; i < want.size(); ++i) {
      const RECT& got = records.rects[i];
      EXPECT_TRUE(got.left == want[i].left && got.top == want[i].top && got.right == want[i].right &&
                  got.bottom == want[i].bottom)
          << i << ": " << got.left << "," << got.top << "," << got.right << "," << got.bottom;
    }
  };
  for (const Want& w : wants) {
    ASSERT_NE(Dabs(f, w.dabs, 3), nullptr);
    Cycle(f);
    records.rects.clear();
    f->Undo(1);
    expect_pieces(w.pieces, "undo");
    Cycle(f);
    records.rects.clear();
    f->Redo(1);
    expect_pieces(w.pieces, "redo");
    Cycle(f);
  }
  f->DeleteEventListener(&records);
}

}  // namespace
