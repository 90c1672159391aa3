// A command plug-in for the command manager's tests. The build makes several
// libraries from this file; CX_TEST_* definitions leave out exports or make
// the factory fail.
#include <cstring>

#include "canvex/CXPluginExports.h"
#include "canvex/ICXCommand.h"

namespace {

class TestCommand : public ICXCommand {
 public:
  TestCommand() {
    std::strcpy(m_name, CX_TEST_NAME);
    std::strcpy(m_display_name, CX_TEST_DISPLAY_NAME);
  }
  // Runs as many steps as the int the data pointer points at says.
  int Run(Canvex*, void* data) override {
    if (data == nullptr) return 0;
    int* steps = static_cast<int*>(data);
    return --*steps > 0 ? 1 : 0;
  }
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
