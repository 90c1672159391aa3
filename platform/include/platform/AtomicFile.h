#pragma once
// Writes a file so that the target is either its old self or the complete new
// content, never half of each: the data goes to a temporary file beside the
// target ("<target>.tmpXXXXXX"; a name too long for that mark is cut short
// in it), which replaces the target by rename only after every byte was
// written and flushed to the disk. A writer that fails
// (or is destroyed without Commit) removes the temporary and leaves the
// target untouched. The engine knows this class as CXAtomicFile.
//
// - A target that exists but is read-only (no write permission bit, or not
//   writable for this user) is refused: Open fails with EACCES, the file
//   stays as it is.
// - A target that is a symbolic link stays one: the file it leads to is
//   replaced, or created when it is not there yet, and the temporary is
//   written beside that file. A link that leads round in a loop is refused
//   (ELOOP).
// - The new file gets the mode of the file it replaces; a new target gets
//   the mode the process would give any new file (0666 less the umask, which
//   is never changed, so other threads' files are not affected).
// - A writer holds a lock on its temporary until it is renamed. Temporaries
//   whose writer died (killed during a save) are unlocked: Open removes
//   those of its own target, and RemoveStaleTemporaries sweeps a folder.
//
// One object per write, used by one thread; different objects may write at
// once from any threads. The object owns the FILE* it hands out; callers
// never fclose it.

#include <cstdio>
#include <string>
#include <string_view>

namespace platform {

class AtomicFile {
 public:
  explicit AtomicFile(std::string target_path);
  ~AtomicFile();
  AtomicFile(const AtomicFile&) = delete;
  AtomicFile& operator=(const AtomicFile&) = delete;

  // Creates the temporary file for binary writing; nullptr (errno and
  // error() telling why) when the target is read-only or the temporary
  // cannot be created (the target's folder is missing or not writable).
  FILE* Open();
  FILE* file() const { return fp_; }

  // Flushes, closes and renames the temporary over the target. False (and
  // the temporary removed) when any step fails, including an earlier short
  // write; error() then holds the cause.
  bool Commit();
  // Drops the temporary; the target stays as it was.
  void Abort();

  const std::string& target_path() const { return target_; }
  // The errno of the last failure of Open or Commit; 0 after success.
  int error() const { return error_; }

  // The whole of `data` written to `path` as above.
  static bool WriteWhole(const std::string& path, std::string_view data);

  // Removes the temporaries no live writer holds: of one target, or every
  // "*.tmpXXXXXX" file in a folder and its subfolders. Returns how many.
  static int RemoveStaleTemporariesOf(const std::string& target_path);
  static int RemoveStaleTemporaries(const std::string& folder);

 private:
  std::string target_;
  std::string write_path_;  // the target, or the file a symbolic link there leads to
  std::string temp_;
  FILE* fp_ = nullptr;
  int error_ = 0;
};

}  // namespace platform
