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
#include <benchmark/benchmark.h>

#include "StampBrushDab.h"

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
