// The effect pane and the effect parameter dialog: the tree from the default
// effect list, a double click that runs the Gaussian blur on the active
// document, re-applying on slider release, OK and Cancel against the history
// and the pixels, a run that does nothing without a document, and runs that
// fail part way.

#include <algorithm>
#include <atomic>
#include <functional>
#include <memory>
#include <new>
#include <string>
#include <thread>
#include <vector>

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QImage>
#include <QLabel>
#include <QMenuBar>
#include <QProgressBar>
#include <QPushButton>
#include <QSlider>
#include <QStyle>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <QWheelEvent>

#include "AlertCollector.h"
#include "CanvasView.h"
#include "CanvexUIDoc.h"
#include "ChildFrame.h"
#include "EffectEditDialog.h"
#include "EffectRun.h"
#include "EffectTreePane.h"
#include "GuiFixture.h"
#include "MainFrame.h"
#include "WholeRedraw.h"
#include "canvex/Canvex.h"
#include "canvex/EditLayerHandle.h"
#include "canvex/EditMaskHandle.h"
#include "canvex/EditNode.h"
#include "canvex/FailedOperation.h"
#include "canvex/IEffect.h"
#include "canvex/IImgLayer.h"
#include "canvex/ImgFile.h"
#include "canvex/ImgFileHandleMG.h"
#include "canvex/LogCapture.h"
#include "LayerPixels.h"

namespace {

constexpr const char* kBlurGroup = "ぼかし";
constexpr const char* kBlurName = "ガウシアンフィルター";

// The widget of the dialog whose control id is `id`.
template <class W>
W* Control(QDialog* dialog, int id) {
  for (W* w : dialog->findChildren<W*>()) {
    const QVariant v = w->property("controlId");
    if (v.isValid() && v.toInt() == id) return w;
  }
  return nullptr;
}


// True while the dialog's effect applies itself off the GUI thread.
bool Applying(QDialog* dialog) { return dialog->property("applying").toBool(); }

void SendMouse(QWidget* w, QEvent::Type type, QPoint pos, Qt::MouseButtons held) {
  QMouseEvent ev(type, QPointF(pos), w->mapToGlobal(QPointF(pos)),
                 type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, held, Qt::NoModifier);
  QApplication::sendEvent(w, &ev);
}

int MaxDiff(const cv::Mat& a, const cv::Mat& b) {
  cv::Mat d;
  cv::absdiff(a, b, d);
  double m = 0;
  cv::minMaxLoc(d.reshape(1), nullptr, &m);
  return static_cast<int>(m);
}

class EffectTest : public GuiFixture {
 protected:
  void SetUp() override {
    GuiFixture::SetUp();
    if (HasFatalFailure()) return;
    pane_ = frame_->GetEffectTreeWnd();
    ASSERT_NE(pane_, nullptr);
    pane_->show();
    QCoreApplication::processEvents();
  }
  void TearDown() override {
    modal_timer_.reset();
    file_.reset();
    GuiFixture::TearDown();
  }

  // A white document with an opaque red block in its middle (one history entry).
  void OpenPaintedDocument() {
    ChildFrame* child = NewWhiteDocument(120, 80);
    ASSERT_NE(child, nullptr);
    file_ = child->GetDocument()->GetImgFile();
    view_ = child->GetView();
    PaintBlock(file_, RECT{40, 20, 80, 60}, TskPixel32{0xFFFF0000u});
  }

  // The selected layer's pixels once the drawing thread has caught up.
  cv::Mat Pixels() {
    EXPECT_TRUE(WaitForFrame(view_));
    EXPECT_TRUE(WaitForFrame(view_));
    return CanvasPixelsOf(*file_, *file_->GetSelectLayer().lock());
  }

  QTreeWidgetItem* Item(const QString& text) const {
    const auto found = pane_->Tree()->findItems(text, Qt::MatchExactly | Qt::MatchRecursive);
    return found.isEmpty() ? nullptr : found.front();
  }

