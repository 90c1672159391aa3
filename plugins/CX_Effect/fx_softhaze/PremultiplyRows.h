#pragma once
// Rows of the blur's alpha weighting on BGRA pixels, as 32-bit floats:
//   premultiply:   p = (b, g, r) * (a / 255), p.a = a
//   unpremultiply: a' = round(p.a) clamped to 0..255; colour 0 where a' is 0,
//                  else round((b, g, r) * (255 / p.a)) clamped to 0..255
// Rounding is to nearest, ties to even (the default rounding mode), as
// cv::saturate_cast does. The scalar rows are the reference; the SSE2 rows
// give the same bytes and floats for every input. The dispatching rows use
// SSE2 unless a test forced the scalar rows. Thread-safe: rows keep no state.
#include <cstdint>

namespace softhaze {

void PremultiplyRowScalar(const uint8_t* src, float* dst, int pixels);
void UnpremultiplyRowScalar(const float* src, uint8_t* dst, int pixels);
void PremultiplyRowSse2(const uint8_t* src, float* dst, int pixels);
void UnpremultiplyRowSse2(const float* src, uint8_t* dst, int pixels);

// The rows the blur uses.
void PremultiplyRow(const uint8_t* src, float* dst, int pixels);
void UnpremultiplyRow(const float* src, uint8_t* dst, int pixels);

// Test hook: true makes the dispatching rows take the scalar path.
void ForceScalarRows(bool scalar);

}  // namespace softhaze
