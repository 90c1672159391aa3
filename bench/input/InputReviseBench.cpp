// Smoothing one pen stroke (4096 samples on a wavy path, re-sampled at about
// the sample spacing) with each kind, against the reference of copying the
// same samples into the output vector: the ratio is what smoothing costs
// over handing the raw samples on.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "canvex/IInputRevise.h"

namespace {

std::vector<_CX_INPUT_DATA> Stroke() {
  std::vector<_CX_INPUT_DATA> s;
  for (int i = 0; i < 4096; ++i) {
    const double t = i * 0.01;
    s.push_back({i * 1.5, 200 + 40 * std::sin(t), 0.5 + 0.5 * std::sin(t * 3), 1.0, 1.2, 0.5});
  }
  return s;
}

void Run(benchmark::State& state, IInputRevise& revise) {
  const auto stroke = Stroke();
  revise.m_StepSize = 1.5;
  CXInputPoints out;
  std::size_t points = 0;
  for (auto _ : state) {
    out.clear();
    revise.StartRevise(&stroke[0], nullptr, &out);
    for (std::size_t i = 1; i + 1 < stroke.size(); ++i) revise.NextRevise(&stroke[i], nullptr, &out);
    revise.EndRevise(&stroke.back(), nullptr, &out);
    points = out.size();
    benchmark::DoNotOptimize(out.data());
  }
  state.counters["points"] = static_cast<double>(points);
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(stroke.size()));
}

void BM_ReferenceCopy(benchmark::State& state) {
  const auto stroke = Stroke();
  CXInputPoints out;
  for (auto _ : state) {
    out.clear();
    for (const auto& s : stroke) out.push_back(s);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(stroke.size()));
}

void BM_NoRevise(benchmark::State& state) {
  InputNoRevise r;
  Run(state, r);
}
void BM_MovingAverage8(benchmark::State& state) {
  InputMovingAverageRevise r(8);
  Run(state, r);
}
void BM_Gaussian8(benchmark::State& state) {
  InputGaussianRevise r(8);
  Run(state, r);
}

}  // namespace

BENCHMARK(BM_ReferenceCopy);
BENCHMARK(BM_NoRevise);
BENCHMARK(BM_MovingAverage8);
BENCHMARK(BM_Gaussian8);
