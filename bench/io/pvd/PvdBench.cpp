// Saving and loading a 4096 x 4096 document of 10 full layers in the native
// format, against one fwrite (with the same flush and sync the writer does)
// and one fread of the same number of raw pixel bytes: the floor. The
// counters give MB/s of raw pixels; compare the times within one run.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <vector>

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
  std::vector<char> raw;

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
    raw.assign(kRawBytes, 0);
    std::mt19937 rng(1);
    for (size_t i = 0; i < raw.size(); i += 4096) raw[i] = static_cast<char>(rng());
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

void BM_PvdSave(benchmark::State& state) {
  Fixture& f = Get();
  for (auto _ : state) {
    if (!CXIOPvd_SaveAsImgFile(f.File("save.pvd").c_str(), f.doc)) state.SkipWithError("save failed");
  }
  state.counters["file_MB"] = std::filesystem::file_size(f.File("save.pvd")) / 1e6;
  Rate(state);
}

void BM_PvdLoad(benchmark::State& state) {
  Fixture& f = Get();
  for (auto _ : state) {
    auto doc = CreateCXImgFile();
    if (!CXIOPvd_LoadImgFile(f.File("doc.pvd").c_str(), doc)) state.SkipWithError("load failed");
    benchmark::DoNotOptimize(doc.get());
  }
  Rate(state);
}

void BM_RawFwrite(benchmark::State& state) {
  Fixture& f = Get();
  for (auto _ : state) {
    FILE* fp = std::fopen(f.File("raw.bin").c_str(), "wb");
    const bool ok = std::fwrite(f.raw.data(), 1, f.raw.size(), fp) == f.raw.size() && std::fflush(fp) == 0 &&
                    fsync(fileno(fp)) == 0;
    std::fclose(fp);
    if (!ok) state.SkipWithError("fwrite failed");
  }
  Rate(state);
}

void BM_RawFread(benchmark::State& state) {
  Fixture& f = Get();
  {
    FILE* fp = std::fopen(f.File("raw.bin").c_str(), "wb");
    std::fwrite(f.raw.data(), 1, f.raw.size(), fp);
    std::fclose(fp);
  }
  std::vector<char> in(kRawBytes);
  for (auto _ : state) {
    FILE* fp = std::fopen(f.File("raw.bin").c_str(), "rb");
    if (std::fread(in.data(), 1, in.size(), fp) != in.size()) state.SkipWithError("fread failed");
    std::fclose(fp);
  }
  Rate(state);
}

BENCHMARK(BM_PvdSave)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_RawFwrite)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_PvdLoad)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_RawFread)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
