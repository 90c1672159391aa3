/*
 * Gives a command library its unmangled C entry points, through which a host reads the module kind
 * and names and then creates and releases the command object.
 */
#pragma once
// The C exports every command library provides: `NEW_COMMAND` is the
// expression that makes the library's command object.

#include <cstring>

#include "canvex/CXPluginExports.h"
#include "canvex/ICXCommand.h"

// Use once per library, at global scope. The name functions copy without a length, so dst must
// hold the whole string and its terminator. ReleaseCXCommand needs a non-null pp, though *pp may
// be null.
#define CX_COMMAND_EXPORTS(NAME, DISPLAY_NAME, NEW_COMMAND)                    \
  extern "C" {                                                                 \
  int GetCXModule_ID() { return CX_MODULE_ID_COMMAND; }                        \
  ICXCommand* CreateCXCommand() { return NEW_COMMAND; }                        \
  void ReleaseCXCommand(ICXCommand** pp) {                                     \
    delete *pp;                                                                \
    *pp = nullptr;                                                             \
  }                                                                            \
  void GetCXCommandName(char* dst) { std::strcpy(dst, NAME); }                 \
  void GetCXCommandDisplayNameJa(char* dst) { std::strcpy(dst, DISPLAY_NAME); } \
  }
