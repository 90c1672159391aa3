// Dabs per second of the brush tool's stamp into a block-tiled BGRA working
// image, empty (every pixel a dab touches still transparent) and filled (every
// pixel already partly covered, so it takes the build-up rule), against
// libmypaint's mypaint_surface_draw_dab on its fixed tiled surface at the same
// radius and opacity, in the same run. Compare items_per_second of
// BM_StampBrushDab and BM_MyPaintDab at equal radius.
//
// Both dabs have the same radius, opacity (0.9) and hardness (one half): the
// sample carries full pressure, so the brush's pressure controls leave the
// radius and alpha at their nominal values, and the opacity is the tool's
// opacity option, as the brush tool passes it. Both walk the same grid of
// centres whose dabs never overlap, so each dab meets pixels no dab touched
// before; when the grid is used up the image is restored with the timer
// stopped. Centres sit at (.3, .7) of a pixel and the grid crosses block and
// tile edges.
//
// BM_StampAndLayDab is the dab a painter sees: stamped into the stroke's edit
// node and laid into the layer by the layer's update cycle (backup, marker,
// blend), as libmypaint's draw_dab both paints and lays its dab. Each
// iteration lays a batch of dabs on our side, then the same batch of
// libmypaint's dabs of the same radius, each batch timed in the thread's CPU
// time by one pair of clock reads: reading that clock is a system call of
// about a microsecond here, as long as a small dab itself, so a clock read
// per dab would add the same large constant to both sides and pull the ratio
// towards 1. "vs_mypaint" is our dab rate over libmypaint's. Both dabs are
// opaque here (the stroke's node carries the brush's full alpha).
#include <benchmark/benchmark.h>

#include <time.h>

#include <algorithm>

#include "StampNodeDab.h"
#include "canvex/ImgFile.h"
#include "canvex/ImgLayer.h"
#include "canvex/SynthFourCC.h"
#include "canvex/UpdateRegion.h"

#ifdef CX_HAVE_OPENMP
#include <omp.h>
#endif

#ifdef CX_HAVE_MYPAINT
extern "C" {
#include <mypaint-fixed-tiled-surface.h>
}
#endif

