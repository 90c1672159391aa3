// Block creation and ImgBlt against plain OpenCV copies of the same bytes.
// Compare each case with its "Ref" neighbour of the same run. Split and
// Merge run OpenCV's split and merge of the same pixels (one thread) in
// each iteration and print "vs_opencv", our time over OpenCV's.
#include <benchmark/benchmark.h>

#include <random>
#include <time.h>
#include <vector>

#include "tesselkit/IplImageExt.h"

namespace {

constexpr int kSide = 2048;

cv::Mat Noise(int w, int h, int type, unsigned seed) {
  cv::Mat m(h, w, type);
  cv::RNG rng(seed);
  rng.fill(m, cv::RNG::UNIFORM, cv::Scalar::all(0), cv::Scalar::all(256));
  return m;
}

// Every block of a 2048 x 2048 BGRA image created zero-filled.
void BM_CreateBlocks(benchmark::State& state) {
  for (auto _ : state) {
    IplImageExt img;
    img.Init(kSide, kSide, 8, 4);
    for (int y = 0; y < kSide; y += 128)
      for (int x = 0; x < kSide; x += 128) benchmark::DoNotOptimize(img.CreateBlockFromPos(x, y));
  }
  state.SetBytesProcessed(state.iterations() * int64_t{kSide} * kSide * 4);
}
BENCHMARK(BM_CreateBlocks)->Unit(benchmark::kMillisecond);

// The same number of zero-filled 128 x 128 BGRA cv::Mat.
void BM_CreateBlocksRef(benchmark::State& state) {
  for (auto _ : state) {
    std::vector<cv::Mat> blocks;
    blocks.reserve(256);
    for (int i = 0; i < (kSide / 128) * (kSide / 128); ++i) blocks.emplace_back(128, 128, CV_8UC4, cv::Scalar::all(0));
    benchmark::DoNotOptimize(blocks.data());
  }
  state.SetBytesProcessed(state.iterations() * int64_t{kSide} * kSide * 4);
}
BENCHMARK(BM_CreateBlocksRef)->Unit(benchmark::kMillisecond);

// Lookup-only cost: GetPixel over a filled image.
void BM_GetPixel(benchmark::State& state) {
  IplImageExt img;
  img.Init(512, 512, 8, 4);
  img.RectFillColor(0, 0, 512, 512, TskPixel32{0x80402010});
  for (auto _ : state) {
    uint32_t sum = 0;
    for (int y = 0; y < 512; ++y)
      for (int x = 0; x < 512; ++x) {
        TskPixel32 p;
        img.GetPixel(x, y, &p);
        sum += p.value;
      }
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * 512 * 512);
}
BENCHMARK(BM_GetPixel)->Unit(benchmark::kMillisecond);

// Plain BGRA source into a tiled image at an odd offset (blocks exist).
void BM_ImgBltPlain(benchmark::State& state) {
  const cv::Mat src = Noise(kSide - 64, kSide - 64, CV_8UC4, 1);
  IplImageExt dst;
  dst.Init(kSide, kSide, 8, 4);
  dst.RectFillColor(0, 0, kSide, kSide, TskPixel32{1});
  for (auto _ : state) dst.ImgBlt(37, 21, src.cols, src.rows, &src, 0, 0, IPLEXT_RASTER_CODE_COPY);
  state.SetBytesProcessed(state.iterations() * int64_t{src.cols} * src.rows * 4);
}
BENCHMARK(BM_ImgBltPlain)->Unit(benchmark::kMillisecond);

void BM_ImgBltPlainRef(benchmark::State& state) {
  const cv::Mat src = Noise(kSide - 64, kSide - 64, CV_8UC4, 1);
  cv::Mat dst(kSide, kSide, CV_8UC4, cv::Scalar::all(1));
  for (auto _ : state) src.copyTo(dst(cv::Rect(37, 21, src.cols, src.rows)));
  state.SetBytesProcessed(state.iterations() * int64_t{src.cols} * src.rows * 4);
}
BENCHMARK(BM_ImgBltPlainRef)->Unit(benchmark::kMillisecond);

// Tiled source through a tiled mask (half the bytes set), different phases.
void BM_ImgBltTiledMasked(benchmark::State& state) {
  const cv::Mat content = Noise(kSide, kSide, CV_8UC4, 2);
  cv::Mat mask_plain = Noise(kSide, kSide, CV_8UC1, 3) > 127;
  IplImageExt src, mask, dst;
  src.Init(kSide, kSide, 8, 4);
  src.ImgBlt(0, 0, kSide, kSide, &content, 0, 0, IPLEXT_RASTER_CODE_COPY);
  mask.Init(kSide - 50, kSide - 50, 8, 1);
  mask.ExtendImage(50, 50, IplImageExt::EXTEND_LEFT | IplImageExt::EXTEND_TOP);
  mask.ImgBlt(0, 0, kSide, kSide, &mask_plain, 0, 0, IPLEXT_RASTER_CODE_COPY);
  dst.Init(kSide, kSide, 8, 4);
  dst.RectFillColor(0, 0, kSide, kSide, TskPixel32{1});
  for (auto _ : state)
    dst.ImgBlt(0, 0, kSide, kSide, &src, 0, 0, IPLEXT_RASTER_CODE_MASK_COPY, &mask, 0, 0);
  state.SetBytesProcessed(state.iterations() * int64_t{kSide} * kSide * 4);
}
BENCHMARK(BM_ImgBltTiledMasked)->Unit(benchmark::kMillisecond);

void BM_ImgBltTiledMaskedRef(benchmark::State& state) {
  const cv::Mat src = Noise(kSide, kSide, CV_8UC4, 2);
  const cv::Mat mask = Noise(kSide, kSide, CV_8UC1, 3) > 127;
  cv::Mat dst(kSide, kSide, CV_8UC4, cv::Scalar::all(1));
  for (auto _ : state) src.copyTo(dst, mask);
  state.SetBytesProcessed(state.iterations() * int64_t{kSide} * kSide * 4);
}
BENCHMARK(BM_ImgBltTiledMaskedRef)->Unit(benchmark::kMillisecond);

// Tiled image out to a plain one.
void BM_GetRangeIplImage(benchmark::State& state) {
  const cv::Mat content = Noise(kSide, kSide, CV_8UC4, 4);
  IplImageExt src;
  src.Init(kSide, kSide, 8, 4);
  src.ImgBlt(0, 0, kSide, kSide, &content, 0, 0, IPLEXT_RASTER_CODE_COPY);
  cv::Mat out(kSide, kSide, CV_8UC4);
  for (auto _ : state) src.GetRangeIplImage(&out, 0, 0, kSide, kSide, 0, 0);
  state.SetBytesProcessed(state.iterations() * int64_t{kSide} * kSide * 4);
}
BENCHMARK(BM_GetRangeIplImage)->Unit(benchmark::kMillisecond);

double ThreadSeconds() {
  timespec ts{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

// The whole tiled image into four planes (what a Photoshop save does per
// layer), against cv::split of the same pixels held plain.
void BM_Split(benchmark::State& state) {
  cv::setNumThreads(1);
  const cv::Mat content = Noise(kSide, kSide, CV_8UC4, 5);
  IplImageExt src;
  src.Init(kSide, kSide, 8, 4);
  src.ImgBlt(0, 0, kSide, kSide, &content, 0, 0, IPLEXT_RASTER_CODE_COPY);
  cv::Mat planes[4], ref[4];
  for (int k = 0; k < 4; ++k) planes[k].create(kSide, kSide, CV_8UC1), ref[k].create(kSide, kSide, CV_8UC1);
  // Untimed first calls: every output page is touched before the clock runs.
  src.Split(&planes[0], &planes[1], &planes[2], &planes[3]);
  cv::split(content, ref);
  double ours = 0, theirs = 0;
  for (auto _ : state) {
    double t0 = ThreadSeconds();
    src.Split(&planes[0], &planes[1], &planes[2], &planes[3]);
    benchmark::ClobberMemory();
    ours += ThreadSeconds() - t0;
    t0 = ThreadSeconds();
    cv::split(content, ref);
    benchmark::ClobberMemory();
    theirs += ThreadSeconds() - t0;
  }
  state.counters["vs_opencv"] = theirs > 0 ? ours / theirs : 0;
  state.SetBytesProcessed(state.iterations() * int64_t{kSide} * kSide * 4);
}
BENCHMARK(BM_Split)->Unit(benchmark::kMillisecond);

// Four planes into the whole tiled image (a Photoshop load), against
// cv::merge into a plain image.
void BM_Merge(benchmark::State& state) {
  cv::setNumThreads(1);
  cv::Mat planes[4];
  for (int k = 0; k < 4; ++k) planes[k] = Noise(kSide, kSide, CV_8UC1, 6 + k);
  IplImageExt dst;
  dst.Init(kSide, kSide, 8, 4);
  cv::Mat ref(kSide, kSide, CV_8UC4);
  // Untimed first calls: the blocks and the plain image exist before the clock runs.
  dst.Merge(0, 0, kSide, kSide, &planes[0], &planes[1], &planes[2], &planes[3]);
  cv::merge(planes, 4, ref);
  double ours = 0, theirs = 0;
  for (auto _ : state) {
    double t0 = ThreadSeconds();
    dst.Merge(0, 0, kSide, kSide, &planes[0], &planes[1], &planes[2], &planes[3]);
    benchmark::ClobberMemory();
    ours += ThreadSeconds() - t0;
    t0 = ThreadSeconds();
    cv::merge(planes, 4, ref);
    benchmark::ClobberMemory();
    theirs += ThreadSeconds() - t0;
  }
  state.counters["vs_opencv"] = theirs > 0 ? ours / theirs : 0;
  state.SetBytesProcessed(state.iterations() * int64_t{kSide} * kSide * 4);
}
BENCHMARK(BM_Merge)->Unit(benchmark::kMillisecond);

}  // namespace
