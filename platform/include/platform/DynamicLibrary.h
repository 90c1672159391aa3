#pragma once
// Loading plug-in libraries at run time. Managers go through the
// DynamicLibraryLoader interface so that tests can give them a fake loader;
// in the program it is the dlopen-based SystemLibraryLoader.
//
// Paths: "\\" separators become "/", and a path naming "X.dll" (any case of
// the extension) is taken as "X.so", because lists and settings written for
// the original program name the Windows libraries. Libraries are opened with
// their own symbol scope (RTLD_LOCAL), so every plug-in's exports of the same
// name are found in that plug-in.
//
// A library file cut short is refused before dlopen maps it (see
// LibraryFile.h), so a damaged plug-in fails to load instead of crashing.
//
// Threads: loading and unloading happen on the GUI thread. The error text
// after a failed call is kept per thread.

#include <string>
#include <string_view>

namespace platform {

using LibraryHandle = void*;

class DynamicLibraryLoader {
 public:
  virtual ~DynamicLibraryLoader() = default;
  // Null on failure; LastError() then says why.
  virtual LibraryHandle Load(const std::string& path) = 0;
  // Null when the library has no such export.
  virtual void* FindSymbol(LibraryHandle lib, const char* name) = 0;
  // False on failure (also for a null handle).
  virtual bool Unload(LibraryHandle lib) = 0;
  // The reason of the last failure on this thread ("" when none).
  virtual std::string LastError() const = 0;
};

class SystemLibraryLoader : public DynamicLibraryLoader {
 public:
  LibraryHandle Load(const std::string& path) override;
  void* FindSymbol(LibraryHandle lib, const char* name) override;
  bool Unload(LibraryHandle lib) override;
  std::string LastError() const override;
};

// The loader the managers use: the system loader unless a test has set
// another. Set null to restore the system loader. The loader set must
// outlive its use; setting is not synchronised with loading.
DynamicLibraryLoader& GetLibraryLoader();
void SetLibraryLoader(DynamicLibraryLoader* loader);

// The path as this system names the library ("a\\b\\X.dll" -> "a/b/X.so").
std::string NativeLibraryPath(std::string_view path);

// Typed symbol look-up through the current loader.
template <typename Fn>
Fn FindFunction(LibraryHandle lib, const char* name) {
  return reinterpret_cast<Fn>(GetLibraryLoader().FindSymbol(lib, name));
}

}  // namespace platform
