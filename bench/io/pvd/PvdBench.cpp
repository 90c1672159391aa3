// Saving and loading a 4096 x 4096 document of 10 full layers in the native
// format, against the floor: one fwrite of the saved file's own bytes (with
// the same flush and sync the writer does) and one fread of the file. Both
// run in turn in each iteration; "vs_floor" is the format's time over the
// floor's, the rate counts raw pixel bytes. BM_PvdLoadSparse reopens an
// 8000 x 6000 document of 8 layers holding a few strokes each, against the
// same floor; "peak_MB" is how far the resident memory rose during a load.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "support/ProcessMemory.h"
#include "canvex/CXIOPvd.h"
#include "canvex/ImgFile.h"
#include "canvex/ImgLayer.h"
#include "canvex/ImgLayerGroup.h"

namespace {

constexpr int kSide = 4096;
constexpr int kLayers = 10;
constexpr size_t kRawBytes = size_t{kSide} * kSide * 4 * kLayers;

// A painted layer: a soft-edged disc of gradient colour with a noisy stroke
// texture across it, transparent elsewhere.
void PaintLayer(ImgLayer& layer, int k) {
  std::mt19937 rng(k);
  const double cx = kSide * (0.2 + 0.06 * k), cy = kSide * (0.8 - 0.06 * k), radius = kSide * 0.3;
  cv::Mat b(kSide, kSide, CV_8UC1, cv::Scalar(0)), g = b.clone(), r = b.clone(), a = b.clone();
  for (int y = 0; y < kSide; ++y) {
    for (int x = 0; x < kSide; ++x) {
      const double d = std::hypot(x - cx, y - cy);
      if (d > radius) continue;
      const bool stroke = (x / 64 + y / 96 + k) % 5 == 0;
      const uint8_t noise = stroke ? static_cast<uint8_t>(rng() % 8) : 0;
      r.at<uint8_t>(y, x) = static_cast<uint8_t>((x >> 4) + noise);
      g.at<uint8_t>(y, x) = static_cast<uint8_t>((y >> 4) + 16 * k);
      b.at<uint8_t>(y, x) = static_cast<uint8_t>(((x + y) >> 5) + noise);
      a.at<uint8_t>(y, x) = d > radius - 24 ? static_cast<uint8_t>(255 * (radius - d) / 24) : 255;
    }
  }
  layer.Merge(0, 0, kSide, kSide, &b, &g, &r, &a);
}

struct Fixture {
  std::string dir;
  std::shared_ptr<ImgFile> doc;

  Fixture() {
    dir = (std::filesystem::temp_directory_path() / ("cx_bench_pvd_" + std::to_string(getpid()))).string();
    std::filesystem::create_directories(dir);
    doc = CreateCXImgFile();
    doc->Init(cv::Size(kSide, kSide));
    for (int k = 0; k < kLayers; ++k) {
      auto layer = CreateCXImgLayer(doc);
      const RECT rc{0, 0, kSide, kSide};
      layer->Init(&rc);
      PaintLayer(*layer, k);
      doc->AddLayer(std::static_pointer_cast<IImgLayer>(layer));
      doc->SetSelectLayer(layer);
    }
    CXIOPvd_SaveAsImgFile(File("doc.pvd").c_str(), doc);
  }
  ~Fixture() { std::filesystem::remove_all(dir); }
  std::string File(const char* name) const { return dir + "/" + name; }
};

Fixture& Get() {
  static Fixture f;
  return f;
}

void Rate(benchmark::State& state) {
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(kRawBytes));
}

double Seconds(std::chrono::steady_clock::time_point t0) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

std::vector<char> FileBytes(const std::string& path) {
  std::vector<char> bytes(std::filesystem::file_size(path));
  FILE* fp = std::fopen(path.c_str(), "rb");
  const bool ok = fp && std::fread(bytes.data(), 1, bytes.size(), fp) == bytes.size();
  if (fp) std::fclose(fp);
  if (!ok) bytes.clear();
  return bytes;
}

// The floor of a save: the file's bytes written in one piece, flushed and synced.
bool WriteFloor(const std::string& path, const std::vector<char>& bytes) {
  FILE* fp = std::fopen(path.c_str(), "wb");
  if (!fp) return false;
  const bool ok =
      std::fwrite(bytes.data(), 1, bytes.size(), fp) == bytes.size() && std::fflush(fp) == 0 && fsync(fileno(fp)) == 0;
  return std::fclose(fp) == 0 && ok;
}

// The floor of a load: the file read in one piece.
bool ReadFloor(const std::string& path, std::vector<char>* into) {
  FILE* fp = std::fopen(path.c_str(), "rb");
  if (!fp) return false;
  const bool ok = std::fread(into->data(), 1, into->size(), fp) == into->size();
  std::fclose(fp);
  return ok;
}

