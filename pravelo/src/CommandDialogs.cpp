/*
 * Routes an engine command's request for values to a modal dialog chosen by the command's name,
 * and reports whether the user accepted.
 */
#include "CommandDialogs.h"

#include <cstring>

#include <QApplication>
#include <QPointer>
#include <QThread>
#include <QWidget>

#include "FillDialog.h"
#include "ImageSizeDialog.h"
#include "canvex/CXCommandDialog.h"

namespace {

// Becomes null by itself if the widget is destroyed, so a dialog then opens without a parent.
QPointer<QWidget> g_Owner;

bool ShowCommandDialog(Canvex* engine, const char* name, void* params) {
  if (QThread::currentThread() != qApp->thread()) return false;
  QWidget* owner = QApplication::activeWindow();
  if (owner == nullptr) owner = g_Owner;
  if (std::strcmp(name, "Floodtint") == 0) {
    // The cast is unchecked: params must point to the struct that belongs to the name.
    FillDialog dlg(engine, static_cast<FloodtintParams*>(params), owner);
    return dlg.exec() == QDialog::Accepted;
  }
  if (std::strcmp(name, "Dpiset") == 0) {
    ImageSizeDialog dlg(static_cast<DpisetParams*>(params), owner);
    return dlg.exec() == QDialog::Accepted;
  }
  return false;
}

}  // namespace

void InstallCommandDialogHook(QWidget* owner) {
  g_Owner = owner;
  SetCommandDialogHook(ShowCommandDialog);
}

void RemoveCommandDialogHook() {
  SetCommandDialogHook({});
  g_Owner = nullptr;
}
