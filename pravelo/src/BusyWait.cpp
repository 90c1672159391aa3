#include "BusyWait.h"

#include <QApplication>
#include <QEvent>
#include <QEventLoop>
#include <QProgressDialog>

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

}  // namespace

bool RunWhileBusy(BackgroundJob& job, BackgroundJob::Work work, QWidget* parent, const QString& label) {
  if (job.IsRunning()) return false;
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