  void DoubleClick(QTreeWidgetItem* item) {
    ASSERT_NE(item, nullptr);
    if (item->parent()) item->parent()->setExpanded(true);
    QTreeWidget* tree = pane_->Tree();
    tree->scrollToItem(item);
    // The press, release, double-click and release a real double click makes.
    const QPoint at = tree->visualItemRect(item).center();
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(tree->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseRelease(tree->viewport(), Qt::LeftButton, {}, at);
    modal_timer_.reset();  // the run is over: a dialog that never came is not awaited
  }

  // Calls fn with the effect dialog once it is up; the dialog is cancelled
  // afterwards if fn left it open, so a failed check cannot hang the test.
  void OnEffectDialog(std::function<void(QDialog*)> fn) {
    modal_timer_ = std::make_unique<QTimer>();
    modal_timer_->setInterval(10);
    QTimer* timer = modal_timer_.get();
    QObject::connect(timer, &QTimer::timeout, [timer, fn] {
      auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
      if (dialog == nullptr || dialog->objectName() != "EffectEditDialog") return;
      timer->stop();
      fn(dialog);
      if (dialog->isVisible()) dialog->reject();
    });
    timer->start();
  }

  CEffectTreeWnd* pane_ = nullptr;
  std::shared_ptr<ImgFile> file_;
  CanvasView* view_ = nullptr;
  std::unique_ptr<QTimer> modal_timer_;
};

TEST_F(EffectTest, PaneListsTheEffectGroupsAndIsInTheWindowMenu) {
  const std::vector<EffectTreeGroup> all = engine_->GetEffectTree();
  ASSERT_EQ(all.size(), 6u);  // the default list; only the blur's library is built
  // Groups without an installed effect are not shown.
  std::vector<EffectTreeGroup> groups;
  for (const EffectTreeGroup& g : all) {
    if (!g.effects.empty()) groups.push_back(g);
  }
  ASSERT_LT(groups.size(), all.size());
  QTreeWidget* tree = pane_->Tree();
  ASSERT_EQ(tree->topLevelItemCount(), static_cast<int>(groups.size()));
  for (int g = 0; g < tree->topLevelItemCount(); ++g) {
    QTreeWidgetItem* top = tree->topLevelItem(g);
    EXPECT_EQ(top->text(0).toStdString(), groups[g].name);
    ASSERT_EQ(top->childCount(), static_cast<int>(groups[g].effects.size())) << groups[g].name;
    for (int e = 0; e < top->childCount(); ++e) EXPECT_EQ(top->child(e)->text(0).toStdString(), groups[g].effects[e]);
  }
  QTreeWidgetItem* blur = Item(kBlurName);
  ASSERT_NE(blur, nullptr);
  ASSERT_NE(blur->parent(), nullptr);
  EXPECT_EQ(blur->parent()->text(0), kBlurGroup);

  EXPECT_EQ(pane_->windowTitle(), "エフェクト");
  frame_->FillWindowMenu();
  bool listed = false;
  for (QAction* a : frame_->WindowMenu()->actions()) listed |= a->text() == "エフェクト" && a->isChecked();
  EXPECT_TRUE(listed);
}

TEST_F(EffectTest, DoubleClickRunsTheBlurReappliesOnReleaseAndOkKeepsOneEntry) {
  OpenPaintedDocument();
  file_->SetMaskDrawType(MASK_DRAW_TYPE_TINT);
  const cv::Mat before = Pixels();
  const uint64_t undo_before = file_->GetUndoHandleSize();
  bool shown = false;
  OnEffectDialog([&](QDialog* dialog) {
    shown = true;
    EXPECT_EQ(file_->GetMaskDrawType(), MASK_DRAW_TYPE_OUTLINE);
    EXPECT_EQ(file_->GetUndoHandleSize(), undo_before + 1);
    auto* slider = Control<QSlider>(dialog, 0);
    auto* label = Control<QLabel>(dialog, 4);
    auto* value = Control<QLabel>(dialog, 8);
    ASSERT_TRUE(slider && label && value);
    EXPECT_EQ(label->text(), "適用半径");
    EXPECT_EQ(slider->minimum(), 1);
    EXPECT_EQ(slider->maximum(), 150);
    EXPECT_EQ(slider->value(), 3);
    EXPECT_EQ(value->text(), "3");
    EXPECT_EQ(dialog->windowTitle(), kBlurName);
    // The first blur runs as the dialog opens, off the GUI thread.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !Applying(dialog); }, 5000));
    EXPECT_EQ(dialog->findChild<QProgressBar*>("progress")->value(), 100);

    // The initial radius is applied as the dialog opens.
    cv::Mat first;
    ASSERT_TRUE(QTest::qWaitFor([&] { return MaxDiff(first = Pixels(), before) > 0; }, 5000));
    // Dragging moves the value text only; letting go applies the new radius.
    const QPoint grab = SliderHandleCentre(slider);
    SendMouse(slider, QEvent::MouseButtonPress, grab, Qt::LeftButton);
    SendMouse(slider, QEvent::MouseMove, grab + QPoint(40, 0), Qt::LeftButton);
    ASSERT_GT(slider->value(), 3);
    EXPECT_EQ(value->text(), QString::number(slider->value()));
    EXPECT_EQ(MaxDiff(Pixels(), first), 0);
    SendMouse(slider, QEvent::MouseButtonRelease, grab + QPoint(40, 0), Qt::NoButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return MaxDiff(Pixels(), first) > 0; }, 5000));
    EXPECT_EQ(file_->GetUndoHandleSize(), undo_before + 1);
    dialog->findChild<QPushButton*>("ok")->click();
  });
  DoubleClick(Item(kBlurName));
  EXPECT_TRUE(shown);
  EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
  ASSERT_EQ(file_->GetUndoHandleSize(), undo_before + 1);
  const ImgFileHandle* entry = file_->GetUndoHandleAt(static_cast<int>(undo_before));
  EXPECT_TRUE(QString(entry->m_HandleName).startsWith(kBlurName)) << entry->m_HandleName;
  EXPECT_EQ(file_->GetMaskDrawType(), MASK_DRAW_TYPE_TINT);
  EXPECT_GT(MaxDiff(Pixels(), before), 0);
}

