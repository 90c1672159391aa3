// Layer composition on a 4096 x 4096 fully populated tiled layer: BltSynth in
// each of the eleven painting modes onto an opaque and a semi-transparent
// tiled destination, a "norm" layer through an alpha-mask layer (the "amsk"
// row: a mask layer paints nothing itself but masks the layer below), and
// BlendSynth "norm" with and without a mask, against pixman's OVER (a8r8g8b8
// onto a8r8g8b8) and a memcpy of the same bytes. The kernels run at the
// level the processor offers or CX_SIMD names (scalar, sse2, avx2).
// Every run starts from the same destination (the reset is not timed). The
// counter vs_pixman is the rate divided by pixman OVER's rate onto the same
// kind of destination, run in turn with it in the same benchmark. The row
// through a mask layer also gives vs_pixman_masked: against pixman OVER
// through an a8r8g8b8 mask whose alphas are the mask layer's mask values (the
// same pixels, reading three images as the masked composition does).
#include <benchmark/benchmark.h>
#include <pixman.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <optional>
#include <random>
#include <vector>

#include <opencv2/core.hpp>

#include "canvex/LayerSynthesizerMG.h"
#include "compositing/MaskedComposition.h"
#include "compositing/MaskedRows.h"
#include "compositing/RowDispatch.h"
#include "tesselkit/IplImageExt.h"

namespace {

constexpr int kSize = 4096;
constexpr double kPixels = double(kSize) * kSize;

const SynthFourCC kModes[12] = {
    SYNTH_FOURCC_NORM, SYNTH_FOURCC_AMSK, SYNTH_FOURCC_MUL,  SYNTH_FOURCC_BURN,
    SYNTH_FOURCC_DARK, SYNTH_FOURCC_DIFF, SYNTH_FOURCC_DODG, SYNTH_FOURCC_HLIT,
    SYNTH_FOURCC_LITE, SYNTH_FOURCC_OVER, SYNTH_FOURCC_SCRN, SYNTH_FOURCC_SLIT,
};
const char* const kModeNames[12] = {"norm", "amsk", "mul", "burn", "dark", "diff",
                                    "dodg", "hLit", "lite", "over", "scrn", "sLit"};

enum DstKind { kOpaque = 0, kSemi = 1 };

// Fills every pixel of a tiled image through its blocks.
void FillTiled(IplImageExt* img, const std::vector<uint32_t>& pixels) {
  for (int y = 0; y < kSize; ++y) {
    for (int x = 0; x < kSize; x += 128) {
      cv::Mat* block = img->CreateBlockFromPos(x, y);
      std::memcpy(block->data + (y & 127) * block->step[0], &pixels[size_t(y) * kSize + x], 512);
    }
  }
}

struct Data {
  std::vector<uint32_t> src, dst[2], src_premul, dst_premul[2], mask_values;
  IplImageExt layer, pristine[2];
  cv::Mat mask;

  Data() {
    std::mt19937 rng(2024);
    const size_t n = size_t(kSize) * kSize;
    src.resize(n);
    for (auto& p : dst) p.resize(n);
    // A painted layer: every alpha from 0 to 255; destinations opaque, or
    // with every alpha from 1 to 254.
    for (size_t i = 0; i < n; ++i) {
      src[i] = static_cast<uint32_t>(rng());
      dst[kOpaque][i] = static_cast<uint32_t>(rng()) | 0xFF000000u;
      dst[kSemi][i] = (static_cast<uint32_t>(rng()) & 0x00FFFFFFu) | ((1 + rng() % 254) << 24);
    }
    src_premul = Premultiplied(src);
    for (int k : {kOpaque, kSemi}) dst_premul[k] = Premultiplied(dst[k]);
    layer.Init(kSize, kSize, 8, 4);
    FillTiled(&layer, src);
    for (int k : {kOpaque, kSemi}) {
      pristine[k].Init(kSize, kSize, 8, 4);
      FillTiled(&pristine[k], dst[k]);
    }
    mask = cv::Mat(kSize, kSize, CV_8UC1);
    cv::randu(mask, 0, 256);
    // The mask layer of the masked row is the opaque destination's image: its
    // mask value is the darkest colour byte; as pixman's mask, that alpha
    // with colours premultiplied by it.
    mask_values.resize(n);
    for (size_t i = 0; i < n; ++i) {
      const uint32_t p = dst[kOpaque][i];
      const uint32_t v = std::min({p & 0xFF, (p >> 8) & 0xFF, (p >> 16) & 0xFF});
      mask_values[i] = v * 0x01010101u;
    }
  }

