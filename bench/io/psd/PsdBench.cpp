// Saving and loading a 4096 x 4096 document of 10 layers as a Photoshop
// file (the file layer alone, and through the plug-in into the engine's
// document), against ImageMagick converting the same file (all its layers) to raw
// RGBA in its own process. Compare the times of one run with each other.
// BM_PluginSaveLoad is the row of the table: the plug-in loading the file and
// saving it again, and in the same iteration ImageMagick (held to one thread)
// reading the same file and writing it as a Photoshop file; "vs_imagemagick"
// is our CPU time over ImageMagick's (the row's figure), "vs_imagemagick_wall"
// the same in wall time.

#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstdio>
#include <filesystem>
#include <random>
#include <string>

#include "PsdReader.h"
#include "canvex/ImgFile.h"
#include "canvex/ImgFileIOMG.h"
#include "PsdWriter.h"

namespace {

constexpr int kSide = 4096;
constexpr int kLayers = 10;

// A painted layer: a soft-edged disc of gradient colour with a noisy stroke
// texture across it, transparent elsewhere.
psd::PsdLayerRecord PaintedLayer(int k) {
  psd::PsdLayerRecord rec;
  rec.name = "layer " + std::to_string(k);
  rec.rect = {0, 0, kSide, kSide};
  psd::PsdPlane* planes[4] = {&rec.red, &rec.green, &rec.blue, &rec.alpha};
  for (psd::PsdPlane* p : planes) p->Reset(kSide, kSide, 0);
  std::mt19937 rng(k);
  double cx = kSide * (0.2 + 0.06 * k), cy = kSide * (0.8 - 0.06 * k), radius = kSide * 0.3;
  for (int y = 0; y < kSide; ++y) {
    for (int x = 0; x < kSide; ++x) {
      double d = std::hypot(x - cx, y - cy);
      if (d > radius) continue;
      size_t i = static_cast<size_t>(y) * kSide + x;
      bool stroke = (x / 64 + y / 96 + k) % 5 == 0;
      uint8_t noise = stroke ? static_cast<uint8_t>(rng() % 8) : 0;
      rec.red.data[i] = static_cast<uint8_t>((x >> 4) + noise);
      rec.green.data[i] = static_cast<uint8_t>((y >> 4) + 16 * k);
      rec.blue.data[i] = static_cast<uint8_t>(((x + y) >> 5) + noise);
      rec.alpha.data[i] = d > radius - 24 ? static_cast<uint8_t>(255 * (radius - d) / 24) : 255;
    }
  }
  return rec;
}

struct Fixture {
  std::string dir;
  std::string file;
  psd::PsdDocument doc;
  ~Fixture() {
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
  }
};

Fixture& Shared() {
  static Fixture f = [] {
    Fixture x;
    std::string templ = (std::filesystem::temp_directory_path() / "cx_psd_bench_XXXXXX").string();
    if (!mkdtemp(templ.data())) std::abort();
    x.dir = templ;
    x.file = x.dir + "/doc.psd";
    x.doc.width = x.doc.height = kSide;
    for (int k = 0; k < kLayers; ++k) x.doc.records.push_back(PaintedLayer(k));
    x.doc.merged_red = x.doc.records.back().red;
    x.doc.merged_green = x.doc.records.back().green;
    x.doc.merged_blue = x.doc.records.back().blue;
    x.doc.merged_alpha = x.doc.records.back().alpha;
    if (!psd::WritePsdFile(x.file, x.doc, nullptr)) std::abort();
    // The distribution's policy keeps ImageMagick's pixel cache far below
    // eleven 4096 x 4096 frames; this folder's policy lifts the limits.
    FILE* policy = std::fopen((x.dir + "/policy.xml").c_str(), "w");
    std::fputs(
        "<policymap>\n"
        "  <policy domain=\"resource\" name=\"memory\" value=\"8GiB\"/>\n"
        "  <policy domain=\"resource\" name=\"map\" value=\"8GiB\"/>\n"
        "  <policy domain=\"resource\" name=\"area\" value=\"4GP\"/>\n"
        "  <policy domain=\"resource\" name=\"disk\" value=\"16GiB\"/>\n"
        "</policymap>\n",
        policy);
    std::fclose(policy);
    return x;
  }();
  return f;
}

void UsePlugin() {
  static bool ready = [] {
    ImgFileIOMG::SetStartDir(CX_RUN_DIR);
    return ImgFileIOMG::Init("data/img_file_io_dll");
  }();
  (void)ready;
}

void BM_PsdSave(benchmark::State& state) {
  Fixture& f = Shared();
  std::string out = f.dir + "/saved.psd";
  for (auto _ : state) {
    if (!psd::WritePsdFile(out, f.doc, nullptr)) state.SkipWithError("write failed");
  }
  state.counters["MB"] = static_cast<double>(std::filesystem::file_size(out)) / 1e6;
}
BENCHMARK(BM_PsdSave)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void BM_PsdLoad(benchmark::State& state) {
  Fixture& f = Shared();
  psd::PsdReadOptions options;
  options.merged = psd::PsdMergedImage::kWhenNoLayers;
  for (auto _ : state) {
    psd::PsdDocument doc;
    psd::PsdReadResult result;
    if (!psd::ReadPsdFile(f.file, doc, result, options)) state.SkipWithError("read failed");
    benchmark::DoNotOptimize(doc.records.data());
  }
}
BENCHMARK(BM_PsdLoad)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// The same through the plug-in, as the program does it: the file-format
// manager loads the library, which reads the file and builds the engine's
// layer tree (and, saving, collects it and composes the merged image).
void BM_PluginLoad(benchmark::State& state) {
  Fixture& f = Shared();
  UsePlugin();
  for (auto _ : state) {
    std::shared_ptr<ImgFile> file = ImgFileIOMG::LoadImgFile(f.file.c_str());
    if (!file) state.SkipWithError("load failed");
  }
}
BENCHMARK(BM_PluginLoad)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void BM_PluginSave(benchmark::State& state) {
  Fixture& f = Shared();
  UsePlugin();
  std::shared_ptr<ImgFile> file = ImgFileIOMG::LoadImgFile(f.file.c_str());
  if (!file) {
    state.SkipWithError("load failed");
    return;
  }
  std::string out = f.dir + "/plugin.psd";
  for (auto _ : state) {
    if (!ImgFileIOMG::SaveAsImgFile(out.c_str(), file)) state.SkipWithError("save failed");
  }
}
BENCHMARK(BM_PluginSave)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// CPU seconds of this process (every thread the plug-in might use), and of
// the waited-for child processes.
double CpuSeconds(int who) {
  rusage u{};
  getrusage(who, &u);
  auto s = [](const timeval& t) { return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) * 1e-6; };
  return s(u.ru_utime) + s(u.ru_stime);
}

