#pragma once
// The Gaussian blur of the effect on plain 8-bit BGRA images: colours are
// weighted by alpha (so transparent pixels lend no dark fringe), pixels
// beyond the image's edges repeat its border pixels. Thread-safe (no state).
//
// The fast blur works tile by tile: the image is cut into bands of rows and
// each band into tiles of columns; a tile and the kernel's margin of real
// pixels around it are weighted into a float buffer, blurred, turned back
// into bytes and handed to the caller while they are still in the cache.
// Nothing of the size of the image is made besides the result. Bands run on
// OpenCV's worker threads.
#include <functional>

#include <opencv2/core.hpp>

namespace softhaze {

// The aperture of a radius: 2 * radius - 1 (radius 1 leaves the image as it is).
inline int ApertureOf(int radius) { return 2 * radius - 1; }

// Called with the rectangle of dst (image coordinates) of a tile that holds
// its final pixels. Calls for tiles of different bands may come on several
// threads at once; the tiles of one band come one after the other.
using TileDone = std::function<void(const cv::Rect&)>;

// Blurs src (CV_8UC4) into dst (made src's size and type) with the aperture
// of radius. Band borders fall on rows y with (y + band_phase) a multiple of
// 128, so a 128-row block grid whose row 0 lies at image row -band_phase
// never has a block row written by two bands. With a mask (CV_8UC1, src's
// size) only the pixels inside each tile's bounding rectangle of non-zero
// mask bytes are made, and tiles without one are skipped; dst keeps its old
// bytes elsewhere. Every pixel made equals BlurPremultipliedReference's.
// `stop`, when given, is asked before each tile (on the workers' threads):
// once it says true, the remaining tiles are skipped and dst is left partly
// blurred.
void BlurPremultiplied(const cv::Mat& src, cv::Mat& dst, int radius, const cv::Mat* mask, int band_phase,
                       const TileDone& done, const std::function<bool()>& stop = {});

// The number of tiles BlurPremultiplied cuts src into (before a mask skips
// any), for progress reports.
int TileCountOf(const cv::Mat& src, int radius, int band_phase);

// The reference result: the whole image weighted, blurred and turned back at
// once, with the scalar rows.
void BlurPremultipliedReference(const cv::Mat& src, cv::Mat& dst, int radius);

}  // namespace softhaze
