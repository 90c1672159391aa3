#pragma once
// The scanner command the program adds to the engine's command table under
// the name "LoadFromTWAIN" (kept from the program's first scanner interface,
// so key maps and menus that name it stay valid; the scanning goes through
// SANE). Started like any engine command (its data is not used), it opens
// the scanner library and runs one ScanImport into the document active at
// the start, or into a new document when none is active. The command runs
// (its Run answers 1) until the import has ended; another command started
// meanwhile ends the import without a trace.
//
// A missing library is told at once ("cannot load sane library") and the
// command does not start.
//
// GUI thread only. The main window owns the object for its own lifetime and
// ends it as a running command before destroying it; the engine only borrows
// it. The scanner jobs are made at the first start; their destruction waits
// for a job still running.

#include <memory>
#include <string>

#include "canvex/ICXCommand.h"

class MainFrame;
class ScanImport;
class ScanJobs;

inline constexpr const char* kScanCommandName = "LoadFromTWAIN";

class LoadFromTWAIN : public ICXCommand {
 public:
  explicit LoadFromTWAIN(MainFrame* frame);
  ~LoadFromTWAIN() override;
  LoadFromTWAIN(const LoadFromTWAIN&) = delete;
  LoadFromTWAIN& operator=(const LoadFromTWAIN&) = delete;

  bool Init(Canvex* engine) override;
  int Run(Canvex* engine, void* data) override;
  void End(Canvex* engine) override;

  // The import that runs, null between runs.
  ScanImport* CurrentImport() const { return m_Import; }
  // The scanner jobs, null before the first run.
  ScanJobs* Jobs() const { return m_Jobs.get(); }

 private:
  MainFrame* m_Frame;  // borrowed
  std::unique_ptr<ScanJobs> m_Jobs;
  ScanImport* m_Import = nullptr;  // owned
  std::string m_LastDevice;        // the scanner of the last scan
};
