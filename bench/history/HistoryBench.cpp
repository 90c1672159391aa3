// Undo and redo of a 200-dab stroke on a 4096 x 4096 layer against a plain
// copy of the 128 x 128 blocks the stroke touched, run in turn with the
// measured work on the same thread (the "vs_copy" counter is the ratio of the
// two times). Both sides are timed in the thread's own CPU time, so that
// another process taking the core away in the middle of one side does not
// count; on a shared machine the ratio is steadier than either time. Each
// side also pays for what the other left in the cache ("step_us" and
// "copy_us" give the two times): a step that touches less memory leaves
// more of the copy's blocks in the cache and makes the copy faster.
// - LayerWork: what the history does to the layer: the take-back, or the
//   redo, applied to the blocks the stroke touched.
// - Step: the whole step a painter waits for: the same plus the update
//   cycle that recomposes the group and the canvas where the stroke painted
//   (in each of those blocks, the rectangle around its pixels).
//   StepOverBackground: the same with a filled layer under the stroke's.
// - RecomposeStrokeArea: one cycle over the area the stroke spans, with
//   nothing queued (what a step cost when it recomposed the bounding box).
#include <benchmark/benchmark.h>

#include <time.h>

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

// The calling thread's CPU time in seconds.
double ThreadSeconds() {
  timespec ts{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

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

// A document with one layer and one recorded stroke of 200 translucent dabs
// on a diagonal path; `over_background` puts a filled layer under it, so that
// the canvas composes two layers per tile.
StrokeDoc MakeStroke(bool over_background = false) {
  StrokeDoc s;
  s.f = CreateCXImgFile();
  s.f->Init(cv::Size(kSize, kSize));
  const RECT whole{0, 0, kSize, kSize};
  if (over_background) {
    std::shared_ptr<ImgLayer> bg = CreateCXImgLayer(s.f);
    bg->Init(&whole);
    bg->SetLayerSynthFourCC(SYNTH_FOURCC_NORM);
    const TskPixel32 paper = tskPixel32(235, 225, 205, 255);
    bg->RectFillColor(0, 0, kSize, kSize, &paper);
    s.f->AddLayer(std::static_pointer_cast<IImgLayer>(bg));
    _UPDATE_DATA* d = s.f->CreateUpdateData();
    d->whole_area = true;
    s.f->PushUpdateData(d);
    Cycle(s.f);
  }
  s.layer = CreateCXImgLayer(s.f);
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

// The reference: copying as many 64 KiB blocks as the stroke touched, timed
// on its own each time it runs.
struct BlockCopy {
  explicit BlockCopy(int blocks)
      : src(static_cast<size_t>(blocks), std::vector<uint8_t>(kBytes, 7)),
        dst(static_cast<size_t>(blocks), std::vector<uint8_t>(kBytes)) {}
  void Run() {
    const double t0 = ThreadSeconds();
    for (size_t i = 0; i < src.size(); ++i) std::memcpy(dst[i].data(), src[i].data(), kBytes);
    benchmark::ClobberMemory();
    seconds += ThreadSeconds() - t0;
  }
  static constexpr size_t kBytes = size_t{128} * 128 * 4;
  std::vector<std::vector<uint8_t>> src, dst;
  double seconds = 0;
};

// Undo and redo in turn; `whole_cycle` runs the document's update cycle,
// otherwise only the layer applies what the step queued.
void UndoRedo(benchmark::State& state, bool whole_cycle, bool over_background = false) {
  StrokeDoc s = MakeStroke(over_background);
  BlockCopy copy(s.blocks);
  bool undone = false;
  double seconds = 0;
  for (auto _ : state) {
    copy.Run();
    const double t0 = ThreadSeconds();
    if (undone) {
      s.f->Redo(1);
    } else {
      s.f->Undo(1);
    }
    undone = !undone;
    if (whole_cycle) {
      Cycle(s.f);
    } else {
      s.layer->ApplyQueued();
    }
    seconds += ThreadSeconds() - t0;
  }
  const double steps = static_cast<double>(state.iterations());
  state.counters["blocks"] = s.blocks;
  state.counters["vs_copy"] = copy.seconds > 0 ? seconds / copy.seconds : 0;
  state.counters["step_us"] = steps > 0 ? seconds / steps * 1e6 : 0;
  state.counters["copy_us"] = steps > 0 ? copy.seconds / steps * 1e6 : 0;
  state.SetBytesProcessed(state.iterations() * int64_t{s.blocks} * 128 * 128 * 4);
}

void BM_StrokeUndoRedoLayerWork(benchmark::State& state) { UndoRedo(state, false); }
BENCHMARK(BM_StrokeUndoRedoLayerWork)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_StrokeUndoRedoStep(benchmark::State& state) { UndoRedo(state, true); }
BENCHMARK(BM_StrokeUndoRedoStep)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_StrokeUndoRedoStepOverBackground(benchmark::State& state) { UndoRedo(state, true, true); }
BENCHMARK(BM_StrokeUndoRedoStepOverBackground)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_RecomposeStrokeArea(benchmark::State& state) {
  StrokeDoc s = MakeStroke();
  BlockCopy copy(s.blocks);
  const RECT area = s.h->m_pEditNode->m_BltRect;
  double seconds = 0;
  for (auto _ : state) {
    copy.Run();
    const double t0 = ThreadSeconds();
    _UPDATE_DATA* d = s.layer->CreateUpdateData();
    d->rect = area;
    s.layer->PushUpdateData(d);
    d = s.f->CreateUpdateData();
    d->rect = area;
    s.f->PushUpdateData(d);
    Cycle(s.f);
    seconds += ThreadSeconds() - t0;
  }
  state.counters["vs_copy"] = copy.seconds > 0 ? seconds / copy.seconds : 0;
}
BENCHMARK(BM_RecomposeStrokeArea)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace
