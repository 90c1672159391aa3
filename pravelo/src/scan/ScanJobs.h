#pragma once
// The scanner import's work off the GUI thread: every call into the scanner
// library runs as a BackgroundJob, one after the other from a queue, so a
// slow search or scan never holds the GUI thread. The jobs share one library
// session (used by one job at a time). The GUI queues jobs under a ticket
// (one per import) and hears the answers through the signals below, on the
// GUI thread; an answer carries its job's ticket so an import takes only its
// own.
//
// Cancel(ticket) stops a running job of that ticket (or an older one) at its
// next read from the device and drops the queued ones; End jobs always run,
// so the device is closed and the session ended whatever happened. The GUI
// never waits for a job, except when the object is destroyed (at exit): that
// stops the running job, waits for it and ends the session.
//
// GUI thread only (construction, the calls, destruction, the signals).

#include <atomic>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QObject>
#include <QString>

#include "BackgroundJob.h"
#include "scan/SaneApi.h"
#include "scan/ScanTypes.h"

class SaneSession;

class ScanJobs : public QObject {
  Q_OBJECT
 public:
  ScanJobs();
  ~ScanJobs() override;

  quint64 NewTicket() { return ++m_LastTicket; }

  // Starts the library session of the ticket (ending any older one) and
  // lists the devices.
  void Discover(quint64 ticket, std::shared_ptr<const SaneApi> api);
  void Open(quint64 ticket, std::string device);
  // A preview scans one page only.
  void Scan(quint64 ticket, ScanSettings settings, bool preview);
  // Closes the ticket's device and ends its library session.
  void End(quint64 ticket);
  void Cancel(quint64 ticket);
  // No job is queued or running.
  bool IsIdle() const { return !m_Job.IsRunning() && m_Queue.empty(); }

 signals:
  // error is empty on success.
  void DevicesListed(quint64 ticket, const std::vector<ScanDevice>& devices, const QString& error);
  void DeviceOpened(quint64 ticket, const ScanCaps& caps, const QString& error);
  // share is negative while the page's height is not known.
  void Progress(quint64 ticket, int page, double share);
  void Scanned(quint64 ticket, const ScanOutcome& outcome, bool preview);

 private:
  struct Job {
    quint64 ticket;
    bool always;  // runs even when its ticket was cancelled
    BackgroundJob::Work work;            // on the job's thread
    std::function<void()> deliver;       // on the GUI thread, after the work
  };
  void Enqueue(Job job);
  void Pump();
  void OnFinished();
  void OnProgress(int permille);
  bool IsCancelled(quint64 ticket) const { return ticket <= m_CancelledUpTo; }

  BackgroundJob m_Job;
  std::deque<Job> m_Queue;
  std::optional<Job> m_Current;
  quint64 m_LastTicket = 0;
  quint64 m_CancelledUpTo = 0;
  // Used by the running job only; between jobs by nobody.
  std::unique_ptr<SaneSession> m_Session;
  quint64 m_SessionTicket = 0;
  std::atomic<int> m_Page{0};  // the page the running scan is on
};
