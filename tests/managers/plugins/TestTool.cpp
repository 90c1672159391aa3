// A tool library built for the tests: the real loader path from the tool
// list to a live tool object.
#include <cstring>

#include "canvex/CXPluginExports.h"
#include "canvex/ICXTool.h"

namespace {

class Testtool : public ICXTool {
 public:
  Testtool() {
    std::strcpy(m_name, "Testtool");
    std::strcpy(m_display_name, "試験ツール");
  }
};

}  // namespace

extern "C" {
int GetCXModule_ID() { return CX_MODULE_ID_TOOL; }
ICXTool* CreateCXTool() { return new Testtool(); }
void ReleaseCXTool(ICXTool** tool) {
  if (tool == nullptr || *tool == nullptr) return;
  delete *tool;
  *tool = nullptr;
}
}
