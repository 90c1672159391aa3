// A 30-second synthetic pen stroke (200 samples per second: 6000 positions
// with pressures), written as an input-event capture file and replayed from
// it through the facade into a 4096 x 4096 document with the brush tool, one
// update cycle after every sample as the view's drawing thread would run it,
// the display image of a 1920 x 1080 window included. The document's first
// whole cycle (the composition of the new canvas and its display) runs
// before the clock starts. The counter real_time_fraction is the replay time
// (reading the file included) divided by the 30 seconds the stroke took to
// draw; below 1 the engine keeps up with the pen.
#include <benchmark/benchmark.h>

#include <cmath>
#include <filesystem>
#include <numbers>
#include <string>
#include <unistd.h>
#include <vector>

#include "canvex/CXBrushGroup.h"
#include "canvex/CXEventCapture.h"
#include "canvex/CXEMBrush.h"
#include "canvex/CXToolGroup.h"
#include "canvex/Canvex.h"
#include "canvex/ICXTool.h"
#include "canvex/IImgLayer.h"
#include "canvex/ImgFile.h"

namespace {

constexpr int kSide = 4096;
constexpr int kRate = 200;
constexpr int kSeconds = 30;

// A looping, wandering stroke over the middle of the canvas.
std::vector<_CX_INPUT_DATA> SyntheticStroke() {
  std::vector<_CX_INPUT_DATA> s;
  for (int i = 0; i < kRate * kSeconds; ++i) {
    const double t = static_cast<double>(i) / kRate;
    _CX_INPUT_DATA d;
    d.x = kSide / 2 + 1500 * std::sin(t * 0.21) + 120 * std::sin(t * 3.1);
    d.y = kSide / 2 + 1500 * std::cos(t * 0.17) + 120 * std::cos(t * 2.3);
    d.p = 0.55 + 0.45 * std::sin(t * 1.7);
    s.push_back(d);
  }
  return s;
}

// Writes the stroke as a capture file in window coordinates of f's view.
bool WriteCapture(const std::string& path, const std::vector<_CX_INPUT_DATA>& stroke, ImgFile& f) {
  CXEventCapture capture;
  if (!capture.StartCapture(path.c_str())) return false;
  for (size_t i = 0; i < stroke.size(); ++i) {
    cv::Point2d img(stroke[i].x, stroke[i].y), wnd;
    f.ConvertPosImgToWnd(&img, &wnd);
    _CX_INPUT_DATA d = stroke[i];
    d.x = wnd.x;
    d.y = wnd.y;
    if (i == 0)
      capture.OnMouseLButtonDown(1, &d);
    else if (i + 1 == stroke.size())
      capture.OnMouseLButtonUp(0, &d);
    else
      capture.OnMouseLDrag(1, &d);
  }
  const bool written = capture.IsCapturing();  // a failed write ends the capture
  capture.EndCapture();
  return written;
}

// The facade's input handlers, with the document's update cycle after every
// pointer sample.
class CycleAfterEachSample : public ICXEventCaptureTarget {
 public:
  CycleAfterEachSample(Canvex& c, ImgFile& f) : c_(c), f_(f) {}
  void OnMouseLButtonDown(unsigned flags, _CX_INPUT_DATA* d) override {
    c_.OnMouseLButtonDown(flags, d);
    Cycle();
  }
  void OnMouseMove(unsigned flags, _CX_INPUT_DATA* d) override {
    c_.OnMouseMove(flags, d);
    Cycle();
  }
  void OnMouseLButtonUp(unsigned flags, _CX_INPUT_DATA* d) override {
    c_.OnMouseLButtonUp(flags, d);
    Cycle();
  }
  bool OnKeyboardDown(unsigned key, unsigned modifiers) override { return c_.OnKeyboardDown(key, modifiers); }
  void OnKeyboardUp(unsigned key, unsigned modifiers) override { c_.OnKeyboardUp(key, modifiers); }
  ICXGuiFrame* GetInputReceiver() override { return nullptr; }  // the stroke has no right-button events

