#pragma once
// Typed little-endian read and write helpers for the engine's small binary
// files (key map, parameter register, event capture, brush images).
//
// Every helper works on an open C stdio file the caller owns. A read or write
// that moves fewer bytes than asked raises CXFileIOException whose what() is
// exactly "fread" (readers) or "fwrite" (writers). The exception has default
// visibility so plug-ins can catch it; it also derives from std::runtime_error.
//
// Strings in these files are a 16-bit unsigned length followed by that many
// bytes with no terminator. ReadString16/WriteString16 wrap that form without
// any fixed-size buffer; a string that does not fit the length field is
// refused (std::length_error) before anything is written.
//
// The helpers keep no state and may be called from any thread on distinct files.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <stdexcept>
#include <string>
#include <string_view>

class CXFileIOException : public std::runtime_error {
 public:
  explicit CXFileIOException(const char* what) : std::runtime_error(what) {}
};

// Longest string the 16-bit length field holds.
inline constexpr std::size_t kCXMaxString16 = 0xFFFF;

void WriteInt32(FILE* fp, int32_t value);
// Writes the low 16 bits of value.
void WriteInt16(FILE* fp, int value);
void WriteDouble(FILE* fp, double value);
// Writes n bytes with no terminator.
void WriteChars(FILE* fp, std::size_t n, const char* bytes);

int32_t ReadInt32(FILE* fp);
uint16_t ReadUInt16(FILE* fp);
double ReadDouble(FILE* fp);
// Reads n bytes into buf and terminates them: buf must hold n + 1 bytes.
void ReadChars(FILE* fp, std::size_t n, char* buf);

// A 16-bit length and the bytes. Throws std::length_error when the string is
// longer than kCXMaxString16 (nothing is written then).
void WriteString16(FILE* fp, std::string_view s);
std::string ReadString16(FILE* fp);
