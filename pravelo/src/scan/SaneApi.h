#pragma once
// The scanner library (SANE), opened at run time so that the program starts
// and runs without it. LoadSaneApi opens the library by its soname, looks up
// every entry point the scanner import calls and hands them out as one table.
// The library stays loaded for the rest of the process once opened: scanner
// backends may leave process-exit handlers inside it.
//
// Threads: loading may happen on any thread; the table is immutable and may
// be shared. Which thread calls the entry points is the caller's business
// (the scanner import calls them from its background jobs, one at a time).
//
// Test hook: SetSaneLoadHookForTest replaces the library name (a name that
// does not exist makes the load fail as on a system without the library) and
// may change the entry points of each table handed out (to make a device fail
// mid-scan, for instance). The hook is read at each load.

#include <functional>
#include <memory>
#include <string>

#include <sane/sane.h>

struct SaneApi {
  SANE_Status (*init)(SANE_Int* version, SANE_Auth_Callback authorize) = nullptr;
  void (*exit)() = nullptr;
  SANE_Status (*get_devices)(const SANE_Device*** list, SANE_Bool local_only) = nullptr;
  SANE_Status (*open)(SANE_String_Const name, SANE_Handle* handle) = nullptr;
  void (*close)(SANE_Handle handle) = nullptr;
  const SANE_Option_Descriptor* (*get_option_descriptor)(SANE_Handle handle, SANE_Int option) = nullptr;
  SANE_Status (*control_option)(SANE_Handle handle, SANE_Int option, SANE_Action action, void* value,
                                SANE_Int* info) = nullptr;
  SANE_Status (*get_parameters)(SANE_Handle handle, SANE_Parameters* params) = nullptr;
  SANE_Status (*start)(SANE_Handle handle) = nullptr;
  SANE_Status (*read)(SANE_Handle handle, SANE_Byte* data, SANE_Int max_length, SANE_Int* length) = nullptr;
  void (*cancel)(SANE_Handle handle) = nullptr;
  SANE_String_Const (*strstatus)(SANE_Status status) = nullptr;
};

// The library's soname on this system.
inline constexpr const char* kSaneLibraryName = "libsane.so.1";

// The entry points, or null with the reason in *error.
std::shared_ptr<const SaneApi> LoadSaneApi(std::string* error);

struct SaneLoadHook {
  std::string library_name;              // empty: kSaneLibraryName
  std::function<void(SaneApi&)> patch;   // may be empty
};
// An empty hook (the default) restores the normal load. Not synchronised
// with a load running on another thread.
void SetSaneLoadHookForTest(SaneLoadHook hook);