void BM_PvdSave(benchmark::State& state) {
  Fixture& f = Get();
  const std::vector<char> bytes = FileBytes(f.File("doc.pvd"));
  double save = 0, floor = 0;
  for (auto _ : state) {
    auto t0 = std::chrono::steady_clock::now();
    if (!CXIOPvd_SaveAsImgFile(f.File("save.pvd").c_str(), f.doc)) state.SkipWithError("save failed");
    save += Seconds(t0);
    t0 = std::chrono::steady_clock::now();
    if (!WriteFloor(f.File("floor.bin"), bytes)) state.SkipWithError("floor write failed");
    floor += Seconds(t0);
  }
  state.counters["file_MB"] = std::filesystem::file_size(f.File("save.pvd")) / 1e6;
  state.counters["vs_floor"] = floor > 0 ? save / floor : 0;
  Rate(state);
}

void BM_PvdLoad(benchmark::State& state) {
  Fixture& f = Get();
  std::vector<char> into(std::filesystem::file_size(f.File("doc.pvd")));
  double load = 0, floor = 0;
  for (auto _ : state) {
    auto t0 = std::chrono::steady_clock::now();
    auto doc = CreateCXImgFile();
    if (!CXIOPvd_LoadImgFile(f.File("doc.pvd").c_str(), doc)) state.SkipWithError("load failed");
    benchmark::DoNotOptimize(doc.get());
    doc.reset();
    load += Seconds(t0);
    t0 = std::chrono::steady_clock::now();
    if (!ReadFloor(f.File("doc.pvd"), &into)) state.SkipWithError("floor read failed");
    benchmark::DoNotOptimize(into.data());
    floor += Seconds(t0);
  }
  state.counters["vs_floor"] = floor > 0 ? load / floor : 0;
  Rate(state);
}

constexpr int kSparseWidth = 8000, kSparseHeight = 6000, kSparseLayers = 8;

// Three short strokes of opaque dabs per layer, placed apart, so that the
// written part of a layer spans most of the canvas while nearly all of it
// stays empty.
void PaintStrokes(ImgLayer& layer, int k) {
  std::mt19937 rng(100 + k);
  for (int s = 0; s < 3; ++s) {
    const int x0 = static_cast<int>(rng() % (kSparseWidth - 800)), y0 = static_cast<int>(rng() % (kSparseHeight - 800));
    const TskPixel32 c = tskPixel32(static_cast<uint8_t>(rng()), static_cast<uint8_t>(rng()),
                                    static_cast<uint8_t>(rng()), 255);
    for (int d = 0; d < 40; ++d) layer.RectFillColor(x0 + d * 15, y0 + d * 10, 24, 24, &c);
  }
}

struct SparseFixture {
  std::string dir;
  SparseFixture() {
    dir = (std::filesystem::temp_directory_path() / ("cx_bench_pvd_sparse_" + std::to_string(getpid()))).string();
    std::filesystem::create_directories(dir);
    auto doc = CreateCXImgFile();
    doc->Init(cv::Size(kSparseWidth, kSparseHeight));
    for (int k = 0; k < kSparseLayers; ++k) {
      auto layer = CreateCXImgLayer(doc);
      const RECT rc{0, 0, kSparseWidth, kSparseHeight};
      layer->Init(&rc);
      PaintStrokes(*layer, k);
      doc->AddLayer(std::static_pointer_cast<IImgLayer>(layer));
      doc->SetSelectLayer(layer);
    }
    CXIOPvd_SaveAsImgFile(File().c_str(), doc);
  }
  ~SparseFixture() { std::filesystem::remove_all(dir); }
  std::string File() const { return dir + "/sparse.pvd"; }
};

using bench_support::ResetPeak;
using bench_support::StatusMB;

void BM_PvdLoadSparse(benchmark::State& state) {
  static SparseFixture f;
  std::vector<char> into(std::filesystem::file_size(f.File()));
  double load = 0, floor = 0, peak = 0;
  for (auto _ : state) {
    ResetPeak();
    const double resident = StatusMB("VmRSS");
    auto t0 = std::chrono::steady_clock::now();
    auto doc = CreateCXImgFile();
    if (!CXIOPvd_LoadImgFile(f.File().c_str(), doc)) state.SkipWithError("load failed");
    benchmark::DoNotOptimize(doc.get());
    peak = std::max(peak, StatusMB("VmHWM") - resident);
    doc.reset();
    load += Seconds(t0);
    t0 = std::chrono::steady_clock::now();
    if (!ReadFloor(f.File(), &into)) state.SkipWithError("floor read failed");
    benchmark::DoNotOptimize(into.data());
    floor += Seconds(t0);
  }
  state.counters["file_MB"] = static_cast<double>(into.size()) / 1e6;
  state.counters["peak_MB"] = peak;
  state.counters["vs_floor"] = floor > 0 ? load / floor : 0;
}

BENCHMARK(BM_PvdSave)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_PvdLoad)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_PvdLoadSparse)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
