// Input-to-frame latency of the canvas view: from a synthesized mouse-move
// event to the first frame from the drawing thread that holds the new dab,
// on a 4096 x 4096 document with 10 layers at zoom 100, painted by the brush
// tool (Inkstroke) with a hard round brush of radius 8 in opaque red, input
// smoothing off. The wait for the frame polls the event loop without
// sleeping; a first move's dab reaching a frame is the warm-up (it and the
// new document's first frames are not counted).
// Reported: median and 99th percentile over a 500-event stroke, and the same
// moves with full pressure through the tool and one update cycle each on one
// thread, no GUI, no drawing thread (the reference, which paints: checked);
// "vs_reference" is the median latency over the reference's time per move.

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
#include "BenchStartDir.h"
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

// A fresh start directory with the build's plug-ins, the engine started in
// it, the brush tool selected and the document in a main window.
struct Session {
  BenchEngine bench{"gui"};
  Canvex& engine = bench.engine;
  ICXTool* ink = nullptr;
  std::unique_ptr<MainFrame> frame;
  ChildFrame* child = nullptr;

  Session() {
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
    std::shared_ptr<IImgLayer> top;
    for (int i = 1; i < kLayers; ++i) {
      auto layer = CreateCXImgLayer(file);
      const RECT r{0, 0, kSide, kSide};
      layer->Init(&r);
      const TskPixel32 tint{0x20000000u | (0x101010u * static_cast<uint32_t>(i))};
      layer->RectFillColor(0, 0, kSide, kSide, &tint);
      file->AddLayer(layer);  // above the selected background: the first one added ends on top
      if (i == 1) top = layer;
    }
    // The brush paints the top layer: its dabs show unmixed in the frame.
    file->SetSelectLayer(top);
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
  }
};

// The dab's colour: opaque red in the middle of a hard dab.
bool IsDab(QRgb c) { return qRed(c) > 200 && qGreen(c) < 60 && qBlue(c) < 60; }

// Runs the event loop without sleeping until `seen` holds or `seconds` pass.
template <class Fn>
bool SpinUntil(Fn seen, int seconds = 2) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  while (!seen()) {
    if (std::chrono::steady_clock::now() > end) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents);
  }
  return true;
}

// The point of move i: 12 pixels apart, so each sample needs dabs of its
// own; the last dab of a move lies one spacing (2 pixels) short of the
// pointer and covers it. Rows 24 pixels apart, run back and forth: no move
// paints over a later sample's point.
QPoint MovePoint(int i) {
  const int row = i / 50, col = row % 2 == 0 ? i % 50 : 49 - i % 50;
  return QPoint(100 + col * 12, 100 + row * 24);
}

// The reference: the same moves sent to the tool with full pressure, each
// followed by one update cycle, on this thread; milliseconds per move.
// Negative when the moves left no paint.
double ReferencePerMove(Session& s, int moves) {
  auto file = s.child->GetDocument()->GetImgFile();
  s.child->GetView()->Detach();  // no drawing thread competes
  // Far below the GUI stroke, on paper no earlier dab touched.
  auto at = [](int i) {
    const QPoint p = MovePoint(i);
    return _CX_INPUT_DATA{static_cast<double>(p.x()), static_cast<double>(p.y() + 1600), 1.0, 0, 0, 0};
  };
  auto cycle = [&] {
    RECT unused{};
    file->LockUpdateData();
    file->Update(nullptr, &unused);
    file->ClearUpdateData();
    file->UnlockUpdateData();
  };
  _CX_INPUT_DATA d = at(0);
  d.x -= 12;
  s.ink->OnMouseLButtonDown(kMkLButton, &d);
  cycle();
  const auto t0 = std::chrono::steady_clock::now();
  for (int i = 0; i < moves; ++i) {
    d = at(i);
    s.ink->OnMouseLDrag(kMkLButton, &d);
    cycle();
  }
  const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
  s.ink->OnMouseLButtonUp(kMkLButton, &d);
  cycle();
  TskPixel32 p{};
  const _CX_INPUT_DATA last = at(moves - 1);
  auto layer = file->GetSelectLayer().lock();
  if (!layer) return -1;
  layer->GetPixel(static_cast<int>(last.x), static_cast<int>(last.y), &p);
  return p.r > 200 && p.g < 60 && p.b < 60 ? ms / moves : -1;
}

void BM_MouseMoveToFrame(benchmark::State& state) {
  Session s;
  if (s.child == nullptr) return state.SkipWithError("the brush tool plug-in is not built");
  CanvasView* view = s.child->GetView();
  QWidget* vp = view->viewport();
  auto file = s.child->GetDocument()->GetImgFile();
  std::vector<double> ms;
  for (auto _ : state) {
    ms.clear();
    // Warm-up: a first move paints its dabs; the frame that shows them
    // (and the new document's first frames before it) is not counted.
    const QPoint warm(88, 100);
    QTest::mousePress(vp, Qt::LeftButton, {}, QPoint(76, 100));
    QTest::mouseMove(vp, warm);
    if (!SpinUntil(
            [&] {
              const QImage& f = view->LastFrame();
              return !f.isNull() && IsDab(f.pixel(warm));
            },
            10)) {
      state.SkipWithError("the warm-up dab never reached a frame");
      break;
    }
    for (int i = 0; i < kStroke; ++i) {
      const QPoint p = MovePoint(i);
      const auto t0 = std::chrono::steady_clock::now();
      QTest::mouseMove(vp, p);
      const bool seen = SpinUntil([&] {
        const QImage& f = view->LastFrame();
        return !f.isNull() && IsDab(f.pixel(p));
      });
      if (!seen) {
        state.SkipWithError("the dab never reached a frame");
        break;
      }
      ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
    }
    QTest::mouseRelease(vp, Qt::LeftButton, {}, MovePoint(kStroke - 1));
  }
  if (ms.empty()) return;
  std::sort(ms.begin(), ms.end());
  state.counters["median_ms"] = ms[ms.size() / 2];
  state.counters["p99_ms"] = ms[ms.size() * 99 / 100];
  const double reference = ReferencePerMove(s, kStroke);
  if (reference < 0) return state.SkipWithError("the reference moves left no paint");
  state.counters["reference_ms"] = reference;
  state.counters["vs_reference"] = ms[ms.size() / 2] / reference;
  (void)file;
}
BENCHMARK(BM_MouseMoveToFrame)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
