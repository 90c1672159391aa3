#include "BusyWait.h"

#include <QApplication>
#include <QEvent>
#include <QEventLoop>
#include <QProgressDialog>

#include <utility>
#include <vector>

namespace {

// The shown dialog would only keep input from the other windows; held here,
// the dialog itself cannot be dismissed either. Releases go through, so a
// key or button held when the wait began is not left down.
class HoldInput : public QObject {
 public:
  HoldInput() { qApp->installEventFilter(this); }
  ~HoldInput() override { qApp->removeEventFilter(this); }

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    switch (event->type()) {
      case QEvent::MouseButtonPress:
      case QEvent::MouseButtonDblClick:
      case QEvent::MouseMove:
      case QEvent::KeyPress:
      case QEvent::ShortcutOverride:
      case QEvent::Shortcut:
      case QEvent::Wheel:
      case QEvent::TabletPress:
      case QEvent::TabletMove:
      case QEvent::TouchBegin:
      case QEvent::TouchUpdate:
      case QEvent::ContextMenu:
      case QEvent::DragEnter:
      case QEvent::DragMove:
      case QEvent::Drop:
      // A window closed now (the main window's close button, say) would
      // quit or close documents with the work half done.
      case QEvent::Close:
        event->ignore();
        return true;
      default:
        return false;
    }
  }
};

// The waits in progress (GUI thread only) and what is to show after them.
int g_Waits = 0;
std::vector<std::function<void()>> g_AfterWaits;

// Counts a wait while it runs; the last one to end posts what came meanwhile,
// so it shows once the caller has finished with the wait's result.
class WaitCount {
 public:
  WaitCount() { ++g_Waits; }
  ~WaitCount() {
    if (--g_Waits > 0) return;
    for (std::function<void()>& show : std::exchange(g_AfterWaits, {})) {
      QMetaObject::invokeMethod(qApp, std::move(show), Qt::QueuedConnection);
    }
  }
  WaitCount(const WaitCount&) = delete;
  WaitCount& operator=(const WaitCount&) = delete;
};

}  // namespace

void ShowWhenNotBusy(std::function<void()> show) {
  if (g_Waits > 0) {
    g_AfterWaits.push_back(std::move(show));
  } else {
    show();
  }
}

bool RunWhileBusy(BackgroundJob& job, BackgroundJob::Work work, QWidget* parent, const QString& label) {
  if (job.IsRunning()) return false;
  WaitCount counted;
  HoldInput hold;
  QApplication::setOverrideCursor(Qt::WaitCursor);
  QEventLoop loop;
  QObject::connect(&job, &BackgroundJob::finished, &loop, &QEventLoop::quit);
  // Range 0..0: the bar moves without telling how far the work is. The
  // dialog shows itself once the minimum duration has passed.
  QProgressDialog dialog(label, QString(), 0, 0, parent);
  dialog.setWindowModality(Qt::ApplicationModal);
  dialog.setCancelButton(nullptr);
  dialog.setMinimumDuration(500);
  dialog.setValue(0);  // the minimum duration counts from here
  job.Start(std::move(work));
  // Not delivered before exec: `finished` is queued to this thread.
  loop.exec();
  // Ended early only when the application quits: the work's captures live
  // until it has returned.
  job.WaitAndForget();
  QApplication::restoreOverrideCursor();
  return true;
}
