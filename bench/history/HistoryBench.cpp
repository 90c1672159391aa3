// Undo and redo of a 200-dab stroke on a 4096 x 4096 layer, each step with
// the update cycle that carries it out, against the floor: a plain copy of
// the 128 x 128 blocks the stroke touched.
#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <vector>

#include "canvex/EditLayerHandle.h"
#include "canvex/ImgFile.h"
#include "canvex/ImgFileHandleMG.h"
#include "canvex/ImgLayer.h"
#include "canvex/ImgLayerGroup.h"
#include "canvex/SynthFourCC.h"

namespace {

constexpr int kSize = 4096;

void Cycle(const std::shared_ptr<ImgFile>& f) {
  RECT r{0, 0, 0, 0};
  f->LockUpdateData();
  f->Update(nullptr, &r);
  f->ClearUpdateData();
  f->UnlockUpdateData();
}

struct StrokeDoc {
  std::shared_ptr<ImgFile> f;
  std::shared_ptr<ImgLayer> layer;
  EditLayerHandle* h = nullptr;
  int blocks = 0;
};

// A document with one layer and one recorded stroke of 200 soft dabs on a
// diagonal path.
StrokeDoc MakeStroke() {
  StrokeDoc s;
  s.f = CreateCXImgFile();
  s.f->Init(cv::Size(kSize, kSize));
  s.layer = CreateCXImgLayer(s.f);
  const RECT whole{0, 0, kSize, kSize};
  s.layer->Init(&whole);
  s.layer->SetLayerSynthFourCC(SYNTH_FOURCC_NORM);
  s.f->AddLayer(std::static_pointer_cast<IImgLayer>(s.layer));
  s.f->SetSelectLayer(s.layer);
  s.h = static_cast<EditLayerHandle*>(s.f->CreateImgFileHandle(IFH_EDIT_LAYER));
  s.f->DoImgFileHandle(s.h);
  EditNode* n = s.h->CreateEditNode();
  n->m_BltRect = RECT{0, 0, 0, 0};
  for (int i = 0; i < 200; ++i) {
    const int x = 200 + i * 17, y = 300 + i * 15;
    const RECT dab{x, y, x + 48, y + 48};
    const TskPixel32 ink = tskPixel32(40, 90, static_cast<uint8_t>(i), 160);
    n->m_OverImg.RectFillColor(x, y, 48, 48, &ink);
    n->m_BltRect = i == 0 ? dab
                          : RECT{std::min(n->m_BltRect.left, dab.left), std::min(n->m_BltRect.top, dab.top),
                                 std::max(n->m_BltRect.right, dab.right),
                                 std::max(n->m_BltRect.bottom, dab.bottom)};
    s.h->PushEditNode(&dab);
    if (i % 8 == 7) Cycle(s.f);
  }
  s.h->EndEdit();
  s.blocks = static_cast<int>(n->m_BackupMarkImg.GetBlockCount());
  return s;
}

void BM_StrokeUndoRedoStep(benchmark::State& state) {
  StrokeDoc s = MakeStroke();
  bool undone = false;
  for (auto _ : state) {
    if (undone) {
      s.f->Redo(1);
    } else {
      s.f->Undo(1);
    }
    undone = !undone;
    Cycle(s.f);
  }
  state.counters["blocks"] = s.blocks;
  state.SetBytesProcessed(state.iterations() * int64_t{s.blocks} * 128 * 128 * 4);
}
BENCHMARK(BM_StrokeUndoRedoStep)->Unit(benchmark::kMicrosecond);

// What every step pays besides the history: one cycle that recomposes the
// area the stroke spans, with nothing queued.
void BM_RecomposeStrokeArea(benchmark::State& state) {
  StrokeDoc s = MakeStroke();
  const RECT area = s.h->m_pEditNode->m_BltRect;
  for (auto _ : state) {
    _UPDATE_DATA* d = s.layer->CreateUpdateData();
    d->rect = area;
    s.layer->PushUpdateData(d);
    d = s.f->CreateUpdateData();
    d->rect = area;
    s.f->PushUpdateData(d);
    Cycle(s.f);
  }
}
BENCHMARK(BM_RecomposeStrokeArea)->Unit(benchmark::kMicrosecond);

// The floor: copying as many 64 KiB blocks as the stroke touched.
void BM_CopyTouchedBlocks(benchmark::State& state) {
  StrokeDoc s = MakeStroke();
  const size_t bytes = size_t{128} * 128 * 4;
  std::vector<std::vector<uint8_t>> src(s.blocks, std::vector<uint8_t>(bytes, 7));
  std::vector<std::vector<uint8_t>> dst(s.blocks, std::vector<uint8_t>(bytes));
  for (auto _ : state) {
    for (int i = 0; i < s.blocks; ++i) std::memcpy(dst[i].data(), src[i].data(), bytes);
    benchmark::ClobberMemory();
  }
  state.counters["blocks"] = s.blocks;
  state.SetBytesProcessed(state.iterations() * int64_t{s.blocks} * static_cast<int64_t>(bytes));
}
BENCHMARK(BM_CopyTouchedBlocks)->Unit(benchmark::kMicrosecond);

}  // namespace
