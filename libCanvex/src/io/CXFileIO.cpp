/*
 * Moves integers, doubles and byte strings between memory and a FILE in a fixed byte order. The
 * public functions all pass through WriteBytes or ReadBytes, which throw CXFileIOException on a
 * null file or a short transfer, so callers have no result to check.
 */
#include "canvex/CXFileIO.h"

#include <cstring>

// Bytes are assembled explicitly so the stored order is little-endian
// whatever the host is.

namespace {

void WriteBytes(FILE* fp, const unsigned char* bytes, std::size_t n) {
  if (n == 0) return;
  if (fp == nullptr || std::fwrite(bytes, 1, n, fp) != n) throw CXFileIOException("fwrite");
}

void ReadBytes(FILE* fp, unsigned char* bytes, std::size_t n) {
  if (n == 0) return;
  if (fp == nullptr || std::fread(bytes, 1, n, fp) != n) throw CXFileIOException("fread");
}

template <std::size_t N>
void StoreLE(unsigned char (&out)[N], uint64_t v) {
  // Lowest byte first: 0x1234 in two bytes is stored as 34 12.
  for (std::size_t i = 0; i < N; ++i) out[i] = static_cast<unsigned char>(v >> (8 * i));
}

template <std::size_t N>
uint64_t LoadLE(const unsigned char (&in)[N]) {
  uint64_t v = 0;
  for (std::size_t i = 0; i < N; ++i) v |= static_cast<uint64_t>(in[i]) << (8 * i);
  return v;
}

}  // namespace

void WriteInt32(FILE* fp, int32_t value) {
  unsigned char b[4];
  StoreLE(b, static_cast<uint32_t>(value));
  WriteBytes(fp, b, sizeof b);
}

void WriteInt16(FILE* fp, int value) {
  unsigned char b[2];
  // Keeps the low 16 bits, so -1 and 65535 are both stored as FF FF, and ReadUInt16 returns 65535
  // for either.
  StoreLE(b, static_cast<uint16_t>(value));
  WriteBytes(fp, b, sizeof b);
}

void WriteDouble(FILE* fp, double value) {
  uint64_t bits;
  // Copies the bit pattern as it is; a cast would convert the value and lose the fraction.
  std::memcpy(&bits, &value, sizeof bits);
  unsigned char b[8];
  StoreLE(b, bits);
  WriteBytes(fp, b, sizeof b);
}

void WriteChars(FILE* fp, std::size_t n, const char* bytes) {
  WriteBytes(fp, reinterpret_cast<const unsigned char*>(bytes), n);
}

int32_t ReadInt32(FILE* fp) {
  unsigned char b[4];
  ReadBytes(fp, b, sizeof b);
  return static_cast<int32_t>(static_cast<uint32_t>(LoadLE(b)));
}

uint16_t ReadUInt16(FILE* fp) {
  unsigned char b[2];
  ReadBytes(fp, b, sizeof b);
  return static_cast<uint16_t>(LoadLE(b));
}

double ReadDouble(FILE* fp) {
  unsigned char b[8];
  ReadBytes(fp, b, sizeof b);
  uint64_t bits = LoadLE(b);
  double value;
  std::memcpy(&value, &bits, sizeof value);
  return value;
}

void ReadChars(FILE* fp, std::size_t n, char* buf) {
  ReadBytes(fp, reinterpret_cast<unsigned char*>(buf), n);
  // The terminator goes after the n bytes read, so buf must hold n + 1.
  buf[n] = '\0';
}

void WriteString16(FILE* fp, std::string_view s) {
  // Refused before any byte is written: the 16-bit length would store 65536 as 0.
  if (s.size() > kCXMaxString16) throw std::length_error("string longer than 65535 bytes");
  WriteInt16(fp, static_cast<int>(s.size()));
  WriteChars(fp, s.size(), s.data());
}

std::string ReadString16(FILE* fp) {
  const uint16_t len = ReadUInt16(fp);
  std::string s(len, '\0');
  ReadBytes(fp, reinterpret_cast<unsigned char*>(s.data()), len);
  return s;
}
