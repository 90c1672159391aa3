/*
 * Picks a root folder, makes a uniquely named folder in it on the first request, and hands out
 * that same path until static destruction removes it.
 */
#include "FuzzScratch.h"

#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace {

std::filesystem::path MemoryRoot() {
  std::error_code ec;
  const std::filesystem::path shm = "/dev/shm";
  if (std::filesystem::is_directory(shm, ec) && access(shm.c_str(), W_OK) == 0) return shm;
  return std::filesystem::temp_directory_path();
}

class Scratch {
 public:
  Scratch() {
    // mkdtemp replaces the six X's in place, so it needs a writable string.
    std::string templ = (MemoryRoot() / "cx_fuzz_XXXXXX").string();
    if (mkdtemp(templ.data()) == nullptr) {
      std::perror("fuzz scratch folder");
      std::abort();
    }
    dir_ = templ;
  }
  ~Scratch() {
    // With an error_code, a failed removal is ignored instead of throwing from the destructor.
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }
  const std::string& dir() const { return dir_; }

 private:
  std::string dir_;
};

}  // namespace

const std::string& FuzzScratchDir() {
  static const Scratch scratch;
  return scratch.dir();
}
