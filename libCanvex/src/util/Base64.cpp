/*
 * Converts bytes to padded Base64 text and back, three bytes against four characters at a time.
 * kAlphabet maps a 6-bit number to its character and Value maps it back, so the two must stay in
 * step.
 */
#include "canvex/Base64.h"

#include <cstdint>
#include <cstring>

namespace {

const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// The 6-bit value of a character of the alphabet, -1 for any other byte.
int Value(unsigned char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+') return 62;
  if (c == '/') return 63;
  return -1;
}

}  // namespace

// The caller sizes out: four characters for each started group of three bytes, plus the closing
// NUL. Four input bytes need 8 + 1 = 9.
extern "C" size_t encode_base64(const unsigned char* data, size_t length, char* out) {
  size_t full = length / 3;
  char* o = out;
  for (size_t g = 0; g < full; ++g) {
    const unsigned char* p = data + 3 * g;
    *o++ = kAlphabet[p[0] >> 2];
    *o++ = kAlphabet[((p[0] & 0x03) << 4) | (p[1] >> 4)];
    *o++ = kAlphabet[((p[1] & 0x0F) << 2) | (p[2] >> 6)];
    *o++ = kAlphabet[p[2] & 0x3F];
  }
  const unsigned char* p = data + 3 * full;
  // The one or two bytes left over are filled up with zero bits and "=": the byte 0x4D gives
  // "TQ==", the bytes 0x4D 0x61 give "TWE=".
  switch (length % 3) {
    case 1:
      *o++ = kAlphabet[p[0] >> 2];
      *o++ = kAlphabet[(p[0] & 0x03) << 4];
      *o++ = '=';
      *o++ = '=';
      break;
    case 2:
      *o++ = kAlphabet[p[0] >> 2];
      *o++ = kAlphabet[((p[0] & 0x03) << 4) | (p[1] >> 4)];
      *o++ = kAlphabet[(p[1] & 0x0F) << 2];
      *o++ = '=';
      break;
    default:
      break;
  }
  *o = '\0';
  return 4 * full;
}

// On failure *length is not set, though out may already hold the bytes of earlier groups. Empty
// text succeeds with length 0, and out may be null only when capacity is 0.
extern "C" bool decode_base64(const char* text, unsigned char* out, size_t capacity,
                              size_t* length) {
  if (!text || !length || (!out && capacity > 0)) return false;
  const size_t n = std::strlen(text);
  if (n % 4 != 0) return false;
  size_t written = 0;
  for (size_t g = 0; g < n; g += 4) {
    const bool last = g + 4 == n;
    int v[4];
    int pad = 0;
    for (int k = 0; k < 4; ++k) {
      unsigned char c = static_cast<unsigned char>(text[g + k]);
      if (c == '=') {
        // Padding only closes the last group, in its last one or two places.
        if (!last || k < 2) return false;
        ++pad;
        v[k] = 0;
        continue;
      }
      if (pad > 0) return false;  // a character after "="
      v[k] = Value(c);
      if (v[k] < 0) return false;
    }
    // "TWE=" gives the values 19, 22, 4 and 0, so bits is 0x4D6100; with one pad only the upper
    // two bytes, 0x4D and 0x61, are written.
    const uint32_t bits = (static_cast<uint32_t>(v[0]) << 18) | (static_cast<uint32_t>(v[1]) << 12) |
                          (static_cast<uint32_t>(v[2]) << 6) | static_cast<uint32_t>(v[3]);
    const size_t bytes = 3 - static_cast<size_t>(pad);
    // written never passes capacity, so this unsigned subtraction cannot wrap.
    if (capacity - written < bytes) return false;
    out[written++] = static_cast<unsigned char>(bits >> 16);
    if (bytes > 1) out[written++] = static_cast<unsigned char>(bits >> 8);
    if (bytes > 2) out[written++] = static_cast<unsigned char>(bits);
  }
  *length = written;
  return true;
}
