#include "GuardedApplication.h"

#include <csignal>

#include "canvex/FailedOperation.h"

GuardedApplication::GuardedApplication(int& argc, char** argv) : QApplication(argc, argv) {
  // By default the kernel ends the process, with the painter's work and a
  // temporary file left half written; ignored, the write fails with EFBIG.
  std::signal(SIGXFSZ, SIG_IGN);
}

bool GuardedApplication::notify(QObject* receiver, QEvent* event) {
  try {
    return QApplication::notify(receiver, event);
  } catch (const std::exception& e) {
    AlertFailedOperation(e);
    return false;
  }
}
