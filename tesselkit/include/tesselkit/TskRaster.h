#pragma once
// Helpers on plain images (cv::Mat, 8-bit, 1, 3 or 4 channels). Rectangles
// are clipped to the images; nothing happens where they do not meet. The
// functions keep no reference to their images. Safe on any thread as long as
// no other thread writes the same pixels.

#include <cstdint>

#include <opencv2/core.hpp>

#include "platform/WinTypes.h"
#include "tesselkit/TskPixel32.h"

// Copies the w x h rectangle at (sx, sy) of src to (dx, dy) of dst (same
// type). With a one-channel mask read at (mx, my) for the first pixel, only
// pixels whose mask byte is non-zero are copied. False on a type mismatch.
bool BltCopy(cv::Mat* dst, int dx, int dy, int w, int h, const cv::Mat* src, int sx, int sy,
             const cv::Mat* mask = nullptr, int mx = 0, int my = 0);

// Copies a one-channel rectangle unchanged (both images CV_8UC1).
bool BltMaskToMask(cv::Mat* dst, int dx, int dy, int w, int h, const cv::Mat* src, int sx, int sy);

// Fills `rect` of a 3- or 4-channel image (null: the whole image) with square
// cells of `cell` pixels: c1 where (x / cell + y / cell) is even, c2 where odd,
// x and y counted from the image origin, so filling a rectangle in parts
// gives the same pixels as filling it whole. A 3-channel image takes b, g, r.
void CheckerImageRect(cv::Mat* img, TskPixel32 c1, TskPixel32 c2, int cell, const RECT* rect = nullptr);

// The same checkerboard as a value, for code that makes its rows itself.
struct CheckerPattern {
  TskPixel32 c1, c2;
  int cell;  // > 0
};
// Row y of the pattern from x on, n pixels of 4 bytes into out: the bytes
// CheckerImageRect gives a 4-channel image there. x, y >= 0.
void CheckerPatternRow(const CheckerPattern& p, int64_t x, int64_t y, int n, uint8_t* out);

// Draws a frame `thickness` pixels wide along the inside of the border of a
// 3- or 4-channel image.
void AddRectToImage(cv::Mat* img, int thickness, TskPixel32 colour);

// The rectangle bounding the non-zero bytes of a one-channel image. Returns
// false and sets out to {0, 0, 0, 0} when there are none.
bool tskGetMaskRect(const cv::Mat* mask, RECT* out);

// Conversion codes of tskCvtColor.
enum TSK_CVT_CODE {
  TSK_CVT_BGR2BGRA = 0,  // adds an alpha byte of 255
};
// Converts src into dst by `code`. dst is (re)created when its size or type
// does not fit. False on an unknown code or a wrong source type.
bool tskCvtColor(const cv::Mat* src, cv::Mat* dst, int code);

// Reads pixel (x, y) of a 3- or 4-channel image (a 3-channel pixel reads
// alpha 255). False outside the image, out left alone.
bool GetPixelFromBGRA(const cv::Mat* img, int x, int y, TskPixel32* out);
// Writes b, g, r of px into pixel (x, y) of a 3- or 4-channel image (a
// 4-channel pixel keeps its alpha). Nothing outside the image.
void SetPixelToBGR(cv::Mat* img, int x, int y, TskPixel32 px);
