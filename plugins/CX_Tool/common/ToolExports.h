#pragma once
// The C exports every tool library provides: `NEW_TOOL` is the expression
// that makes the library's tool object, which ReleaseCXTool deletes again.

#include "canvex/CXPluginExports.h"
#include "canvex/ICXTool.h"

#define CX_TOOL_EXPORTS(NEW_TOOL)                        \
  extern "C" {                                           \
  int GetCXModule_ID() { return CX_MODULE_ID_TOOL; }     \
  ICXTool* CreateCXTool() { return NEW_TOOL; }           \
  void ReleaseCXTool(ICXTool** ppTool) {                 \
    if (!ppTool) return;                                 \
    delete *ppTool;                                      \
    *ppTool = nullptr;                                   \
  }                                                      \
  }
