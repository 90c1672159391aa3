#include "BackgroundJob.h"

#include <QMetaObject>

#include "canvex/FailedOperation.h"

BackgroundJob::BackgroundJob(QObject* parent) : QObject(parent) {}

BackgroundJob::~BackgroundJob() {
  RequestStop();
  Wait();
}

bool BackgroundJob::Start(Work work) {
  if (m_Running) return false;
  Wait();  // the previous job's thread has returned; join it
  m_Running = true;
  m_Stop = false;
  const unsigned run = ++m_Run;
  m_Thread = std::thread([this, run, work = std::move(work)] {
    try {
      work(*this);
    } catch (const std::exception& e) {
      // Let out of the thread it would end the program; the job ends as if
      // the work had returned, so its owner goes on.
      AlertFailedOperation(e);
    }
    // Queued: delivered on the GUI thread after every progress posted before.
    // Posted by name: the call record is then made and read inside Qt, whose
    // queue lock orders it (a functor made here would be a heap object handed
    // across threads behind that lock, which ThreadSanitizer cannot see).
    QMetaObject::invokeMethod(this, "DeliverFinished", Qt::QueuedConnection, Q_ARG(unsigned, run));
  });
  return true;
}

void BackgroundJob::Progress(int value) {
  m_Progress = value;
  if (!m_ProgressPosted.exchange(true)) {
    QMetaObject::invokeMethod(this, "DeliverProgress", Qt::QueuedConnection);
  }
}

void BackgroundJob::DeliverProgress() {
  m_ProgressPosted = false;
  if (m_Running) emit progress(m_Progress.load());
}

void BackgroundJob::DeliverFinished(unsigned run) {
  // A run that Wait already ended, or an older one, is not announced.
  if (!m_Running || run != m_Run) return;
  Wait();
  m_Running = false;
  emit finished();
}

void BackgroundJob::Wait() {
  if (m_Thread.joinable()) m_Thread.join();
}

void BackgroundJob::WaitAndForget() {
  Wait();
  m_Running = false;
}
