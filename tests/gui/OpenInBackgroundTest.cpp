// Opening a file reads it off the GUI thread: the window keeps running its
// events while the painter's input, a second open and a close wait for the
// end; the document comes as before, and a refused file still says why in
// one box. The reader is held on its thread through the frame's hook, so
// each test sees the wait as long as it needs.

#include <atomic>
#include <chrono>
#include <cstring>
#include <thread>

#include <QApplication>
#include <QCursor>
#include <QDropEvent>
#include <QElapsedTimer>
#include <QMdiArea>
#include <QMessageBox>
#include <QMimeData>
#include <QPointer>
#include <QProgressDialog>
#include <QTest>
#include <QTimer>
#include <QUrl>
#include <opencv2/imgcodecs.hpp>

#include "CanvexUIDoc.h"
#include "ChildFrame.h"
#include "GuiFixture.h"
#include "MainFrame.h"
#include "PlatformHooks.h"
#include "canvex/CXCommandMG.h"
#include "canvex/Canvex.h"
#include "canvex/ICXCommand.h"
#include "platform/Alert.h"

namespace {

// A command that notes the document each of its steps found active.
class NotingCommand : public ICXCommand {
 public:
  NotingCommand() {
    std::strcpy(m_name, "NoteActive");
    std::strcpy(m_display_name, "NoteActive");
  }
  int Run(Canvex* c, void*) override {
    seen.push_back(c->GetActiveFile());
    return 0;
  }
  std::vector<std::shared_ptr<ImgFile>> seen;
};

class OpenInBackgroundTest : public GuiFixture {
 protected:
  // The read waits on its thread until released_ (ten seconds at most, so a
  // failing test still ends).
  void HoldReading() {
    frame_->m_BeforeReading = [this] {
      reading_ = true;
      const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(10);
      while (!released_ && std::chrono::steady_clock::now() < give_up) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      }
    };
  }
  std::string Picture(const char* name) {
    const std::string path = dir_.File(name);
    cv::imwrite(path, cv::Mat(48, 64, CV_8UC3, cv::Scalar(0, 0, 255)));
    return path;
  }
  int Windows() const { return static_cast<int>(frame_->MdiArea()->subWindowList().size()); }
  static QProgressDialog* ShownProgress() {
    auto* p = qobject_cast<QProgressDialog*>(QApplication::activeModalWidget());
    return p != nullptr && p->isVisible() ? p : nullptr;
  }

  std::atomic<bool> reading_{false};
  std::atomic<bool> released_{false};
};

