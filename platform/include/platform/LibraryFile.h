#pragma once
// A look at a shared library's file before it is loaded. dlopen maps the
// library's loadable segments straight from the file; a copy cut short
// (an interrupted download or install) gets segments mapped past the file's
// end, and the first touch of them kills the process with SIGBUS instead of
// failing the load. The check reads only the ELF header and the program
// headers.

#include <string>

namespace platform {

// Empty when nothing the loader maps lies beyond the end of the file at
// `path`; otherwise why it would. Files that are no native ELF object, or
// cannot be read, give "": the loader refuses those itself with its reason.
std::string TruncatedLibraryReason(const std::string& path);

}  // namespace platform
