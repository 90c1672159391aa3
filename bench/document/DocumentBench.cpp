// (1) One 64-pixel dab on layer 10 of a 20-layer document, one full update
//     cycle, at 8192 x 8192 and at 1024 x 1024: the cost follows the changed
//     area, so the two should be close (ratio reported by comparing the two).
// (2) Building a 1920 x 1080 display image at zoom 100, 50, 25, 200 and 33,
//     upright and turned by 30 degrees, against cv::warpAffine (nearest) of
//     the same draw image on one thread (OpenCV's pool off), run in turn in
//     each iteration and timed in the thread's CPU time; "vs_warp" is our
//     time over warpAffine's.
// (3) Peak memory of an 8192 x 8192 document with 10 full layers, composed
//     once and shown in a 1920 x 1080 window, over the bytes of the layers'
//     pixels ("vs_raw"): what the document needs beyond its layers.
// (4) A group over an 8192 x 8192 and a 16384 x 16384 canvas holding one
//     canvas-sized layer (as the readers make them) painted over 256 x 256,
//     recomposed whole once (what opening such a document does), against
//     the same on a 512 x 512 canvas in the same iteration, in the thread's
//     CPU time: "vs_small_group" is the large group's time over the small
//     one's, "group_MB" what its image holds afterwards. A group's memory
//     should follow what is painted in it, not the canvas: a few blocks,
//     and milliseconds (what grows with the canvas is the book-keeping of
//     the changed area, one entry per block), where composing the canvas
//     took seconds and 4 bytes a canvas pixel.
#include <benchmark/benchmark.h>

#include <opencv2/imgproc.hpp>
#include <fstream>
#include <random>
#include <string>

#include "support/ProcessMemory.h"
#include "support/ThreadClock.h"
#include "canvex/EditNode.h"
#include "canvex/ImgFile.h"
#include "canvex/ImgLayer.h"
#include "canvex/ImgLayerGroup.h"
#include "canvex/SynthFourCC.h"
#include "document/DisplayImage.h"
#include "document/ViewMath.h"

