// Dabs per second of the brush tool's stamp into a block-tiled BGRA working
// image, empty (blocks created on the first dab, then painted over) and
// filled (every pixel already partly covered, so every pixel takes the
// build-up path), against libmypaint's mypaint_surface_draw_dab on its fixed
// tiled surface at the same radius and opacity, in the same run. Compare
// items_per_second of BM_StampBrushDab and BM_MyPaintDab at equal radius.
// Both dabs have the same radius, opacity (0.9) and hardness (one half): the
// sample carries full pressure, so the brush's pressure controls leave the
// radius and alpha at their nominal values, and the opacity is the tool's
// opacity option, as the brush tool passes it.
#include <benchmark/benchmark.h>

#include "StampBrushDab.h"

#ifdef CX_HAVE_MYPAINT
extern "C" {
#include <mypaint-fixed-tiled-surface.h>
}
#endif

namespace {

constexpr int kSide = 512;
constexpr double kOpacity = 0.9;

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
  if (filled) img.RectFillColor(0, 0, kSide, kSide, tskPixel32(40, 80, 120, 128));
  const TskPixel32 colour = tskPixel32(200, 10, 10, 255);
  _CX_INPUT_DATA d{kSide / 2 + 0.3, kSide / 2 + 0.7, 1.0, 0, 0, 0};
  for (auto _ : state) {
    RECT rc = StampBrushDab(*brush, colour, img, d, kOpacity);
    benchmark::DoNotOptimize(rc);
  }
  state.SetItemsProcessed(state.iterations());
  state.SetLabel(filled ? "filled" : "empty");
}
BENCHMARK(BM_StampBrushDab)->ArgNames({"radius", "filled"})->ArgsProduct({{2, 8, 32, 128}, {0, 1}});

#ifdef CX_HAVE_MYPAINT
void BM_MyPaintDab(benchmark::State& state) {
  const float radius = static_cast<float>(state.range(0));
  MyPaintFixedTiledSurface* surface = mypaint_fixed_tiled_surface_new(kSide, kSide);
  MyPaintSurface* s = reinterpret_cast<MyPaintSurface*>(surface);
  MyPaintRectangle roi;
  for (auto _ : state) {
    mypaint_surface_begin_atomic(s);
    mypaint_surface_draw_dab(s, kSide / 2 + 0.3f, kSide / 2 + 0.7f, radius, 0.8f, 0.04f, 0.04f,
                             static_cast<float>(kOpacity), 0.5f, 1.f, 1.f, 0.f, 0.f, 0.f);
    mypaint_surface_end_atomic(s, &roi);
  }
  state.SetItemsProcessed(state.iterations());
  mypaint_surface_unref(s);
}
BENCHMARK(BM_MyPaintDab)->ArgNames({"radius"})->Arg(2)->Arg(8)->Arg(32)->Arg(128);
#endif

}  // namespace
