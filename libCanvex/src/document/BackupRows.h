#pragma once
// The row step of the one-pass lay that backs up and marks a short row of a
// 4-channel edit (EditNodeBackup.cpp): where the marker is 0 the backup takes
// the target pixel, elsewhere (with `restore`) the target takes the backup
// pixel; then the marker takes the over image's alpha wherever it is not 0.
// Each pixel is backed up with its marker as it was before the row is marked.
//
// Threading: any thread; the caller owns the rows.

#include <cstdint>

namespace document_detail {

// n >= 0 pixels, four at a time with SSE2.
void SyncMarkRowBGRA(uint8_t* b, uint8_t* t, uint8_t* m, const uint8_t* o, int n, bool restore);

// The same bytes for n >= 8 pixels, eight at a time with AVX2; the last
// n % 8 pixels as the eight that end the row (doing a pixel twice leaves it
// as once). Call it only where the processor has AVX2 (UseAvx2Kernels).
void SyncMarkRowBGRAAvx2(uint8_t* b, uint8_t* t, uint8_t* m, const uint8_t* o, int n, bool restore);

}  // namespace document_detail
