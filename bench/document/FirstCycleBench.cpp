// The first update cycle of a large document, the one that fills the draw
// image (4 bytes a canvas pixel) and shows it in a 1920 x 1080 window:
//   empty   a new transparent document (one canvas layer without blocks);
//   sparse  a document as the native reader builds it: a group holding one
//           256 x 256 layer grown to the canvas, painted.
// Timed from the document's Init to the end of the cycle (the draw image's
// fresh pages are faulted in on the way), on one thread, against two
// references over fresh memory of the draw image's size taken the same way
// (ZeroPagesMat, large pages): the same checkerboard written pixel by pixel
// ("vs_loop", our thread CPU time over the loop's) and a memset of the same
// bytes, the floor ("vs_memset"). "peak_MB" is what the process held at most
// during our side over what it held before; "wall_s", "cpu_s" our side's
// times.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <memory>

#include "support/ProcessMemory.h"
#include "support/ThreadClock.h"
#include "canvex/ImgFile.h"
#include "canvex/ImgLayer.h"
#include "canvex/ImgLayerGroup.h"
#include "document/CanvasChecker.h"
#include "document/ZeroPagesMat.h"
#include "io/PvdTreeOps.h"

namespace {

using bench_support::ThreadSeconds;
using Wall = std::chrono::steady_clock;

void PushWhole(const std::shared_ptr<ImgLayer>& layer) {
  _UPDATE_DATA* d = layer->CreateUpdateData();
  d->update_flag = UPDATE_FLAG_LAYER;
  d->whole_area = true;
  layer->PushUpdateData(d);
}

// Builds the document and runs its first cycle; the draw image's first pixel
// comes back so the work is used.
uint32_t FirstCycle(int side, bool sparse) {
  auto f = CreateCXImgFile();
  f->Init(cv::Size(side, side));
  RECT client{0, 0, 1920, 1080};
  f->OnWindowReSize(&client);
  if (sparse) {
    pvd::AddNewGroup(f);
    const int c = side / 2 - 128;
    std::shared_ptr<ImgLayer> l = pvd::AddNewLayer(f, RECT{c, c, c + 256, c + 256});
    l->ExtendLayer();
    const TskPixel32 colour = tskPixel32(40, 120, 220, 200);
    l->RectFillColor(c, c, 256, 256, &colour);
    PushWhole(l);
  } else {
    PushWhole(pvd::AddNewLayer(f, RECT{0, 0, 0, 0}));
  }
  f->RunUpdateCycle();
  TskPixel32 px;
  f->GetDrawImgPixel(side / 2, side / 2, &px);
  return px.value;
}

// The references: fresh memory of the same size written whole.
uint32_t LoopChecker(int side) {
  cv::Mat m = document_detail::ZeroPagesMat(side, side, CV_8UC4, document_detail::Pages::kLarge);
  const CheckerPattern& p = kCanvasChecker;
  for (int y = 0; y < side; ++y) {
    uint32_t* row = m.ptr<uint32_t>(y);
    for (int x = 0; x < side; ++x) row[x] = ((x / p.cell + y / p.cell) & 1) ? p.c2.value : p.c1.value;
  }
  benchmark::ClobberMemory();
  return m.ptr<uint32_t>(side / 2)[side / 2];
}

uint32_t MemsetFloor(int side) {
  cv::Mat m = document_detail::ZeroPagesMat(side, side, CV_8UC4, document_detail::Pages::kLarge);
  std::memset(m.data, 0x64, m.total() * m.elemSize());
  benchmark::ClobberMemory();
  return m.ptr<uint32_t>(side / 2)[side / 2];
}

void FirstCycleCase(benchmark::State& state, bool sparse) {
  const int side = static_cast<int>(state.range(0));
  double cpu = 0, wall = 0, loop = 0, floor = 0, peak = 0;
  // Memory the process has never had costs more on first touch under a
  // virtual machine (the host backs it then): touched once before, so no
  // side pays that for the others.
  benchmark::DoNotOptimize(MemsetFloor(side));
  for (auto _ : state) {
    bench_support::ResetPeak();
    const double base = bench_support::StatusBytes("VmRSS");
    const Wall::time_point w0 = Wall::now();
    double t0 = ThreadSeconds();
    benchmark::DoNotOptimize(FirstCycle(side, sparse));
    cpu += ThreadSeconds() - t0;
    wall += std::chrono::duration<double>(Wall::now() - w0).count();
    peak = std::max(peak, bench_support::StatusBytes("VmHWM") - base);
    t0 = ThreadSeconds();
    benchmark::DoNotOptimize(LoopChecker(side));
    loop += ThreadSeconds() - t0;
    t0 = ThreadSeconds();
    benchmark::DoNotOptimize(MemsetFloor(side));
    floor += ThreadSeconds() - t0;
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["cpu_s"] = cpu / n;
  state.counters["wall_s"] = wall / n;
  state.counters["loop_s"] = loop / n;
  state.counters["memset_s"] = floor / n;
  state.counters["vs_loop"] = loop > 0 ? cpu / loop : 0;
  state.counters["vs_memset"] = floor > 0 ? cpu / floor : 0;
  state.counters["peak_MB"] = peak / 1e6;
}

void FirstCycleEmpty(benchmark::State& state) { FirstCycleCase(state, false); }
void FirstCycleSparse(benchmark::State& state) { FirstCycleCase(state, true); }

// 30000 x 30000 holds 3.6 GB, each side in turn.
BENCHMARK(FirstCycleEmpty)->Arg(4096)->Arg(10000)->Arg(30000)->Unit(benchmark::kMillisecond);
BENCHMARK(FirstCycleSparse)->Arg(4096)->Arg(10000)->Arg(30000)->Unit(benchmark::kMillisecond);

}  // namespace