  static std::vector<uint32_t> Premultiplied(const std::vector<uint32_t>& in) {
    std::vector<uint32_t> out(in.size());
    for (size_t i = 0; i < in.size(); ++i) {
      const uint32_t a = in[i] >> 24;
      uint32_t v = a << 24;
      for (int s : {0, 8, 16}) v |= (((in[i] >> s) & 0xFF) * a / 255) << s;
      out[i] = v;
    }
    return out;
  }
};

Data& TheData() {
  static Data data;
  return data;
}

// Rate in pixels per second from the manual times of the run.
double RateOf(const benchmark::State& state, double seconds) {
  return seconds > 0 ? state.iterations() * kPixels / seconds : 0;
}

template <class Reset, class Work>
double TimedRate(benchmark::State& state, Reset reset, Work work) {
  double total = 0;
  for (auto _ : state) {
    reset();
    const auto t0 = std::chrono::steady_clock::now();
    work();
    const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    state.SetIterationTime(s);
    total += s;
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * kPixels));
  state.counters["MPix/s"] = RateOf(state, total) / 1e6;
  return RateOf(state, total);
}

void BM_PixmanOver(benchmark::State& state) {
  Data& d = TheData();
  const int kind = static_cast<int>(state.range(0));
  std::vector<uint32_t> dst(d.dst_premul[kind].size());
  pixman_image_t* s = pixman_image_create_bits(PIXMAN_a8r8g8b8, kSize, kSize, d.src_premul.data(), kSize * 4);
  pixman_image_t* t = pixman_image_create_bits(PIXMAN_a8r8g8b8, kSize, kSize, dst.data(), kSize * 4);
  TimedRate(
      state, [&] { std::memcpy(dst.data(), d.dst_premul[kind].data(), dst.size() * 4); },
      [&] { pixman_image_composite32(PIXMAN_OP_OVER, s, nullptr, t, 0, 0, 0, 0, 0, 0, kSize, kSize); });
  pixman_image_unref(s);
  pixman_image_unref(t);
  state.counters["vs_pixman"] = 1.0;
  state.SetLabel(kind == kOpaque ? "opaque destination" : "semi-transparent destination");
}

// Runs pixman OVER onto the same kind of destination once per iteration, in
// turn with the measured work, and returns its total time: on a shared
// machine the ratio of the two is steadier than either rate.
// With `masked`, through the mask of the masked row.
struct PixmanTwin {
  PixmanTwin(Data& d, int kind, bool masked = false) : data(d), kind(kind), dst(d.dst_premul[kind].size()) {
    s = pixman_image_create_bits(PIXMAN_a8r8g8b8, kSize, kSize, d.src_premul.data(), kSize * 4);
    t = pixman_image_create_bits(PIXMAN_a8r8g8b8, kSize, kSize, dst.data(), kSize * 4);
    if (masked) m = pixman_image_create_bits(PIXMAN_a8r8g8b8, kSize, kSize, d.mask_values.data(), kSize * 4);
  }
  ~PixmanTwin() {
    pixman_image_unref(s);
    pixman_image_unref(t);
    if (m != nullptr) pixman_image_unref(m);
  }
  void Run() {
    std::memcpy(dst.data(), data.dst_premul[kind].data(), dst.size() * 4);
    const auto t0 = std::chrono::steady_clock::now();
    pixman_image_composite32(PIXMAN_OP_OVER, s, m, t, 0, 0, 0, 0, 0, 0, kSize, kSize);
    seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  }
  Data& data;
  int kind;
  std::vector<uint32_t> dst;
  pixman_image_t* s = nullptr;
  pixman_image_t* t = nullptr;
  pixman_image_t* m = nullptr;
  double seconds = 0;
};