TEST_F(OpenInBackgroundTest, TheWindowRunsWhileTheFileIsReadAndNothingElseStartsMeanwhile) {
  const std::string path = Picture("big.png");
  const std::string other = Picture("other.png");
  ChildFrame* before = NewWhiteDocument(20, 20);
  ASSERT_NE(before, nullptr);
  HoldReading();
  int ticks_while_reading = 0;
  bool probed = false;
  int windows_then = -1;
  std::size_t files_then = 0;
  QString label;
  bool wait_cursor = false;
  ChildFrame* second_open = before;
  bool closed = true;
  QTimer probe;
  QObject::connect(&probe, &QTimer::timeout, [&] {
    if (!reading_ || probed) return;
    ++ticks_while_reading;
    // Longer than half a second: the busy dialog names the file.
    QProgressDialog* progress = ShownProgress();
    if (progress == nullptr) return;
    probed = true;
    windows_then = Windows();
    files_then = engine_->GetImgFileCount();
    label = progress->labelText();
    wait_cursor = QApplication::overrideCursor() != nullptr &&
                  QApplication::overrideCursor()->shape() == Qt::WaitCursor;
    // A second open, a dropped file and a close request change nothing.
    second_open = frame_->OpenOrActivate(other);
    QMimeData mime;
    mime.setUrls({QUrl::fromLocalFile(QString::fromStdString(other))});
    QDropEvent drop(QPointF(100, 100), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(frame_.get(), &drop);
    closed = frame_->close();
    released_ = true;
  });
  probe.start(10);
  const int windows = Windows();
  const std::size_t files = engine_->GetImgFileCount();

  ChildFrame* child = frame_->OpenDocumentFile(path);

  probe.stop();
  ASSERT_TRUE(probed) << "no busy dialog while the file was read";
  EXPECT_GT(ticks_while_reading, 10);
  // Nothing of the document was added while it was read.
  EXPECT_EQ(windows_then, windows);
  EXPECT_EQ(files_then, files);
  EXPECT_EQ(label, "big.png");
  EXPECT_TRUE(wait_cursor);
  EXPECT_EQ(second_open, nullptr);
  EXPECT_FALSE(closed);
  EXPECT_TRUE(frame_->isVisible());
  EXPECT_EQ(frame_->ChildWithPath(other), nullptr);
  // Then the document is there as an open always made it.
  ASSERT_NE(child, nullptr);
  EXPECT_EQ(Windows(), windows + 1);
  EXPECT_EQ(frame_->ActiveChild(), child);
  EXPECT_EQ(engine_->GetActiveFile(), child->GetDocument()->GetImgFile());
  EXPECT_EQ(child->GetDocument()->GetPathName(), path);
  EXPECT_FALSE(child->GetDocument()->IsModified());
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
  EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
  // The wait is over: the other file opens now.
  frame_->m_BeforeReading = nullptr;
  EXPECT_NE(frame_->OpenOrActivate(other), nullptr);
}

// A command started meanwhile (by a plug-in's timer, say) is stepped only
// once the opened document is the active one, as if it had started after.
TEST_F(OpenInBackgroundTest, NoCommandStepsWhileTheFileIsRead) {
  const std::string path = Picture("big.png");
  ASSERT_NE(NewWhiteDocument(20, 20), nullptr);
  NotingCommand command;
  ASSERT_TRUE(CXCommandMG::AddExtrnCommandToTable(command.GetName(), &command));
  struct Registered {
    ~Registered() { CXCommandMG::RemoveExtrnCommandToTable("NoteActive"); }
  } registered;
  HoldReading();
  int ticks_after_start = -1;
  std::size_t steps_while_reading = 0;
  QTimer probe;
  QObject::connect(&probe, &QTimer::timeout, [&] {
    if (!reading_ || released_) return;
    if (ticks_after_start < 0) {
      ASSERT_TRUE(engine_->RunCommandAsync("NoteActive", nullptr));
      ticks_after_start = 0;
    } else if (++ticks_after_start == 20) {
      steps_while_reading = command.seen.size();
      released_ = true;
    }
  });
  probe.start(10);
  ChildFrame* child = frame_->OpenDocumentFile(path);
  probe.stop();
  ASSERT_NE(child, nullptr);
  EXPECT_EQ(ticks_after_start, 20);
  EXPECT_EQ(steps_while_reading, 0u);
  ASSERT_EVENTUALLY(engine_->GetRunningCommand() == nullptr);
  ASSERT_EQ(command.seen.size(), 1u);
  EXPECT_EQ(command.seen[0].get(), child->GetDocument()->GetImgFile().get());
}

TEST_F(OpenInBackgroundTest, AQuickOpenShowsNoBusyDialog) {
  const std::string path = Picture("small.png");
  bool shown = false;
  QTimer probe;
  QObject::connect(&probe, &QTimer::timeout, [&] { shown = shown || ShownProgress() != nullptr; });
  probe.start(1);
  ChildFrame* child = frame_->OpenDocumentFile(path);
  probe.stop();
  ASSERT_NE(child, nullptr);
  EXPECT_FALSE(shown);
}

TEST_F(OpenInBackgroundTest, ARefusedFileSaysWhyOnceAfterTheWaitAndOpensNothing) {
  // A Photoshop file whose layer section runs past its end: refused by the
  // format plug-in, loaded on the reading thread.
  const std::vector<uint8_t> cut = {'8', 'B', 'P', 'S', 0, 1, 0, 0, 0, 0, 0, 0, 0, 3, 0, 0, 0, 4,
                                    0, 0, 0, 4, 0, 8, 0, 3, 0, 0, 0, 0, 0, 0, 0, 0, 0x7F, 0xFF, 0xFF, 0xFF};
  const std::string path = dir_.File("cut.psd");
  WriteAllBytes(path, cut);
  InstallPlatformHooks(frame_.get());
  HoldReading();
  bool waited = false;
  QStringList shown;
  QTimer closer;
  QObject::connect(&closer, &QTimer::timeout, [&] {
    if (ShownProgress() != nullptr) {
      waited = true;
      released_ = true;
      return;
    }
    if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
      shown << box->text();
      box->close();
    }
  });
  closer.start(10);
  const int windows = Windows();
  const std::size_t files = engine_->GetImgFileCount();

  EXPECT_EQ(frame_->OpenDocumentFile(path), nullptr);

  // A box raised on the reading thread would come later: give it the time.
  QTest::qWait(200);
  closer.stop();
  RemovePlatformHooks();
  EXPECT_TRUE(waited);
  ASSERT_EQ(shown.size(), 1) << shown.join(" | ").toStdString();
  EXPECT_TRUE(shown[0].contains(QString::fromStdString(path))) << shown[0].toStdString();
  EXPECT_TRUE(shown[0].contains("layer and mask section runs past the end of the file")) << shown[0].toStdString();
  EXPECT_EQ(Windows(), windows);
  EXPECT_EQ(engine_->GetImgFileCount(), files);
}

// An alert raised while the file is read (by a view's drawing job, say) is
// answered as any other. Shown during the wait it could take no answer: the
// input is held, and the busy dialog comes up over it.
TEST_F(OpenInBackgroundTest, AnAlertRaisedWhileTheFileIsReadCanBeAnswered) {
  const std::string path = Picture("big.png");
  InstallPlatformHooks(frame_.get());
  frame_->m_BeforeReading = [] { platform::ShowAlert("描画スレッドからの警告"); };
  int asked = 0;
  bool stuck = false;
  QPointer<QMessageBox> seen;
  QElapsedTimer since;
  QTimer painter;
  QObject::connect(&painter, &QTimer::timeout, [&] {
    for (QWidget* w : QApplication::topLevelWidgets()) {
      auto* box = qobject_cast<QMessageBox*>(w);
      if (box == nullptr || !box->isVisible()) continue;
      if (box != seen) {
        seen = box;
        ++asked;
        since.start();
        QTest::keyClick(box, Qt::Key_Return);
      } else if (since.elapsed() > 2000) {
        stuck = true;  // hidden from here, so that the test ends
        box->hide();
      }
      return;
    }
  });
  painter.start(10);

  ChildFrame* child = frame_->OpenDocumentFile(path);
  ASSERT_EVENTUALLY(asked == 1 && seen.isNull());

  painter.stop();
  RemovePlatformHooks();
  EXPECT_FALSE(stuck) << "the box took no answer";
  EXPECT_NE(child, nullptr);
  EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

}  // namespace
