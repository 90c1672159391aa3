#pragma once
// The program's QApplication. An exception that an event's handler lets out
// (most often memory running short on a canvas too large for the machine)
// would end the program and every open document with it; here it is
// reported to the painter (AlertFailedOperation) and the program goes on.

#include <QApplication>

class GuardedApplication : public QApplication {
 public:
  using QApplication::QApplication;
  bool notify(QObject* receiver, QEvent* event) override;
};
