/*
 * Loads libraries through dlopen, behind a loader that can be swapped for the whole process. Load
 * turns a Windows-style path into a native one and checks the file before dlopen sees it; a
 * failure leaves its text per thread, so LastError must be asked on the thread that failed.
 */
#include "platform/DynamicLibrary.h"

#include <dlfcn.h>

#include <atomic>

#include "platform/FileSystem.h"
#include "platform/LibraryFile.h"

namespace platform {
namespace {

thread_local std::string t_last_error;

void SetError(const char* fallback) {
  const char* e = dlerror();
  t_last_error = e ? e : fallback;
}

std::atomic<DynamicLibraryLoader*> g_loader{nullptr};

}  // namespace

std::string NativeLibraryPath(std::string_view path) {
  std::string p = ToSlashes(path);
  if (p.size() >= 4) {
    std::string ext = p.substr(p.size() - 4);
    for (char& c : ext) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    // The extension is compared in lower case, so "fx\A.DLL" becomes "fx/A" plus kLibrarySuffix;
    // other extensions stay.
    if (ext == ".dll") p.replace(p.size() - 4, 4, kLibrarySuffix);
  }
  return p;
}

LibraryHandle SystemLibraryLoader::Load(const std::string& path) {
  std::string native = NativeLibraryPath(path);
  if (native.empty()) {
    t_last_error = "empty library path";
    return nullptr;
  }
  // dlopen searches the library path for names without "/"; a plug-in path
  // is always a file path, relative to the current directory.
  if (native.find('/') == std::string::npos) native = "./" + native;
  if (const std::string cut = TruncatedLibraryReason(native); !cut.empty()) {
    t_last_error = native + ": " + cut;
    return nullptr;
  }
  // Discards an older pending error, so that SetError picks up only what dlopen reports.
  dlerror();
  // RTLD_NOW makes an unresolved function fail here instead of at its first call; RTLD_LOCAL keeps
  // the library's symbols out of later libraries' lookups.
  void* h = dlopen(native.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!h) {
    SetError("dlopen failed");
    return nullptr;
  }
  t_last_error.clear();
  return h;
}

void* SystemLibraryLoader::FindSymbol(LibraryHandle lib, const char* name) {
  if (!lib || !name) {
    t_last_error = "no library or symbol name";
    return nullptr;
  }
  dlerror();
  void* sym = dlsym(lib, name);
  if (!sym) SetError("symbol not found");
  return sym;
}

bool SystemLibraryLoader::Unload(LibraryHandle lib) {
  if (!lib) {
    t_last_error = "no library";
    return false;
  }
  dlerror();
  if (dlclose(lib) != 0) {
    SetError("dlclose failed");
    return false;
  }
  return true;
}

std::string SystemLibraryLoader::LastError() const { return t_last_error; }

DynamicLibraryLoader& GetLibraryLoader() {
  static SystemLibraryLoader system_loader;
  DynamicLibraryLoader* l = g_loader.load();
  return l ? *l : system_loader;
}

// The loader is not owned and must outlive its use; null brings back the system loader.
void SetLibraryLoader(DynamicLibraryLoader* loader) { g_loader.store(loader); }

}  // namespace platform
