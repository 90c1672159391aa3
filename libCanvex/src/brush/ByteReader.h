#pragma once
// A bounded reader over bytes held in memory, for brush files that come from
// anywhere. Every read names the field it reads; a read past the end (or past
// the limit the caller set) throws BrushFormatError with that name, so one
// catch at the top turns any short or malformed file into one clean failure.
//
// The reader does not own the bytes. One reader per parse, one thread.

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>

namespace cxbrush {

class BrushFormatError : public std::runtime_error {
 public:
  explicit BrushFormatError(const std::string& field) : std::runtime_error(field) {}
};

class ByteReader {
 public:
  ByteReader(const uint8_t* data, std::size_t size) : data_(data), end_(size) {}

  std::size_t pos() const { return pos_; }
  std::size_t end() const { return end_; }
  std::size_t remaining() const { return end_ - pos_; }
  bool at_end() const { return pos_ >= end_; }

  // Moves to an absolute position not beyond the end.
  void Seek(std::size_t pos, const char* field) {
    if (pos > end_) throw BrushFormatError(field);
    pos_ = pos;
  }
  void Skip(std::size_t n, const char* field) {
    if (n > remaining()) throw BrushFormatError(field);
    pos_ += n;
  }
  // Pointer to the next n bytes, which are consumed.
  const uint8_t* Take(std::size_t n, const char* field) {
    if (n > remaining()) throw BrushFormatError(field);
    const uint8_t* p = data_ + pos_;
    pos_ += n;
    return p;
  }

  uint8_t U8(const char* field) { return *Take(1, field); }
  uint16_t BE16(const char* field) {
    const uint8_t* p = Take(2, field);
    return static_cast<uint16_t>((p[0] << 8) | p[1]);
  }
  uint32_t BE32(const char* field) {
    const uint8_t* p = Take(4, field);
    return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | p[3];
  }
  uint16_t LE16(const char* field) {
    const uint8_t* p = Take(2, field);
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
  }
  uint32_t LE32(const char* field) {
    const uint8_t* p = Take(4, field);
    return uint32_t{p[0]} | (uint32_t{p[1]} << 8) | (uint32_t{p[2]} << 16) | (uint32_t{p[3]} << 24);
  }

  // A reader over the next n bytes only; this reader moves past them.
  ByteReader Sub(std::size_t n, const char* field) {
    const uint8_t* p = Take(n, field);
    return ByteReader(p, n);
  }

 private:
  const uint8_t* data_;
  std::size_t end_;
  std::size_t pos_ = 0;
};

}  // namespace cxbrush
