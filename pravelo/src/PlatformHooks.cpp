#include "PlatformHooks.h"

#include <QApplication>
#include <QCursor>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QThread>
#include <QTimer>

#include <mutex>
#include <string>
#include <vector>

#include "AlertDigest.h"
#include "BusyWait.h"
#include "CommandDialogs.h"
#include "MainFrame.h"
#include "platform/Alert.h"
#include "platform/Cursor.h"
#include "platform/PopupMenu.h"

namespace {

QPointer<MainFrame> g_Frame;

void FillMenu(QMenu* menu, const CXMenu& model) {
  for (const CXMenuItem& item : model.items) {
    if (item.separator) {
      menu->addSeparator();
    } else if (item.submenu) {
      FillMenu(menu->addMenu(QString::fromStdString(item.text)), *item.submenu);
    } else {
      QAction* a = menu->addAction(QString::fromStdString(item.text));
      a->setData(item.id);
      a->setEnabled(item.enabled);
      a->setCheckable(item.checked);
      a->setChecked(item.checked);
    }
  }
}

void ShowAlertBox(const std::string& text) {
  ShowWhenNotBusy([text] { QMessageBox::warning(g_Frame, QString(), QString::fromStdString(text)); });
}

// Alerts raised on other threads (a view's drawing job, a file being read)
// wait here for the GUI thread. The texts cross under our own lock and the
// wake-up is posted by name with nothing in it, so nothing made on the
// raising thread is read on the GUI thread behind Qt's queue lock alone.
class AlertMailbox : public QObject {
  Q_OBJECT
 public:
  explicit AlertMailbox(QObject* parent) : QObject(parent) {}

  // Any thread; never waits for the GUI thread, which may itself be waiting
  // for the raising thread to end.
  void Post(const std::string& text) {
    {
      std::lock_guard<std::mutex> g(m_Mutex);
      m_Texts.push_back(text);
    }
    QMetaObject::invokeMethod(this, "ShowPosted", Qt::QueuedConnection);
  }

 private:
  Q_INVOKABLE void ShowPosted() {
    std::vector<std::string> texts;
    {
      std::lock_guard<std::mutex> g(m_Mutex);
      texts.swap(m_Texts);
    }
    for (const std::string& text : texts) ShowAlertBox(text);
  }

  std::mutex m_Mutex;
  std::vector<std::string> m_Texts;
};

AlertMailbox* g_Mailbox = nullptr;  // a child of the application

}  // namespace

void InstallPlatformHooks(MainFrame* frame) {
  g_Frame = frame;
  if (g_Mailbox == nullptr) g_Mailbox = new AlertMailbox(qApp);
  platform::SetAlertHook([](const std::string& text) {
    if (QThread::currentThread() == qApp->thread()) {
      ShowAlertBox(text);
    } else {
      g_Mailbox->Post(text);
    }
  });
  platform::SetPopupMenuHook([](const CXMenu& model, uint32_t flags, int x, int y, HWND) -> uint32_t {
    QMenu menu(g_Frame);
    FillMenu(&menu, model);
    QAction* chosen = menu.exec(QPoint(x, y));
    const uint32_t id = chosen ? chosen->data().toUInt() : 0;
    if (id != 0 && !(flags & TPM_RETURNCMD) && g_Frame) g_Frame->OnCommand(static_cast<int>(id));
    return id;
  });
  platform::SetCursorPosHook([] {
    const QPoint p = QCursor::pos();
    return POINT{p.x(), p.y()};
  });
  InstallCommandDialogHook(frame);
}

void ShowStartupAlerts(MainFrame* frame, std::vector<std::string> texts) {
  if (texts.empty()) return;
  const AlertDigest digest = DigestAlerts(texts, "\n\n");
  QTimer::singleShot(0, frame, [frame, digest] {
    QMessageBox box(QMessageBox::Warning, QString(), QString::fromStdString(digest.shown), QMessageBox::Ok, frame);
    if (digest.more) box.setDetailedText(QString::fromStdString(digest.all));
    box.exec();
  });
}

void RemovePlatformHooks() {
  platform::SetAlertHook({});
  platform::SetPopupMenuHook({});
  platform::SetCursorPosHook({});
  RemoveCommandDialogHook();
  g_Frame = nullptr;
}

#include "PlatformHooks.moc"
