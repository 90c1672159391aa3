// Starting, stepping and ending commands.
#include <algorithm>
#include <exception>
#include <optional>
#include <string>
#include <vector>

#include "canvex/CXCommandMG.h"
#include "canvex/Canvex.h"
#include "canvex/FailedOperation.h"
#include "canvex/HistoryMark.h"
#include "canvex/ICXCommand.h"
#include "canvex/ImgFile.h"
#include "canvex/OutputError.h"
#include "engine/CanvexReceiverCall.h"

void Canvex::ReleaseCommand(ICXCommand* command) {
  // A later command may be made at the same address: it gets its own report.
  auto& bad = m_BadFlagReceivers;
  bad.erase(std::remove(bad.begin(), bad.end(), command), bad.end());
  CXCommandMG::ReleaseCXCommand(&command);
}

bool Canvex::RunCommandAsync(int id, void* data) {
  EndHeldStroke();
  EndCommand();
  std::string name;
  CXCommandMG::GetCommandName(id, name);
  return StartCommand(CXCommandMG::CreateCXCommand(id), data, name.c_str(), true);
}

bool Canvex::RunCommandAsync(const char* name, void* data) {
  EndHeldStroke();
  EndCommand();
  return StartCommand(CXCommandMG::CreateCXCommand(name), data, name, true);
}

bool Canvex::StartCommand(ICXCommand* command, void* data, const char* name, bool log) {
  if (command == nullptr) return false;
  {
    CriticalSectionLock lock(m_RunningCommandLock);
    m_pRunningCommand = command;
  }
  if (log) OutputError::PushLog(LOG_LEVEL_0, "Canvex::RunCommandAsync() cm_name=", name ? name : "");

  // Init runs as a call into the command, so a command it starts in turn
  // does not end this one under its feet; ends wait until Init returned.
  ++m_ReceiverCallDepth;
  bool accepted = false;
  try {
    accepted = command->Init(this);
  } catch (const std::exception& e) {
    // Taken as a refusal; the user hears why.
    AlertFailedOperation(e);
  }
  const bool still_running = m_pRunningCommand == command;
  if (accepted) {
    if (still_running) m_pRunningCommandData = data;
  } else {
    // Refused: it gets no End. Its library goes at once instead of staying
    // loaded until shut-down.
    if (still_running) {
      CriticalSectionLock lock(m_RunningCommandLock);
      m_pRunningCommand = nullptr;
      m_pRunningCommandData = nullptr;
    }
    auto& deferred = m_DeferredEndCommands;
    deferred.erase(std::remove(deferred.begin(), deferred.end(), command), deferred.end());
    ReleaseCommand(command);
  }
  if (--m_ReceiverCallDepth == 0 && !m_DeferredEndCommands.empty()) EndDeferredCommands();
  return accepted;
}

bool Canvex::RunCommand(int id, void* data) {
  EndHeldStroke();
  EndCommand();
  if (!StartCommand(CXCommandMG::CreateCXCommand(id), data, nullptr, false)) return false;
  OnIdleUntilDone();
  return true;
}

bool Canvex::RunCommand(const char* name, void* data) {
  EndHeldStroke();
  EndCommand();
  if (!StartCommand(CXCommandMG::CreateCXCommand(name), data, name, false)) return false;
  OnIdleUntilDone();
  return true;
}

bool Canvex::RunStep() {
  ICXCommand* command = m_pRunningCommand;
  if (command == nullptr) return false;
  // A command's Run may hold a modal dialog whose event loop runs idle
  // passes: the command is not stepped again until that Run returned.
  auto& in_run = m_CommandsInRun;
  if (std::find(in_run.begin(), in_run.end(), command) != in_run.end()) return false;
  int result;
  {
    CommandCallScope call(this);
    in_run.push_back(command);
    struct PopOnExit {
      std::vector<ICXCommand*>& v;
      ~PopOnExit() { v.pop_back(); }
    } pop{in_run};
    const std::shared_ptr<ImgFile> file = GetActiveFile();
    std::optional<HistoryMark> before;
    if (file) before.emplace(*file);
    try {
      result = command->Run(this, m_pRunningCommandData);
    } catch (const std::exception& e) {
      // A step that failed part way (memory ran short, say) would fail again
      // if run again: the command ends here, the step it recorded goes with
      // whatever it had changed, and the user hears why.
      result = 0;
      if (file) TakeBackStepSince(*file, *before);
      AlertFailedOperation(e);
    }
  }
  if (result != 0) return true;
  // A command that started another one from Run was ended already.
  if (m_pRunningCommand == command) EndCommand();
  return false;
}

void Canvex::OnIdleUntilDone() {
  while (RunStep()) {
  }
}

void Canvex::OnIdle() { RunStep(); }

void Canvex::EndCommand() {
  if (m_pRunningCommand == nullptr) return;
  OutputError::PushLog(LOG_LEVEL_0, "Canvex::EndCommand()");
  CriticalSectionLock lock(m_RunningCommandLock);
  ICXCommand* command = m_pRunningCommand;
  m_pRunningCommand = nullptr;
  m_pRunningCommandData = nullptr;
  if (m_ReceiverCallDepth > 0) {
    // Asked from inside a call into a receiver: this command may be the one
    // on the stack. It stops receiving now and is ended after the call.
    m_DeferredEndCommands.push_back(command);
    return;
  }
  command->End(this);
  ReleaseCommand(command);
}

void Canvex::EndDeferredCommands() {
  while (!m_DeferredEndCommands.empty()) {
    ICXCommand* command = m_DeferredEndCommands.front();
    m_DeferredEndCommands.erase(m_DeferredEndCommands.begin());
    CriticalSectionLock lock(m_RunningCommandLock);
    command->End(this);
    ReleaseCommand(command);
  }
}
