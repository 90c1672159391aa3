// The GUI benchmarks' main: Qt on its offscreen platform unless the caller
// chose one, then every registered benchmark.
#include <stdlib.h>

#include <QApplication>
#include <benchmark/benchmark.h>

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