namespace {

constexpr int kSide = 1024;
constexpr double kOpacity = 0.9;

// Dab centres on a grid whose pitch keeps neighbouring dabs apart.
struct DabGrid {
  int pitch, across;
  explicit DabGrid(int radius) : pitch(2 * radius + 8), across((kSide - 4) / pitch) {}
  int count() const { return across * across; }
  double x(int i) const { return 2 + radius_offset() + (i % across) * pitch + 0.3; }
  double y(int i) const { return 2 + radius_offset() + (i / across) * pitch + 0.7; }
  int radius_offset() const { return pitch / 2; }
};

void BM_StampBrushDab(benchmark::State& state) {
  const int radius = static_cast<int>(state.range(0));
  const bool filled = state.range(1) != 0;
  auto brush = CreateCXEMBrush();
  brush->SetOrgRadius(radius);
  brush->SetRadius(radius);
  brush->SetHardness(50);
  brush->SetInterval(0);
  IplImageExt img;
  img.Init(kSide, kSide, 8, 4);
  auto restore = [&] {
    if (filled)
      img.RectFillColor(0, 0, kSide, kSide, tskPixel32(40, 80, 120, 128));
    else
      img.RectFillZero(0, 0, kSide, kSide);
  };
  restore();
  const TskPixel32 colour = tskPixel32(200, 10, 10, 255);
  const DabGrid grid(radius);
  int i = 0;
  for (auto _ : state) {
    if (i == grid.count()) {
      state.PauseTiming();
      restore();
      i = 0;
      state.ResumeTiming();
    }
    _CX_INPUT_DATA d{grid.x(i), grid.y(i), 1.0, 0, 0, 0};
    ++i;
    RECT rc = StampBrushDab(*brush, colour, img, d, kOpacity);
    benchmark::DoNotOptimize(rc);
  }
  state.SetItemsProcessed(state.iterations());
  state.SetLabel(filled ? "filled" : "empty");
}
BENCHMARK(BM_StampBrushDab)->ArgNames({"radius", "filled"})->ArgsProduct({{2, 8, 32, 128}, {0, 1}});

double ThreadSeconds() {
  timespec ts{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

#ifdef CX_HAVE_MYPAINT
// libmypaint's side of a paired run: one dab per call on its own grid.
struct MyPaintSide {
  explicit MyPaintSide(int radius) : radius(radius), grid(radius) {
#ifdef CX_HAVE_OPENMP
    omp_set_num_threads(1);  // its tiles are laid on this thread, as ours are
#endif
    Fresh();
  }
  ~MyPaintSide() { mypaint_surface_unref(Surface()); }
  MyPaintSurface* Surface() { return reinterpret_cast<MyPaintSurface*>(surface); }
  void Fresh() {
    if (surface) mypaint_surface_unref(Surface());
    surface = mypaint_fixed_tiled_surface_new(kSide, kSide);
    i = 0;
  }
  // Returns the thread time `count` dabs took; a grid without room for them
  // is renewed untimed first.
  double Dabs(int count) {
    if (i + count > grid.count()) Fresh();
    MyPaintRectangle roi;
    const double t0 = ThreadSeconds();
    for (int k = 0; k < count; ++k, ++i) {
      mypaint_surface_begin_atomic(Surface());
      mypaint_surface_draw_dab(Surface(), static_cast<float>(grid.x(i)), static_cast<float>(grid.y(i)),
                               static_cast<float>(radius), 0.8f, 0.04f, 0.04f, 1.f, 0.5f, 1.f, 1.f, 0.f, 0.f, 0.f);
      mypaint_surface_end_atomic(Surface(), &roi);
    }
    const double t = ThreadSeconds() - t0;
    benchmark::DoNotOptimize(roi);
    return t;
  }
  int radius;
  DabGrid grid;
  MyPaintFixedTiledSurface* surface = nullptr;
  int i = 0;
};
#endif

// A layer of a document and the stroke's edit node, fresh for each grid.
struct LayerStroke {
  std::shared_ptr<ImgFile> doc;
  std::shared_ptr<ImgLayer> layer;
  EditNode* node = nullptr;
  explicit LayerStroke(bool filled) {
    doc = CreateCXImgFile();
    doc->Init(cv::Size(kSide, kSide));
    layer = CreateCXImgLayer(doc);
    const RECT all{0, 0, kSide, kSide};
    layer->Init(&all);
    layer->SetLayerSynthFourCC(SYNTH_FOURCC_NORM);
    if (filled) {
      const TskPixel32 under = tskPixel32(40, 80, 120, 128);
      layer->RectFillColor(0, 0, kSide, kSide, &under);
    }
    doc->AddLayer(std::static_pointer_cast<IImgLayer>(layer));
    node = layer->CreateEditNode(&all);
    node->m_SynthFourCC = SYNTH_FOURCC_NORM;
    node->m_BltRect = RECT{0, 0, 0, 0};
  }
  ~LayerStroke() { ImgLayer::DestroyEditNode(node); }
  // The layer's cycle for one dab's rectangle.
  void Lay(const RECT& rc) {
    layer->PushAddEditNodeQueue(node, UpdateRegion(rc));
    RECT changed;
    layer->LockUpdateData();
    layer->Update(nullptr, &changed);
    layer->ClearUpdateData();
    layer->UnlockUpdateData();
  }
};

void BM_StampAndLayDab(benchmark::State& state) {
  const int radius = static_cast<int>(state.range(0));
  const bool filled = state.range(1) != 0;
  auto brush = CreateCXEMBrush();
  brush->SetOrgRadius(radius);
  brush->SetRadius(radius);
  brush->SetHardness(50);
  brush->SetInterval(0);
  const TskPixel32 colour = tskPixel32(200, 10, 10, 255);
  const DabGrid grid(radius);
  auto stroke = std::make_unique<LayerStroke>(filled);
  // Dabs per timed batch: enough to dwarf the clock reads, never more than a grid holds.
  const int batch = std::min(32, grid.count());
#ifdef CX_HAVE_MYPAINT
  MyPaintSide mypaint(radius);
  double theirs = 0;
#endif
  double ours = 0;
  int i = 0;
  for (auto _ : state) {
    if (i + batch > grid.count()) {
      state.PauseTiming();
      stroke = std::make_unique<LayerStroke>(filled);
      i = 0;
      state.ResumeTiming();
    }
    const double t0 = ThreadSeconds();
    for (int k = 0; k < batch; ++k, ++i) {
      _CX_INPUT_DATA d{grid.x(i), grid.y(i), 1.0, 0, 0, 0};
      const RECT rc = StampNodeDab(*stroke->layer, *stroke->node, *brush, colour, d);
      stroke->Lay(rc);
    }
    ours += ThreadSeconds() - t0;
#ifdef CX_HAVE_MYPAINT
    theirs += mypaint.Dabs(batch);
#endif
  }
  state.SetItemsProcessed(state.iterations() * batch);
  state.SetLabel(filled ? "filled" : "empty");
#ifdef CX_HAVE_MYPAINT
  state.counters["vs_mypaint"] = ours > 0 ? theirs / ours : 0;
  state.counters["theirs_us"] = theirs / static_cast<double>(state.iterations() * batch) * 1e6;
#endif
  state.counters["ours_us"] = ours / static_cast<double>(state.iterations() * batch) * 1e6;
}
BENCHMARK(BM_StampAndLayDab)->ArgNames({"radius", "filled"})->ArgsProduct({{2, 8, 32, 128}, {0, 1}});

#ifdef CX_HAVE_MYPAINT
void BM_MyPaintDab(benchmark::State& state) {
  const int radius = static_cast<int>(state.range(0));
  MyPaintFixedTiledSurface* surface = mypaint_fixed_tiled_surface_new(kSide, kSide);
  MyPaintSurface* s = reinterpret_cast<MyPaintSurface*>(surface);
  MyPaintRectangle roi;
  const DabGrid grid(radius);
  int i = 0;
  for (auto _ : state) {
    if (i == grid.count()) {
      state.PauseTiming();
      mypaint_surface_unref(s);
      surface = mypaint_fixed_tiled_surface_new(kSide, kSide);
      s = reinterpret_cast<MyPaintSurface*>(surface);
      i = 0;
      state.ResumeTiming();
    }
    mypaint_surface_begin_atomic(s);
    mypaint_surface_draw_dab(s, static_cast<float>(grid.x(i)), static_cast<float>(grid.y(i)),
                             static_cast<float>(radius), 0.8f, 0.04f, 0.04f, static_cast<float>(kOpacity), 0.5f,
                             1.f, 1.f, 0.f, 0.f, 0.f);
    mypaint_surface_end_atomic(s, &roi);
    ++i;
  }
  state.SetItemsProcessed(state.iterations());
  mypaint_surface_unref(s);
}
BENCHMARK(BM_MyPaintDab)->ArgNames({"radius"})->Arg(2)->Arg(8)->Arg(32)->Arg(128);
#endif

}  // namespace
