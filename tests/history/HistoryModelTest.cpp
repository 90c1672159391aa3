// Randomized sequences of history entries, undo and redo, selection changes
// and update cycles: after every checked action the live document equals a
// reference rebuilt from the entries its history still holds. A failure
// prints its seed and a shortened list of actions.
//
// CX_HISTORY_SEEDS and CX_HISTORY_FIRST_SEED choose the seeds (the soak
// target runs many more than the default).
#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <thread>

#include "DocTestUtil.h"
#include "HistoryModel.h"

using namespace histmodel;

namespace {

int EnvInt(const char* name, int fallback) {
  const char* v = std::getenv(name);
  return v && *v ? std::atoi(v) : fallback;
}

const char* PolicyName(CyclePolicy p) {
  switch (p) {
    case CyclePolicy::kEachAction: return "cycle and check after each action";
    case CyclePolicy::kBatched: return "cycles where the actions put them, checks every few actions";
    case CyclePolicy::kAtTheEnd: return "no cycle until the check at the end";
  }
  return "?";
}

// Runs the seeds; reports the first failing one, shortened.
void RunSeeds(int default_seeds, int actions, const Runner& runner) {
  const int first = EnvInt("CX_HISTORY_FIRST_SEED", 1);
  const int seeds = EnvInt("CX_HISTORY_SEEDS", default_seeds);
  for (int seed = first; seed < first + seeds; ++seed) {
    const CyclePolicy policy = static_cast<CyclePolicy>(seed % 3);
    std::vector<Action> ran;
    const Outcome o = RunGenerated(static_cast<uint32_t>(seed), actions, policy, false, runner, &ran);
    if (o.ok) continue;
    const std::vector<Action> shortest = Shrink(ran, policy, runner);
    const Outcome again = Run(shortest, policy, runner);
    ADD_FAILURE() << "seed " << seed << " (" << PolicyName(policy) << "): " << o.failure << "\nshortened to "
                  << shortest.size() << " actions, failing " << again.failure << ":\n"
                  << Describe(shortest);
    return;
  }
}

TEST(HistoryModel, RandomSequencesMatchTheReference) { RunSeeds(240, 30, Runner{}); }

// The same while a drawing thread runs update cycles of the live document
// between the checks, as the canvas view does (run under ThreadSanitizer).
TEST(HistoryModel, RandomSequencesWithTheDrawingThreadCycling) {
  std::mutex m;
  std::condition_variable cv;
  bool paused = false, parked = false, stop = false;
  std::shared_ptr<ImgFile> live;
  std::thread drawing;
  Runner runner;
  runner.live_start = [&](const std::shared_ptr<ImgFile>& f) {
    live = f;
    stop = paused = parked = false;
    drawing = std::thread([&] {
      std::unique_lock<std::mutex> lk(m);
      for (;;) {
        if (stop) return;
        if (paused) {
          parked = true;
          cv.notify_all();
          cv.wait(lk, [&] { return stop || !paused; });
          parked = false;
          continue;
        }
        lk.unlock();
        doctest_util::Cycle(live);
        std::this_thread::yield();
        lk.lock();
      }
    });
  };
  runner.check = [&](bool checking) {
    std::unique_lock<std::mutex> lk(m);
    paused = checking;
    cv.notify_all();
    if (checking) cv.wait(lk, [&] { return parked; });
  };
  runner.live_end = [&](const std::shared_ptr<ImgFile>&) {
    {
      std::lock_guard<std::mutex> lk(m);
      stop = true;
    }
    cv.notify_all();
    drawing.join();
    live.reset();
  };
  RunSeeds(24, 30, runner);
}

}  // namespace
