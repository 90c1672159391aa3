// What a painter waits for after moving the Gaussian-blur slider on a
// 1920 x 1080 layer: the effect's Edit (blur of the working rectangle, copy
// into the edit node, update push) and the layer's update step that lays the
// node into the layer, against cv::GaussianBlur alone on the same pixels with
// the same aperture and sigma. SoftHazePreview adds the rest of the
// document's update cycle (the canvas composite the view shows next).
// The second argument is OpenCV's thread count (0: its default pool, 1: the
// calling thread only); on a loaded machine the single-threaded pair gives
// the steadier ratio. The test pixels have random alpha, the hardest case
// for both the alpha weighting and the layer's normal blend.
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
#include "canvex/IImgLayer.h"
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

// Sets OpenCV's thread count for one benchmark and puts the default back.
class OpenCvThreads {
 public:
  explicit OpenCvThreads(int64_t n) : before_(cv::getNumThreads()) { cv::setNumThreads(n == 0 ? -1 : int(n)); }
  ~OpenCvThreads() { cv::setNumThreads(before_); }
  OpenCvThreads(const OpenCvThreads&) = delete;
  OpenCvThreads& operator=(const OpenCvThreads&) = delete;

 private:
  int before_;
};

// Edit, then the layer's update step; with whole_cycle the document's whole
// update cycle instead.
void RunEdits(benchmark::State& state, bool whole_cycle) {
  const int radius = static_cast<int>(state.range(0));
  const OpenCvThreads threads(state.range(1));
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
    const std::shared_ptr<IImgLayer> layer = doc->GetSelectLayer().lock();
    for (auto _ : state) {
      fx->Edit(doc);
      // What the drawing thread runs next: the node goes into the layer.
      if (!whole_cycle) {
        RECT changed;
        layer->LockUpdateData();
        layer->Update(nullptr, &changed);
        layer->ClearUpdateData();
        layer->UnlockUpdateData();
      }
      doc->LockUpdateData();
      if (whole_cycle) doc->Update(nullptr, nullptr);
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

void BM_SoftHazeEdit(benchmark::State& state) { RunEdits(state, false); }
void BM_SoftHazePreview(benchmark::State& state) { RunEdits(state, true); }

void BM_OpenCvGaussianBlur(benchmark::State& state) {
  const int k = 2 * static_cast<int>(state.range(0)) - 1;
  const OpenCvThreads threads(state.range(1));
  const cv::Mat src = TestPixels();
  cv::Mat dst;
  for (auto _ : state) {
    cv::GaussianBlur(src, dst, cv::Size(k, k), 0.0, 0.0, cv::BORDER_REPLICATE);
    benchmark::DoNotOptimize(dst.data);
  }
}

}  // namespace

void Cases(benchmark::internal::Benchmark* b) {
  for (int threads : {0, 1})
    for (int radius : {5, 20}) b->Args({radius, threads});
  b->ArgNames({"radius", "cvthreads"})->Unit(benchmark::kMillisecond)->UseRealTime();
}

BENCHMARK(BM_SoftHazeEdit)->Apply(Cases);
BENCHMARK(BM_SoftHazePreview)->Apply(Cases);
BENCHMARK(BM_OpenCvGaussianBlur)->Apply(Cases);
