/*
 * Turns integers into big-endian bytes and sends them through Write, which moves pos_ on only
 * after fwrite has taken all n bytes. Without a file the same calls just add up lengths.
 */
#include "PsdByteWriter.h"

#include <sys/types.h>

namespace psd {

void PsdByteWriter::Write(const void* data, size_t n) {
  if (n == 0) return;
  if (fp_ == nullptr) {
    pos_ += n;
    return;
  }
  if (std::fwrite(data, 1, n, fp_) != n) throw PsdWriteError("write failed (disk full?)");
  pos_ += n;
}

void PsdByteWriter::U16(uint16_t v) {
  uint8_t b[2] = {static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v)};
  Write(b, 2);
}

void PsdByteWriter::U32(uint32_t v) {
  uint8_t b[4] = {static_cast<uint8_t>(v >> 24), static_cast<uint8_t>(v >> 16),
                  static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v)};
  Write(b, 4);
}

void PsdByteWriter::Zeros(size_t n) {
  static const uint8_t kZeros[64] = {};
  while (n > 0) {
    // Sends at most 64 bytes a turn: 150 zeros go out as 64, 64 and 22.
    size_t k = n < sizeof(kZeros) ? n : sizeof(kZeros);
    Write(kZeros, k);
    n -= k;
  }
}

void PsdByteWriter::SeekTo(uint64_t position) {
  if (fseeko(fp_, static_cast<off_t>(position), SEEK_SET) != 0) throw PsdWriteError("seek failed");
}

void PsdByteWriter::PatchU32(uint64_t position, uint32_t v) {
  if (fp_ == nullptr) return;  // counting: the value changes no length
  uint64_t end = pos_;
  SeekTo(position);
  // U32 adds 4 to pos_, so the saved end must be put back afterwards.
  pos_ = position;
  U32(v);
  SeekTo(end);
  pos_ = end;
}

}  // namespace psd
