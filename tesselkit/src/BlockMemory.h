#pragma once
// Memory for the pixels of new blocks.
//
// Every block image is 128 x 128 pixels of 1 to 4 bytes. When the last
// reference to a block image goes, its memory is zeroed and kept for the next
// block of the same size, up to kKeptBlockBytes in all (beyond that it goes
// back to the heap). A new block takes kept memory before asking the heap, so
// painting that creates blocks pays neither an allocation, nor a zero pass,
// nor (where the heap has handed freed memory back to the system) the page
// faults of touching it again: the zeroing is paid where blocks are dropped
// (history entries that fall off or are overwritten, images emptied or
// initialised again, a closed document), except for a block released as
// known to be zero (ReleaseZeroBlock).
// Under AddressSanitizer kept memory is poisoned, so a write through a
// pointer to a dropped block is still reported.
//
// Threads: NewZeroBlock, NewUnclearedBlock and the release of a block image may run on any
// number of threads at once (the kept memory is guarded by its own lock,
// taken after any lock of a block store, never before one). The kept memory
// is never given back: at most kKeptBlockBytes stay reachable from a
// process-wide list until the process ends.

#include <cstddef>

#include <opencv2/core.hpp>

namespace tesselkit_detail {

constexpr size_t kKeptBlockBytes = size_t{32} << 20;

// A 128 x 128 image of CV_8UC(channels), channels 1 to 4, every byte 0, whose
// memory is kept for another block when its last reference goes.
cv::Mat NewZeroBlock(int channels);

// A 128 x 128 image of CV_8UC(channels), channels 1 to 4, whose bytes are
// not cleared first: for a caller that writes every byte before the block is
// published or read (a block filled wholly from a picture). Its memory is
// kept for another block as NewZeroBlock's is.
cv::Mat NewUnclearedBlock(int channels);

// Releases m, whose bytes the caller has found all 0. Where this is the last
// reference to block memory, the memory is kept without being zeroed again.
void ReleaseZeroBlock(cv::Mat* m);

// Bytes of block memory kept for reuse right now.
size_t KeptBlockBytes();

}  // namespace tesselkit_detail