 private:
  void Cycle() {
    f_.LockUpdateData();
    f_.Update(nullptr, nullptr);
    f_.ClearUpdateData();
    f_.UnlockUpdateData();
  }
  Canvex& c_;
  ImgFile& f_;
};

void BM_StrokeReplay(benchmark::State& state) {
  namespace fs = std::filesystem;
  const fs::path dir = fs::temp_directory_path() / ("cx_bench_tools_" + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir / "data");
  fs::create_directory_symlink(fs::path(CX_RUN_DIR) / "data" / "tool_dll", dir / "data" / "tool_dll");
  const fs::path old_cwd = fs::current_path();
  fs::current_path(dir);
  {
    Canvex c;
    c.SetStartDirectory(dir.string().c_str());
    ICXTool* tool = nullptr;
    if (!c.Init(".\\config.ini", "bench_tools", ".\\log") || !(tool = c.GetCXToolFromName("Inkstroke"))) {
      state.SkipWithError("no engine or no brush tool");
    } else {
      c.SetSelectTool(tool);
      auto brush = CreateCXEMBrush();
      brush->SetOrgRadius(24);
      brush->SetRadius(24);
      brush->SetHardness(60);
      c.AddBrush(brush);
      c.SetSelectBrush(brush);
      c.SetSelectFGColor(tskPixel32(30, 60, 200, 255));
      const std::vector<_CX_INPUT_DATA> stroke = SyntheticStroke();
      double seconds = 0;
      for (auto _ : state) {
        state.PauseTiming();
        const TskPixel32 paper = tskPixel32(255, 255, 255, 255);
        std::shared_ptr<ImgFile> f = c.CreateNewFile(kSide, kSide, &paper);
        // A window, so every cycle repaints the display image; then the
        // first whole cycle, which is the new document's, not the stroke's.
        const RECT window{0, 0, 1920, 1080};
        f->OnWindowReSize(&window);
        f->SetViewSize(25);  // the whole canvas in the window
        _UPDATE_DATA* whole = f->CreateUpdateData();
        whole->whole_area = true;
        f->PushUpdateData(whole);
        f->LockUpdateData();
        f->Update(nullptr, nullptr);
        f->ClearUpdateData();
        f->UnlockUpdateData();
        const std::string capture_path = (dir / "stroke.cap").string();
        if (!WriteCapture(capture_path, stroke, *f)) {
          state.SkipWithError("the capture file could not be written");
          state.ResumeTiming();
          break;
        }
        CXEventCapture player;
        CycleAfterEachSample target(c, *f);
        state.ResumeTiming();
        const auto t0 = std::chrono::steady_clock::now();
        const bool played = player.PlayCapture(capture_path.c_str(), &target);
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        state.PauseTiming();
        // The replay must have painted: check the stroke's start, middle and end.
        int painted = 0;
        for (size_t i : {size_t{0}, stroke.size() / 2, stroke.size() - 1}) {
          TskPixel32 p{};
          f->GetLayerAtIndex(0)->GetPixel(static_cast<int>(stroke[i].x), static_cast<int>(stroke[i].y), &p);
          painted += p.r == 200;
        }
        if (!played) state.SkipWithError("the capture file was refused");
        if (painted != 3) state.SkipWithError("the stroke left no paint");
        // The display shows the stroke where its middle sample lies.
        const cv::Mat* disp = f->GetDisplayImg();
        cv::Point2d mid(stroke[stroke.size() / 2].x, stroke[stroke.size() / 2].y), wnd;
        f->ConvertPosImgToWnd(&mid, &wnd);
        const cv::Point at(static_cast<int>(wnd.x), static_cast<int>(wnd.y));
        if (!disp || !cv::Rect(0, 0, disp->cols, disp->rows).contains(at) || disp->at<cv::Vec4b>(at)[2] != 200)
          state.SkipWithError("the display image shows no stroke");
        state.counters["history_entries"] = static_cast<double>(f->GetUndoHandleSize());
        c.DeleteImgFile(f);
        state.ResumeTiming();
      }
      state.counters["real_time_fraction"] = seconds / state.iterations() / kSeconds;
    }
    // The tool manager keeps its tools until the process ends.
  }
  fs::current_path(old_cwd);
  fs::remove_all(dir);
}
BENCHMARK(BM_StrokeReplay)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

}  // namespace