namespace {

using bench_support::ThreadSeconds;

void DabCycle(benchmark::State& state) {
  const int size = static_cast<int>(state.range(0));
  auto f = CreateCXImgFile();
  f->Init(cv::Size(size, size));
  RECT client{0, 0, 1920, 1080};
  f->OnWindowReSize(&client);
  std::shared_ptr<ImgLayer> target;
  const RECT canvas{0, 0, size, size};
  const TskPixel32 grey = tskPixel32(90, 90, 90, 255);
  for (int i = 0; i < 20; ++i) {
    auto l = CreateCXImgLayer(f);
    l->Init(&canvas);
    l->SetLayerSynthFourCC(SYNTH_FOURCC_NORM);
    l->RectFillColor(400 + i, 400 + i, 256, 256, &grey);  // some content under the dab
    f->AddLayer(l, 2 * size);
    if (i == 10) target = l;
  }
  auto flush = [&] {
    RECT r;
    f->LockUpdateData();
    f->Update(nullptr, &r);
    f->ClearUpdateData();
    f->UnlockUpdateData();
  };
  _UPDATE_DATA* all = f->CreateUpdateData();
  all->whole_area = true;
  f->PushUpdateData(all);
  flush();
  EditNode* node = target->CreateEditNode(&canvas);
  const TskPixel32 red = tskPixel32(0, 0, 255, 200);
  int step = 0;
  for (auto _ : state) {
    const int x = 480 + (step % 16) * 3, y = 480 + (step / 16 % 16) * 3;
    ++step;
    const RECT dab{x, y, x + 64, y + 64};
    node->m_OverImg.RectFillColor(x, y, 64, 64, &red);
    node->m_BltRect = dab;
    target->PushAddEditNodeQueue(node);
    _UPDATE_DATA* ld = target->CreateUpdateData();
    ld->rect = dab;
    target->PushUpdateData(ld);
    _UPDATE_DATA* fd = f->CreateUpdateData();
    fd->rect = dab;
    f->PushUpdateData(fd);
    flush();
  }
  target->DestroyEditNode(node);
}
BENCHMARK(DabCycle)->Arg(1024)->Arg(8192)->Unit(benchmark::kMicrosecond);

cv::Mat RandomDraw(int w, int h) {
  cv::Mat m(h, w, CV_8UC4);
  cv::randu(m, cv::Scalar::all(0), cv::Scalar::all(256));
  return m;
}

struct DisplayCase {
  cv::Mat draw = RandomDraw(2048, 2048);
  cv::Mat disp = cv::Mat(1080, 1920, CV_8UC4, cv::Scalar::all(0));
  cv::Mat warped = cv::Mat(1080, 1920, CV_8UC4, cv::Scalar::all(0));
  cv::Matx33d Matrix(int zoom, double rot) const {
    return document_detail::ViewMatrix(zoom, rot, cv::Point2d(960, 540), cv::Point2d(0, 0), false, false);
  }
};

DisplayCase& Case() {
  static DisplayCase c;
  return c;
}

void DisplayImage(benchmark::State& state) {
  cv::setNumThreads(1);
  DisplayCase& c = Case();
  document_detail::DisplayJob job;
  job.draw = &c.draw;
  job.display = &c.disp;
  job.zoom = static_cast<int>(state.range(0));
  const double rot = static_cast<double>(state.range(1));
  job.matrix = c.Matrix(job.zoom, rot);
  const cv::Matx23d fwd(job.matrix(0, 0), job.matrix(0, 1), job.matrix(0, 2), job.matrix(1, 0), job.matrix(1, 1),
                        job.matrix(1, 2));
  const RECT all{0, 0, c.draw.cols, c.draw.rows};
  double ours = 0, warp = 0;
  for (auto _ : state) {
    double t0 = ThreadSeconds();
    document_detail::RenderDisplayArea(job, all);
    benchmark::ClobberMemory();
    ours += ThreadSeconds() - t0;
    t0 = ThreadSeconds();
    cv::warpAffine(c.draw, c.warped, cv::Mat(fwd), c.warped.size(), cv::INTER_NEAREST, cv::BORDER_TRANSPARENT);
    benchmark::ClobberMemory();
    warp += ThreadSeconds() - t0;
  }
  state.counters["vs_warp"] = warp > 0 ? ours / warp : 0;
}
BENCHMARK(DisplayImage)
    ->ArgNames({"zoom", "rot"})
    ->ArgsProduct({{100, 50, 25, 200, 33}, {0, 30}})
    ->Unit(benchmark::kMicrosecond);

// The whole-area recomposition of a fresh w x h group holding one layer of
// the canvas's size painted over 256 x 256 in its middle, in thread CPU
// seconds; `blocks` gets the group image's block count afterwards.
double RecomposeSparseGroup(int w, int h, size_t* blocks) {
  auto f = CreateCXImgFile();
  f->Init(cv::Size(w, h));
  const RECT whole{0, 0, w, h};
  auto g = CreateCXImgLayerGroup(f);
  g->Init(&whole);
  g->SetLayerSynthFourCC(SYNTH_FOURCC_NORM);
  f->AddLayer(g);
  auto l = CreateCXImgLayer(f);
  l->Init(&whole);
  l->SetLayerSynthFourCC(SYNTH_FOURCC_NORM);
  const TskPixel32 c = tskPixel32(40, 120, 220, 200);
  l->RectFillColor(w / 2 - 128, h / 2 - 128, 256, 256, &c);
  g->AddLayer(l);
  _UPDATE_DATA* all = g->CreateUpdateData();
  all->whole_area = true;
  g->PushUpdateData(all);
  const double t0 = ThreadSeconds();
  g->LockUpdateData();
  g->UpdateBlocks(nullptr, nullptr);
  g->ClearUpdateData();
  g->UnlockUpdateData();
  const double t = ThreadSeconds() - t0;
  *blocks = g->GetLayerImage()->GetBlockCount();
  return t;
}

void SparseGroup(benchmark::State& state) {
  const int side = static_cast<int>(state.range(0));
  double ours = 0, small = 0;
  size_t blocks = 0, small_blocks = 0;
  for (auto _ : state) {
    const double t = RecomposeSparseGroup(side, side, &blocks);
    ours += t;
    small += RecomposeSparseGroup(512, 512, &small_blocks);
    state.SetIterationTime(t);
  }
  state.counters["group_MB"] = static_cast<double>(blocks) * 128 * 128 * 4 / 1e6;
  state.counters["vs_small_group"] = small > 0 ? ours / small : 0;
}
BENCHMARK(SparseGroup)->Arg(8192)->Arg(16384)->UseManualTime()->Unit(benchmark::kMillisecond);

using bench_support::StatusBytes;

void PeakMemory(benchmark::State& state) {
  constexpr int kSide = 8192, kLayers = 10;
  const double raw = double(kSide) * kSide * 4 * kLayers;
  for (auto _ : state) {
    // The peak counter restarts from what the process holds now.
    bench_support::ResetPeak();
    const double base = StatusBytes("VmRSS");
    {
      auto f = CreateCXImgFile();
      f->Init(cv::Size(kSide, kSide));
      RECT client{0, 0, 1920, 1080};
      f->OnWindowReSize(&client);
      const RECT canvas{0, 0, kSide, kSide};
      for (int i = 0; i < kLayers; ++i) {
        auto l = CreateCXImgLayer(f);
        l->Init(&canvas);
        const TskPixel32 c = tskPixel32(static_cast<uint8_t>(20 * i), 90, 200, static_cast<uint8_t>(100 + 10 * i));
        l->RectFillColor(0, 0, kSide, kSide, &c);
        f->AddLayer(l, 2 * kSide);
        _UPDATE_DATA* painted = l->CreateUpdateData();
        painted->whole_area = true;
        l->PushUpdateData(painted);
      }
      state.counters["layers_MB"] = (StatusBytes("VmRSS") - base) / 1e6;
      state.counters["layer_count"] = f->GetLayerSize();
      _UPDATE_DATA* all = f->CreateUpdateData();
      all->whole_area = true;
      f->PushUpdateData(all);
      RECT r;
      f->LockUpdateData();
      f->Update(nullptr, &r);
      f->ClearUpdateData();
      f->UnlockUpdateData();
      benchmark::DoNotOptimize(f->GetDisplayImg());
      const double peak = StatusBytes("VmHWM");
      state.counters["peak_MB"] = (peak - base) / 1e6;
      state.counters["vs_raw"] = (peak - base) / raw;
    }
  }
}
// Once per process: a second run would start on the heap the first one freed,
// so its resident size would no longer say what a document costs.
BENCHMARK(PeakMemory)->Iterations(1)->Repetitions(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