// The dialog over the main window once its first blur is done (under Xvfb
// with the system's Japanese fonts).
TEST_F(EffectTest, ScreenshotOfTheDialog) {
  OpenPaintedDocument();
  bool saved = false;
  OnEffectDialog([&](QDialog* dialog) {
    ASSERT_TRUE(QTest::qWaitFor([&] { return !Applying(dialog); }, 5000));
    saved = SaveScreenshot("effect", "gaussian_blur_dialog", dialog);
    dialog->findChild<QPushButton*>("ok")->click();
  });
  DoubleClick(Item(kBlurName));
  EXPECT_TRUE(saved);
}

TEST_F(EffectTest, CancelLeavesPixelsAndHistoryAsTheyWere) {
  OpenPaintedDocument();
  const cv::Mat before = Pixels();
  const uint64_t undo_before = file_->GetUndoHandleSize();
  // A full history: the blur's step taken back costs no older step.
  file_->SetNumOfHistory(static_cast<unsigned>(undo_before));
  const ImgFileHandle* oldest = file_->GetUndoHandleAt(0);
  const ImgFileHandle* newest = file_->GetUndoHandleAt(static_cast<int>(undo_before) - 1);
  bool shown = false;
  OnEffectDialog([&](QDialog* dialog) {
    shown = true;
    auto* slider = Control<QSlider>(dialog, 0);
    ASSERT_NE(slider, nullptr);
    // A key that moves the slider applies the effect when it is released.
    slider->setFocus();
    QTest::keyClick(slider, Qt::Key_PageUp);
    EXPECT_EQ(slider->value(), 3 + slider->pageStep());
    ASSERT_TRUE(QTest::qWaitFor([&] { return MaxDiff(Pixels(), before) > 0; }, 5000));
    dialog->findChild<QPushButton*>("cancel")->click();
  });
  DoubleClick(Item(kBlurName));
  EXPECT_TRUE(shown);
  EXPECT_EQ(file_->GetUndoHandleSize(), undo_before);
  EXPECT_EQ(file_->GetUndoHandleAt(0), oldest);
  EXPECT_EQ(file_->GetUndoHandleAt(static_cast<int>(undo_before) - 1), newest);
  EXPECT_EQ(file_->GetNumOfHistory(), undo_before);
  const cv::Mat after = Pixels();
  EXPECT_EQ(cv::norm(after, before, cv::NORM_INF), 0.0);
  // The cancelled blur cannot come back with a redo.
  EXPECT_EQ(file_->GetRedoHandleSize(), 0u);
  file_->Redo(1);
  EXPECT_EQ(file_->GetUndoHandleSize(), undo_before);
}

