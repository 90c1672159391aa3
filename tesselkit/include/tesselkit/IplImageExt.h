#pragma once
// IplImageExt: an 8-bit image of 1 to 4 channels (4 = BGRA for layers and
// edits, 1 for masks) kept in 128 x 128 blocks that exist only once written.
// Plain (untiled) images are cv::Mat of CV_8UC1 / CV_8UC4.
//
// Extent and block grid
//   The public fields x0, y0, x1, y1 are the extent: width x1 - x0, height
//   y1 - y0. Image pixel (x, y), 0 <= x < width, 0 <= y < height, lies in block
//       (bx, by) = ((x + x0) >> 7, (y + y0) >> 7)
//   at in-block column (x + x0) & 127 and row (y + y0) & 127. Init sets
//   x0 = y0 = 0; ExtendImage on the left or top lowers x0 / y0, so blocks keep
//   their place and existing pixels keep their document position. Block
//   indices may be negative. The fields are read-only for callers.
//
// Blocks
//   A block is a cv::Mat of 128 x 128 pixels, type CV_8UC(channels). Its rows
//   start on 16-byte boundaries and lie step[0] bytes apart (128 * channels:
//   512 for BGRA, 128 for masks). To reach pixel (x, y) of the image:
//       const cv::Mat* blk = img.GetBlockImgFromPos(x, y);   // null: reads 0
//       const uint8_t* row = blk->data + ((y + img.y0) & 127) * blk->step[0];
//       const uint8_t* px  = row + ((x + img.x0) & 127) * img.GetChannels();
//   and walk the row pointer by step[0] inside the block. Write pixels
//   through data (or setTo on the block); never assign, create or release the
//   block's cv::Mat itself, which would detach it from the image. An absent block
//   reads as all 0; reading never creates one. CreateBlockFromPos (and every
//   writing member) creates the block zero-filled, except that Merge fills a
//   new block it covers wholly from the planes instead. A block stays at the same
//   address until Init, InitToEqualSize, assignment or the destructor (a
//   move hands the blocks over unmoved); no
//   member frees or moves a single block's cv::Mat. Its pixel storage (data)
//   stays too, except that ExchangeBlock hands it to another image's block
//   and ExchangeBlock and DropBlockIfZero may leave the block absent: look
//   the block up and read data afresh after those calls (a block made there
//   again comes back at the same address). Bytes of a block that lie outside
//   the extent are kept at 0: code writing through block pointers must stay
//   inside the extent. The memory of dropped blocks is zeroed and kept (up to
//   32 MiB in the process) for the next new blocks of any image.
//
// Limits
//   Widths, heights and every extent field stay within +-TSK_MAX_COORD (2^30),
//   so (x + x0) >> 7 never overflows for a pixel inside the extent. Init and
//   ExtendImage refuse (return false, image unchanged) anything beyond. The
//   block table is sparse: its size follows the blocks that exist, not the
//   extent. Arguments outside the extent are clipped (rectangles) or ignored
//   (single pixels); rectangle arithmetic is done in 64 bits.
//   Costs: RectFillZero, IsFillZeroMask, Copy and ExtendImage are proportional
//   to the existing blocks; the other rectangle members to the rectangle.
//
// Threads
//   Safe across threads without a lock of the caller:
//   - block lookup (GetBlock, GetBlockImgFromPos, GetPixel, GetMaskData and
//     every reading member) on any number of threads, while
//   - other threads create blocks (CreateBlockFromPos and the writing
//     members). A new block is filled (zeros, or Merge's pixels) before it
//     is published, so a concurrent reader sees either no block (reads 0) or
//     the block as filled or with what was written into it since; never a
//     half-made block. Block
//     creation is serialised inside the image: two threads creating the same
//     block get the same one.
//   Needs the caller's lock (the document locks):
//   - the pixel bytes: writing pixels while another thread reads or writes the
//     same pixels (including the zeroing by RectFillZero);
//   - Init, InitToEqualSize, ExtendImage, copy and move assignment, being the
//     source of a move or the target of Copy, and destruction: these must not
//     overlap any other use of the image.

#include <cstddef>
#include <cstdint>
#include <memory>

#include <opencv2/core.hpp>

#include "tesselkit/TskPixel32.h"

// Raster codes of ImgBlt. Both copy every channel where the mask is non-zero;
// without a mask they copy every pixel.
enum IPLEXT_RASTER_CODE {
  IPLEXT_RASTER_CODE_COPY = 0,
  IPLEXT_RASTER_CODE_MASK_COPY = 5,
};

constexpr int TSK_BLOCK_SHIFT = 7;
constexpr int TSK_BLOCK_SIZE = 1 << TSK_BLOCK_SHIFT;  // 128
constexpr int TSK_BLOCK_MASK = TSK_BLOCK_SIZE - 1;    // 127
constexpr int TSK_MAX_COORD = 1 << 30;

class IplImageExt;
namespace tesselkit_detail {
struct BlockStore;
}

