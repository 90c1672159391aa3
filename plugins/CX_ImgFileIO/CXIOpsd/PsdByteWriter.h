#pragma once
// Big-endian writes to a file, every one checked: a short write or a failed
// seek throws PsdWriteError, so a writer can never report success over a
// half-written file. Lengths known only after their content are reserved
// with a placeholder and filled in with PatchU32, which returns to the end.
// A writer made without a file writes nothing and only counts: Position()
// then says how long the file would be.
//
// Does not own the FILE*; one writer per file, one thread.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <stdexcept>
#include <string>

namespace psd {

class PsdWriteError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class PsdByteWriter {
 public:
  PsdByteWriter() : fp_(nullptr) {}
  explicit PsdByteWriter(FILE* fp) : fp_(fp) {}

  uint64_t Position() const { return pos_; }

  void Write(const void* data, size_t n);
  void U8(uint8_t v) { Write(&v, 1); }
  void U16(uint16_t v);
  void I16(int16_t v) { U16(static_cast<uint16_t>(v)); }
  void U32(uint32_t v);
  void I32(int32_t v) { U32(static_cast<uint32_t>(v)); }
  void Zeros(size_t n);

  // Overwrites a value written earlier at `position`, then returns to the end.
  void PatchU32(uint64_t position, uint32_t v);

 private:
  void SeekTo(uint64_t position);

  FILE* fp_;
  uint64_t pos_ = 0;  // always the end of what was written
};

}  // namespace psd