// A saved document: a cancelled blur (its step recorded and taken back)
// leaves it unmodified, so closing it does not ask about work that is not
// there; a blur kept with OK marks it, as every recorded step does.
TEST_F(EffectTest, ACancelledBlurLeavesASavedDocumentUnmodified) {
  OpenPaintedDocument();
  ChildFrame* child = frame_->ChildOf(file_);
  ASSERT_NE(child, nullptr);
  const auto mark_saved = [&] {
    QCoreApplication::processEvents();
    child->GetDocument()->SetModifiedFlag(false);
    child->UpdateTitle();
  };
  for (const char* button : {"cancel", "ok"}) {
    SCOPED_TRACE(button);
    mark_saved();
    bool marked_meanwhile = false;
    OnEffectDialog([&](QDialog* dialog) {
      ASSERT_TRUE(QTest::qWaitFor([&] { return !Applying(dialog); }, 5000));
      marked_meanwhile = child->GetDocument()->IsModified();
      dialog->findChild<QPushButton*>(button)->click();
    });
    DoubleClick(Item(kBlurName));
    EXPECT_TRUE(marked_meanwhile);  // the blur shows on the canvas while the dialog is up
    QTest::qWait(50);               // every post of the run has arrived
    const bool kept = std::string(button) == "ok";
    EXPECT_EQ(child->GetDocument()->IsModified(), kept);
    EXPECT_EQ(child->windowTitle().endsWith('*'), kept);
  }
}

// Steps undone before the blur can still be redone after it was cancelled
// (its own step goes, theirs stay); a blur kept with OK records its step as
// any new step does, and they go.
TEST_F(EffectTest, ACancelledBlurKeepsTheStepsToRedo) {
  OpenPaintedDocument();
  PaintBlock(file_, RECT{5, 5, 30, 30}, TskPixel32{0xFF0000FFu}, "second");
  const cv::Mat with_second = Pixels();
  for (const char* button : {"cancel", "ok"}) {
    SCOPED_TRACE(button);
    file_->Undo(1);
    ASSERT_EQ(file_->GetRedoHandleSize(), 1u);
    const uint64_t undo_before = file_->GetUndoHandleSize();
    OnEffectDialog([&](QDialog* dialog) {
      ASSERT_TRUE(QTest::qWaitFor([&] { return !Applying(dialog); }, 5000));
      dialog->findChild<QPushButton*>(button)->click();
    });
    DoubleClick(Item(kBlurName));
    if (std::string(button) == "ok") {
      EXPECT_EQ(file_->GetUndoHandleSize(), undo_before + 1);
      EXPECT_EQ(file_->GetRedoHandleSize(), 0u);
      break;
    }
    EXPECT_EQ(file_->GetUndoHandleSize(), undo_before);
    ASSERT_EQ(file_->GetRedoHandleSize(), 1u);
    EXPECT_TRUE(QString(file_->GetRedoHandleAt(0)->m_HandleName).startsWith("second"));
    file_->Redo(1);
    EXPECT_EQ(MaxDiff(Pixels(), with_second), 0);
  }
}

// The selection shows as its outline while the dialog is up and as before
// once it closes, on the canvas and not only in the document's setting.
TEST_F(EffectTest, TheCanvasShowsTheSelectionAsBeforeOnceTheDialogCloses) {
  OpenPaintedDocument();
  // A selection of white only, left of the red block: the blur leaves it as it is.
  const RECT box{4, 4, 32, 76};
  auto* select = static_cast<EditMaskHandle*>(file_->CreateImgFileHandle(IFH_EDIT_MASK));
  select->SetHandleName("select");
  ASSERT_TRUE(file_->DoImgFileHandle(select));
  EditNode* node = select->CreateEditNode(&box);
  ASSERT_NE(node, nullptr);
  node->m_OverImg.RectFillMask(box.left - node->m_NodeRect.left, box.top - node->m_NodeRect.top,
                               box.right - box.left, box.bottom - box.top, 255);
  select->PushEditNode(&box);
  select->EndEdit();
  file_->SetMaskDrawType(MASK_DRAW_TYPE_TINT);
  PushWholeRedraw(*file_);
  ASSERT_TRUE(WaitForFrame(view_));
  const QImage tinted = view_->viewport()->grab().toImage();
  for (const char* button : {"cancel", "ok"}) {
    SCOPED_TRACE(button);
    bool outlined = false;
    OnEffectDialog([&](QDialog* dialog) {
      ASSERT_TRUE(QTest::qWaitFor([&] { return !Applying(dialog); }, 5000));
      ASSERT_TRUE(WaitForFrame(view_));
      outlined = view_->viewport()->grab().toImage() != tinted;
      dialog->findChild<QPushButton*>(button)->click();
    });
    DoubleClick(Item(kBlurName));
    EXPECT_TRUE(outlined);
    ASSERT_TRUE(WaitForFrame(view_));
    EXPECT_TRUE(view_->viewport()->grab().toImage() == tinted);
  }
}

