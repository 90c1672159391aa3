#pragma once
// A one-step command on the active document: Init refuses to start without
// one, Run applies the step once and finishes. Each command library defines
// its step, its names and the exports through CX_ACTIVE_FILE_COMMAND.
//
// GUI thread only; the command holds the document only while it runs.

#include <cstring>
#include <memory>

#include "CommandExports.h"
#include "canvex/CXPluginExports.h"
#include "canvex/Canvex.h"
#include "canvex/ICXCommand.h"
#include "canvex/ImgFile.h"

namespace cxcmd {

using ActiveFileStep = void (*)(ImgFile& file);

class ActiveFileCommand : public ICXCommand {
 public:
  ActiveFileCommand(const char* name, const char* display_name, ActiveFileStep step) : m_step(step) {
    std::strncpy(m_name, name, CX_MODULE_NAME_SIZE - 1);
    m_name[CX_MODULE_NAME_SIZE - 1] = '\0';
    std::strncpy(m_display_name, display_name, CX_MODULE_NAME_SIZE - 1);
    m_display_name[CX_MODULE_NAME_SIZE - 1] = '\0';
  }
  bool Init(Canvex* pCanvex) override {
    m_file = pCanvex != nullptr ? pCanvex->GetActiveFile() : nullptr;
    return m_file != nullptr;
  }
  int Run(Canvex*, void*) override {
    if (m_file) m_step(*m_file);
    m_file.reset();
    return 0;
  }
  void End(Canvex*) override { m_file.reset(); }

 private:
  ActiveFileStep m_step;
  std::shared_ptr<ImgFile> m_file;
};

}  // namespace cxcmd

// The exports of a library holding one ActiveFileCommand.
#define CX_ACTIVE_FILE_COMMAND(NAME, DISPLAY_NAME, STEP) \
  CX_COMMAND_EXPORTS(NAME, DISPLAY_NAME, new cxcmd::ActiveFileCommand(NAME, DISPLAY_NAME, STEP))
