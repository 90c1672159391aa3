/*
 * Builds a small layered document, paints strokes into it as history entries and turns its whole
 * state into text, so that a test can compare the states before and after an operation, an undo or
 * a redo as strings. MakeDoc returns a document whose updates have been cycled through, Stroke
 * edits the selected layer, and Dump writes the tree with hashes in place of pixels. Dump is not
 * passive: it runs cycles and pushes records of its own, so an operation's pending records can be
 * checked only by the first Dump after it.
 */
#pragma once
// Builders and tree dumps shared by the history tests.
#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>

#include "DocTestUtil.h"
#include "canvex/ImgFileHandle.h"
#include "canvex/ImgFileHandleMG.h"
#include "canvex/EditLayerHandle.h"
#include "canvex/ImgMask.h"
#include <opencv2/core.hpp>

namespace histtest {

using namespace doctest_util;

// Each byte is XORed in and then multiplied, wrapping at 64 bits. Passing an earlier result as h
// goes on from there, so several pieces hash like one run of bytes.
inline uint64_t Fnv(const uint8_t* p, size_t n, uint64_t h = 1469598103934665603ull) {
  for (size_t i = 0; i < n; ++i) h = (h ^ p[i]) * 1099511628211ull;
  return h;
}

// The dimensions go in first, so a 2 x 8 and a 4 x 4 image with the same bytes differ. Rows are
// hashed one at a time because a Mat may have padding between them.
inline uint64_t HashMat(const cv::Mat& m) {
  uint64_t h = Fnv(reinterpret_cast<const uint8_t*>(&m.rows), sizeof m.rows);
  h = Fnv(reinterpret_cast<const uint8_t*>(&m.cols), sizeof m.cols, h);
  for (int y = 0; y < m.rows; ++y) h = Fnv(m.ptr(y), m.cols * m.elemSize(), h);
  return h;
}

// The pixels of a tiled image over its whole extent.
inline uint64_t HashImage(const IplImageExt* img) {
  if (!img || !img->IsInit()) return 0;
  // The buffer starts at zero, so whatever the copy leaves unwritten hashes the same on each run.
  cv::Mat m(img->GetHeight(), img->GetWidth(), CV_8UC(img->GetChannels()), cv::Scalar::all(0));
  img->GetRangeIplImage(&m, 0, 0, m.cols, m.rows, 0, 0);
  return HashMat(m);
}

// Writes one line per layer, indented two spaces per level, then goes through a group's children
// from the bottom up. Opacity is printed with 17 digits, enough to tell any two doubles apart.
inline void DumpItem(const std::shared_ptr<IImgLayer>& l, int depth, bool with_rects, std::string* out) {
  char buf[512];
  RECT r;
  l->GetLayerRect(&r);
  const bool group = l->GetLayerType() == LAYER_TYPE_GROUP;
  std::string flags;
  if (!group) {
    // The cast is valid only because groups were ruled out above.
    auto* pl = static_cast<ImgLayer*>(l.get());
    flags = std::string(pl->IsLockPixelAlpha() ? "L" : "-") + (pl->IsClipWithUnderLayer() ? "C" : "-");
  }
  std::snprintf(buf, sizeof buf, "%*s%s '%s' op=%.17g mode=%08x vis=%d %s", depth * 2, "", group ? "G" : "L",
                NameOf(l).c_str(), l->m_Opacity, l->GetLayerSynthFourCC(), l->IsVisible() ? 1 : 0, flags.c_str());
  *out += buf;
  // Without rectangles the layers' pixel hashes go too, but Dump still prints the hashes of the
  // canvas and the mask.
  if (with_rects) {
    std::snprintf(buf, sizeof buf, " rect=(%d,%d,%d,%d)", r.left, r.top, r.right, r.bottom);
    *out += buf;
    if (!group) {
      std::snprintf(buf, sizeof buf, " px=%016" PRIx64, HashImage(l->GetLayerImage()));
      *out += buf;
    }
  }
  *out += '\n';
  if (group) {
    for (auto c = l->GetBottomChildLayer(); c; c = c->GetOverLayer().lock()) DumpItem(c, depth + 1, with_rects, out);
  }
}

// Nested groups get a record as well; plain layers are passed over.
inline void PushWholeToGroups(const std::shared_ptr<IImgLayer>& l) {
  l->PushUpdateData(Rec(l->CreateUpdateData(), RECT{}, true));
  for (auto c = l->GetBottomChildLayer(); c; c = c->GetOverLayer().lock()) {
    if (c->GetLayerType() == LAYER_TYPE_GROUP) PushWholeToGroups(c);
  }
}

// The largest channel difference of two images of one size.
inline int MaxDiff(const cv::Mat& a, const cv::Mat& b) {
  // 256 is more than 8-bit channels can differ by, so a size mismatch never passes for a match.
  if (a.size() != b.size()) return 256;
  cv::Mat d;
  cv::absdiff(a, b, d);
  double mx = 0;
  // minMaxLoc takes a single channel, so the channels are laid out side by side first.
  cv::minMaxLoc(d.reshape(1), nullptr, &mx);
  return static_cast<int>(mx);
}

// Canvas, tree (names, flags, rectangles, pixel hashes), selection and the
// composed canvas. The operation's own records are consumed by one cycle;
// the canvas they give must match a full recomposition (else "STALE").
inline std::string Dump(const std::shared_ptr<ImgFile>& f, bool with_rects = true) {
  Cycle(f);
  // These must be copies, taken before the second cycle: it composes the canvas again, and the
  // comparison below needs the first result. An area the operation failed to report still has its
  // old pixels here and shows up as STALE.
  const cv::Mat own = f->GetDrawImg()->clone();
  const cv::Mat own_mask = f->GetDrawMaskImg()->clone();
  PushWholeToGroups(f->GetRootLayerGroup());
  f->GetSelectMask()->PushUpdateData(Rec(f->GetSelectMask()->CreateUpdateData(), RECT{}, true));
  f->PushUpdateData(Rec(f->CreateUpdateData(), RECT{}, true));
  Cycle(f);
  std::string s;
  char buf[256];
  if (MaxDiff(own, *f->GetDrawImg()) > 0) s += "STALE draw image\n";
  if (MaxDiff(own_mask, *f->GetDrawMaskImg()) != 0) s += "STALE draw mask\n";
  std::snprintf(buf, sizeof buf, "canvas %dx%d layers=%d\n", f->GetImgSize().width, f->GetImgSize().height,
                f->GetLayerSize());
  s += buf;
  auto root = f->GetRootLayerGroup();
  // The root itself is not printed; its children start at depth 0.
  for (auto c = root->GetBottomChildLayer(); c; c = c->GetOverLayer().lock()) DumpItem(c, 0, with_rects, &s);
  auto mask = f->GetSelectMask();
  std::snprintf(buf, sizeof buf, "mask state=%u draw_mask=%016" PRIx64 "\n", mask->GetMaskState(),
                HashMat(*f->GetDrawMaskImg()));
  s += buf;
  std::snprintf(buf, sizeof buf, "draw=%016" PRIx64 "\n", HashMat(*f->GetDrawImg()));
  s += buf;
  return s;
}

// The pattern depends only on the seed and the layer's rectangle, so it is the same on each run.
// Patches are cut at the right and bottom edges: with seed 2 on (20,30,180,150), patch 1 starts at
// (147,117) and shrinks from 70 x 50 to 33 x 33.
inline void FillPattern(ImgLayer* l, int seed) {
  RECT r;
  l->GetLayerRect(&r);
  const int w = r.right - r.left, h = r.bottom - r.top;
  // Colour bytes under alpha 0 wherever nothing is painted: every operation
  // must keep them too.
  const TskPixel32 clear = tskPixel32(static_cast<uint8_t>(seed * 40 + 7), 99, 201, 0);
  l->RectFillColor(r.left, r.top, w, h, &clear);
  for (int i = 0; i < 6; ++i) {
    const int x = r.left + (seed * 37 + i * 53) % std::max(w, 1);
    const int y = r.top + (seed * 23 + i * 41) % std::max(h, 1);
    const TskPixel32 c = tskPixel32(static_cast<uint8_t>(seed * 50 + i * 30), static_cast<uint8_t>(i * 40 + 10),
                                    static_cast<uint8_t>(200 - i * 20), static_cast<uint8_t>(120 + i * 20));
    l->RectFillColor(x, y, std::min(70, r.right - x), std::min(50, r.bottom - y), &c);
  }
}

// bg (whole canvas), group g { a (partial, mul, 0.5), b }, top (partial, scrn);
// "top" is selected.
struct Doc {
  // These are shared pointers, so a test can still reach a layer after an operation has taken it
  // out of the tree.
  std::shared_ptr<ImgFile> f;
  std::shared_ptr<ImgLayer> bg, a, b, top;
  std::shared_ptr<ImgLayerGroup> g;
};

// The selection decides where AddLayer puts the next layer, so the order of the calls shapes the
// tree. The rectangles of a and top are fixed: on a canvas smaller than 260 x 190, top reaches
// past the edge.
inline Doc MakeDoc(int w = 300, int h = 200) {
  Doc d;
  d.f = NewDoc(w, h);
  d.bg = NewLayer(d.f, "bg");
  d.f->AddLayer(std::static_pointer_cast<IImgLayer>(d.bg));
  d.f->SetSelectLayer(d.bg);
  d.g = NewGroup(d.f, "g");
  d.f->AddLayer(d.g);
  d.f->SetSelectLayer(std::static_pointer_cast<IImgLayer>(d.g));
  d.a = NewLayer(d.f, "a", RECT{20, 30, 180, 150});
  d.f->AddLayer(std::static_pointer_cast<IImgLayer>(d.a));
  d.f->SetSelectLayer(d.a);
  d.b = NewLayer(d.f, "b");
  d.f->AddLayer(std::static_pointer_cast<IImgLayer>(d.b));
  d.f->SetSelectLayer(std::weak_ptr<IImgLayer>());  // on top of the root
  d.top = NewLayer(d.f, "top", RECT{100, 50, 260, 190});
  d.f->AddLayer(std::static_pointer_cast<IImgLayer>(d.top));
  d.f->SetSelectLayer(d.top);
  FillPattern(d.bg.get(), 1);
  FillPattern(d.a.get(), 2);
  FillPattern(d.b.get(), 3);
  FillPattern(d.top.get(), 4);
  d.a->SetOpacity(0.5);
  d.a->SetLayerSynthFourCC(MakeSynthFourCC("mul "));
  d.top->SetLayerSynthFourCC(MakeSynthFourCC("scrn"));
  // Everything is reported whole and cycled once before returning, so the next Dump starts from an
  // up-to-date canvas and tests only the records of the operation in between.
  d.f->GetRootLayerGroup()->PushUpdateData(Rec(d.f->GetRootLayerGroup()->CreateUpdateData(), RECT{}, true));
  d.f->PushUpdateData(Rec(d.f->CreateUpdateData(), RECT{}, true));
  for (auto l : {std::static_pointer_cast<IImgLayer>(d.bg), std::static_pointer_cast<IImgLayer>(d.a),
                 std::static_pointer_cast<IImgLayer>(d.b), std::static_pointer_cast<IImgLayer>(d.top),
                 std::static_pointer_cast<IImgLayer>(d.g)})
    l->PushUpdateData(Rec(l->CreateUpdateData(), RECT{}, true));
  Cycle(d.f);
  return d;
}

// The cast is unchecked: T must be the class that kind creates, as EditLayerHandle is for
// IFH_EDIT_LAYER.
template <class T>
T* Create(const std::shared_ptr<ImgFile>& f, int kind) {
  return static_cast<T*>(f->CreateImgFileHandle(kind));
}

// A stroke of overlapping dabs in translucent ink on the selected layer, one
// entry, some dabs applied in cycles of their own.
inline EditLayerHandle* Stroke(const std::shared_ptr<ImgFile>& f, int x0, int y0, TskPixel32 ink) {
  auto* h = Create<EditLayerHandle>(f, IFH_EDIT_LAYER);
  // A refused handle gives nullptr, which the caller has to check.
  if (!f->DoImgFileHandle(h)) return nullptr;
  EditNode* n = h->CreateEditNode();
  n->m_BltRect = RECT{0, 0, 0, 0};
  for (int i = 0; i < 4; ++i) {
    // Dabs are 40 x 30 and move by (15, 7), so neighbours share 25 x 23 pixels.
    const RECT dab{x0 + i * 15, y0 + i * 7, x0 + i * 15 + 40, y0 + i * 7 + 30};
    // The stroke builds up where the dabs overlap, as the brush stamp does.
    for (int y = dab.top; y < dab.bottom; ++y) {
      for (int x = dab.left; x < dab.right; ++x) {
        TskPixel32 p{0u};
        // Dabs are in canvas coordinates; subtracting the node's corner gives the position in its
        // own image.
        n->m_OverImg.GetPixel(x - n->m_NodeRect.left, y - n->m_NodeRect.top, &p);
        TskPixel32 q = ink;
        // Only alpha builds up; the colour stays the ink's. With ink alpha 128 the first dab gives
        // 128 and a second over it 255 - 127 * 127 / 255 = 192.
        q.a = static_cast<uint8_t>(255 - (255 - p.a) * (255 - ink.a) / 255);
        n->m_OverImg.SetPixel(x - n->m_NodeRect.left, y - n->m_NodeRect.top, q);
      }
    }
    // The first dab replaces the empty rectangle, since a union with it would stretch the area to
    // the origin.
    n->m_BltRect = i == 0 ? dab
                          : RECT{std::min(n->m_BltRect.left, dab.left), std::min(n->m_BltRect.top, dab.top),
                                 std::max(n->m_BltRect.right, dab.right), std::max(n->m_BltRect.bottom, dab.bottom)};
    h->PushEditNode(&dab);
    // Cycles run after dabs 1 and 3, so each one takes in two dabs while the edit is still open.
    if (i % 2 == 1) Cycle(f);
  }
  h->EndEdit();
  return h;
}

}  // namespace histtest