TEST_F(EffectTest, WithoutADocumentOrOnAGroupNothingRuns) {
  LogCapture log;
  bool shown = false;
  OnEffectDialog([&](QDialog*) { shown = true; });
  DoubleClick(Item(kBlurName));
  EXPECT_FALSE(shown);
  EXPECT_EQ(engine_->GetActiveFile(), nullptr);

  OpenPaintedDocument();
  const uint64_t undo_before = file_->GetUndoHandleSize();
  OnEffectDialog([&](QDialog*) { shown = true; });
  DoubleClick(Item(kBlurGroup));
  EXPECT_FALSE(shown);
  EXPECT_TRUE(log.Contains(LOG_LEVEL_1, "EffectMG::CreateEffect() return NULL"));
  EXPECT_EQ(file_->GetUndoHandleSize(), undo_before);
}

// An effect that records nothing: three sliders and a counter of its applications.
class CountingEffect : public IEffect {
 public:
  bool Init(std::shared_ptr<ImgFile>) override { return accept; }
  void SetEditDialog(IEffectEditDialog* dialog) override {
    this->dialog = dialog;
    dialog->SetProgRange(0, 10);
    dialog->SetProgStep(4);
    for (int i = 0; i < 3; ++i) dialog->AddTrackbar("p", 0, 100, 10 * i, &values[i]);
  }
  void Edit(std::shared_ptr<ImgFile>) override { ++edits; }
  void End(std::shared_ptr<ImgFile>) override { ++ends; }

  bool accept = true;
  IEffectEditDialog* dialog = nullptr;
  int values[3] = {-1, -1, -1};
  std::atomic<int> edits{0};
  int ends = 0;
};

