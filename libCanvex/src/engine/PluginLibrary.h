#pragma once
// Loading a plug-in library named in a tool or effect list.

#include <string>

#include "platform/DynamicLibrary.h"

namespace cx::plugin {

// Loads the library at the listed path (either separator, ".dll" taken as
// ".so"). A relative path is taken from `start_dir` (never the current
// folder), so the same plug-ins load whatever folder the program started
// from; records name the path as the list gives it. A library that is not installed
// is usual (the default lists name optional plug-ins): it gives one WARNING
// record of `failure_text` followed by the path. A library that is there but
// fails to load gives the alert (or, with alert_on_failure false, the ERROR
// record) of the same text, and the loader's reason in the log.
// Null on failure.
// The file a listed path names: relative paths joined to `start_dir`.
std::string ListedLibraryFile(const std::string& start_dir, const std::string& path);

platform::LibraryHandle LoadListedLibrary(const std::string& start_dir, const std::string& path,
                                          const char* failure_text, bool alert_on_failure = true);

// Frees an object a plug-in library made through the library's own release
// export (`void release_export(T**)`), then unloads the library once. Without
// the export the object cannot be freed by its own code: it is left as it is
// (the caller says so) and the library is unloaded all the same, so nothing of
// it stays loaded. False when the export is missing.
template <class T>
bool ReleaseWithLibrary(T** pp, platform::LibraryHandle library, const char* release_export) {
  auto release = platform::FindFunction<void (*)(T**)>(library, release_export);
  if (release != nullptr) release(pp);
  platform::GetLibraryLoader().Unload(library);
  return release != nullptr;
}

}  // namespace cx::plugin