// Minor page faults (first touches of fresh memory) of this process or of
// the waited-for children.
double MinorFaults(int who) {
  rusage u{};
  getrusage(who, &u);
  return static_cast<double>(u.ru_minflt);
}

void BM_PluginSaveLoad(benchmark::State& state) {
  Fixture& f = Shared();
  UsePlugin();
  const std::string out = f.dir + "/roundtrip.psd";
  const std::string command = "MAGICK_THREAD_LIMIT=1 MAGICK_CONFIGURE_PATH='" + f.dir + "' convert '" + f.file +
                              "' '" + f.dir + "/magick.psd' 2>/dev/null";
  // The row's figure is CPU time (user + system, page faults included) on
  // both sides, measured in the same iteration: this process's against the
  // waited-for ImageMagick child's (the shell around it is a small part), so
  // the machine's other work does not count. Wall time of the same two steps
  // stands beside it.
  using Clock = std::chrono::steady_clock;
  double ours = 0, theirs = 0, ours_wall = 0, theirs_wall = 0, faults = 0;
  for (auto _ : state) {
    double t0 = CpuSeconds(RUSAGE_SELF);
    const double f0 = MinorFaults(RUSAGE_SELF);
    Clock::time_point w0 = Clock::now();
    std::shared_ptr<ImgFile> file = ImgFileIOMG::LoadImgFile(f.file.c_str());
    if (!file || !ImgFileIOMG::SaveAsImgFile(out.c_str(), file)) state.SkipWithError("load or save failed");
    file.reset();
    ours += CpuSeconds(RUSAGE_SELF) - t0;
    faults += MinorFaults(RUSAGE_SELF) - f0;
    ours_wall += std::chrono::duration<double>(Clock::now() - w0).count();
    t0 = CpuSeconds(RUSAGE_CHILDREN);
    w0 = Clock::now();
    if (std::system(command.c_str()) != 0) state.SkipWithError("ImageMagick convert failed");
    theirs += CpuSeconds(RUSAGE_CHILDREN) - t0;
    theirs_wall += std::chrono::duration<double>(Clock::now() - w0).count();
  }
  state.counters["ours_cpu_s"] = ours / static_cast<double>(state.iterations());
  state.counters["magick_cpu_s"] = theirs / static_cast<double>(state.iterations());
  state.counters["ours_page_faults"] = faults / static_cast<double>(state.iterations());
  state.counters["vs_imagemagick"] = theirs > 0 ? ours / theirs : 0;
  state.counters["vs_imagemagick_wall"] = theirs_wall > 0 ? ours_wall / theirs_wall : 0;
}
BENCHMARK(BM_PluginSaveLoad)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);

// The reference: ImageMagick reading every layer of the same file and
// writing them as raw RGBA, as a whole process.
void BM_ImageMagickConvertToRaw(benchmark::State& state) {
  Fixture& f = Shared();
  std::string command = "MAGICK_CONFIGURE_PATH='" + f.dir + "' convert '" + f.file +
                        "' -depth 8 'RGBA:" + f.dir + "/out.rgba' 2>/dev/null";
  for (auto _ : state) {
    if (std::system(command.c_str()) != 0) state.SkipWithError("ImageMagick convert failed");
  }
  std::filesystem::remove(f.dir + "/out.rgba");
}
BENCHMARK(BM_ImageMagickConvertToRaw)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// ImageMagick converting only the merged image ("[0]").
void BM_ImageMagickConvertMergedToRaw(benchmark::State& state) {
  Fixture& f = Shared();
  std::string command = "MAGICK_CONFIGURE_PATH='" + f.dir + "' convert '" + f.file +
                        "[0]' -depth 8 'RGBA:" + f.dir + "/out.rgba' 2>/dev/null";
  for (auto _ : state) {
    if (std::system(command.c_str()) != 0) state.SkipWithError("ImageMagick convert failed");
  }
  std::filesystem::remove(f.dir + "/out.rgba");
}
BENCHMARK(BM_ImageMagickConvertMergedToRaw)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(3);

}  // namespace
