#include "PlatformHooks.h"

#include <QApplication>
#include <QCursor>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QThread>
#include <QTimer>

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

}  // namespace

void InstallPlatformHooks(MainFrame* frame) {
  g_Frame = frame;
  platform::SetAlertHook([](const std::string& text) {
    if (QThread::currentThread() == qApp->thread()) {
      ShowAlertBox(text);
    } else {
      // Another thread (a view's drawing job) never waits for the GUI thread:
      // the GUI thread may itself be waiting for that job to end.
      QMetaObject::invokeMethod(qApp, [text] { ShowAlertBox(text); }, Qt::QueuedConnection);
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
  std::string joined;
  for (const std::string& t : texts) joined += (joined.empty() ? "" : "\n\n") + t;
  QTimer::singleShot(0, frame, [frame, joined] {
    QMessageBox::warning(frame, QString(), QString::fromStdString(joined));
  });
}

void RemovePlatformHooks() {
  platform::SetAlertHook({});
  platform::SetPopupMenuHook({});
  platform::SetCursorPosHook({});
  RemoveCommandDialogHook();
  g_Frame = nullptr;
}
