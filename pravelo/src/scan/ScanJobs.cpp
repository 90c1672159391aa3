/*
 * Runs the scanner work one job at a time in the background and sends the answers as signals. A
 * job has a work part, which uses m_Session, and a deliver part, which OnFinished calls once the
 * work is over. Since jobs do not overlap, m_Session and m_SessionTicket need no lock between
 * them. Tickets tie jobs and the session to one import.
 */
#include "scan/ScanJobs.h"

#include <algorithm>

#include "scan/SaneSession.h"

ScanJobs::ScanJobs() {
  connect(&m_Job, &BackgroundJob::finished, this, &ScanJobs::OnFinished);
  connect(&m_Job, &BackgroundJob::progress, this, &ScanJobs::OnProgress);
}

ScanJobs::~ScanJobs() {
  // Emptied first, so that the end of the running job cannot start another one.
  m_Queue.clear();
  m_Job.RequestStop();
  m_Job.WaitAndForget();
  // No job runs any more: the session ends here.
  m_Session.reset();
}

void ScanJobs::Enqueue(Job job) {
  m_Queue.push_back(std::move(job));
  Pump();
}

void ScanJobs::Pump() {
  // A loop, because a cancelled job is skipped and the next one must then be looked at.
  while (!m_Job.IsRunning() && !m_Queue.empty()) {
    Job next = std::move(m_Queue.front());
    m_Queue.pop_front();
    if (IsCancelled(next.ticket) && !next.always) continue;
    // Set before the start: OnProgress and Cancel take the running job's ticket from here.
    m_Current = std::move(next);
    m_Job.Start(m_Current->work);
  }
}

void ScanJobs::OnFinished() {
  std::optional<Job> done = std::move(m_Current);
  // A moved-from optional still holds a value. Without the reset, Cancel and OnProgress would see
  // a finished job as running.
  m_Current.reset();
  // The next job starts first: a receiver of the answer may queue more.
  Pump();
  // A job stopped by Cancel delivers too, so receivers must check the ticket. End has no deliver
  // part.
  if (done && done->deliver) done->deliver();
}

void ScanJobs::OnProgress(int permille) {
  if (m_Current) emit Progress(m_Current->ticket, m_Page.load(), permille < 0 ? -1.0 : permille / 1000.0);
}

void ScanJobs::Discover(quint64 ticket, std::shared_ptr<const SaneApi> api) {
  // Work and deliver share these results. Deliver reads them after the work has ended, so they
  // need no lock.
  auto devices = std::make_shared<std::vector<ScanDevice>>();
  auto error = std::make_shared<std::string>();
  Enqueue({ticket, false,
           [this, ticket, api, devices, error](BackgroundJob&) {
             // The library keeps one session per process: an older import's goes first.
             m_Session.reset();
             m_Session = std::make_unique<SaneSession>(api);
             // Marks the owner: Open and Scan refuse a session with another ticket.
             m_SessionTicket = ticket;
             m_Session->ListDevices(devices.get(), error.get());
           },
           [this, ticket, devices, error] { emit DevicesListed(ticket, *devices, QString::fromStdString(*error)); }});
}

void ScanJobs::Open(quint64 ticket, std::string device) {
  auto caps = std::make_shared<ScanCaps>();
  auto error = std::make_shared<std::string>();
  Enqueue({ticket, false,
           [this, ticket, device, caps, error](BackgroundJob&) {
             if (!m_Session || m_SessionTicket != ticket) {
               *error = "スキャナとのやりとりが始まっていません";
             } else if (!m_Session->Open(device, caps.get(), error.get())) {
               *caps = ScanCaps();
             }
           },
           [this, ticket, caps, error] { emit DeviceOpened(ticket, *caps, QString::fromStdString(*error)); }});
}

void ScanJobs::Scan(quint64 ticket, ScanSettings settings, bool preview) {
  auto outcome = std::make_shared<ScanOutcome>();
  Enqueue({ticket, false,
           [this, ticket, settings, preview, outcome](BackgroundJob& job) {
             if (!m_Session || m_SessionTicket != ticket) {
               outcome->message = "スキャナとのやりとりが始まっていません";
               return;
             }
             m_Page = 0;
             *outcome = m_Session->Scan(
                 settings, preview, [&job] { return job.StopRequested(); },
                 [this, &job](int page, double share) {
                   // The page is stored before the progress is sent, so OnProgress does not pair a
                   // new page's share with the old number.
                   m_Page = page;
                   job.Progress(share < 0 ? -1 : int(share * 1000));
                 });
           },
           [this, ticket, outcome, preview] { emit Scanned(ticket, *outcome, preview); }});
}

void ScanJobs::End(quint64 ticket) {
  Enqueue({ticket, true,
           [this, ticket](BackgroundJob&) {
             // A newer import's Discover may have replaced the session already; that one must
             // stay.
             if (m_SessionTicket != ticket) return;
             m_Session.reset();
             m_SessionTicket = 0;
           },
           {}});
}

void ScanJobs::Cancel(quint64 ticket) {
  // The mark does not go down: cancelling 3 after 5 leaves it at 5.
  m_CancelledUpTo = std::max(m_CancelledUpTo, ticket);
  if (m_Current && IsCancelled(m_Current->ticket) && !m_Current->always) m_Job.RequestStop();
  // Jobs removed here deliver no answer; those marked always, such as End, stay queued.
  m_Queue.erase(std::remove_if(m_Queue.begin(), m_Queue.end(),
                               [this](const Job& j) { return IsCancelled(j.ticket) && !j.always; }),
                m_Queue.end());
}
