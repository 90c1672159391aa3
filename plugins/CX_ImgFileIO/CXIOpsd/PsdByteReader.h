#pragma once
// Big-endian reads from a file whose size is known up front. Every read and
// seek is checked against that size first, so a count or length taken from
// the file can never move the reader past the end; a read that would, or a
// short read from the system, throws PsdReadError (kMalformed) naming the
// field. Callers validate sizes with Remaining() before they allocate.
//
// Does not own the FILE*; one reader per file, one thread.

#include <cstddef>
#include <cstdint>
#include <cstdio>

namespace psd {

class PsdByteReader {
 public:
  // Takes the size from the file and starts at position 0.
  explicit PsdByteReader(FILE* fp);

  uint64_t Size() const { return size_; }
  uint64_t Position() const { return pos_; }
  uint64_t Remaining() const { return size_ - pos_; }

  void Read(void* dst, size_t n, const char* field);
  uint8_t U8(const char* field);
  uint16_t U16(const char* field);
  int16_t I16(const char* field);
  uint32_t U32(const char* field);
  int32_t I32(const char* field);

  void Skip(uint64_t n, const char* field);
  void SeekTo(uint64_t position, const char* field);

 private:
  FILE* fp_;
  uint64_t size_ = 0;
  uint64_t pos_ = 0;
};

}  // namespace psd
