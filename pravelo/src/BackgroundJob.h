#pragma once
// Long work off the GUI thread: one job at a time on a thread of the job's
// own, with a progress value and a stop request, so the window keeps
// answering and a Cancel is heard at once. Effects, scans and large files
// use it the same way.
//
// The work function runs on the job's thread. It may call Progress and
// StopRequested from any thread it uses (they are lock-free) and should
// return soon after StopRequested becomes true; what it leaves behind is the
// owner's to take back. An exception it lets out is told to the painter
// (AlertFailedOperation) and the job ends as if the work had returned.
//
// Threading contract:
// - Start, RequestStop, IsRunning, Wait and the destructor are GUI-thread
//   calls. The signals are delivered on the GUI thread, queued: progress at
//   most once per pending value (values that arrive faster are folded into
//   the newest), finished once per job after the work function returned.
// - Wait blocks until the work function has returned; `finished` still
//   follows. WaitAndForget also drops that `finished`, so the job is free
//   for the next Start at once. The destructor requests a stop and waits,
//   so the work function never outlives the object.
//
// Ownership: the job owns its thread; the work function's captures are the
// caller's business (they must outlive the job's run).

#include <atomic>
#include <functional>
#include <thread>

#include <QObject>

class BackgroundJob : public QObject {
  Q_OBJECT
 public:
  using Work = std::function<void(BackgroundJob& job)>;

  explicit BackgroundJob(QObject* parent = nullptr);
  ~BackgroundJob() override;
  BackgroundJob(const BackgroundJob&) = delete;
  BackgroundJob& operator=(const BackgroundJob&) = delete;

  // Starts the work on a new thread; false (nothing started) while a job runs.
  bool Start(Work work);
  // True from Start until `finished` has been delivered.
  bool IsRunning() const { return m_Running; }
  // Asks the running work to stop; any thread.
  void RequestStop() { m_Stop = true; }
  bool StopRequested() const { return m_Stop; }
  // The work's progress, any thread; delivered as `progress` on the GUI thread.
  void Progress(int value);
  // Blocks until the work function has returned (GUI thread).
  void Wait();
  // Wait, and the run ends here without `finished`.
  void WaitAndForget();

 signals:
  void progress(int value);
  void finished();

 private slots:
  void DeliverProgress();
  void DeliverFinished(unsigned run);

 private:
  std::thread m_Thread;
  bool m_Running = false;             // GUI thread only
  unsigned m_Run = 0;                 // GUI thread only: the number of the latest run
  std::atomic<bool> m_Stop{false};
  std::atomic<int> m_Progress{0};
  std::atomic<bool> m_ProgressPosted{false};
};
