/*
 * Runs one scanner import as an engine command: Init loads the library and starts a ScanImport,
 * Run reports whether it is still going, and End aborts it. The jobs object and the last device
 * name outlive each import, which holds pointers to both.
 */
#include "scan/LoadFromTWAIN.h"

#include <cstring>

#include <QApplication>

#include "canvex/Canvex.h"
#include "canvex/OutputError.h"
#include "scan/SaneApi.h"
#include "scan/ScanImport.h"
#include "scan/ScanJobs.h"

LoadFromTWAIN::LoadFromTWAIN(MainFrame* frame) : m_Frame(frame) {
  std::strcpy(m_name, kScanCommandName);
  std::strcpy(m_display_name, "スキャナから読み込み");
}

LoadFromTWAIN::~LoadFromTWAIN() {
  // The import goes first because it was given a raw pointer to the jobs.
  delete m_Import;
  m_Jobs.reset();
}

bool LoadFromTWAIN::Init(Canvex* engine) {
  std::string error;
  std::shared_ptr<const SaneApi> api = LoadSaneApi(&error);
  if (!api) {
    // Shown after the start has been refused, not inside it.
    const std::string why = error;
    // The lambda holds its own copy of the text, since it runs after Init has returned.
    QMetaObject::invokeMethod(
        qApp, [why] { OutputError::Alert("cannot load sane library: ", why.c_str()); }, Qt::QueuedConnection);
    return false;
  }
  if (!m_Jobs) m_Jobs = std::make_unique<ScanJobs>();
  delete m_Import;
  m_Import = new ScanImport(m_Jobs.get(), api, m_Frame, engine, engine->GetActiveFile(), &m_LastDevice);
  m_Import->Start();
  return true;
}

int LoadFromTWAIN::Run(Canvex*, void*) { return m_Import != nullptr && !m_Import->IsFinished() ? 1 : 0; }

void LoadFromTWAIN::End(Canvex*) {
  if (m_Import == nullptr) return;
  m_Import->Abort();
  // End may come from inside one of the import's own handlers.
  m_Import->deleteLater();
  m_Import = nullptr;
}
