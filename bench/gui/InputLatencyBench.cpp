// Input-to-frame latency of the canvas view: from a synthesized mouse-move
// event to the first frame from the drawing thread that holds the new dab,
// on a 4096 x 4096 document with 10 layers at zoom 100, painted by the brush
// tool (Inkstroke) with a hard round brush of radius 8 in opaque red, input
// smoothing off.
// Reported: median and 99th percentile over a 500-event stroke, beside the
// time of one brush dab and one bare update cycle (no GUI, no drawing
// thread) as the reference.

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
#include "canvex/CXEMBrush.h"
#include "canvex/Canvex.h"
#include "canvex/ICXTool.h"
#include "canvex/ImgFile.h"
#include "canvex/ImgLayer.h"

namespace {

constexpr int kSide = 4096;
constexpr int kLayers = 10;
constexpr int kStroke = 500;
const TskPixel32 kDab{0xFFFF0000u};  // opaque red

// A fresh start directory with the build's plug-ins, the engine started in
// it, the brush tool selected and the document in a main window.
struct Session {
  std::filesystem::path dir;
  std::filesystem::path old_cwd;
  Canvex engine;
  ICXTool* ink = nullptr;
  std::unique_ptr<MainFrame> frame;
  ChildFrame* child = nullptr;

  Session() {
    namespace fs = std::filesystem;
    char tmpl[] = "/tmp/cx_bench_gui_XXXXXX";
    dir = mkdtemp(tmpl);
    for (const char* sub : {"data", "config", "brush_texture"}) {
      if (fs::exists(fs::path(CX_RUN_DIR) / sub)) {
        fs::copy(fs::path(CX_RUN_DIR) / sub, dir / sub, fs::copy_options::recursive);
      }
    }
    // Listed plug-in paths are relative to the working folder, as in the program.
    old_cwd = fs::current_path();
    fs::current_path(dir);
    SetCxEngine(&engine);
    engine.SetStartDirectory(dir.c_str());
    engine.Init(".\\config.ini", "bench_gui", ".\\log");
    ink = engine.GetCXToolFromName("Inkstroke");
    if (ink == nullptr || engine.GetSelectBrushGroupIndex() < 0) return;
    engine.SetSelectTool(ink);
    // Without smoothing every move paints up to just short of the pointer
    // (the smoothing by default trails it by design, a different measure).
    engine.SelectInputRevise("補正無し");
    auto brush = CreateCXEMBrush();
    brush->SetOrgRadius(8);
    brush->SetRadius(8);
    brush->SetHardness(100);
    brush->SetInterval(25);
    brush->SetMinAlpha(0);
    brush->SetMinRadius(0);
    engine.AddBrush(brush);
    engine.SetSelectBrush(engine.GetBrushSize() - 1);
    engine.SetSelectFGColor(tskPixel32(0, 0, 255, 255));  // red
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
    if (frame) {
      frame->m_AskSaveChanges = [](const QString&) { return 0x00800000; };  // Discard
      frame.reset();
    }
    engine.SetSelectTool(nullptr);
    engine.End();
    SetCxEngine(nullptr);
    std::error_code ec;
    std::filesystem::current_path(old_cwd, ec);
    std::filesystem::remove_all(dir, ec);
  }
};

// The dab's colour: opaque red in the middle of a hard dab.
bool IsDab(QRgb c) { return qRed(c) > 200 && qGreen(c) < 60 && qBlue(c) < 60; }

void BM_MouseMoveToFrame(benchmark::State& state) {
  Session s;
  if (s.child == nullptr) return state.SkipWithError("the brush tool plug-in is not built");
  CanvasView* view = s.child->GetView();
  QWidget* vp = view->viewport();
  auto file = s.child->GetDocument()->GetImgFile();
  std::vector<double> ms;
  for (auto _ : state) {
    ms.clear();
    QTest::mousePress(vp, Qt::LeftButton, {}, QPoint(88, 100));
    for (int i = 0; i < kStroke; ++i) {
      // 12 pixels apart, so each sample needs dabs of its own; the last dab of
      // a move lies one spacing (2 pixels) short of the pointer and covers it.
      // Rows 24 pixels apart, run back and forth: no move paints over a later
      // sample's point.
      const int row = i / 50, col = row % 2 == 0 ? i % 50 : 49 - i % 50;
      const QPoint p(100 + col * 12, 100 + row * 24);
      const auto t0 = std::chrono::steady_clock::now();
      QTest::mouseMove(vp, p);
      const bool seen = QTest::qWaitFor(
          [&] {
            const QImage& f = view->LastFrame();
            return !f.isNull() && IsDab(f.pixel(p));
          },
          2000);
      if (!seen) {
        state.SkipWithError("the dab never reached a frame");
        break;
      }
      ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
    }
    QTest::mouseRelease(vp, Qt::LeftButton, {}, QPoint(100, 100));
  }
  if (ms.empty()) return;
  std::sort(ms.begin(), ms.end());
  state.counters["median_ms"] = ms[ms.size() / 2];
  state.counters["p99_ms"] = ms[ms.size() * 99 / 100];
  (void)file;
}
BENCHMARK(BM_MouseMoveToFrame)->Iterations(1)->Unit(benchmark::kMillisecond);

// Reference: one brush dab and one update cycle of the same document, on
// one thread, no GUI.
void BM_DabAndUpdateCycle(benchmark::State& state) {
  Session s;
  if (s.child == nullptr) return state.SkipWithError("the brush tool plug-in is not built");
  auto file = s.child->GetDocument()->GetImgFile();
  s.child->GetView()->Detach();  // no drawing thread competes
  _CX_INPUT_DATA d;
  d.x = 100;
  d.y = 100;
  s.ink->OnMouseLButtonDown(kMkLButton, &d);
  int i = 0;
  for (auto _ : state) {
    d.x = 100 + (i % 300) * 12;
    d.y = 100 + (i / 300 % 300) * 12;
    ++i;
    s.ink->OnMouseLDrag(kMkLButton, &d);
    RECT unused{};
    file->LockUpdateData();
    file->Update(nullptr, &unused);
    file->ClearUpdateData();
    file->UnlockUpdateData();
  }
  s.ink->OnMouseLButtonUp(kMkLButton, &d);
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
