// How the window answers while a long effect runs: the Gaussian blur at
// radius 150 on an A4 page at 300 dpi (2480 x 3508), a painted layer.
// - BM_BlurInOneCall: the reference, the blur's Edit called directly (as the
//   dialog once did on the GUI thread): the time the window would not answer.
// - BM_BlurFromTheDialog: the same blur started from the effect dialog (the
//   slider moved to 150 and let go), Cancel clicked once the progress bar
//   has moved: reported are the longest pause of the GUI thread's event loop
//   while the blur ran (gui_stall_ms), the time from the click to the
//   dialog's end (cancel_ms) and cancel_ms as a share of the reference.

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QProgressBar>
#include <QPushButton>
#include <QSlider>
#include <QTest>
#include <QTimer>
#include <benchmark/benchmark.h>

#include "AppEngine.h"
#include "BenchStartDir.h"
#include "EffectRun.h"
#include "MainFrame.h"
#include "canvex/Canvex.h"
#include "canvex/IEffect.h"
#include "canvex/IEffectEditDialog.h"
#include "canvex/ImgFile.h"
#include "canvex/ImgLayer.h"

namespace {

constexpr int kWidth = 2480, kHeight = 3508, kRadius = 150;
constexpr const char* kBlur = "ガウシアンフィルター";
double g_one_call_ms = 0;

using Clock = std::chrono::steady_clock;
double MsSince(Clock::time_point t0) { return std::chrono::duration<double, std::milli>(Clock::now() - t0).count(); }

struct Session {
  BenchEngine bench{"effect"};
  Canvex& engine = bench.engine;
  std::unique_ptr<MainFrame> frame;
  std::shared_ptr<ImgFile> file;

  Session() {
    frame = std::make_unique<MainFrame>(&engine);
    frame->resize(1280, 900);
    frame->show();
    const TskPixel32 white{0xFFFFFFFFu};
    file = engine.CreateNewFile(kWidth, kHeight, &white);
    // Something to blur: bands of colour.
    auto layer = std::dynamic_pointer_cast<ImgLayer>(file->GetSelectLayer().lock());
    for (int y = 0; y < kHeight; y += 200) {
      const TskPixel32 c{0xFF000000u | static_cast<uint32_t>(y * 2654435761u)};
      layer->RectFillColor(0, y, kWidth, 100, &c);
    }
    frame->AddDocument(file, "");
    QCoreApplication::processEvents();
  }
  ~Session() {
    frame->m_AskSaveChanges = [](const QString&) { return 0x00800000; };  // Discard
    frame.reset();
    file.reset();
  }
};

// A dialog that only keeps the slider's integer.
class SliderOnly : public IEffectEditDialog {
 public:
  int CreateDialogBox(HINSTANCE, HWND, std::shared_ptr<ImgFile>, IEffect*) override { return kOK; }
  void AddTrackbar(const char*, int, int, int, int* value) override { radius = value; }
  int* radius = nullptr;
};

void BM_BlurInOneCall(benchmark::State& state) {
  Session s;
  IEffect* fx = s.engine.CreateEffect(kBlur);
  if (fx == nullptr) return state.SkipWithError("the blur plug-in is not built");
  SliderOnly dialog;
  fx->Init(s.file);
  fx->SetEditDialog(&dialog);
  *dialog.radius = kRadius;
  for (auto _ : state) {
    const auto t0 = Clock::now();
    fx->Edit(s.file);
    g_one_call_ms = MsSince(t0);
  }
  fx->End(s.file);
  s.engine.ReleaseEffect(fx);
  state.counters["busy_ms"] = g_one_call_ms;
}
BENCHMARK(BM_BlurInOneCall)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_BlurFromTheDialog(benchmark::State& state) {
  Session s;
  IEffect* fx = s.engine.CreateEffect(kBlur);
  if (fx == nullptr) return state.SkipWithError("the blur plug-in is not built");
  double stall_ms = 0, cancel_ms = -1;
  for (auto _ : state) {
    // The event loop's pulse: the longest gap between 2 ms ticks.
    QElapsedTimer since_tick;
    bool blurring = false;
    QTimer pulse;
    pulse.setInterval(2);
    QObject::connect(&pulse, &QTimer::timeout, [&] {
      if (blurring) stall_ms = std::max(stall_ms, static_cast<double>(since_tick.nsecsElapsed()) / 1e6);
      since_tick.restart();
    });
    QTimer drive;
    drive.setInterval(5);
    QPointer<QDialog> dialog;
    Clock::time_point clicked;
    QObject::connect(&drive, &QTimer::timeout, [&] {
      if (dialog == nullptr) {
        dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (dialog == nullptr || dialog->property("applying").toBool()) {
          dialog = nullptr;
          return;
        }
        // The first blur (radius 3) is done: the slider to 150, let go.
        auto* slider = dialog->findChild<QSlider*>();
        slider->setFocus();
        QTest::keyClick(slider, Qt::Key_End);
        blurring = true;
        since_tick.restart();
        pulse.start();
        return;
      }
      auto* bar = dialog->findChild<QProgressBar*>("progress");
      if (clicked == Clock::time_point() && bar->value() >= 30) {
        clicked = Clock::now();
        dialog->findChild<QPushButton*>("cancel")->click();
      }
    });
    drive.start();
    RunEffectOnDocument(fx, s.file, s.frame.get(), kBlur);
    cancel_ms = MsSince(clicked);
    drive.stop();
    pulse.stop();
  }
  s.engine.ReleaseEffect(fx);
  state.counters["gui_stall_ms"] = stall_ms;
  state.counters["cancel_ms"] = cancel_ms;
  if (g_one_call_ms > 0) state.counters["cancel_vs_busy"] = cancel_ms / g_one_call_ms;
}
BENCHMARK(BM_BlurFromTheDialog)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
