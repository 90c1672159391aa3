#pragma once
// Base64 with the RFC 4648 alphabet ("A-Z a-z 0-9 + /") and "=" padding.
// Stateless; thread-safe.

#include <cstddef>

extern "C" {

// Writes the encoding of `length` bytes and a terminating NUL into `out`,
// which must hold 4 * ceil(length / 3) + 1 bytes. Returns 4 * (length / 3),
// the number of characters of the complete 3-byte groups only.
size_t encode_base64(const unsigned char* data, size_t length, char* out);

// Decodes the NUL-terminated `text` into `out`, writing at most `capacity`
// bytes, and stores the number of bytes in *length. False, with *length
// untouched, when the text is not well-formed base64 (a character outside
// the alphabet, a length not a multiple of 4, "=" anywhere but at the end
// of the last group, or more than two of them), when the result would not
// fit, or for a null argument. Nothing is ever written past `capacity`; on
// failure the content of `out` is unspecified.
bool decode_base64(const char* text, unsigned char* out, size_t capacity, size_t* length);

}
