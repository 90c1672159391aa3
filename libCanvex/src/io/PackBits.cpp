// PackBits row codec. The encoder starts a run packet only at the start of a
// packet (runs of two included); a literal packet grows until the last byte of
// the row, the start of three equal bytes, or 128 bytes.
#include "canvex/PackBits.h"

#include <glog/logging.h>

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "canvex/OutputError.h"

namespace {

// Developer traces of malformed input; not log records.
#define PACKBITS_TRACE VLOG(1) << "PackBits: "

}  // namespace

int decode_rle(const char* src, unsigned int src_len, int dst_len, char* dst) {
  const auto* in = reinterpret_cast<const uint8_t*>(src);
  auto* out = reinterpret_cast<uint8_t*>(dst);
  int in_left = static_cast<int>(src_len & 0xFFFFu);
  int out_left = std::max(dst_len, 0);
  int written = 0;
  bool output_overrun = false;

  while (out_left > 0 && in_left > 0) {
    const int n = static_cast<int8_t>(*in++);
    --in_left;
    if (n >= 0) {
      const int want = n + 1;
      const int k = std::min({want, in_left, out_left});
      std::memcpy(out, in, static_cast<size_t>(k));
      in += k, out += k, in_left -= k, out_left -= k, written += k;
      if (k < want) {
        PACKBITS_TRACE << "Input buffer exhausted in copy";
        if (in_left == 0) break;
        output_overrun = true;
        break;
      }
    } else if (n != -128) {
      if (in_left == 0) {
        OutputError::PushLog(LOG_LEVEL_2, "Input buffer exhausted in replicate\n");
        break;
      }
      const uint8_t value = *in++;
      --in_left;
      const int count = 1 - n;
      const int k = std::min(count, out_left);
      std::memset(out, value, static_cast<size_t>(k));
      out += k, out_left -= k, written += k;
      if (k < count) {
        OutputError::PushLog(LOG_LEVEL_2, "run over unpack size, ", count - k);
        output_overrun = true;
        break;
      }
    }
  }
  if (!output_overrun && out_left > 0) PACKBITS_TRACE << "Packbits decode - unpack left " << out_left;
  if (in_left > 0) {
    PACKBITS_TRACE << "Packbits decode - pack left " << in_left;
    return in_left;
  }
  return written;
}

size_t PackBitsEncode(const char* src, size_t src_len, char* dst) {
  const auto* p = reinterpret_cast<const uint8_t*>(src);
  auto* o = reinterpret_cast<uint8_t*>(dst);
  auto* const start = o;
  size_t left = src_len;
  while (left > 0) {
    const size_t max_run = std::min<size_t>(left, 128);
    size_t r = 1;
    while (r < max_run && p[r] == p[0]) ++r;
    if (r >= 2) {
      *o++ = static_cast<uint8_t>(1 - static_cast<int>(r));
      *o++ = p[0];
      p += r, left -= r;
      continue;
    }
    size_t k = 1;  // p[0] never starts three equal bytes here (r < 2)
    if (left > 1) {
      while (k < 128 && k < left - 1 && !(p[k] == p[k + 1] && k + 2 < left && p[k] == p[k + 2])) ++k;
    }
    *o++ = static_cast<uint8_t>(k - 1);
    std::memcpy(o, p, k);
    o += k, p += k, left -= k;
  }
  return static_cast<size_t>(o - start);
}

void encode_rle(const char* src, int src_len, char* dst, unsigned short* dst_len) {
  const size_t n = src_len > 0 ? PackBitsEncode(src, static_cast<size_t>(src_len), dst) : 0;
  *dst_len = static_cast<unsigned short>(n & 0xFFFFu);
}
