#pragma once
// The program's QApplication. An exception that an event's handler lets out
// (most often memory running short on a canvas too large for the machine)
// would end the program and every open document with it; here it is
// reported to the painter (AlertFailedOperation) and the program goes on.
//
// A write past the user's file size limit (ulimit -f) fails like one on a
// full disk instead of ending the program (SIGXFSZ is ignored from the
// start): the save is refused with its message, the documents stay open.

#include <QApplication>

class GuardedApplication : public QApplication {
 public:
  GuardedApplication(int& argc, char** argv);
  bool notify(QObject* receiver, QEvent* event) override;
};
