// Opening an 8000 x 6000 single-layer picture (PNG, then JPEG) through the
// engine's own open path (Canvex::LoadImgFile: decode, conversion into the
// layer's block image, the document and its history), against cv::imread of
// the same file, run in turn in each iteration on one thread each (OpenCV's
// pool off). "vs_imread" is our time over imread's; "peak_MB" is how far the
// resident memory rose during an open, "imread_peak_MB" the same for imread.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>

#include "support/ProcessMemory.h"
#include "canvex/Canvex.h"
#include "canvex/ImgFile.h"

namespace {

constexpr int kWidth = 8000, kHeight = 6000;

// A picture codecs cannot take a shortcut on: smooth gradients (what a
// painting mostly is) under a fine hash noise.
cv::Mat Picture() {
  cv::Mat img(kHeight, kWidth, CV_8UC3);
  for (int y = 0; y < kHeight; ++y) {
    auto* p = img.ptr<cv::Vec3b>(y);
    for (int x = 0; x < kWidth; ++x) {
      const unsigned h = (static_cast<unsigned>(x) * 73856093u) ^ (static_cast<unsigned>(y) * 19349663u);
      const int n = static_cast<int>((h >> 13) % 9) - 4;
      p[x] = cv::Vec3b(cv::saturate_cast<uchar>(x * 255 / kWidth + n), cv::saturate_cast<uchar>(y * 255 / kHeight + n),
                       cv::saturate_cast<uchar>((x + y) * 255 / (kWidth + kHeight) - n));
    }
  }
  return img;
}

using bench_support::ResetPeak;
using bench_support::StatusMB;

double Seconds(std::chrono::steady_clock::time_point t0) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

// The two files and a started engine in a temporary start directory.
struct Fixture {
  std::filesystem::path dir;
  Canvex engine;

  Fixture() {
    std::string tmpl = (std::filesystem::temp_directory_path() / "cx_bench_codec_open_XXXXXX").string();
    dir = mkdtemp(tmpl.data());
    const cv::Mat img = Picture();
    cv::imwrite(File(".png"), img);
    cv::imwrite(File(".jpg"), img, {cv::IMWRITE_JPEG_QUALITY, 92});
    engine.SetStartDirectory(dir.c_str());
    engine.Init(".\\config.ini", "bench_codec_open", ".\\log");
  }
  ~Fixture() {
    engine.End();
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
  }
  std::string File(const char* ext) const { return (dir / (std::string("picture") + ext)).string(); }
};

Fixture& Get() {
  static Fixture f;
  return f;
}

void Open(benchmark::State& state, const char* ext) {
  cv::setNumThreads(1);
  Fixture& f = Get();
  const std::string path = f.File(ext);
  double ours = 0, reference = 0, peak = 0, reference_peak = 0;
  for (auto _ : state) {
    ResetPeak();
    double resident = StatusMB("VmRSS");
    auto t0 = std::chrono::steady_clock::now();
    std::shared_ptr<ImgFile> doc = f.engine.LoadImgFile(path.c_str());
    if (!doc || doc->GetImgSize() != cv::Size(kWidth, kHeight)) state.SkipWithError("open failed");
    ours += Seconds(t0);
    peak = std::max(peak, StatusMB("VmHWM") - resident);
    f.engine.DeleteImgFile(doc);
    doc.reset();

    ResetPeak();
    resident = StatusMB("VmRSS");
    t0 = std::chrono::steady_clock::now();
    cv::Mat img = cv::imread(path, cv::IMREAD_UNCHANGED);
    if (img.empty()) state.SkipWithError("imread failed");
    benchmark::DoNotOptimize(img.data);
    reference += Seconds(t0);
    reference_peak = std::max(reference_peak, StatusMB("VmHWM") - resident);
  }
  state.counters["file_MB"] = static_cast<double>(std::filesystem::file_size(path)) / 1e6;
  state.counters["peak_MB"] = peak;
  state.counters["imread_peak_MB"] = reference_peak;
  state.counters["vs_imread"] = reference > 0 ? ours / reference : 0;
}

void BM_OpenPng(benchmark::State& state) { Open(state, ".png"); }
void BM_OpenJpeg(benchmark::State& state) { Open(state, ".jpg"); }

BENCHMARK(BM_OpenPng)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_OpenJpeg)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
