// PackBits row codec. The encoder starts a run packet only at the start of a
// packet (runs of two included); a literal packet grows until the last byte of
// the row, the start of three equal bytes, or 128 bytes.
#include "canvex/PackBits.h"

#include <glog/logging.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <emmintrin.h>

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

PackBitsResult PackBitsDecodeRow(const char* src, unsigned int src_len, int dst_len, char* dst) {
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
  if (left > 0) PACKBITS_TRACE << "Packbits decode - pack left " << left;
  return r;
}

int decode_rle(const char* src, unsigned int src_len, int dst_len, char* dst) {
  const PackBitsResult r = PackBitsDecodeRow(src, src_len, dst_len, dst);
  const std::size_t left = (src_len & 0xFFFFu) - r.read;
  return static_cast<int>(left > 0 ? left : r.written);
}

namespace {

// Length of the run of p[0] in p[0, limit): sixteen bytes compared at once
// while sixteen remain.
inline size_t RunLength(const uint8_t* p, size_t limit) {
  const __m128i first = _mm_set1_epi8(static_cast<char>(p[0]));
  size_t r = 1;
  while (r + 16 <= limit) {
    const unsigned same = static_cast<unsigned>(
        _mm_movemask_epi8(_mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + r)), first)));
    if (same != 0xFFFF) return r + static_cast<size_t>(__builtin_ctz(~same));
    r += 16;
  }
  while (r < limit && p[r] == p[0]) ++r;
  return r;
}

// The first k in [1, limit) where p[k] starts three equal bytes of the
// `left` bytes at p, or limit. Sixteen starts are tested at once while the
// loads stay inside the bytes.
inline size_t LiteralLength(const uint8_t* p, size_t limit, size_t left) {
  size_t k = 1;
  while (k < limit && k + 18 <= left) {
    const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + k));
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + k + 1));
    const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + k + 2));
    const unsigned triple =
        static_cast<unsigned>(_mm_movemask_epi8(_mm_and_si128(_mm_cmpeq_epi8(a, b), _mm_cmpeq_epi8(a, c))));
    if (triple != 0) return std::min(limit, k + static_cast<size_t>(__builtin_ctz(triple)));
    k += 16;
  }
  while (k < limit && !(p[k] == p[k + 1] && k + 2 < left && p[k] == p[k + 2])) ++k;
  return std::min(k, limit);
}

}  // namespace

size_t PackBitsEncode(const char* src, size_t src_len, char* dst) {
  const auto* p = reinterpret_cast<const uint8_t*>(src);
  auto* o = reinterpret_cast<uint8_t*>(dst);
  auto* const start = o;
  size_t left = src_len;
  while (left > 0) {
    const size_t r = RunLength(p, std::min<size_t>(left, 128));
    if (r >= 2) {
      *o++ = static_cast<uint8_t>(1 - static_cast<int>(r));
      *o++ = p[0];
      p += r, left -= r;
      continue;
    }
    // p[0] never starts three equal bytes here (r < 2); a literal ends before
    // the row's last byte, which then goes alone, unless it is its first.
    const size_t k = left > 1 ? LiteralLength(p, std::min<size_t>(128, left - 1), left) : 1;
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
