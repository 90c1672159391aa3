#pragma once
// Loading a plug-in library named in a tool or effect list.

#include <string>

#include "platform/DynamicLibrary.h"

namespace cx::plugin {

// Loads the library at the listed path (relative to the current directory,
// either separator, ".dll" taken as ".so"). A library that is not installed
// is usual (the default lists name optional plug-ins): it gives one WARNING
// record of `failure_text` followed by the path. A library that is there but
// fails to load gives the alert (or, with alert_on_failure false, the ERROR
// record) of the same text, and the loader's reason in the log.
// Null on failure.
platform::LibraryHandle LoadListedLibrary(const std::string& path, const char* failure_text,
                                          bool alert_on_failure = true);

}  // namespace cx::plugin
