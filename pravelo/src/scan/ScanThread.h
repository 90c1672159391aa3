#pragma once
// The scanner thread: every call into the scanner library runs here, one
// job after the other, so that a slow search or scan never holds the GUI
// thread. The GUI posts jobs under a ticket (one per import) and hears the
// answers through ScanWorker's signals, queued to the GUI thread; an answer
// carries its job's ticket so an import takes only its own.
//
// Cancel(ticket) is honoured between two reads from the device: the job
// stops and says so, later jobs of that ticket (and of older ones) are
// skipped. The GUI never waits for the thread, except when the program
// ends: the destructor cancels everything, ends the library session and
// joins the thread.
//
// ScanThread is made, used and destroyed on the GUI thread. ScanWorker
// lives on the scanner thread; only its signals are for the GUI.

#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include <QMetaType>
#include <QObject>
#include <QString>
#include <QThread>

#include "scan/SaneApi.h"
#include "scan/ScanTypes.h"

class SaneSession;

class ScanWorker : public QObject {
  Q_OBJECT
 public:
  ScanWorker();
  ~ScanWorker() override;

 signals:
  // error is empty on success.
  void DevicesListed(quint64 ticket, std::vector<ScanDevice> devices, QString error);
  void DeviceOpened(quint64 ticket, ScanCaps caps, QString error);
  void Progress(quint64 ticket, int page, double share);
  void Scanned(quint64 ticket, ScanOutcome outcome, bool preview);

 private:
  friend class ScanThread;
  bool IsCancelled(quint64 ticket) const { return ticket <= m_CancelledUpTo.load(); }
  void Discover(quint64 ticket, std::shared_ptr<const SaneApi> api);
  void Open(quint64 ticket, const std::string& device);
  void Scan(quint64 ticket, const ScanSettings& settings, bool preview);
  void End(quint64 ticket);

  std::unique_ptr<SaneSession> m_Session;  // scanner thread only
  quint64 m_SessionTicket = 0;
  std::atomic<quint64> m_CancelledUpTo{0};
};

class ScanThread {
 public:
  ScanThread();
  ~ScanThread();
  ScanThread(const ScanThread&) = delete;
  ScanThread& operator=(const ScanThread&) = delete;

  const ScanWorker* Worker() const { return m_Worker; }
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
  bool IsIdle() const { return m_Pending.load() == 0; }

 private:
  template <typename Job>
  void Post(Job job);

  QThread m_Thread;
  ScanWorker* m_Worker;  // owned; deleted after the thread ended
  quint64 m_LastTicket = 0;
  std::atomic<int> m_Pending{0};
};

Q_DECLARE_METATYPE(std::vector<ScanDevice>)
Q_DECLARE_METATYPE(ScanCaps)
Q_DECLARE_METATYPE(ScanOutcome)
