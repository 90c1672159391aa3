#pragma once
// The row step of the one-pass lay that backs up and marks a short row of a
// 4-channel edit (EditNodeBackup.cpp): where the marker is 0 the backup takes
// the target pixel, elsewhere (with `restore`) the target takes the backup
// pixel; then the marker takes the over image's alpha wherever it is not 0.
// Each pixel is backed up with its marker as it was before the row is marked.
//
// Threading: any thread; the caller owns the rows.

#include <cstddef>
#include <cstdint>

namespace document_detail {

// n >= 0 pixels, four at a time with SSE2.
void SyncMarkRowBGRA(uint8_t* b, uint8_t* t, uint8_t* m, const uint8_t* o, int n, bool restore);

// `rows` rows of n >= 8 pixels of a block piece: row r of each image starts
// r * step bytes after its first.
struct SyncMarkRowSet {
  uint8_t* b;
  size_t b_step;
  uint8_t* t;
  size_t t_step;
  uint8_t* m;
  size_t m_step;
  const uint8_t* o;
  size_t o_step;
  int n;
  int rows;
};

// The bytes of SyncMarkRowBGRA on every row of the set, top row first, eight
// pixels at a time with AVX2; the last n % 8 pixels of a row as the eight
// that end it (doing a pixel twice leaves it as once). Call it only where
// the processor has AVX2 (UseAvx2Kernels).
void SyncMarkRowsBGRAAvx2(const SyncMarkRowSet& rows, bool restore);

}  // namespace document_detail