// A source or mask argument: a plain cv::Mat, a tiled IplImageExt, or none
// (nullptr). Converts implicitly from a pointer or reference to either image.
// Holds no ownership; the image must outlive the call.
class TskImageRef {
 public:
  TskImageRef(std::nullptr_t = nullptr) {}
  TskImageRef(const cv::Mat* plain) : plain_(plain) {}
  TskImageRef(const cv::Mat& plain) : plain_(&plain) {}
  TskImageRef(const IplImageExt* tiled) : tiled_(tiled) {}
  TskImageRef(const IplImageExt& tiled) : tiled_(&tiled) {}

  const cv::Mat* plain() const { return plain_; }
  const IplImageExt* tiled() const { return tiled_; }
  bool empty() const { return plain_ == nullptr && tiled_ == nullptr; }

 private:
  const cv::Mat* plain_ = nullptr;
  const IplImageExt* tiled_ = nullptr;
};

class IplImageExt {
 public:
  // Extent (read-only for callers; see the top of this file).
  int x0 = 0;
  int y0 = 0;
  int x1 = 0;
  int y1 = 0;

  IplImageExt();
  IplImageExt(const IplImageExt& other);             // deep copy
  IplImageExt& operator=(const IplImageExt& other);  // deep copy
  // Moves take the blocks over; the source is left empty, not initialised.
  IplImageExt(IplImageExt&& other) noexcept;
  IplImageExt& operator=(IplImageExt&& other) noexcept;
  ~IplImageExt();

  // Makes dst a deep copy of this image (extent, channels and blocks).
  void Copy(IplImageExt* dst) const;

  // Empties the image and sets a w x h extent at x0 = y0 = 0. depth must be 8,
  // channels 1 to 4. False (image unchanged) on a bad argument or a size
  // beyond TSK_MAX_COORD.
  bool Init(int width, int height, int depth, int channels);
  // Empties the image and takes model's extent (x0, y0, x1, y1).
  bool InitToEqualSize(const IplImageExt* model, int depth, int channels);

  int GetWidth() const { return x1 - x0; }
  int GetHeight() const { return y1 - y0; }
  int GetChannels() const { return channels_; }
  int GetDepth() const { return channels_ ? 8 : 0; }
  bool IsInit() const { return channels_ != 0; }

  // Sides of ExtendImage: the high byte picks the horizontal side (0xFF
  // left, 0x0F right), the low byte the vertical one (0xFF top, 0x0F bottom);
  // one horizontal and one vertical side may be or-ed together.
  static constexpr unsigned EXTEND_LEFT = 0xFF00;
  static constexpr unsigned EXTEND_RIGHT = 0x0F00;
  static constexpr unsigned EXTEND_TOP = 0x00FF;
  static constexpr unsigned EXTEND_BOTTOM = 0x000F;
  // Grows the image by dx columns on the chosen horizontal side and dy rows
  // on the chosen vertical side. Existing pixels keep their document place
  // (image coordinates shift by dx / dy when growing left / top; the block
  // grid moves with them, x0 / y0 drop); the new area reads 0. Negative dx or
  // dy, an unknown side code or a result beyond the limits: false, image
  // unchanged.
  bool ExtendImage(int dx, int dy, unsigned sides);

  // Block at block column bx, row by of the grid, or null when absent.
  const cv::Mat* GetBlock(int bx, int by) const;
  cv::Mat* GetBlock(int bx, int by);
  // Block holding image pixel (x, y), or null when absent or (x, y) lies
  // outside the extent.
  const cv::Mat* GetBlockImgFromPos(int x, int y) const;
  cv::Mat* GetBlockImgFromPos(int x, int y);
  // Creates the block holding pixel (x, y) zero-filled (or finds the existing
  // one) and returns it; null when (x, y) lies outside the extent.
  cv::Mat* CreateBlockFromPos(int x, int y);
  // Number of blocks that exist.
  size_t GetBlockCount() const;
  // The smallest rectangle (image coordinates, inside the extent) holding
  // every block that exists there: each pixel outside it reads 0. An empty
  // cv::Rect when no block exists. Proportional to the existing blocks.
  cv::Rect GetBlockBounds() const;
  // Whether the block whose first pixel is (x, y) lies wholly inside the
  // extent ((x + x0) and (y + y0) multiples of 128).
  bool IsWholeBlockAt(int x, int y) const;
  // Exchanges the block whose first pixel is (x, y) with the block whose
  // first pixel is (ox, oy) of other, by handing over their storage: no pixel
  // is copied, none is zeroed. Where one of the two is absent, the other's
  // pixels move there and it becomes absent (both absent: nothing changes).
  // Both must be whole blocks inside their image's extent ((x + x0) and
  // (y + y0) multiples of 128, and the same for other) with the same channel
  // count; otherwise false and nothing changes. The cv::Mat of a block that
  // stays present stays where it was; its data now points at the other's
  // pixels. Needs the caller's lock on both images like any pixel write, and
  // no reader of either block on another thread; other may be this.
  bool ExchangeBlock(int x, int y, IplImageExt* other, int ox, int oy);
  // Where every byte of the block holding pixel (x, y) is 0, drops the block
  // (it reads 0 as before; its memory is kept for new blocks without being
  // zeroed again) and returns true; true too when the block is absent. False
  // when it holds a non-zero byte or (x, y) lies outside the extent. Reads
  // the whole block; same lock as ExchangeBlock.
  bool DropBlockIfZero(int x, int y);

