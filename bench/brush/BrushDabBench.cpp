// Dabs per second of the computed round brush (CXEMBrush::DrawBrushDab) for
// radii 2 to 128, hard and soft, with and without a texture; libmypaint's dab
// on its fixed tiled surface (16-bit RGBA) is measured in the same run as the
// reference. Compare items_per_second of BM_DrawBrushDab and BM_MyPaintDab at
// the same radius and hardness.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <opencv2/imgcodecs.hpp>
#include <random>
#include <string>

#include "canvex/CXEMBrush.h"

#ifdef CX_HAVE_MYPAINT
extern "C" {
#include <mypaint-fixed-tiled-surface.h>
}
#endif

namespace {

constexpr int kSide = 512;

// A 256 x 256 noise texture written once to the temporary folder.
std::string TexturePath() {
  static const std::string path = [] {
    cv::Mat tex(256, 256, CV_8UC3);
    cv::randu(tex, cv::Scalar::all(0), cv::Scalar::all(256));
    std::string p = (std::filesystem::temp_directory_path() / "cx_bench_brush_texture.png").string();
    cv::imwrite(p, tex);
    return p;
  }();
  return path;
}

void BM_DrawBrushDab(benchmark::State& state) {
  const int radius = static_cast<int>(state.range(0));
  const int hardness = static_cast<int>(state.range(1));
  const bool textured = state.range(2) != 0;
  auto brush = CreateCXEMBrush();
  brush->SetOrgRadius(radius);
  brush->SetHardness(hardness);
  brush->SetInterval(0);  // every dab is drawn
  if (textured && !brush->AddTexture(TexturePath().c_str())) {
    state.SkipWithError("texture");
    return;
  }
  cv::Mat img(kSide, kSide, CV_8UC1, cv::Scalar(0));
  _CX_INPUT_DATA d{kSide / 2 + 0.3, kSide / 2 + 0.7, 0.9, 0, 0, 0};
  RECT rc;
  for (auto _ : state) {
    brush->DrawBrushDab(img, &d, &rc);
    benchmark::DoNotOptimize(img.data);
  }
  state.SetItemsProcessed(state.iterations());
  state.SetLabel(textured ? "texture" : "plain");
}
BENCHMARK(BM_DrawBrushDab)
    ->ArgNames({"radius", "hardness", "texture"})
    ->ArgsProduct({{2, 8, 32, 128}, {0, 100}, {0, 1}});

#ifdef CX_HAVE_MYPAINT
void BM_MyPaintDab(benchmark::State& state) {
  const float radius = static_cast<float>(state.range(0));
  const float hardness = static_cast<float>(state.range(1)) / 100.0f;
  MyPaintFixedTiledSurface* surface = mypaint_fixed_tiled_surface_new(kSide, kSide);
  MyPaintSurface* s = reinterpret_cast<MyPaintSurface*>(surface);
  MyPaintRectangle roi;
  for (auto _ : state) {
    mypaint_surface_begin_atomic(s);
    mypaint_surface_draw_dab(s, kSide / 2 + 0.3f, kSide / 2 + 0.7f, radius, 0.f, 0.f, 0.f, 0.9f,
                             hardness < 0.01f ? 0.01f : hardness, 1.f, 1.f, 0.f, 0.f, 0.f);
    mypaint_surface_end_atomic(s, &roi);
  }
  state.SetItemsProcessed(state.iterations());
  mypaint_surface_unref(s);
}
BENCHMARK(BM_MyPaintDab)->ArgNames({"radius", "hardness"})->ArgsProduct({{2, 8, 32, 128}, {0, 100}});
#endif

}  // namespace