TEST_F(EffectTest, RowsOfThreeSlidersAndACancelledEffectWithoutAnEntry) {
  OpenPaintedDocument();
  const cv::Mat before = Pixels();
  const uint64_t undo_before = file_->GetUndoHandleSize();
  const ImgFileHandle* newest = file_->GetUndoHandleAt(static_cast<int>(undo_before) - 1);
  CountingEffect fx;
  OnEffectDialog([&](QDialog* dialog) {
    struct Row {
      int slider_id, label_id, value_id, top;
    };
    for (const Row& r : {Row{0, 4, 8, 5}, Row{3, 7, 11, 55}, Row{6, 10, 14, 105}}) {
      auto* slider = Control<QSlider>(dialog, r.slider_id);
      auto* label = Control<QLabel>(dialog, r.label_id);
      auto* value = Control<QLabel>(dialog, r.value_id);
      ASSERT_TRUE(slider && label && value) << r.slider_id;
      EXPECT_EQ(label->geometry(), QRect(5, r.top, 95, 20));
      EXPECT_EQ(value->geometry(), QRect(135, r.top, 50, 20));
      EXPECT_EQ(slider->geometry(), QRect(5, r.top + 20, 190, 20));
      EXPECT_EQ(value->text(), QString::number(r.slider_id / 3 * 10));
    }
    ASSERT_TRUE(QTest::qWaitFor([&] { return !Applying(dialog); }, 5000));
    EXPECT_EQ(fx.edits, 1);
    EXPECT_EQ(fx.values[1], -1);  // not written until the slider moves
    auto* slider = Control<QSlider>(dialog, 3);
    slider->setFocus();
    QTest::keyClick(slider, Qt::Key_End);
    EXPECT_EQ(fx.values[1], 100);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !Applying(dialog) && fx.edits == 2; }, 5000));
    // The progress bar steps by 4 and starts over past its end.
    auto* progress = dialog->findChild<QProgressBar*>("progress");
    fx.dialog->SetProgPos(0);
    std::vector<int> steps;
    for (int i = 0; i < 3; ++i) {
      fx.dialog->ProgStepIt();
      steps.push_back(progress->value());
    }
    EXPECT_EQ(steps, (std::vector<int>{4, 8, 0}));
    dialog->findChild<QPushButton*>("cancel")->click();
  });
  EXPECT_EQ(RunEffectOnDocument(&fx, file_, frame_.get()), EffectRunResult::kCancel);
  EXPECT_EQ(fx.ends, 1);
  // The user's own last step (the red block) is still there.
  EXPECT_EQ(file_->GetUndoHandleSize(), undo_before);
  EXPECT_EQ(file_->GetUndoHandleAt(static_cast<int>(undo_before) - 1), newest);
  EXPECT_EQ(cv::norm(Pixels(), before, cv::NORM_INF), 0.0);

  // An effect that refuses to start gets no dialog and no End.
  CountingEffect refusing;
  refusing.accept = false;
  file_->SetMaskDrawType(MASK_DRAW_TYPE_TINT);
  EXPECT_EQ(RunEffectOnDocument(&refusing, file_, frame_.get()), EffectRunResult::kRefused);
  EXPECT_EQ(refusing.edits + refusing.ends, 0);
  EXPECT_EQ(file_->GetMaskDrawType(), MASK_DRAW_TYPE_TINT);
}

// An effect that works until it is told to stop or let go: it shows how the
// dialog treats an Edit that is still running.
class LongEffect : public IEffect {
 public:
  bool Init(std::shared_ptr<ImgFile>) override { return true; }
  void SetEditDialog(IEffectEditDialog* d) override {
    dialog = d;
    d->SetProgRange(0, 1000);
    d->AddTrackbar("p", 0, 100, 1, &value);
  }
  void Edit(std::shared_ptr<ImgFile>) override {
    seen.push_back(value);  // read once at the start, as an effect does
    started = true;
    int step = 0;
    while (!release) {
      if (dialog->IsStopRequested()) {
        ++stopped;
        return;
      }
      // Still the same value: the slider never writes it during the run.
      if (value != seen.back()) changed_during_run = true;
      dialog->SetProgPos(++step % 1000);
      std::this_thread::yield();
    }
    ++completed;
  }
  void End(std::shared_ptr<ImgFile>) override { ++ends; }

  IEffectEditDialog* dialog = nullptr;
  int value = 1;
  std::vector<int> seen;  // written by the running Edit only, read after it
  std::atomic<bool> started{false}, release{false}, changed_during_run{false};
  std::atomic<int> stopped{0}, completed{0};
  int ends = 0;
};

// While the effect works the window answers: the progress bar moves, Cancel
// ends the dialog as soon as the effect has stopped, and a slider let go
// mid-run stops the run and applies the new value after it.
TEST_F(EffectTest, LongEditsRunOffTheGuiThreadAndStopOnRequest) {
  OpenPaintedDocument();
  LongEffect fx;
  qint64 cancel_ms = -1;
  OnEffectDialog([&](QDialog* dialog) {
    ASSERT_TRUE(QTest::qWaitFor([&] { return fx.started.load(); }, 5000));
    EXPECT_TRUE(Applying(dialog));
    auto* bar = dialog->findChild<QProgressBar*>("progress");
    // The event loop runs: the bar follows the effect.
    const int first = bar->value();
    EXPECT_TRUE(QTest::qWaitFor([&] { return bar->value() != first; }, 5000));

    auto* slider = Control<QSlider>(dialog, 0);
    slider->setFocus();
    QTest::keyClick(slider, Qt::Key_End);
    ASSERT_TRUE(QTest::qWaitFor([&] { return fx.stopped == 1 && Applying(dialog); }, 5000));
    // A second run started with the new value.
    ASSERT_TRUE(QTest::qWaitFor([&] { return fx.value == 100; }, 5000));

    QElapsedTimer clock;
    clock.start();
    dialog->findChild<QPushButton*>("cancel")->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !dialog->isVisible(); }, 5000));
    cancel_ms = clock.elapsed();
  });
  EXPECT_EQ(RunEffectOnDocument(&fx, file_, frame_.get()), EffectRunResult::kCancel);
  EXPECT_EQ(fx.stopped, 2);
  EXPECT_EQ(fx.completed, 0);
  EXPECT_FALSE(fx.changed_during_run);
  EXPECT_EQ(fx.seen, (std::vector<int>{1, 100}));
  EXPECT_EQ(fx.ends, 1);
  // Generous for a loaded machine; the effect stops within one of its steps.
  EXPECT_GE(cancel_ms, 0);
  EXPECT_LT(cancel_ms, 1000);
}

