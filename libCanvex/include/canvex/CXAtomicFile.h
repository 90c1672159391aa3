#pragma once
// Writes a file so that the target is either its old self or the complete new
// content, never half of each: the data goes to a temporary file beside the
// target, which replaces the target by rename only after every byte was written
// and flushed. A writer that fails (or is destroyed without Commit) removes the
// temporary and leaves the target untouched.
//
// One object per write, used by one thread. The object owns the FILE* it
// hands out; callers never fclose it.

#include <cstdio>
#include <string>

class CXAtomicFile {
 public:
  explicit CXAtomicFile(std::string target_path);
  ~CXAtomicFile();
  CXAtomicFile(const CXAtomicFile&) = delete;
  CXAtomicFile& operator=(const CXAtomicFile&) = delete;

  // Creates the temporary file for binary writing; nullptr when it cannot be
  // created (the target's folder is missing or not writable).
  FILE* Open();
  FILE* file() const { return fp_; }

  // Flushes, closes and renames the temporary over the target. False (and the
  // temporary removed) when any step fails, including an earlier short write.
  bool Commit();
  // Drops the temporary; the target stays as it was.
  void Abort();

  const std::string& target_path() const { return target_; }

 private:
  std::string target_;
  std::string temp_;
  FILE* fp_ = nullptr;
};
