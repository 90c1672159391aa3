// One Edit of the Gaussian-blur effect (blur of the working rectangle, copy
// into the edit node, update push) on a 1920 x 1080 layer, against
// cv::GaussianBlur alone on the same pixels with the same aperture.
#include <benchmark/benchmark.h>
#include <dlfcn.h>
#include <stdlib.h>

#include <filesystem>
#include <string>

#include <opencv2/imgproc.hpp>

#include "canvex/CXPluginExports.h"
#include "canvex/Canvex.h"
#include "canvex/EditLayerHandle.h"
#include "canvex/IEffect.h"
#include "canvex/IEffectEditDialog.h"
#include "canvex/ImgFile.h"
#include "canvex/ImgFileHandleMG.h"
#include "tesselkit/IplImageExt.h"

namespace {

constexpr int kW = 1920, kH = 1080;

class SliderOnly : public IEffectEditDialog {
 public:
  int CreateDialogBox(HINSTANCE, HWND, std::shared_ptr<ImgFile>, IEffect*) override { return kOK; }
  void AddTrackbar(const char*, int, int, int, int* change) override { value = change; }
  int* value = nullptr;
};

cv::Mat TestPixels() {
  cv::Mat m(kH, kW, CV_8UC4);
  cv::randu(m, cv::Scalar::all(0), cv::Scalar::all(256));
  return m;
}

void BM_SoftHazeEdit(benchmark::State& state) {
  const int radius = static_cast<int>(state.range(0));
  char tmpl[] = "/tmp/cxbench-XXXXXX";
  if (mkdtemp(tmpl) == nullptr) return state.SkipWithError("no temporary folder");
  void* lib = dlopen((std::string(CX_RUN_DIR) + "/data/effect_dll/fx_softhaze.so").c_str(), RTLD_NOW);
  if (lib == nullptr) return state.SkipWithError("fx_softhaze not built");
  auto create = reinterpret_cast<CreateCXEffectProc>(dlsym(lib, "CreateCXEffect"));
  auto release = reinterpret_cast<ReleaseCXEffectProc>(dlsym(lib, "ReleaseCXEffect"));
  {
    Canvex c;
    c.SetStartDirectory(tmpl);
    c.Init("", "bench", "log");
    const TskPixel32 clear{0u};
    auto doc = c.CreateNewFile(kW, kH, &clear);
    // The layer gets the test pixels through one edit.
    auto* paint = static_cast<EditLayerHandle*>(doc->CreateImgFileHandle(IFH_EDIT_LAYER));
    doc->DoImgFileHandle(paint);
    const RECT all{0, 0, kW, kH};
    EditNode* n = paint->CreateEditNode(&all);
    n->m_BltRect = all;
    const cv::Mat px = TestPixels();
    n->m_OverImg.ImgBlt(0, 0, kW, kH, &px, 0, 0, IPLEXT_RASTER_CODE_COPY);
    paint->PushEditNode(&all);
    paint->EndEdit();

    IEffect* fx = create();
    fx->Init(doc);
    SliderOnly dialog;
    fx->SetEditDialog(&dialog);
    *dialog.value = radius;
    for (auto _ : state) {
      fx->Edit(doc);
      // The queued update is the view's work; drop it so pushes do not pile up.
      doc->LockUpdateData();
      doc->ClearUpdateData();
      doc->UnlockUpdateData();
    }
    fx->End(doc);
    release(&fx);
    doc.reset();
    c.End();
  }
  dlclose(lib);
  std::filesystem::remove_all(tmpl);
}

void BM_OpenCvGaussianBlur(benchmark::State& state) {
  const int k = 2 * static_cast<int>(state.range(0)) - 1;
  const cv::Mat src = TestPixels();
  cv::Mat dst;
  for (auto _ : state) {
    cv::GaussianBlur(src, dst, cv::Size(k, k), 0.0, 0.0, cv::BORDER_REPLICATE);
    benchmark::DoNotOptimize(dst.data);
  }
}

}  // namespace

BENCHMARK(BM_SoftHazeEdit)->Arg(5)->Arg(20)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenCvGaussianBlur)->Arg(5)->Arg(20)->Unit(benchmark::kMillisecond);