void BM_Memcpy(benchmark::State& state) {
  Data& d = TheData();
  std::vector<uint32_t> dst(d.src.size());
  PixmanTwin pixman(d, kOpaque);
  const double rate = TimedRate(state, [&] { pixman.Run(); },
                                [&] { std::memcpy(dst.data(), d.src.data(), dst.size() * 4); });
  state.counters["vs_pixman"] = rate / RateOf(state, pixman.seconds);
}

void BM_BltSynth(benchmark::State& state) {
  Data& d = TheData();
  const int mode = static_cast<int>(state.range(0)), kind = static_cast<int>(state.range(1));
  const bool masked = kModes[mode] == SYNTH_FOURCC_AMSK;
  IplImageExt dst;
  PixmanTwin pixman(d, kind);
  std::optional<PixmanTwin> pixman_masked;
  if (masked) pixman_masked.emplace(d, kind, true);
  const double rate = TimedRate(
      state,
      [&] {
        pixman.Run();
        if (masked) pixman_masked->Run();
        dst = d.pristine[kind];
      },
      [&] {
        if (masked) {
          cx::compositing::BltSynthMasked(SYNTH_FOURCC_NORM, 1.0, &dst, 0, 0, kSize, kSize, &d.layer,
                                          0, 0, nullptr, 0, 0, {&d.pristine[kOpaque], 0, 0, 1.0});
        } else {
          LayerSynthesizerMG::BltSynth(kModes[mode], 1.0, &dst, 0, 0, kSize, kSize, &d.layer, 0, 0,
                                       nullptr, 0, 0);
        }
      });
  state.counters["vs_pixman"] = rate / RateOf(state, pixman.seconds);
  if (masked) state.counters["vs_pixman_masked"] = rate / RateOf(state, pixman_masked->seconds);
  state.SetLabel(std::string(masked ? "norm through a mask layer" : kModeNames[mode]) +
                 (kind == kOpaque ? " opaque" : " semi"));
}

// An edit applied to a layer whose backup is the destination as it was.
void BM_BlendSynthNorm(benchmark::State& state) {
  Data& d = TheData();
  const bool with_mask = state.range(0) != 0;
  const int kind = static_cast<int>(state.range(1));
  IplImageExt dst;
  PixmanTwin pixman(d, kind);
  const double rate = TimedRate(
      state, [&] { pixman.Run(); dst = d.pristine[kind]; },
      [&] {
        LayerSynthesizerMG::BlendSynth(SYNTH_FOURCC_NORM, 1.0, &dst, 0, 0, kSize, kSize,
                                       &d.pristine[kind], 0, 0, &d.layer, 0, 0,
                                       with_mask ? &d.mask : nullptr, 0, 0);
      });
  state.counters["vs_pixman"] = rate / RateOf(state, pixman.seconds);
  state.SetLabel(std::string(with_mask ? "norm, plain mask" : "norm, no mask") +
                 (kind == kOpaque ? ", opaque" : ", semi"));
}

// One row of 1024 pixels that stays in the first-level cache: the arithmetic
// alone, without the memory traffic of the large images. The layer rows lay
// a source onto the destination; the edit rows apply an edit whose backup is
// the destination as it was, with a quarter of the painted pixels clear.
// pixman OVER lays the same pixels (premultiplied) onto the same kind of row
// in turn, 64 rows each per iteration; vs_pixman is the ratio of the rates.
struct CacheRows {
  static constexpr int kWidth = 1024;
  alignas(32) uint32_t src[kWidth], dst[kWidth], pristine[kWidth];
  std::vector<uint32_t> src_premul, pristine_premul, pixman_dst = std::vector<uint32_t>(kWidth);

  CacheRows(int kind, bool edit) {
    std::mt19937 rng(5);
    for (int i = 0; i < kWidth; ++i) {
      src[i] = static_cast<uint32_t>(rng());
      if (edit && i % 4 == 0) src[i] &= 0x00FFFFFFu;
      pristine[i] = kind == kOpaque ? static_cast<uint32_t>(rng()) | 0xFF000000u
                                    : (static_cast<uint32_t>(rng()) & 0x00FFFFFFu) | ((1 + rng() % 254) << 24);
    }
    src_premul = Data::Premultiplied(std::vector<uint32_t>(src, src + kWidth));
    pristine_premul = Data::Premultiplied(std::vector<uint32_t>(pristine, pristine + kWidth));
  }
};

