// PackBits rows of a painting-like channel (flat areas, soft gradients,
// noisy strokes) and of pure noise, against memcpy of the same bytes: the
// copy of the rows runs in each iteration too, both timed in the thread's
// CPU time; "vs_memcpy" is the codec's time over the copy's ("ratio" is the
// packed size over the raw size).
#include <benchmark/benchmark.h>

#include <cstring>
#include <time.h>
#include <random>
#include <vector>

#include "canvex/PackBits.h"

namespace {

constexpr int kRow = 4000;
constexpr int kRows = 256;

std::vector<char> Channel(bool noise) {
  std::mt19937 rng(7);
  std::vector<char> out(size_t{kRow} * kRows);
  for (int y = 0; y < kRows; ++y)
    for (int x = 0; x < kRow; ++x) {
      char v;
      if (noise) v = static_cast<char>(rng());
      else if (x < 1200) v = 0;                                   // untouched transparent area
      else if (x < 2600) v = static_cast<char>((x + y) / 9);       // gradient
      else if (x < 3300) v = static_cast<char>(120 + rng() % 6);   // stroke texture
      else v = static_cast<char>(255);                             // opaque fill
      out[size_t{kRow} * y + x] = v;
    }
  return out;
}

double ThreadSeconds() {
  timespec ts{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

// The reference of the same run: the rows copied one by one.
double CopyRows(const std::vector<char>& src, std::vector<char>& out) {
  const double t0 = ThreadSeconds();
  for (int y = 0; y < kRows; ++y) std::memcpy(out.data(), src.data() + size_t{kRow} * y, kRow);
  benchmark::DoNotOptimize(out.data());
  return ThreadSeconds() - t0;
}

void BM_Encode(benchmark::State& state) {
  const std::vector<char> src = Channel(state.range(0) != 0);
  std::vector<char> dst(2 * kRow), copy(kRow);
  size_t packed = 0;
  double ours = 0, floor = 0;
  for (auto _ : state) {
    packed = 0;
    const double t0 = ThreadSeconds();
    for (int y = 0; y < kRows; ++y) {
      unsigned short n;
      encode_rle(src.data() + size_t{kRow} * y, kRow, dst.data(), &n);
      packed += n;
    }
    benchmark::DoNotOptimize(dst.data());
    ours += ThreadSeconds() - t0;
    floor += CopyRows(src, copy);
  }
  state.counters["ratio"] = static_cast<double>(packed) / src.size();
  state.counters["vs_memcpy"] = floor > 0 ? ours / floor : 0;
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(src.size()));
}
BENCHMARK(BM_Encode)->Arg(0)->Arg(1)->ArgName("noise");

void BM_Decode(benchmark::State& state) {
  const std::vector<char> src = Channel(state.range(0) != 0);
  std::vector<std::vector<char>> rows(kRows);
  for (int y = 0; y < kRows; ++y) {
    rows[y].resize(2 * kRow);
    unsigned short n;
    encode_rle(src.data() + size_t{kRow} * y, kRow, rows[y].data(), &n);
    rows[y].resize(n);
  }
  std::vector<char> out(kRow), copy(kRow);
  double ours = 0, floor = 0;
  for (auto _ : state) {
    const double t0 = ThreadSeconds();
    for (int y = 0; y < kRows; ++y)
      decode_rle(rows[y].data(), static_cast<unsigned>(rows[y].size()), kRow, out.data());
    benchmark::DoNotOptimize(out.data());
    ours += ThreadSeconds() - t0;
    floor += CopyRows(src, copy);
  }
  state.counters["vs_memcpy"] = floor > 0 ? ours / floor : 0;
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(src.size()));
}
BENCHMARK(BM_Decode)->Arg(0)->Arg(1)->ArgName("noise");

// The floor: copying the unpacked bytes row by row.
void BM_MemcpyRef(benchmark::State& state) {
  const std::vector<char> src = Channel(false);
  std::vector<char> out(kRow);
  for (auto _ : state) {
    for (int y = 0; y < kRows; ++y) std::memcpy(out.data(), src.data() + size_t{kRow} * y, kRow);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(src.size()));
}
BENCHMARK(BM_MemcpyRef);

}  // namespace
