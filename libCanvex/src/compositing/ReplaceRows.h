#pragma once
// The "copy" edit: the edit's pixels take the place of the backup's instead
// of being laid over them, so an edit may lower alpha as well as raise it
// (a blur of a transparent edge). The mask weighs how far each pixel is
// replaced, w = mask / 255 (w = 1 without a mask):
//   k_u = u.a * (255 - m), k_o = o.a * m, k = k_u + k_o
//   a = round(k / 255)
//   colour = round((u.c * k_u + o.c * k_o) / k), the backup's colour when k = 0
// that is, the premultiplied pixels are mixed and turned back. m = 255 gives
// the edit's pixel byte for byte, m = 0 the backup's. The keep-alpha form
// leaves every destination alpha byte and writes the mixed colour only.
//
// A null over row writes nothing, a null under row reads transparent black,
// a null mask row means no mask. Integer arithmetic only; no state.

#include <cstdint>

namespace cx::compositing {

template <bool kKeepAlpha>
inline void ReplaceScalarRow(uint8_t* dst, const uint8_t* under, const uint8_t* over, const uint8_t* mask,
                             int n) {
  if (over == nullptr) return;
  static constexpr uint8_t kZero[4] = {0, 0, 0, 0};
  for (int i = 0; i < n; ++i) {
    const uint8_t* u = under != nullptr ? under + 4 * i : kZero;
    const uint8_t* o = over + 4 * i;
    uint8_t* d = dst + 4 * i;
    const int m = mask != nullptr ? mask[i] : 255;
    const int ku = u[3] * (255 - m);
    const int ko = o[3] * m;
    const int k = ku + ko;
    for (int c = 0; c < 3; ++c) d[c] = k == 0 ? u[c] : static_cast<uint8_t>((u[c] * ku + o[c] * ko + k / 2) / k);
    if constexpr (!kKeepAlpha) d[3] = static_cast<uint8_t>((k + 127) / 255);
  }
}

}  // namespace cx::compositing
