#include "PsdRle.h"

#if __has_include("canvex/PackBits.h")
#include "canvex/PackBits.h"
#define CX_PSD_HAVE_ENGINE_PACKBITS 1
#endif

namespace psd {

#ifndef CX_PSD_HAVE_ENGINE_PACKBITS
namespace {

// Stand-ins with the engine codec's signatures and behaviour, used until the
// engine library exports it.
int decode_rle(const char* src, unsigned int src_len, int dst_len, char* dst) {
  int in_left = static_cast<int>(src_len & 0xFFFF);
  int out_left = dst_len;
  while (out_left > 0 && in_left > 0) {
    int n = static_cast<signed char>(*src++);
    --in_left;
    if (n >= 0) {
      for (int k = 0; k <= n; ++k) {
        if (in_left == 0) goto done;
        if (out_left == 0) return dst_len;
        *dst++ = *src++;
        --in_left;
        --out_left;
      }
    } else if (n != -128) {
      if (in_left == 0) break;
      char v = *src++;
      --in_left;
      for (int k = 0; k < 1 - n; ++k) {
        if (out_left == 0) return dst_len;
        *dst++ = v;
        --out_left;
      }
    }
  }
done:
  return in_left > 0 ? in_left : dst_len - out_left;
}

void encode_rle(const char* src, int src_len, char* dst, unsigned short* dst_len) {
  int i = 0;
  int o = 0;
  while (i < src_len) {
    int r = 1;
    while (i + r < src_len && r < 128 && src[i + r] == src[i]) ++r;
    if (r >= 2) {
      dst[o++] = static_cast<char>(1 - r);
      dst[o++] = src[i];
      i += r;
      continue;
    }
    int k = 0;
    while (k < 128 && i + k < src_len) {
      if (k > 0 && i + k == src_len - 1) break;
      if (k > 0 && i + k + 2 < src_len && src[i + k] == src[i + k + 1] &&
          src[i + k] == src[i + k + 2]) {
        break;
      }
      ++k;
    }
    if (src_len - i == 1) k = 1;
    dst[o++] = static_cast<char>(k - 1);
    for (int j = 0; j < k; ++j) dst[o++] = src[i + j];
    i += k;
  }
  *dst_len = static_cast<unsigned short>(o);
}

}  // namespace
#endif

void UnpackRow(const uint8_t* packed, size_t packed_len, uint8_t* row, int32_t width) {
  // The codec reads at most 65535 packed bytes, which always covers a row of
  // a version-1 document; longer counts only come with damaged files.
  unsigned int len = packed_len > 0xFFFF ? 0xFFFFu : static_cast<unsigned int>(packed_len);
  decode_rle(reinterpret_cast<const char*>(packed), len, width, reinterpret_cast<char*>(row));
}

size_t PackRow(const uint8_t* row, int32_t width, std::vector<uint8_t>& out) {
  size_t start = out.size();
  // The codec asks for room of twice the input.
  out.resize(start + 2 * static_cast<size_t>(width) + 2);
  unsigned short n = 0;
  encode_rle(reinterpret_cast<const char*>(row), width, reinterpret_cast<char*>(out.data() + start),
             &n);
  out.resize(start + n);
  return n;
}

}  // namespace psd
