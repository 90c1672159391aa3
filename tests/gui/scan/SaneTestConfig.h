#pragma once
// A configuration folder for the scanner library that names only its
// built-in test backend ("test"), with the test backend's settings given by
// the test, and SANE_CONFIG_DIR pointing at it. The test backend's devices
// are "test:0", "test:1", ...; their defaults here: grey, 8 bits, 254 dpi, a
// 10 x 20 mm area (100 x 200 pixels), solid white.
//
// The library reads SANE_CONFIG_DIR once per process and keeps the folder
// it named, so every object of a process shares one folder; each rewrites
// the settings, which the library reads again when its next session starts.

#include <dlfcn.h>
#include <stdlib.h>

#include <atomic>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "TempDir.h"
#include "scan/SaneApi.h"

class SaneTestConfig {
 public:
  // Each line is one setting of the test backend ("mode Color"); later
  // lines win over the defaults.
  explicit SaneTestConfig(const std::vector<std::string>& settings = {}) {
    static TempDir dir;  // for the process
    WriteAll(dir.File("dll.conf"), "test\n");
    // Every setting the tests touch is given: the backend keeps a value it
    // read once for the process, so a setting left out would keep the last
    // test's value.
    std::string conf =
        "number_of_devices 2\n"
        "mode Gray\n"
        "depth 8\n"
        "hand-scanner false\n"
        "three-pass false\n"
        "three-pass-order RGB\n"
        "resolution 254.0\n"
        "test-picture \"Solid white\"\n"
        "read-limit false\n"
        "read-limit-size 1\n"
        "read-delay false\n"
        "read-delay-duration 1000\n"
        "read-status-code \"Default\"\n"
        "ppl-loss 0\n"
        "tl_x 0.0\ntl_y 0.0\nbr_x 10.0\nbr_y 20.0\n";
    for (const std::string& s : settings) conf += s + "\n";
    WriteAll(dir.File("test.conf"), conf);
    // Without a trailing colon only this folder is read: no other backend
    // (no network search) takes part.
    setenv("SANE_CONFIG_DIR", dir.path().c_str(), 1);
    PinTestBackend();
  }
  SaneTestConfig(const SaneTestConfig&) = delete;
  SaneTestConfig& operator=(const SaneTestConfig&) = delete;

 private:
  // The library unloads the test backend when its session ends; what the
  // backend keeps for the process would then look leaked to the leak check.
  // Loaded once more here and never unloaded, it stays as the library left it.
  static void PinTestBackend() {
    static const bool pinned = [] {
      Dl_info info{};
      void* library = dlopen(kSaneLibraryName, RTLD_NOW | RTLD_LOCAL);
      void* init = library ? dlsym(library, "sane_init") : nullptr;
      if (init == nullptr || dladdr(init, &info) == 0 || info.dli_fname == nullptr) return false;
      const std::string folder = std::filesystem::path(info.dli_fname).parent_path().string();
      return dlopen((folder + "/sane/libsane-test.so.1").c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE) != nullptr;
    }();
    (void)pinned;
  }
};

// A patch for SetSaneLoadHookForTest: the device answers `reads` reads and
// then is gone, as an unplugged scanner (the library's I/O error).
namespace sane_test {
inline std::atomic<int> g_ReadsLeft{0};
inline SANE_Status (*g_RealRead)(SANE_Handle, SANE_Byte*, SANE_Int, SANE_Int*) = nullptr;
inline SANE_Status VanishingRead(SANE_Handle h, SANE_Byte* data, SANE_Int max, SANE_Int* length) {
  if (g_ReadsLeft.fetch_sub(1) <= 0) {
    *length = 0;
    return SANE_STATUS_IO_ERROR;
  }
  return g_RealRead(h, data, max, length);
}
inline std::function<void(SaneApi&)> VanishAfterReads(int reads) {
  return [reads](SaneApi& api) {
    g_ReadsLeft = reads;
    g_RealRead = api.read;
    api.read = VanishingRead;
  };
}
}  // namespace sane_test
