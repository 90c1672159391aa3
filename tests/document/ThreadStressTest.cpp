// The drawing thread runs update cycles while the GUI thread paints strokes,
// pushes records, flushes its own cycles, undoes, redoes, drops operations
// and changes the view. Meant for ThreadSanitizer (make tsan); the layer must
// end as the same work gives without a drawing thread.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "DocTestUtil.h"

using namespace doctest_util;

namespace {

// What the GUI thread does; returns the layer it painted.
std::shared_ptr<ImgLayer> PaintUndoAndRedo(const std::shared_ptr<ImgFile>& f) {
  auto layer = NewLayer(f, "paint");
  f->AddLayer(layer);
  const RECT canvas{0, 0, 512, 384};
  auto push = [&](EditNode* n, RECT r, bool sub) {
    sub ? layer->PushSubEditNodeQueue(n) : layer->PushAddEditNodeQueue(n);
    layer->PushUpdateData(Rec(layer->CreateUpdateData(), r));
    f->PushUpdateData(Rec(f->CreateUpdateData(), r));
  };
  std::vector<EditNode*> done;
  for (int stroke = 0; stroke < 40; ++stroke) {
    EditNode* n = layer->CreateEditNode(&canvas);
    const TskPixel32 c = tskPixel32(uint8_t(stroke * 5), 100, uint8_t(255 - stroke), 255);
    for (int dab = 0; dab < 12; ++dab) {
      const RECT r{(stroke * 37 + dab * 11) % 480, (stroke * 13 + dab * 7) % 350, 0, 0};
      const RECT d{r.left, r.top, r.left + 24, r.top + 24};
      layer->ResourceLock(LAYER_LOCK_EDIT_NODE);
      n->m_OverImg.RectFillColor(d.left, d.top, 24, 24, &c);
      n->m_BltRect = dab == 0 ? d : RECT{std::min(n->m_BltRect.left, d.left), std::min(n->m_BltRect.top, d.top),
                                         std::max(n->m_BltRect.right, d.right),
                                         std::max(n->m_BltRect.bottom, d.bottom)};
      layer->ResourceUnlock(LAYER_LOCK_EDIT_NODE);
      push(n, d, false);
      if (dab % 4 == 3) std::this_thread::yield();
    }
    Cycle(f);  // the tool's own flush at the end of the stroke
    layer->ResourceLock(LAYER_LOCK_EDIT_NODE);
    n->m_IsFixed = true;
    layer->ResourceUnlock(LAYER_LOCK_EDIT_NODE);
    done.push_back(n);
    if (stroke % 3 == 2) {
      // undo, redo, undo without waiting for a cycle
      push(n, n->m_BltRect, true);
      push(n, n->m_BltRect, false);
      push(n, n->m_BltRect, true);
    }
    if (stroke % 5 == 4) {
      // A new operation clears the redo list: the history applies what the
      // undone node has queued, then drops it.
      push(done.back(), done.back()->m_BltRect, true);
      Cycle(f);
      layer->DestroyEditNode(done.back());
      done.pop_back();
    }
    layer->SetOpacity(stroke % 2 ? 0.8 : 1.0);  // what the composition reads
    layer->SetVisible(stroke % 11 != 10);
    f->SetMaskDrawType(stroke % 2);
    if (stroke % 7 == 0) {
      f->SetSpindial(stroke * 9.0);
      f->SetViewSize(stroke % 2 ? 50 : 100);
      f->PushUpdateData(Rec(f->CreateUpdateData(), RECT{}, true));
    }
  }
  Cycle(f);
  Cycle(f);
  for (EditNode* n : done) layer->DestroyEditNode(n);
  return layer;
}

cv::Mat Pixels(const ImgLayer& l) {
  cv::Mat m(384, 512, CV_8UC4, cv::Scalar::all(0));
  l.GetLayerImage()->GetRangeIplImage(&m, 0, 0, 512, 384, 0, 0);
  return m;
}

struct ThreadedRun {
  cv::Mat want, got;  // the layer without and with a drawing thread
  int cycles = 0;     // cycles the drawing thread ran meanwhile
};

ThreadedRun PaintBesideADrawingThread() {
  ThreadedRun run;
  auto alone = NewDoc(512, 384);
  run.want = Pixels(*PaintUndoAndRedo(alone));

  auto f = NewDoc(512, 384);
  RECT client{0, 0, 320, 240};
  f->OnWindowReSize(&client);
  std::atomic<bool> stop{false};
  std::atomic<int> cycles{0};
  std::thread drawing([&] {
    while (!stop.load()) {
      Cycle(f);
      f->ResourceLock(IMGFILE_LOCK_DISPLAY_IMG);  // "paints" the display image
      volatile uint32_t sink = f->GetDisplayImg()->at<uint32_t>(0, 0);
      (void)sink;
      f->ResourceUnlock(IMGFILE_LOCK_DISPLAY_IMG);
      cycles.fetch_add(1);
    }
  });
  auto layer = PaintUndoAndRedo(f);
  while (cycles.load() < 5) std::this_thread::yield();
  stop.store(true);
  drawing.join();
  Cycle(f);
  run.got = Pixels(*layer);
  run.cycles = cycles.load();
  return run;
}

// Under ThreadSanitizer: every lock the two threads share, with the painting
// laid down whatever the drawing thread does.
TEST(DocumentThreads, CyclesWhilePaintingAndUndoing) {
  const ThreadedRun run = PaintBesideADrawingThread();
  EXPECT_GE(run.cycles, 5);
  EXPECT_GT(cv::countNonZero(run.got.reshape(1)), 0);
}

// Cycles of the drawing thread that start anywhere between two pushes (a
// dab's node and its record, an undo and its redo) change when the work is
// laid, never what the layer ends as.
TEST(DocumentThreads, CyclesWhilePaintingGiveTheLayerOfNoDrawingThread) {
  const ThreadedRun run = PaintBesideADrawingThread();
  EXPECT_EQ(cv::norm(run.got, run.want, cv::NORM_INF), 0.0);
}

}  // namespace

namespace {

// Close, InitCanvasSize and a second cycle wait for a running cycle to end.
TEST(DocumentThreads, RunningCycleHoldsOffCloseResizeAndOtherCycles) {
  auto f = NewDoc(64, 64);
  f->LockUpdateData();  // a cycle is running on this thread
  std::atomic<int> done{0};
  std::thread other([&] {
    f->LockUpdateData();
    f->UnlockUpdateData();
    done.fetch_add(1);
    f->InitCanvasSize(cv::Size(32, 32));
    done.fetch_add(1);
    f->Close();
    done.fetch_add(1);
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_EQ(done.load(), 0);
  EXPECT_EQ(f->GetImgSize(), cv::Size(64, 64));
  RECT r;
  f->Update(nullptr, &r);
  f->ClearUpdateData();
  f->UnlockUpdateData();
  other.join();
  EXPECT_EQ(done.load(), 3);
  EXPECT_FALSE(f->IsInit());
  f->UnlockUpdateData();  // not this thread's cycle: ignored
}

}  // namespace
