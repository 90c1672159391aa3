// Input-to-frame latency of the canvas view: from a synthesized mouse-move
// event to the first frame from the drawing thread that holds the new dab,
// on a 4096 x 4096 document with 10 layers at zoom 100. A stand-in tool
// stamps an 8 x 8 dab on the selected layer for every sample it receives.
// Reported: median and 99th percentile over a 500-event stroke, beside the
// time of one bare update cycle with a dab (no GUI) as the reference.

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <vector>

#include <QApplication>
#include <QTest>
#include <benchmark/benchmark.h>

#include "AppEngine.h"
#include "CanvasView.h"
#include "CanvexUIDoc.h"
#include "ChildFrame.h"
#include "MainFrame.h"
#include "canvex/Canvex.h"
#include "canvex/ICXTool.h"
#include "canvex/ImgFile.h"
#include "canvex/ImgLayer.h"
#include "canvex/UpdateData.h"

namespace {

constexpr int kSide = 4096;
constexpr int kLayers = 10;
constexpr int kStroke = 500;
const TskPixel32 kDab{0xFFFF0000u};  // opaque red

class DabTool : public ICXTool {
 public:
  bool isRevise() override { return false; }
  CX_INPUT_DATA_FLAG GetInputDataFlag() override { return CX_INPUT_DATA_IMAGE_POS; }
  void OnMouseLButtonDown(unsigned, _CX_INPUT_DATA* d) override { Stamp(*d); }
  void OnMouseLDrag(unsigned, _CX_INPUT_DATA* d) override { Stamp(*d); }
  void Stamp(const _CX_INPUT_DATA& d) {
    auto file = m_pCanvex->GetActiveFile();
    auto layer = std::dynamic_pointer_cast<ImgLayer>(file->GetSelectLayer().lock());
    if (!layer) return;
    const int x = static_cast<int>(d.x) - 4, y = static_cast<int>(d.y) - 4;
    layer->RectFillColor(x, y, 8, 8, &kDab);
    _UPDATE_DATA* u = layer->CreateUpdateData();
    u->update_flag = UPDATE_FLAG_LAYER;
    u->rect = RECT{x, y, x + 8, y + 8};
    layer->PushUpdateData(u);
  }
};

struct Session {
  std::string dir;
  Canvex engine;
  DabTool tool;
  std::unique_ptr<MainFrame> frame;
  ChildFrame* child = nullptr;

  Session() {
    char tmpl[] = "/tmp/cx_bench_gui_XXXXXX";
    dir = mkdtemp(tmpl);
    SetCxEngine(&engine);
    engine.SetStartDirectory(dir.c_str());
    engine.Init(".\\config.ini", "bench_gui", ".\\log");
    engine.SetSelectTool(&tool);
    frame = std::make_unique<MainFrame>(&engine);
    frame->resize(1280, 900);
    frame->show();
    const TskPixel32 white{0xFFFFFFFFu};
    auto file = engine.CreateNewFile(kSide, kSide, &white);
    for (int i = 1; i < kLayers; ++i) {
      auto layer = CreateCXImgLayer(file);
      const RECT r{0, 0, kSide, kSide};
      layer->Init(&r);
      const TskPixel32 tint{0x20000000u | (0x101010u * static_cast<uint32_t>(i))};
      layer->RectFillColor(0, 0, kSide, kSide, &tint);
      file->AddLayer(layer);
    }
    child = frame->AddDocument(file, "");
    file->SetViewSize(100);
    QCoreApplication::processEvents();
  }
  ~Session() {
    frame->m_AskSaveChanges = [](const QString&) { return 0x00800000; };  // Discard
    frame.reset();
    engine.SetSelectTool(nullptr);
    engine.End();
    SetCxEngine(nullptr);
    std::filesystem::remove_all(dir);
  }
};

void BM_MouseMoveToFrame(benchmark::State& state) {
  Session s;
  CanvasView* view = s.child->GetView();
  QWidget* vp = view->viewport();
  auto file = s.child->GetDocument()->GetImgFile();
  std::vector<double> ms;
  for (auto _ : state) {
    ms.clear();
    QTest::mousePress(vp, Qt::LeftButton, {}, QPoint(100, 100));
    for (int i = 0; i < kStroke; ++i) {
      // 12 pixels apart, so each sample needs a dab of its own.
      const QPoint p(100 + (i % 50) * 12, 100 + (i / 50) * 12);
      // Where the dab lands on the window.
      const auto t0 = std::chrono::steady_clock::now();
      QTest::mouseMove(vp, p);
      const QRgb want = qRgb(255, 0, 0);
      const bool seen = QTest::qWaitFor(
          [&] {
            const QImage& f = view->LastFrame();
            return !f.isNull() && (f.pixel(p) & 0xFFFFFF) == (want & 0xFFFFFF);
          },
          2000);
      if (!seen) state.SkipWithError("the dab never reached a frame");
      ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
    }
    QTest::mouseRelease(vp, Qt::LeftButton, {}, QPoint(100, 100));
  }
  std::sort(ms.begin(), ms.end());
  state.counters["median_ms"] = ms[ms.size() / 2];
  state.counters["p99_ms"] = ms[ms.size() * 99 / 100];
  (void)file;
}
BENCHMARK(BM_MouseMoveToFrame)->Iterations(1)->Unit(benchmark::kMillisecond);

// Reference: one dab and one update cycle of the same document, no GUI.
void BM_DabAndUpdateCycle(benchmark::State& state) {
  Session s;
  auto file = s.child->GetDocument()->GetImgFile();
  s.child->GetView()->Detach();  // no drawing thread competes
  _CX_INPUT_DATA d;
  int i = 0;
  for (auto _ : state) {
    d.x = 100 + (i++ % 400);
    d.y = 100;
    s.tool.Stamp(d);
    RECT unused{};
    file->LockUpdateData();
    file->Update(nullptr, &unused);
    file->ClearUpdateData();
    file->UnlockUpdateData();
  }
}
BENCHMARK(BM_DabAndUpdateCycle)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
