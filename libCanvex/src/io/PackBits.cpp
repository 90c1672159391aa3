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

PackBitsResult PackBitsDecode(const uint8_t* src, std::size_t src_len, uint8_t* dst, std::size_t dst_len) {
  PackBitsResult r;
  std::size_t in = 0, out = 0;
  while (in < src_len && out < dst_len) {
    const int n = static_cast<int8_t>(src[in++]);
    if (n == -128) continue;  // no operation
    if (n >= 0) {
      const std::size_t want = static_cast<std::size_t>(n) + 1;
      const std::size_t k = std::min({want, src_len - in, dst_len - out});
      std::memcpy(dst + out, src + in, k);
      in += k, out += k;
      if (k < want) {
        if (in == src_len) {
          r.truncated = true;
        } else {
          r.dropped = want - k;
        }
        break;
      }
    } else {
      r.repeat_packet = true;
      if (in == src_len) {
        r.truncated = true;
        break;
      }
      const uint8_t value = src[in++];
      const std::size_t count = static_cast<std::size_t>(1 - n);
      const std::size_t k = std::min(count, dst_len - out);
      std::memset(dst + out, value, k);
      out += k;
      if (k < count) {
        r.dropped = count - k;
        break;
      }
      r.repeat_packet = false;
    }
  }
  r.read = in;
  r.written = out;
  return r;
}

int decode_rle(const char* src, unsigned int src_len, int dst_len, char* dst) {
  const std::size_t in_len = src_len & 0xFFFFu;
  const PackBitsResult r = PackBitsDecode(reinterpret_cast<const uint8_t*>(src), in_len,
                                          reinterpret_cast<uint8_t*>(dst),
                                          static_cast<std::size_t>(std::max(dst_len, 0)));
  if (r.truncated) {
    if (r.repeat_packet) {
      OutputError::PushLog(LOG_LEVEL_2, "Input buffer exhausted in replicate\n");
    } else {
      PACKBITS_TRACE << "Input buffer exhausted in copy";
    }
  } else if (r.dropped > 0 && r.repeat_packet) {
    OutputError::PushLog(LOG_LEVEL_2, "run over unpack size, ", static_cast<int>(r.dropped));
  }
  if (r.dropped == 0 && r.written < static_cast<std::size_t>(std::max(dst_len, 0))) {
    PACKBITS_TRACE << "Packbits decode - unpack left " << (dst_len - static_cast<int>(r.written));
  }
  const std::size_t left = in_len - r.read;
  if (left > 0) {
    PACKBITS_TRACE << "Packbits decode - pack left " << left;
    return static_cast<int>(left);
  }
  return static_cast<int>(r.written);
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
