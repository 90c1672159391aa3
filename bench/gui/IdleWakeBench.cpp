// The main window left alone, no document open: how often the event loop
// wakes and how much processor time that costs, per second of idleness.
// - BM_IdleMainWindow: the program's main window, shown.
// - BM_IdleLoopWithStepTimer: the reference, a bare event loop with a
//   15 ms timer whose handler only finds no command to step (what the main
//   window did while nothing ran).
// - BM_IdleBareLoop: the floor, a bare event loop.
// - BM_IdleDocumentView: a 2000 x 1500 document open in the main window, its
//   view active: the frames its drawing thread builds per second.
// - BM_IdleViewFrameEveryTick: the reference, the same view asked for a
//   whole frame at every 100 ms tick (what its timer did); it prints its
//   frames over the view's (the view's count floored at one per run, so the
//   ratio stays finite when it builds none).
// Each iteration is one 200 ms idle stretch (its own quit timer wakes it
// once). The reference prints its wake-ups over the main window's.

#include <time.h>

#include <algorithm>
#include <memory>

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QEventLoop>
#include <QTimer>
#include <benchmark/benchmark.h>

#include "BenchStartDir.h"
#include "CanvasView.h"
#include "ChildFrame.h"
#include "MainFrame.h"
#include "canvex/Canvex.h"
#include "canvex/ImgFile.h"

namespace {

constexpr int kStretchMs = 200;

double CpuMs() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

// Runs idle stretches, counting the dispatcher's wake-ups; returns the
// wake-ups per second.
double IdleStretches(benchmark::State& state) {
  QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance();
  long wakes = 0;
  const QMetaObject::Connection counting =
      QObject::connect(dispatcher, &QAbstractEventDispatcher::awake, [&wakes] { ++wakes; });
  QCoreApplication::processEvents();  // what the set-up left behind
  wakes = 0;
  const double cpu0 = CpuMs();
  for (auto _ : state) {
    QEventLoop loop;
    QTimer::singleShot(kStretchMs, &loop, &QEventLoop::quit);
    loop.exec();
  }
  const double seconds = state.iterations() * kStretchMs / 1000.0;
  QObject::disconnect(counting);
  const double per_second = wakes / seconds;
  state.counters["wakeups_per_s"] = per_second;
  state.counters["cpu_ms_per_s"] = (CpuMs() - cpu0) / seconds;
  return per_second;
}

double g_window_wakeups = 0;

void BM_IdleMainWindow(benchmark::State& state) {
  BenchEngine bench("idle");
  auto frame = std::make_unique<MainFrame>(&bench.engine);
  frame->resize(1280, 900);
  frame->show();
  QCoreApplication::processEvents();
  g_window_wakeups = IdleStretches(state);
  frame.reset();
}

void BM_IdleLoopWithStepTimer(benchmark::State& state) {
  Canvex engine;  // not started: no command runs
  QTimer timer;
  QObject::connect(&timer, &QTimer::timeout, [&engine] { benchmark::DoNotOptimize(engine.GetRunningCommand()); });
  timer.start(15);
  const double wakeups = IdleStretches(state);
  // The floor's one wake per stretch keeps the ratio finite.
  if (g_window_wakeups > 0) state.counters["ratio_to_window"] = wakeups / g_window_wakeups;
}

void BM_IdleBareLoop(benchmark::State& state) { IdleStretches(state); }

// The main window with one document open and its first frame shown.
struct DocumentSession {
  BenchEngine bench{"idle_view"};
  std::unique_ptr<MainFrame> frame;
  CanvasView* view = nullptr;
  DocumentSession() {
    frame = std::make_unique<MainFrame>(&bench.engine);
    frame->resize(1280, 900);
    frame->show();
    const TskPixel32 white{0xFFFFFFFFu};
    ChildFrame* child = frame->AddDocument(bench.engine.CreateNewFile(2000, 1500, &white), "");
    view = child->GetView();
    // Its first frames (no QTest::qWaitFor: it sleeps between checks).
    for (int i = 0; i < 50 && view->FrameSerial() < 2; ++i) {
      QEventLoop loop;
      QTimer::singleShot(20, &loop, &QEventLoop::quit);
      loop.exec();
    }
  }
  ~DocumentSession() {
    if (frame) frame->m_AskSaveChanges = [](const QString&) { return 0x00800000; };  // Discard
  }
};

// Frames the view shows per second of idle stretches.
double IdleFrames(benchmark::State& state, CanvasView* view) {
  const unsigned long before = view->FrameSerial();
  IdleStretches(state);
  const double seconds = state.iterations() * kStretchMs / 1000.0;
  const double per_second = (view->FrameSerial() - before) / seconds;
  state.counters["frames_per_s"] = per_second;
  return std::max(per_second, 1.0 / seconds);
}

double g_view_frames = 0;

void BM_IdleDocumentView(benchmark::State& state) {
  DocumentSession s;
  g_view_frames = IdleFrames(state, s.view);
}

void BM_IdleViewFrameEveryTick(benchmark::State& state) {
  DocumentSession s;
  QTimer tick;
  QObject::connect(&tick, &QTimer::timeout, [&s] { s.view->RequestFrame(); });
  tick.start(100);
  const double frames = IdleFrames(state, s.view);
  if (g_view_frames > 0) state.counters["ratio_to_view"] = frames / g_view_frames;
}

BENCHMARK(BM_IdleMainWindow)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_IdleLoopWithStepTimer)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_IdleBareLoop)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_IdleDocumentView)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_IdleViewFrameEveryTick)->Unit(benchmark::kMillisecond)->Iterations(10);

}  // namespace
