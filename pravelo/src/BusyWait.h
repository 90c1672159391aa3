#pragma once
// Waiting for a BackgroundJob that the painter cannot stop (a file being
// read): the window keeps repainting and its timers keep running, but the
// painter's input is held for the whole wait, as a modal dialog would hold
// it. A wait cursor shows at once; a busy progress dialog with `label`
// (no Cancel) only when the work takes longer than about half a second, so
// quick work flashes nothing.
//
// GUI thread only. Returns once the work function has returned, also when
// the event loop is told to quit meanwhile.

#include <functional>

#include <QString>

#include "BackgroundJob.h"

class QWidget;

// Starts `work` on `job` and waits as above; false, with nothing run, when
// the job is already busy.
bool RunWhileBusy(BackgroundJob& job, BackgroundJob::Work work, QWidget* parent, const QString& label);

// Runs `show` (a message box) now, or just after the wait in progress: shown
// during the wait it would take no answer, the input being held, and the
// wait could not end behind it. GUI thread only.
void ShowWhenNotBusy(std::function<void()> show);