  // One pixel. GetPixel copies the pixel's channel bytes into out (the rest
  // of the word 0; an absent pixel reads 0) and returns true; outside the
  // extent it returns false and leaves out alone. SetPixel writes the first
  // GetChannels() bytes of px; nothing outside the extent.
  bool GetPixel(int x, int y, TskPixel32* out) const;
  void SetPixel(int x, int y, const TskPixel32* px);
  void SetPixel(int x, int y, TskPixel32 px) { SetPixel(x, y, &px); }
  // The first byte of a pixel (the value of a mask); same rules as GetPixel.
  bool GetMaskData(int x, int y, uint8_t* out) const;
  void SetMaskData(int x, int y, uint8_t value);
  // True when every byte of the image is 0.
  bool IsFillZeroMask() const;

  // Rectangle fills, clipped to the extent; nothing when w or h <= 0. With a
  // mask (one channel, read at (mx, my) for the rectangle's first pixel),
  // only pixels whose mask byte is non-zero change.
  void RectFillZero(int x, int y, int w, int h);
  // Every channel byte from colour (b, g, r, a in that order; a 1-channel
  // image takes b).
  void RectFillColor(int x, int y, int w, int h, const TskPixel32* colour, TskImageRef mask = nullptr,
                     int mx = 0, int my = 0);
  void RectFillColor(int x, int y, int w, int h, TskPixel32 colour, TskImageRef mask = nullptr, int mx = 0,
                     int my = 0) {
    RectFillColor(x, y, w, h, &colour, mask, mx, my);
  }
  // Only the alpha byte (channel 3) of a 4-channel image.
  void RectFillAlpha(int x, int y, int w, int h, uint8_t alpha, TskImageRef mask = nullptr, int mx = 0,
                     int my = 0);
  // The first byte of each pixel (a mask's value).
  void RectFillMask(int x, int y, int w, int h, uint8_t value, TskImageRef mask = nullptr, int mx = 0,
                    int my = 0);

  // Copies the w x h rectangle at (sx, sy) of this image to (dx, dy) of the
  // plain image dst (same channel count); absent blocks read 0. With a mask
  // (one channel, plain or tiled) read at the destination position (dx + i,
  // dy + j), only pixels whose mask byte is non-zero are written. Clipped to
  // both images. False on a channel mismatch.
  bool GetRangeIplImage(cv::Mat* dst, int dx, int dy, int w, int h, int sx, int sy,
                        TskImageRef mask = nullptr) const;

  // Writes the w x h rectangle at (x, y) of a 4-channel image into the
  // planes (CV_8UC1, plane pixel (0, 0) = image pixel (x, y)). A null plane is
  // skipped. Clipped to the image and the planes. False on a wrong type.
  bool Split(int x, int y, int w, int h, cv::Mat* blue, cv::Mat* green, cv::Mat* red, cv::Mat* alpha) const;
  // The whole image into the planes (each at least the image's size).
  bool Split(cv::Mat* blue, cv::Mat* green, cv::Mat* red, cv::Mat* alpha) const {
    return Split(0, 0, GetWidth(), GetHeight(), blue, green, red, alpha);
  }
  // Reads planes (plane pixel (0, 0) to image pixel (x, y)) into the w x h
  // rectangle at (x, y) of a 4-channel image. A null plane leaves its
  // channel unchanged. Makes no block where the planes hold only zeros over
  // an absent one (it reads the same), so a mostly empty layer stays small.
  bool Merge(int x, int y, int w, int h, const cv::Mat* blue, const cv::Mat* green, const cv::Mat* red,
             const cv::Mat* alpha);

  // Copies the w x h rectangle at (sx, sy) of src (plain or tiled, same
  // channel count) to (x, y) of this image. With a mask (one channel, plain
  // or tiled) read at (mx, my) for the first pixel, only pixels whose mask
  // byte is non-zero are copied; without one every pixel is. Codes
  // IPLEXT_RASTER_CODE_COPY and _MASK_COPY behave alike. Clipped to all
  // images; absent source blocks copy as 0. Creates no block where nothing
  // non-zero is written. False on a bad code or a channel mismatch.
  bool ImgBlt(int x, int y, int w, int h, TskImageRef src, int sx, int sy, int code, TskImageRef mask = nullptr,
              int mx = 0, int my = 0);

 private:
  std::unique_ptr<tesselkit_detail::BlockStore> store_;  // owned, never null
  int channels_ = 0;
};

// Fills the ellipse inscribed in the w x h rectangle at (x, y) of a tiled
// image with `value` in its first byte (pixel centres inside the ellipse).
void IplExtFillEllipseMask(IplImageExt* img, uint8_t value, int x, int y, int w, int h);
