/*
 * Decodes big-endian integers from a stdio stream while tracking the position itself. The integer
 * reads all go through Read, and Skip goes through SeekTo; these two advance pos_ only after the
 * stream call succeeds, so it matches the stream as long as nothing else moves the FILE*.
 */
#include "PsdByteReader.h"

#include <sys/stat.h>

#include <string>

#include "PsdReadError.h"

namespace psd {

namespace {

[[noreturn]] void ThrowPastEnd(const char* field) {
  ThrowMalformed(std::string("unexpected end of file in ") + field);
}

}  // namespace

PsdByteReader::PsdByteReader(FILE* fp) : fp_(fp) {
  struct stat st {};
  if (fstat(fileno(fp), &st) != 0 || st.st_size < 0) {
    ThrowMalformed("cannot determine the file size");
  }
  // A pipe's or device's st_size does not tell how many bytes it will give, and every bound here
  // rests on size_.
  if (!S_ISREG(st.st_mode)) ThrowMalformed("not a regular file");
  size_ = static_cast<uint64_t>(st.st_size);
  if (std::fseek(fp_, 0, SEEK_SET) != 0) ThrowMalformed("cannot seek to the start of the file");
}

void PsdByteReader::Read(void* dst, size_t n, const char* field) {
  if (n > Remaining()) ThrowPastEnd(field);
  if (n == 0) return;
  if (std::fread(dst, 1, n, fp_) != n) ThrowPastEnd(field);
  pos_ += n;
}

uint8_t PsdByteReader::U8(const char* field) {
  uint8_t b = 0;
  Read(&b, 1, field);
  return b;
}

uint16_t PsdByteReader::U16(const char* field) {
  uint8_t b[2];
  Read(b, 2, field);
  return static_cast<uint16_t>((b[0] << 8) | b[1]);
}

int16_t PsdByteReader::I16(const char* field) { return static_cast<int16_t>(U16(field)); }

uint32_t PsdByteReader::U32(const char* field) {
  uint8_t b[4];
  Read(b, 4, field);
  // Widened before the shift: a first byte of 0x80 or more, shifted by 24 as an int, would not
  // fit.
  return (uint32_t{b[0]} << 24) | (uint32_t{b[1]} << 16) | (uint32_t{b[2]} << 8) | b[3];
}

int32_t PsdByteReader::I32(const char* field) { return static_cast<int32_t>(U32(field)); }

void PsdByteReader::Skip(uint64_t n, const char* field) {
  // Checked before adding: a huge n could wrap pos_ + n to a small position that SeekTo would
  // accept.
  if (n > Remaining()) ThrowPastEnd(field);
  SeekTo(pos_ + n, field);
}

void PsdByteReader::SeekTo(uint64_t position, const char* field) {
  if (position > size_) ThrowPastEnd(field);
  if (position == pos_) return;
  if (fseeko(fp_, static_cast<off_t>(position), SEEK_SET) != 0) {
    ThrowMalformed(std::string("seek failed in ") + field);
  }
  pos_ = position;
}

}  // namespace psd
