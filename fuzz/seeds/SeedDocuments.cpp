#include "SeedDocuments.h"

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <string>

#include "canvex/ImgFile.h"
#include "canvex/ImgLayer.h"
#include "canvex/ImgLayerGroup.h"
#include "canvex/SynthFourCC.h"
#include "tesselkit/TskPixel32.h"

namespace {

using File = std::shared_ptr<ImgFile>;

// Every mode the compositing knows, and one Photoshop mode it does not (kept
// on the layer, drawn as normal).
constexpr SynthFourCC kModes[] = {SYNTH_FOURCC_NORM, SYNTH_FOURCC_AMSK, SYNTH_FOURCC_MUL,  SYNTH_FOURCC_BURN,
                                  SYNTH_FOURCC_DARK, SYNTH_FOURCC_DIFF, SYNTH_FOURCC_DODG, SYNTH_FOURCC_HLIT,
                                  SYNTH_FOURCC_LITE, SYNTH_FOURCC_OVER, SYNTH_FOURCC_SCRN, SYNTH_FOURCC_SLIT,
                                  MakeSynthFourCC("lum ")};

// Runs of five equal pixels (so the channels pack) whose alpha steps through
// the values the kernels treat apart: 0, 255, 1, 254 and values between, and
// whose colours reach 0 and 255.
TskPixel32 Pattern(int x, int y, int salt) {
  static constexpr uint8_t kAlpha[] = {255, 0, 128, 255, 1, 254, 64, 200, 255};
  const int run = x / 5 + salt;
  const uint8_t a = kAlpha[static_cast<unsigned>(run + y) % std::size(kAlpha)];
  return tskPixel32(static_cast<uint8_t>(run * 37 + y * 16), static_cast<uint8_t>(255 - run * 29),
                    static_cast<uint8_t>((run & 1) ? 255 : y * 40), a);
}

File NewDoc(int w, int h) {
  auto f = CreateCXImgFile();
  f->Init(cv::Size(w, h));
  return f;
}

// A painted layer added above the selected one (or on top of a selected
// group) and selected.
std::shared_ptr<ImgLayer> AddLayer(const File& f, const char* name, RECT rect, int salt,
                                   SynthFourCC mode = SYNTH_FOURCC_NORM, uint8_t opacity = 255) {
  auto l = CreateCXImgLayer(f);
  l->Init(&rect);
  l->SetLayerSynthFourCC(mode);
  l->SetOpacity(static_cast<unsigned char>(opacity));
  l->SetName(name);
  for (int y = rect.top; y < rect.bottom; ++y) {
    for (int x = rect.left; x < rect.right; ++x) {
      const TskPixel32 p = Pattern(x, y, salt);
      l->SetPixel(x, y, &p);
    }
  }
  f->AddLayer(std::static_pointer_cast<IImgLayer>(l));
  f->SetSelectLayer(l);
  return l;
}

// An opaque base over the whole canvas with a partly transparent right edge.
std::shared_ptr<ImgLayer> AddBase(const File& f) {
  const cv::Size s = f->GetImgSize();
  auto l = AddLayer(f, "背景", RECT{0, 0, s.width, s.height}, 0);
  const TskPixel32 paper = tskPixel32(240, 250, 255, 255);
  l->RectFillColor(0, 0, std::max(1, s.width * 2 / 3), s.height, &paper);
  return l;
}

// Selected, so that what comes next lands inside it.
std::shared_ptr<ImgLayerGroup> AddGroup(const File& f, const char* name, SynthFourCC mode = SYNTH_FOURCC_NORM,
                                        uint8_t opacity = 255) {
  auto g = CreateCXImgLayerGroup(f);
  RECT rect{0, 0, f->GetImgSize().width, f->GetImgSize().height};
  g->Init(&rect);
  g->SetLayerSynthFourCC(mode);
  g->SetOpacity(static_cast<unsigned char>(opacity));
  g->SetName(name);
  f->AddLayer(g);
  f->SetSelectLayer(std::static_pointer_cast<IImgLayer>(g));
  return g;
}

void Select(const File& f, const std::shared_ptr<IImgLayer>& l) { f->SetSelectLayer(l); }

// One layer per mode, each over part of the canvas at its own place;
// `opacity(i)` gives the i-th layer's opacity.
template <class Opacity>
void AddModeLayers(const File& f, Opacity opacity) {
  const cv::Size s = f->GetImgSize();
  const int lw = std::max(1, s.width / 3), lh = std::max(1, s.height / 2);
  int i = 0;
  for (SynthFourCC m : kModes) {
    const int left = (i * 3) % (s.width - lw + 1), top = i % (s.height - lh + 1);
    AddLayer(f, ("mode" + std::to_string(i)).c_str(), RECT{left, top, left + lw, top + lh}, i, m, opacity(i));
    ++i;
  }
}

File Modes(int w, int h) {
  auto f = NewDoc(w, h);
  AddBase(f);
  AddModeLayers(f, [](int) { return 255; });
  return f;
}

// The modes at opacities below 255 (0 and 1 among them) inside a group that
// is itself multiplied at part opacity.
File ModesFaint() {
  auto f = NewDoc(37, 13);
  AddBase(f);
  AddGroup(f, "薄く", SYNTH_FOURCC_MUL, 200);
  static constexpr uint8_t kOpacity[] = {128, 1, 254, 77, 0, 200, 100, 255, 30, 160, 220, 50, 128};
  AddModeLayers(f, [](int i) { return kOpacity[i]; });
  return f;
}

// Layers with their masks above them: enabled, hidden (disabled), over a
// group, and a masked layer inside a clipped stack.
File Masks() {
  auto f = NewDoc(27, 13);
  AddBase(f);
  AddLayer(f, "人物", RECT{2, 1, 20, 12}, 3);
  AddLayer(f, "マスク", RECT{0, 0, 27, 13}, 5, SYNTH_FOURCC_AMSK);
  AddLayer(f, "線画", RECT{10, 3, 26, 12}, 6, SYNTH_FOURCC_MUL);
  AddLayer(f, "無効マスク", RECT{12, 0, 25, 13}, 7, SYNTH_FOURCC_AMSK)->SetVisible(false);
  auto face = AddGroup(f, "顔");
  AddLayer(f, "目", RECT{8, 5, 25, 13}, 14, SYNTH_FOURCC_SLIT);
  Select(f, face);
  AddLayer(f, "顔マスク", RECT{5, 3, 22, 11}, 15, SYNTH_FOURCC_AMSK, 128);
  AddLayer(f, "塗り", RECT{4, 6, 24, 13}, 8);
  AddLayer(f, "影", RECT{0, 4, 20, 13}, 9, SYNTH_FOURCC_MUL, 160)->SetClipWithUnderLayer(true);
  AddLayer(f, "影マスク", RECT{3, 2, 17, 10}, 10, SYNTH_FOURCC_AMSK);
  return f;
}

// A clipped stack (modes, part opacity, a hidden and a protected member), a
// clipped layer with nothing below it, and a protected layer on its own.
File Clipping() {
  auto f = NewDoc(27, 13);
  AddBase(f);
  AddLayer(f, "塗り", RECT{4, 3, 24, 13}, 8);
  AddLayer(f, "影", RECT{0, 4, 20, 13}, 9, SYNTH_FOURCC_MUL, 160)->SetClipWithUnderLayer(true);
  AddLayer(f, "光", RECT{14, 0, 27, 10}, 10, SYNTH_FOURCC_SCRN)->SetClipWithUnderLayer(true);
  auto hidden = AddLayer(f, "隠れ", RECT{0, 0, 27, 13}, 11, SYNTH_FOURCC_DIFF);
  hidden->SetClipWithUnderLayer(true);
  hidden->SetVisible(false);
  auto locked = AddLayer(f, "保護", RECT{6, 2, 26, 12}, 12, SYNTH_FOURCC_OVER, 180);
  locked->SetClipWithUnderLayer(true);
  locked->SetLockPixelAlpha(true);
  AddGroup(f, "組");
  AddLayer(f, "はみ出し", RECT{-4, -2, 12, 9}, 13, SYNTH_FOURCC_HLIT)->SetClipWithUnderLayer(true);
  Select(f, f->GetRootLayerGroup());
  AddLayer(f, "保護2", RECT{0, 8, 27, 13}, 16, SYNTH_FOURCC_LITE)->SetLockPixelAlpha(true);
  return f;
}

File Groups() {
  auto f = NewDoc(23, 15);
  AddBase(f);
  // Five levels deep: closed, multiplied, hidden and faint groups on the way.
  auto outer = AddGroup(f, "外");
  auto closed = AddGroup(f, "閉じた", SYNTH_FOURCC_MUL, 180);
  closed->SetOpen(false);
  AddLayer(f, "a", RECT{0, 0, 15, 10}, 1, SYNTH_FOURCC_NORM, 220);
  auto faint = AddGroup(f, "薄い", SYNTH_FOURCC_OVER, 90);
  AddLayer(f, "b", RECT{5, 4, 25, 18}, 2, SYNTH_FOURCC_DODG);
  auto hidden = AddGroup(f, "隠し");
  hidden->SetVisible(false);
  AddGroup(f, "底", SYNTH_FOURCC_SCRN);
  AddLayer(f, "c", RECT{-3, -2, 9, 7}, 3, SYNTH_FOURCC_BURN);
  Select(f, faint);
  AddLayer(f, "d", RECT{20, 10, 35, 22}, 4, SYNTH_FOURCC_DARK, 128)->SetVisible(false);
  Select(f, outer);
  // Beside it: an empty group, a group at opacity 0, one in difference mode
  // holding only a hidden layer, and a closed group with a clipped pair.
  AddGroup(f, "空");
  Select(f, outer);
  AddGroup(f, "ゼロ", SYNTH_FOURCC_NORM, 0);
  AddLayer(f, "e", RECT{0, 0, 29, 19}, 5);
  Select(f, f->GetRootLayerGroup());
  AddGroup(f, "差", SYNTH_FOURCC_DIFF);
  AddLayer(f, "f", RECT{3, 3, 26, 16}, 6)->SetVisible(false);
  Select(f, f->GetRootLayerGroup());
  auto pair = AddGroup(f, "組", SYNTH_FOURCC_NORM, 250);
  pair->SetOpen(false);
  AddLayer(f, "g", RECT{2, 8, 27, 19}, 7, SYNTH_FOURCC_HLIT);
  AddLayer(f, "h", RECT{0, 0, 18, 12}, 8, SYNTH_FOURCC_MUL, 140)->SetClipWithUnderLayer(true);
  return f;
}

// 1 x 1: the base masked, a mode layer at part opacity, a hidden layer and a
// closed group.
File OnePixel() {
  auto f = NewDoc(1, 1);
  AddBase(f);
  AddLayer(f, "mask", RECT{0, 0, 1, 1}, 4, SYNTH_FOURCC_AMSK);
  AddLayer(f, "mul", RECT{0, 0, 1, 1}, 2, SYNTH_FOURCC_MUL, 128);
  AddLayer(f, "hidden", RECT{0, 0, 1, 1}, 5, SYNTH_FOURCC_SCRN)->SetVisible(false);
  AddGroup(f, "group", SYNTH_FOURCC_OVER, 100)->SetOpen(false);
  AddLayer(f, "in", RECT{0, 0, 1, 1}, 6, SYNTH_FOURCC_SLIT);
  AddLayer(f, "clip", RECT{0, 0, 1, 1}, 7, SYNTH_FOURCC_DIFF)->SetClipWithUnderLayer(true);
  return f;
}

// Wider than one 128-pixel block, a layer and its mask across the edge and a
// layer reaching out on both sides.
File BlockEdge() {
  auto f = NewDoc(131, 3);
  AddBase(f);
  AddLayer(f, "across", RECT{120, 0, 131, 3}, 1, SYNTH_FOURCC_OVER, 200);
  AddLayer(f, "mask", RECT{125, 1, 130, 3}, 2, SYNTH_FOURCC_AMSK);
  AddLayer(f, "wide", RECT{-6, 1, 140, 2}, 3, SYNTH_FOURCC_SCRN);
  AddLayer(f, "clip", RECT{100, 0, 135, 3}, 4, SYNTH_FOURCC_MUL)->SetClipWithUnderLayer(true);
  return f;
}

}  // namespace

std::vector<SeedDocument> MakeSeedDocuments() {
  return {
      {"painter_modes", Modes(37, 13)},
      {"painter_modes_faint", ModesFaint()},
      {"painter_modes_1xN", Modes(1, 23)},
      {"painter_modes_Nx1", Modes(41, 1)},
      {"painter_masks", Masks()},
      {"painter_clipping", Clipping()},
      {"painter_groups", Groups()},
      {"painter_1x1", OnePixel()},
      {"painter_block_edge", BlockEdge()},
  };
}
