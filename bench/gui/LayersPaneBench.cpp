// The layers pane on a 1920 x 1080 document of 200 painted layers in 20
// groups of 10, the list 300 x 900 pixels:
// - BM_RebuildRows: the rows made anew (what every change of the tree
//   does), thumbnails kept from the rows before; against
//   BM_RebuildRowsSamplingEveryThumbnail, the same rebuild sampling the
//   thumbnail of every row shown again (1600 reads each, as when thumbnails
//   are not kept).
// - BM_RepaintAfterOneDab: one layer's pixels changed: its thumbnail is
//   sampled again and the list painted; against
//   BM_RepaintSamplingEveryThumbnail, the same paint sampling the thumbnail
//   of every row shown (the cost of sampling at each paint).
// Each pair prints the ratio reference / pane in its counters.

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>

#include <QApplication>
#include <benchmark/benchmark.h>

#include "AppEngine.h"
#include "canvex/AddNewLayerGroupHandle.h"
#include "canvex/AddNewLayerHandle.h"
#include "canvex/Canvex.h"
#include "canvex/ImgFile.h"
#include "canvex/ImgFileHandleMG.h"
#include "canvex/ImgLayer.h"
#include "canvex/ImgLayerGroup.h"
#include "panes/CLayerFrame.h"
#include "panes/CLayerPanel.h"
#include "BenchStartDir.h"

namespace {

constexpr int kWidth = 1920, kHeight = 1080, kGroups = 20, kPerGroup = 10;

struct Session {
  BenchEngine bench{"layers"};
  Canvex& engine = bench.engine;
  std::shared_ptr<ImgFile> file;
  std::unique_ptr<CLayerFrame> list;

  Session() {
    const TskPixel32 white{0xFFFFFFFFu};
    file = engine.CreateNewFile(kWidth, kHeight, &white);
    // 20 groups of 10 layers, each layer painted in a band of its own.
    for (int g = 0; g < kGroups; ++g) {
      auto* group = static_cast<AddNewLayerGroupHandle*>(file->CreateImgFileHandle(IFH_ADD_NEW_LAYER_GROUP));
      file->DoImgFileHandle(group);
      for (int k = 0; k < kPerGroup; ++k) {
        auto* add = static_cast<AddNewLayerHandle*>(file->CreateImgFileHandle(IFH_ADD_NEW_LAYER));
        file->DoImgFileHandle(add);
        auto layer = add->GetNewLayer().lock();
        const int n = g * kPerGroup + k;
        const TskPixel32 c{0xFF000000u | static_cast<uint32_t>(n * 2654435761u)};
        layer->RectFillColor((n * 37) % (kWidth - 200), (n * 53) % (kHeight - 200), 200, 200, &c);
      }
      file->SetSelectLayer(file->GetRootLayerGroup()->GetBottomChildLayer());
    }
    engine.SetActiveFile(file);
    list = std::make_unique<CLayerFrame>(&engine, nullptr);
    list->resize(300, 900);
    list->show();
    QCoreApplication::processEvents();
    list->RebuildRows();
    list->RenderDueThumbnails();
  }
  ~Session() {
    list.reset();
    engine.SetActiveFile(nullptr);
    file.reset();
  }

  // The rows the list shows: what a paint that samples thumbnails samples.
  void MarkShownDirty() {
    const QRect shown = list->viewport()->rect();
    for (const auto& row : list->Rows())
      if (row && !row->IsGroup() && list->ToViewport(row->RowBox()).intersects(shown)) row->MarkThumbnailDirty();
  }
  // The plain layer shown in the first visible row with a thumbnail.
  CLayerPanel* SomeLayerRow() const {
    for (auto it = list->Rows().rbegin(); it != list->Rows().rend(); ++it)
      if (*it && !(*it)->IsGroup()) return it->get();
    return nullptr;
  }
};

double MsPer(benchmark::State& state, std::chrono::steady_clock::duration total) {
  return std::chrono::duration<double, std::milli>(total).count() / static_cast<double>(state.iterations());
}

// The pane's time per step of each pair, for the reference's ratio.
double g_pane_ms[2] = {0, 0};

// Rebuilds the rows (and paints) each step; the reference samples the
// thumbnails of the rows shown again.
void Rebuild(benchmark::State& state, bool reference) {
  Session s;
  std::chrono::steady_clock::duration total{};
  for (auto _ : state) {
    const auto t0 = std::chrono::steady_clock::now();
    s.list->RebuildRows();
    if (reference) s.MarkShownDirty();
    s.list->RenderDueThumbnails();
    QCoreApplication::processEvents();
    total += std::chrono::steady_clock::now() - t0;
  }
  const double ms = MsPer(state, total);
  if (!reference) g_pane_ms[0] = ms;
  if (reference && g_pane_ms[0] > 0) state.counters["ratio_to_pane"] = ms / g_pane_ms[0];
  state.counters["rows"] = static_cast<double>(s.list->Rows().size());
}

// One layer's pixels change each step, then the list paints; the pane
// samples that layer's thumbnail, the reference every one shown.
void RepaintAfterDab(benchmark::State& state, bool reference) {
  Session s;
  CLayerPanel* row = s.SomeLayerRow();
  auto layer = std::static_pointer_cast<ImgLayer>(row->Layer());
  const TskPixel32 black{0xFF000000u};
  std::chrono::steady_clock::duration total{};
  int i = 0;
  for (auto _ : state) {
    layer->RectFillColor((i * 13) % kWidth, (i * 7) % kHeight, 8, 8, &black);
    ++i;
    const auto t0 = std::chrono::steady_clock::now();
    s.list->OnLayerChanged(layer.get(), true);  // the layer's notice after the cycle
    if (reference) s.MarkShownDirty();
    s.list->RenderDueThumbnails();
    QCoreApplication::processEvents();  // paints what the list invalidated
    total += std::chrono::steady_clock::now() - t0;
  }
  const double ms = MsPer(state, total);
  if (!reference) g_pane_ms[1] = ms;
  if (reference && g_pane_ms[1] > 0) state.counters["ratio_to_pane"] = ms / g_pane_ms[1];
}

void BM_RebuildRows(benchmark::State& state) { Rebuild(state, false); }
void BM_RebuildRowsSamplingEveryThumbnail(benchmark::State& state) { Rebuild(state, true); }
void BM_RepaintAfterOneDab(benchmark::State& state) { RepaintAfterDab(state, false); }
void BM_RepaintSamplingEveryThumbnail(benchmark::State& state) { RepaintAfterDab(state, true); }
BENCHMARK(BM_RebuildRows)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RebuildRowsSamplingEveryThumbnail)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RepaintAfterOneDab)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RepaintSamplingEveryThumbnail)->Unit(benchmark::kMicrosecond);

}  // namespace
