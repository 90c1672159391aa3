// A command plug-in for the command manager's tests. The build makes several
// libraries from this file; CX_TEST_* definitions leave out exports or make
// the factory fail.
#include <cstring>

#include "canvex/CXPluginExports.h"
#include "canvex/ICXCommand.h"
#include "TestCommandData.h"

namespace {

class TestCommand : public ICXCommand {
 public:
  TestCommand() {
    std::strcpy(m_name, CX_TEST_NAME);
    std::strcpy(m_display_name, CX_TEST_DISPLAY_NAME);
  }
  // Runs as many steps as the data says; touches itself after the data's
  // callback, so a command deleted from inside its own Run shows under ASan.
  int Run(Canvex* canvex, void* data) override {
    if (data == nullptr) return 0;
    auto* d = static_cast<TestCommandData*>(data);
    ++d->runs;
    if (auto fn = d->on_run) {
      d->on_run = nullptr;
      fn(canvex, d->ctx);
    }
    ++m_runs;
    return --d->steps > 0 ? 1 : 0;
  }

 private:
  int m_runs = 0;
};

}  // namespace

extern "C" {

int GetCXModule_ID() { return CX_MODULE_ID_COMMAND; }

#ifndef CX_TEST_NO_CREATE
ICXCommand* CreateCXCommand() {
#ifdef CX_TEST_NULL_CREATE
  return nullptr;
#else
  return new TestCommand;
#endif
}
#endif

#ifndef CX_TEST_NO_RELEASE
void ReleaseCXCommand(ICXCommand** pp) {
  if (*pp != nullptr) delete *pp;
  *pp = nullptr;
}
#endif

void GetCXCommandName(char* dst) { std::strcpy(dst, CX_TEST_NAME); }

#ifndef CX_TEST_NO_DISPLAY_NAME
void GetCXCommandDisplayNameJa(char* dst) { std::strcpy(dst, CX_TEST_DISPLAY_NAME); }
#endif
}
