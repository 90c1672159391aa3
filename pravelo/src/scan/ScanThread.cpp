/*
 * Runs scanner jobs on a thread of their own. ScanThread's calls go through Post, which queues
 * them to the worker's event loop, so they run there in the order they were made; the worker
 * answers by signals. The worker holds the library session together with the ticket it belongs to,
 * and Open and Scan do nothing for another ticket.
 */
#include "scan/ScanThread.h"

#include <algorithm>

#include "scan/SaneSession.h"

ScanWorker::ScanWorker() = default;
ScanWorker::~ScanWorker() = default;

void ScanWorker::Discover(quint64 ticket, std::shared_ptr<const SaneApi> api) {
  // The library keeps one session per process: an older import's goes first.
  m_Session.reset();
  // Checked only after the reset, so even a cancelled search ends the older session.
  if (IsCancelled(ticket)) return;
  m_Session = std::make_unique<SaneSession>(std::move(api));
  m_SessionTicket = ticket;
  std::vector<ScanDevice> devices;
  std::string error;
  m_Session->ListDevices(&devices, &error);
  emit DevicesListed(ticket, devices, QString::fromStdString(error));
}

void ScanWorker::Open(quint64 ticket, const std::string& device) {
  if (IsCancelled(ticket) || !m_Session || m_SessionTicket != ticket) return;
  ScanCaps caps;
  std::string error;
  if (!m_Session->Open(device, &caps, &error)) caps = ScanCaps();
  emit DeviceOpened(ticket, caps, QString::fromStdString(error));
}

void ScanWorker::Scan(quint64 ticket, const ScanSettings& settings, bool preview) {
  if (IsCancelled(ticket) || !m_Session || m_SessionTicket != ticket) return;
  ScanOutcome outcome = m_Session->Scan(
      settings, preview, [&] { return IsCancelled(ticket); },
      [&](int page, double share) { emit Progress(ticket, page, share); });
  emit Scanned(ticket, outcome, preview);
}

// Does not look at the cancel mark: a cancelled import still has to release its session. A ticket
// whose session was already replaced changes nothing.
void ScanWorker::End(quint64 ticket) {
  if (m_SessionTicket != ticket) return;
  m_Session.reset();
  m_SessionTicket = 0;
}

ScanThread::ScanThread() : m_Worker(new ScanWorker) {
  m_Thread.setObjectName("scanner");
  m_Worker->moveToThread(&m_Thread);
  m_Thread.start();
}

ScanThread::~ScanThread() {
  // The highest ticket there is: a running scan sees itself cancelled, and queued searches, opens
  // and scans return early.
  m_Worker->m_CancelledUpTo.store(~quint64(0));
  // The session ends on the thread that used it, as the last job.
  ScanWorker* worker = m_Worker;
  QThread* thread = &m_Thread;
  QMetaObject::invokeMethod(
      worker,
      [worker, thread] {
        worker->m_Session.reset();
        thread->quit();
      },
      Qt::QueuedConnection);
  m_Thread.wait();
  delete m_Worker;
}

template <typename Job>
void ScanThread::Post(Job job) {
  // Counted before queuing, so IsIdle cannot report true while the job still waits.
  ++m_Pending;
  QMetaObject::invokeMethod(
      m_Worker,
      [this, job = std::move(job)]() mutable {
        job();
        --m_Pending;
      },
      Qt::QueuedConnection);
}

void ScanThread::Discover(quint64 ticket, std::shared_ptr<const SaneApi> api) {
  Post([w = m_Worker, ticket, api = std::move(api)] { w->Discover(ticket, api); });
}

void ScanThread::Open(quint64 ticket, std::string device) {
  Post([w = m_Worker, ticket, device = std::move(device)] { w->Open(ticket, device); });
}

void ScanThread::Scan(quint64 ticket, ScanSettings settings, bool preview) {
  Post([w = m_Worker, ticket, settings = std::move(settings), preview] { w->Scan(ticket, settings, preview); });
}

void ScanThread::End(quint64 ticket) {
  Post([w = m_Worker, ticket] { w->End(ticket); });
}

// Writes the mark directly, since a queued job would wait behind the very scan it should stop. The
// mark only rises: Cancel(3) after Cancel(5) leaves it at 5.
void ScanThread::Cancel(quint64 ticket) {
  quint64 seen = m_Worker->m_CancelledUpTo.load();
  while (seen < ticket && !m_Worker->m_CancelledUpTo.compare_exchange_weak(seen, ticket)) {
  }
}
