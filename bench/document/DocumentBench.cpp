// (1) One 64-pixel dab on layer 10 of a 20-layer document, one full update
//     cycle, at 8192 x 8192 and at 1024 x 1024: the cost follows the changed
//     area, so the two should be close (ratio reported by comparing the two).
// (2) Building a 1920 x 1080 display image at zoom 100, 50, 200 and 33 with
//     rotation 30, against cv::warpAffine (nearest) of the same draw image.
#include <benchmark/benchmark.h>

#include <opencv2/imgproc.hpp>
#include <random>

#include "canvex/EditNode.h"
#include "canvex/ImgFile.h"
#include "canvex/ImgLayer.h"
#include "canvex/ImgLayerGroup.h"
#include "canvex/SynthFourCC.h"
#include "document/DisplayImage.h"
#include "document/ViewMath.h"

namespace {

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
  cv::Matx33d Matrix(int zoom) const {
    return document_detail::ViewMatrix(zoom, 30.0, cv::Point2d(960, 540), cv::Point2d(0, 0), false, false);
  }
};

DisplayCase& Case() {
  static DisplayCase c;
  return c;
}

void DisplayImage(benchmark::State& state) {
  DisplayCase& c = Case();
  document_detail::DisplayJob job;
  job.draw = &c.draw;
  job.display = &c.disp;
  job.zoom = static_cast<int>(state.range(0));
  job.matrix = c.Matrix(job.zoom);
  const RECT all{0, 0, c.draw.cols, c.draw.rows};
  for (auto _ : state) {
    document_detail::RenderDisplayArea(job, all);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(DisplayImage)->Arg(100)->Arg(50)->Arg(200)->Arg(33)->Unit(benchmark::kMicrosecond);

void WarpAffineNearest(benchmark::State& state) {
  DisplayCase& c = Case();
  const cv::Matx33d m = c.Matrix(static_cast<int>(state.range(0)));
  const cv::Matx23d fwd(m(0, 0), m(0, 1), m(0, 2), m(1, 0), m(1, 1), m(1, 2));
  for (auto _ : state) {
    cv::warpAffine(c.draw, c.disp, cv::Mat(fwd), c.disp.size(), cv::INTER_NEAREST, cv::BORDER_TRANSPARENT);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(WarpAffineNearest)->Arg(100)->Arg(50)->Arg(200)->Arg(33)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