// OK while the effect runs: the dialog ends when the run is done, and the
// slider takes no more input meanwhile, so the value it shows is the one kept.
TEST_F(EffectTest, OkWhileTheEffectRunsWaitsForItsEnd) {
  OpenPaintedDocument();
  LongEffect fx;
  bool ok_was_disabled = false;
  int shown_value = -1;
  OnEffectDialog([&](QDialog* dialog) {
    ASSERT_TRUE(QTest::qWaitFor([&] { return fx.started.load(); }, 5000));
    auto* ok = dialog->findChild<QPushButton*>("ok");
    ok->click();
    // The dialog stays until the effect is done; it is not stopped.
    EXPECT_TRUE(dialog->isVisible());
    ok_was_disabled = !ok->isEnabled();
    auto* slider = Control<QSlider>(dialog, 0);
    QTest::keyClick(slider, Qt::Key_End);
    const QPoint end(slider->width() - 2, slider->height() / 2);
    QTest::mouseClick(slider, Qt::LeftButton, {}, end);
    shown_value = slider->value();
    fx.release = true;
    ASSERT_TRUE(QTest::qWaitFor([&] { return !dialog->isVisible(); }, 5000));
  });
  EXPECT_EQ(RunEffectOnDocument(&fx, file_, frame_.get()), EffectRunResult::kOK);
  EXPECT_TRUE(ok_was_disabled);
  EXPECT_EQ(fx.seen, (std::vector<int>{1}));
  EXPECT_EQ(shown_value, fx.seen.back());
  EXPECT_EQ(fx.value, 1);
  EXPECT_EQ(fx.completed, 1);
  EXPECT_EQ(fx.stopped, 0);
}

// OK given just after a slider change, while the run that the change stopped
// is still ending: the dialog applies the new value before it ends, so what
// is kept is never a stopped run's half-made result.
TEST_F(EffectTest, OkRightAfterASliderChangeKeepsTheResultOfTheNewValue) {
  OpenPaintedDocument();
  LongEffect fx;
  OnEffectDialog([&](QDialog* dialog) {
    ASSERT_TRUE(QTest::qWaitFor([&] { return fx.started.load(); }, 5000));
    auto* slider = Control<QSlider>(dialog, 0);
    slider->setFocus();
    QTest::keyClick(slider, Qt::Key_End);
    dialog->findChild<QPushButton*>("ok")->click();
    // The first run stops; the second starts with the new value.
    ASSERT_TRUE(QTest::qWaitFor([&] { return fx.stopped == 1 && Applying(dialog); }, 5000));
    fx.release = true;
    ASSERT_TRUE(QTest::qWaitFor([&] { return !dialog->isVisible(); }, 5000));
  });
  EXPECT_EQ(RunEffectOnDocument(&fx, file_, frame_.get()), EffectRunResult::kOK);
  EXPECT_EQ(fx.seen, (std::vector<int>{1, 100}));
  EXPECT_EQ(fx.completed, 1);
  EXPECT_EQ(fx.ends, 1);
}

