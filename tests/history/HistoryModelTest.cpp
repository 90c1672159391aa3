// Randomized sequences of history entries, undo and redo, selection changes
// and update cycles: after every checked action the live document equals a
// reference rebuilt from the entries its history still holds. A failure
// prints its seed and a shortened list of actions.
//
// CX_HISTORY_SEEDS and CX_HISTORY_FIRST_SEED choose the seeds (the soak
// target runs many more than the default).
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "DocTestUtil.h"
#include "HistoryModel.h"
#include "canvex/ImgLayerEventListener.h"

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
void RunSeeds(int default_seeds, int actions, const Runner& runner, bool with_limits = false) {
  const int first = EnvInt("CX_HISTORY_FIRST_SEED", 1);
  const int seeds = EnvInt("CX_HISTORY_SEEDS", default_seeds);
  for (int seed = first; seed < first + seeds; ++seed) {
    const CyclePolicy policy = static_cast<CyclePolicy>(seed % 3);
    std::vector<Action> ran;
    const Outcome o = RunGenerated(static_cast<uint32_t>(seed), actions, policy, false, runner, &ran, with_limits);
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

// Longer sessions in which the history limit changes (down to 0 and back):
// the steps the limit drops stay applied, and undoing to the oldest step
// kept and redoing to the newest give the reference's document at each end.
TEST(HistoryModel, RandomSequencesPastAChangingLimit) { RunSeeds(60, 60, Runner{}, true); }

// A drawing thread that runs update cycles of the live document between the
// checks, as the canvas view does, and is parked while a check reads it.
class DrawingThread {
 public:
  // `start` and `end` run on the test's thread when the live document
  // starts (before the thread does) and before it goes (after the thread
  // has stopped).
  Runner MakeRunner(std::function<void(const std::shared_ptr<ImgFile>&)> start = {},
                    std::function<void(const std::shared_ptr<ImgFile>&)> end = {}) {
    Runner runner;
    runner.live_start = [this, start](const std::shared_ptr<ImgFile>& f) {
      if (start) start(f);
      live_ = f;
      stop_ = paused_ = parked_ = false;
      thread_ = std::thread([this] { Run(); });
    };
    runner.check = [this](bool checking) {
      std::unique_lock<std::mutex> lk(m_);
      paused_ = checking;
      cv_.notify_all();
      if (checking) cv_.wait(lk, [&] { return parked_; });
    };
    runner.live_end = [this, end](const std::shared_ptr<ImgFile>& f) {
      {
        std::lock_guard<std::mutex> lk(m_);
        stop_ = true;
      }
      cv_.notify_all();
      thread_.join();
      live_.reset();
      if (end) end(f);
    };
    return runner;
  }

 private:
  void Run() {
    std::unique_lock<std::mutex> lk(m_);
    for (;;) {
      if (stop_) return;
      if (paused_) {
        parked_ = true;
        cv_.notify_all();
        cv_.wait(lk, [&] { return stop_ || !paused_; });
        parked_ = false;
        continue;
      }
      lk.unlock();
      doctest_util::Cycle(live_);
      std::this_thread::yield();
      lk.lock();
    }
  }

  std::mutex m_;
  std::condition_variable cv_;
  bool paused_ = false, parked_ = false, stop_ = false;
  std::shared_ptr<ImgFile> live_;
  std::thread thread_;
};

// The same while a drawing thread runs update cycles of the live document
// between the checks (run under ThreadSanitizer).
TEST(HistoryModel, RandomSequencesWithTheDrawingThreadCycling) {
  DrawingThread drawing;
  RunSeeds(24, 30, drawing.MakeRunner());
}

// Tells whether another thread can take the locks a listener might ask for
// (the document's tree, mask, image and record locks, and the notifying
// layer's own two) while the listener runs. A lock the notifying thread
// holds keeps the other thread waiting: the event is then named in held().
class LockProbe {
 public:
  ~LockProbe() { JoinAll(); }

  void Check(const std::shared_ptr<ImgFile>& f, const std::shared_ptr<IImgLayer>& layer, const std::string& event) {
    {
      std::lock_guard<std::mutex> g(m_);
      if (!held_.empty()) return;  // one is enough, and each costs a wait
    }
    auto done = std::make_shared<std::promise<void>>();
    std::future<void> ready = done->get_future();
    std::thread probe([f, layer, done] {
      for (unsigned bit : {IMGFILE_LOCK_LAYER, IMGFILE_LOCK_MASK, IMGFILE_LOCK_DRAW_IMG, IMGFILE_LOCK_DRAW_MASK_IMG,
                           IMGFILE_LOCK_DISPLAY_IMG, IMGFILE_LOCK_UPDATE_DATA}) {
        f->ResourceLock(bit);
        f->ResourceUnlock(bit);
      }
      if (layer) {
        for (unsigned bit : {LAYER_LOCK_EDIT_NODE, LAYER_LOCK_UPDATE_DATA}) {
          layer->ResourceLock(bit);
          layer->ResourceUnlock(bit);
        }
      }
      done->set_value();
    });
    // Free locks are taken at once; one the drawing thread holds for a
    // moment is free well within the wait.
    const bool free = ready.wait_for(std::chrono::seconds(10)) == std::future_status::ready;
    std::lock_guard<std::mutex> g(m_);
    ++checks_;
    if (free) {
      probe.join();
    } else {
      held_.push_back(event);
      waiting_.push_back(std::move(probe));  // it ends once the notifier lets go
    }
  }
  void JoinAll() {
    std::vector<std::thread> waiting;
    {
      std::lock_guard<std::mutex> g(m_);
      waiting.swap(waiting_);
    }
    for (std::thread& t : waiting) t.join();
  }
  std::vector<std::string> held() {
    std::lock_guard<std::mutex> g(m_);
    return held_;
  }
  int checks() {
    std::lock_guard<std::mutex> g(m_);
    return checks_;
  }

 private:
  std::mutex m_;
  std::vector<std::string> held_;
  std::vector<std::thread> waiting_;
  int checks_ = 0;
};

// Listens to one layer and probes the locks at each of its events.
class ProbingLayerListener : public ImgLayerEventListener {
 public:
  ProbingLayerListener(LockProbe* probe, std::weak_ptr<ImgFile> file, std::weak_ptr<IImgLayer> layer)
      : probe_(probe), file_(std::move(file)), layer_(std::move(layer)) {}
  void OnUpdateLayer() override { Check("OnUpdateLayer"); }
  void OnPushUpdateData(_UPDATE_DATA*) override { Check("layer OnPushUpdateData"); }
  void OnChangeLayerName(const char*) override { Check("OnChangeLayerName"); }
  void OnChangeLayerOpacity(int) override { Check("OnChangeLayerOpacity"); }
  void OnChangeLayerSynthFourCC(unsigned) override { Check("OnChangeLayerSynthFourCC"); }
  std::weak_ptr<IImgLayer> layer() const { return layer_; }

 private:
  void Check(const char* event) {
    std::shared_ptr<ImgFile> f = file_.lock();
    std::shared_ptr<IImgLayer> l = layer_.lock();
    if (!f || !l) return;
    // What a layers pane asks when told of a change.
    RECT r;
    l->GetLayerRect(&r);
    (void)f->GetLayerSize();
    probe_->Check(f, l, event);
  }
  LockProbe* probe_;
  std::weak_ptr<ImgFile> file_;
  std::weak_ptr<IImgLayer> layer_;
};

// Listens to the document, probes at each event and listens to every layer
// that joins it.
class ProbingDocListener : public ImgFileEventListener {
 public:
  ProbingDocListener(LockProbe* probe, std::shared_ptr<ImgFile> file) : probe_(probe), file_(file) {
    std::shared_ptr<ImgLayerGroup> root = file->GetRootLayerGroup();
    Listen(root);
    for (int i = 0; i <= root->GetMaxLayerIndex(); ++i) Listen(root->GetLayerAtIndex(i));
    file->AddEventListener(this);
  }
  // Stops listening to the document and to every layer still alive.
  void Leave() {
    if (std::shared_ptr<ImgFile> f = file_.lock()) f->DeleteEventListener(this);
    std::lock_guard<std::mutex> g(m_);
    for (auto& l : layers_) {
      if (std::shared_ptr<IImgLayer> layer = l->layer().lock()) layer->DeleteEventListener(l.get());
    }
  }

  void OnAddLayer(std::shared_ptr<IImgLayer> layer, int) override {
    Check("OnAddLayer");
    Listen(layer);
  }
  void OnDeleteLayer(std::shared_ptr<IImgLayer>, int) override { Check("OnDeleteLayer"); }
  void OnChangeLayerLine(int, int) override { Check("OnChangeLayerLine"); }
  void OnChangeSelectLayer(std::weak_ptr<IImgLayer>) override { Check("OnChangeSelectLayer"); }
  void OnUpdateImgFile() override { Check("OnUpdateImgFile"); }
  void OnAddUndoHandle(ImgFileHandle*) override { Check("OnAddUndoHandle"); }
  void OnDeleteOldUndoHandle(int) override { Check("OnDeleteOldUndoHandle"); }
  void OnUndoImgFileHandle(ImgFileHandle*) override { Check("OnUndoImgFileHandle"); }
  void OnRedoImgFileHandle(ImgFileHandle*) override { Check("OnRedoImgFileHandle"); }
  void OnPushUpdateData(_UPDATE_DATA*) override { Check("OnPushUpdateData"); }

 private:
  void Check(const char* event) {
    std::shared_ptr<ImgFile> f = file_.lock();
    if (!f) return;
    // What a layers pane asks when told of a change.
    if (std::shared_ptr<IImgLayer> top = f->GetLayerAtIndex(f->GetLayerSize() - 1)) {
      RECT r;
      top->GetLayerRect(&r);
    }
    probe_->Check(f, nullptr, event);
  }
  void Listen(const std::shared_ptr<IImgLayer>& layer) {
    if (!layer) return;
    std::lock_guard<std::mutex> g(m_);
    for (auto& l : layers_) {
      if (l->layer().lock() == layer) return;
    }
    layers_.push_back(std::make_unique<ProbingLayerListener>(probe_, file_, layer));
    layer->AddEventLilstener(layers_.back().get());
  }
  LockProbe* probe_;
  std::weak_ptr<ImgFile> file_;
  std::mutex m_;
  std::vector<std::unique_ptr<ProbingLayerListener>> layers_;
};

// Listeners of the document and of its layers that ask the document for its
// layers, as the layers pane does, while the drawing thread cycles: each is
// called with none of the locks held that another thread may wait for while
// holding another (run under ThreadSanitizer too).
TEST(HistoryModel, ListenersAreCalledWithNoLockAnotherThreadWaitsFor) {
  LockProbe probe;
  std::vector<std::unique_ptr<ProbingDocListener>> listeners;
  DrawingThread drawing;
  const Runner runner = drawing.MakeRunner(
      [&](const std::shared_ptr<ImgFile>& f) { listeners.push_back(std::make_unique<ProbingDocListener>(&probe, f)); },
      [&](const std::shared_ptr<ImgFile>&) { listeners.back()->Leave(); });
  const int first = EnvInt("CX_HISTORY_FIRST_SEED", 1);
  for (int seed = first; seed < first + 6; ++seed) {
    std::vector<Action> ran;
    const Outcome o = RunGenerated(static_cast<uint32_t>(seed), 30, static_cast<CyclePolicy>(seed % 3), false, runner,
                                   &ran);
    EXPECT_TRUE(o.ok) << "seed " << seed << ": " << o.failure;
  }
  probe.JoinAll();
  EXPECT_GT(probe.checks(), 0);
  const std::vector<std::string> held = probe.held();
  EXPECT_TRUE(held.empty()) << held.size() << " events came with a lock held, the first: " << held.front();
}

}  // namespace