template <class Work>
double RowSeconds(Work work) {
  const auto t0 = std::chrono::steady_clock::now();
  for (int r = 0; r < 64; ++r) {
    work();
    benchmark::ClobberMemory();
  }
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

void RowInCache(benchmark::State& state, bool edit) {
  const int mode = static_cast<int>(state.range(0)), kind = static_cast<int>(state.range(1));
  static CacheRows* rows_of[2][2] = {};
  CacheRows*& c = rows_of[kind][edit];
  if (c == nullptr) c = new CacheRows(kind, edit);
  const cx::compositing::LayerModeRows* rows = cx::compositing::FindLayerModeRows(kModes[mode]);
  auto* d = reinterpret_cast<uint8_t*>(c->dst);
  const auto* s = reinterpret_cast<const uint8_t*>(c->src);
  pixman_image_t* ps =
      pixman_image_create_bits(PIXMAN_a8r8g8b8, CacheRows::kWidth, 1, c->src_premul.data(), 4 * CacheRows::kWidth);
  pixman_image_t* pd = pixman_image_create_bits(PIXMAN_a8r8g8b8, CacheRows::kWidth, 1, c->pixman_dst.data(),
                                                4 * CacheRows::kWidth);
  double ours = 0, theirs = 0;
  for (auto _ : state) {
    const double seconds = RowSeconds([&] {
      std::memcpy(c->dst, c->pristine, sizeof c->dst);
      if (edit) {
        rows->blend(65535, d, reinterpret_cast<const uint8_t*>(c->pristine), s, nullptr, CacheRows::kWidth);
      } else {
        rows->blt(65535, d, s, nullptr, CacheRows::kWidth);
      }
    });
    theirs += RowSeconds([&] {
      std::memcpy(c->pixman_dst.data(), c->pristine_premul.data(), 4 * CacheRows::kWidth);
      pixman_image_composite32(PIXMAN_OP_OVER, ps, nullptr, pd, 0, 0, 0, 0, 0, 0, CacheRows::kWidth, 1);
    });
    state.SetIterationTime(seconds);
    ours += seconds;
  }
  pixman_image_unref(ps);
  pixman_image_unref(pd);
  state.SetItemsProcessed(state.iterations() * 64 * CacheRows::kWidth);
  state.counters["MPix/s"] = ours > 0 ? state.iterations() * 64.0 * CacheRows::kWidth / ours / 1e6 : 0;
  state.counters["vs_pixman"] = ours > 0 ? theirs / ours : 0;
  state.SetLabel(std::string(kModeNames[mode]) + (kind == kOpaque ? " opaque" : " semi"));
}

// pixman OVER on the same kind of row in cache (premultiplied source), for
// the instruction counts of the two rows side by side.
void BM_PixmanRowInCache(benchmark::State& state) {
  const int kind = static_cast<int>(state.range(0));
  std::mt19937 rng(5);
  std::vector<uint32_t> src(1024), dst(1024), pristine(1024);
  for (int i = 0; i < 1024; ++i) {
    src[i] = static_cast<uint32_t>(rng());
    pristine[i] = kind == kOpaque ? static_cast<uint32_t>(rng()) | 0xFF000000u
                                  : (static_cast<uint32_t>(rng()) & 0x00FFFFFFu) | ((1 + rng() % 254) << 24);
  }
  src = Data::Premultiplied(src);
  pristine = Data::Premultiplied(pristine);
  pixman_image_t* s = pixman_image_create_bits(PIXMAN_a8r8g8b8, 1024, 1, src.data(), 4096);
  pixman_image_t* t = pixman_image_create_bits(PIXMAN_a8r8g8b8, 1024, 1, dst.data(), 4096);
  for (auto _ : state) {
    std::memcpy(dst.data(), pristine.data(), 4096);
    pixman_image_composite32(PIXMAN_OP_OVER, s, nullptr, t, 0, 0, 0, 0, 0, 0, 1024, 1);
    benchmark::ClobberMemory();
  }
  pixman_image_unref(s);
  pixman_image_unref(t);
  state.SetItemsProcessed(state.iterations() * 1024);
  state.SetLabel(kind == kOpaque ? "opaque" : "semi");
}

void BM_BltRowInCache(benchmark::State& state) { RowInCache(state, false); }

// The "norm" row through a mask row (opaque random colours: the mask value is
// the darkest byte) in cache, against pixman OVER through an a8r8g8b8 mask of
// those values: what the masking itself costs in arithmetic.
void BM_MaskedRowInCache(benchmark::State& state) {
  const int kind = static_cast<int>(state.range(0));
  CacheRows c(kind, false);
  std::mt19937 rng(7);
  std::vector<uint32_t> mask(CacheRows::kWidth), mask_values(CacheRows::kWidth);
  for (int i = 0; i < CacheRows::kWidth; ++i) {
    mask[i] = static_cast<uint32_t>(rng()) | 0xFF000000u;
    const uint32_t v = std::min({mask[i] & 0xFF, (mask[i] >> 8) & 0xFF, (mask[i] >> 16) & 0xFF});
    mask_values[i] = v * 0x01010101u;
  }
  const cx::compositing::MaskedBltRowFn row = cx::compositing::FindMaskedBltRow(SYNTH_FOURCC_NORM);
  pixman_image_t* ps =
      pixman_image_create_bits(PIXMAN_a8r8g8b8, CacheRows::kWidth, 1, c.src_premul.data(), 4 * CacheRows::kWidth);
  pixman_image_t* pm =
      pixman_image_create_bits(PIXMAN_a8r8g8b8, CacheRows::kWidth, 1, mask_values.data(), 4 * CacheRows::kWidth);
  pixman_image_t* pd = pixman_image_create_bits(PIXMAN_a8r8g8b8, CacheRows::kWidth, 1, c.pixman_dst.data(),
                                                4 * CacheRows::kWidth);
  double ours = 0, theirs = 0;
  for (auto _ : state) {
    const double seconds = RowSeconds([&] {
      std::memcpy(c.dst, c.pristine, sizeof c.dst);
      row(65535, 65535, reinterpret_cast<uint8_t*>(c.dst), reinterpret_cast<const uint8_t*>(c.src),
          reinterpret_cast<const uint8_t*>(mask.data()), CacheRows::kWidth);
    });
    theirs += RowSeconds([&] {
      std::memcpy(c.pixman_dst.data(), c.pristine_premul.data(), 4 * CacheRows::kWidth);
      pixman_image_composite32(PIXMAN_OP_OVER, ps, pm, pd, 0, 0, 0, 0, 0, 0, CacheRows::kWidth, 1);
    });
    state.SetIterationTime(seconds);
    ours += seconds;
  }
  pixman_image_unref(ps);
  pixman_image_unref(pm);
  pixman_image_unref(pd);
  state.SetItemsProcessed(state.iterations() * 64 * CacheRows::kWidth);
  state.counters["vs_pixman_masked"] = ours > 0 ? theirs / ours : 0;
  state.SetLabel(std::string("norm through a mask row") + (kind == kOpaque ? " opaque" : " semi"));
}
void BM_BlendRowInCache(benchmark::State& state) { RowInCache(state, true); }

}  // namespace

BENCHMARK(BM_BlendRowInCache)->ArgsProduct({{0, 1, 2}, {kOpaque, kSemi}})->UseManualTime();
BENCHMARK(BM_PixmanRowInCache)->Arg(kOpaque)->Arg(kSemi);
// (no "amsk" row: an alpha-mask layer's own row lays nothing)
BENCHMARK(BM_BltRowInCache)
    ->ArgsProduct({{0, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}, {kOpaque, kSemi}})
    ->UseManualTime();
BENCHMARK(BM_MaskedRowInCache)->Arg(kOpaque)->Arg(kSemi)->UseManualTime();
BENCHMARK(BM_PixmanOver)->Arg(kOpaque)->Arg(kSemi)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Memcpy)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BltSynth)
    ->ArgsProduct({benchmark::CreateDenseRange(0, 11, 1), {kOpaque, kSemi}})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BlendSynthNorm)
    ->ArgsProduct({{0, 1}, {kOpaque, kSemi}})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  // The instruction-set level of the kernels (CX_SIMD=scalar|sse2|avx2 forces one).
  benchmark::AddCustomContext("simd", cx::compositing::SimdLevelName(cx::compositing::ActiveSimdLevel()));
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