// A turn of the mouse wheel over the slider moves it and applies the value
// it shows, as letting go of a drag does; OK keeps that result.
TEST_F(EffectTest, TheWheelOverTheSliderAppliesItsNewValue) {
  OpenPaintedDocument();
  LongEffect fx;
  fx.release = true;
  int shown_value = -1;
  OnEffectDialog([&](QDialog* dialog) {
    ASSERT_TRUE(QTest::qWaitFor([&] { return fx.completed == 1 && !Applying(dialog); }, 5000));
    auto* slider = Control<QSlider>(dialog, 0);
    const QPointF at(slider->width() / 2.0, slider->height() / 2.0);
    QWheelEvent wheel(at, slider->mapToGlobal(at), QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(slider, &wheel);
    shown_value = slider->value();
    ASSERT_NE(shown_value, 1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return fx.completed == 2 && !Applying(dialog); }, 5000));
    dialog->findChild<QPushButton*>("ok")->click();
  });
  EXPECT_EQ(RunEffectOnDocument(&fx, file_, frame_.get()), EffectRunResult::kOK);
  EXPECT_EQ(fx.seen, (std::vector<int>{1, shown_value}));
}


// Records its entry and blends green over the left half of it, the way a
// filter writes its result, then runs short of memory: in Init, or in the
// Edit that the dialog starts.
class ShortEffect : public IEffect {
 public:
  bool Init(std::shared_ptr<ImgFile> file) override {
    entry = static_cast<EditLayerHandle*>(file->CreateImgFileHandle(IFH_EDIT_LAYER));
    entry->SetHandleName("short");
    file->DoImgFileHandle(entry);
    node = entry->CreateEditNode(&kRect);
    node->m_BltRect = kRect;
    if (short_in_init) Paint();
    return true;
  }
  void SetEditDialog(IEffectEditDialog*) override {}
  void Edit(std::shared_ptr<ImgFile>) override {
    ++edits;
    Paint();
  }
  void End(std::shared_ptr<ImgFile>) override {
    if (entry) entry->EndEdit();
    entry = nullptr;
    ++ends;
  }

  static constexpr RECT kRect{0, 0, 60, 80};
  bool short_in_init = false;
  std::atomic<int> edits{0};
  int ends = 0;

 private:
  void Paint() {
    const TskPixel32 green{0xFF00FF00u};
    node->m_OverImg.RectFillColor(0, 0, kRect.right, kRect.bottom, &green);
    RECT r = kRect;
    entry->PushEditNode(&r);
    if (short_in_init) throw std::bad_alloc();
    CV_Error(cv::Error::StsNoMem, "the test's memory ran short");
  }

  EditLayerHandle* entry = nullptr;
  EditNode* node = nullptr;
};

// An effect that runs short of memory part way is told, and what it had
// recorded and applied goes: the pixels, the newest step and the redo list
// are as before.
TEST_F(EffectTest, EffectThatRunsShortOfMemoryLeavesTheDocumentAsItWas) {
  AlertCollector alerts;
  OpenPaintedDocument();
  const cv::Mat before = Pixels();
  const uint64_t undo_before = file_->GetUndoHandleSize();
  const ImgFileHandle* newest = file_->GetUndoHandleAt(static_cast<int>(undo_before) - 1);
  for (const bool in_init : {true, false}) {
    SCOPED_TRACE(in_init ? "in Init" : "in Edit");
    ShortEffect fx;
    fx.short_in_init = in_init;
    bool shown = false;
    OnEffectDialog([&](QDialog* dialog) {
      shown = true;
      // The failed Edit ends the dialog by itself (here a Cancel would be too late).
      EXPECT_TRUE(QTest::qWaitFor([&] { return !dialog->isVisible(); }, 5000));
    });
    EXPECT_EQ(RunEffectOnDocument(&fx, file_, frame_.get()), EffectRunResult::kFailed);
    modal_timer_.reset();
    // A failed Init shows no dialog; a failed Edit ran from the dialog once.
    if (in_init) {
      EXPECT_FALSE(shown);
    }
    EXPECT_EQ(fx.edits, in_init ? 0 : 1);
    EXPECT_EQ(fx.ends, 1);
    EXPECT_EQ(file_->GetUndoHandleSize(), undo_before);
    EXPECT_EQ(file_->GetUndoHandleAt(static_cast<int>(undo_before) - 1), newest);
    EXPECT_EQ(file_->GetRedoHandleSize(), 0u);
    EXPECT_EQ(cv::norm(Pixels(), before, cv::NORM_INF), 0.0);
    EXPECT_EQ(alerts.Take(), std::vector<std::string>{kNotEnoughMemoryText});
  }
}

}  // namespace
