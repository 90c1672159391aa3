#include "GuardedApplication.h"

#include "canvex/FailedOperation.h"

bool GuardedApplication::notify(QObject* receiver, QEvent* event) {
  try {
    return QApplication::notify(receiver, event);
  } catch (const std::exception& e) {
    AlertFailedOperation(e);
    return false;
  }
}
