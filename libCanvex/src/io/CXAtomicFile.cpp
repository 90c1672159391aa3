/*
 * Collects output in a temporary file beside the target, which Commit renames over the target only
 * after flush, sync and close succeed. Opening again or destroying the object discards an
 * uncommitted attempt.
 */
#include "canvex/CXAtomicFile.h"

#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <utility>

CXAtomicFile::CXAtomicFile(std::string target_path) : target_(std::move(target_path)) {}

CXAtomicFile::~CXAtomicFile() { Abort(); }

FILE* CXAtomicFile::Open() {
  Abort();
  std::string templ = target_ + ".tmpXXXXXX";
  const int fd = mkstemp(templ.data());
  if (fd < 0) return nullptr;
  fp_ = fdopen(fd, "wb");
  if (fp_ == nullptr) {
    close(fd);
    unlink(templ.c_str());
    return nullptr;
  }
  // mkstemp creates the file 0600; a configuration file should be readable
  // like any other file the user creates.
  const mode_t mask = umask(0);
  // The mask can only be read by setting it, so the old value goes straight back.
  umask(mask);
  fchmod(fd, 0666 & ~mask);
  temp_ = std::move(templ);
  return fp_;
}

bool CXAtomicFile::Commit() {
  if (fp_ == nullptr) return false;
  bool ok = std::fflush(fp_) == 0 && std::ferror(fp_) == 0;
  ok = ok && fsync(fileno(fp_)) == 0;
  // Closed even after a failed flush, and its own failure still counts.
  ok = (std::fclose(fp_) == 0) && ok;
  fp_ = nullptr;
  ok = ok && std::rename(temp_.c_str(), target_.c_str()) == 0;
  if (!ok) unlink(temp_.c_str());
  temp_.clear();
  return ok;
}

void CXAtomicFile::Abort() {
  if (fp_ != nullptr) {
    std::fclose(fp_);
    fp_ = nullptr;
  }
  if (!temp_.empty()) {
    unlink(temp_.c_str());
    temp_.clear();
  }
}
