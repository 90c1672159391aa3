#pragma once
// The round brush's dab without a texture on a BGRA image, for two rows of
// one block at once, eight pixels (four columns of each row) per step with
// AVX2: the coverage of DabFalloffFour and the pixel rule of the four-pixel
// stamp, lane for lane the same operations, so the bytes are those of the
// SSE2 form. Built in its own translation unit with -mavx2; call it only
// where the processor has AVX2 (UseAvx2Kernels).
//
// Threading: any thread; the caller owns the block's pixels.

#include <cstddef>
#include <cstdint>

#include "canvex/DabFalloff.h"
#include "tesselkit/TskPixel32.h"

// The dab's constants in the runs' register width, made once per dab by
// PreparePairRuns (each run would otherwise widen them again).
struct alignas(32) PairLanes {
  double inner2[4], outer2[4];
  float outer[8], inv_width[8], alpha2[8], alpha3[8], margin[8];
  int32_t alpha_i[8], colour_rgb[8], colour_a[8];
};

// One run of groups of four columns in rows ya and ya + 1 of one block.
struct PairRun {
  uint8_t* row;       // the block's pixel at (block_x, ya); null while the block is absent
  size_t step;        // the block's row step
  int block_x;        // image column of the block's first pixel
  int ya;             // the first row; the second is ya + 1
  const double* dx2;  // dx² of the image's columns, column dx2_left first (DabFalloff::ColumnDx2)
  int dx2_left;
  double dy2a, dy2b;  // dy² of the two rows (DabFalloff::Columns)
  const cxbrush::DabShape* shape;
  const PairLanes* lanes;
};

// A run of PairRun's groups in a block that exists, kept to be stamped
// with the dab's other such runs in one StampPairSpansAvx2 call.
struct PairSpan {
  uint8_t* row;  // the block's pixel at (block_x, ya)
  size_t step;
  int block_x;
  int ya;
  int x, end;  // the groups that start at x, x + 4, ... before end
  double dy2a, dy2b;
};

// Fills `out` from the dab's lanes and colour. Call it only where the
// processor has AVX2, like the run.
void PreparePairRuns(const cxbrush::DabLanes& lanes, TskPixel32 colour, PairLanes* out);

// Stamps the groups that start at x, x + 4, ... before `end` and returns the
// first start at or past `end`; or, when a group has coverage and `row` is
// null, returns that group's start without stamping it (the caller creates
// the block and calls again from there).
int StampPairRunAvx2(const PairRun& run, int x, int end);

// StampPairRunAvx2 over every span in turn, with the dab's constants from
// `dab` (its dx2, dx2_left, shape and lanes; the run fields are not read)
// set up once for all of them.
void StampPairSpansAvx2(const PairRun& dab, const PairSpan* spans, int count);
