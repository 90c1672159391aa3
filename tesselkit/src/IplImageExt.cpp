// Life cycle, extent and block access of IplImageExt.
#include "tesselkit/IplImageExt.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "BlockStore.h"
#include "TileWalk.h"

using tesselkit_detail::Block;
using tesselkit_detail::BlockStore;

IplImageExt::IplImageExt() : store_(std::make_unique<BlockStore>()) {}

// Delegates first because Copy writes into the target's store, which must already exist.
IplImageExt::IplImageExt(const IplImageExt& other) : IplImageExt() { other.Copy(this); }

IplImageExt& IplImageExt::operator=(const IplImageExt& other) {
  if (this != &other) other.Copy(this);
  return *this;
}

IplImageExt::IplImageExt(IplImageExt&& other) noexcept
    : x0(other.x0), y0(other.y0), x1(other.x1), y1(other.y1), store_(std::move(other.store_)),
      channels_(other.channels_) {
  // The other methods use store_ without a null check, so the moved-from image gets an empty store
  // and stays usable.
  other.store_ = std::make_unique<BlockStore>();
  other.x0 = other.y0 = other.x1 = other.y1 = 0;
  other.channels_ = 0;
}

IplImageExt& IplImageExt::operator=(IplImageExt&& other) noexcept {
  if (this == &other) return *this;
  // Swapping leaves both images with a store; other then holds this image's former blocks, which
  // the Reset below drops.
  std::swap(store_, other.store_);
  x0 = other.x0, y0 = other.y0, x1 = other.x1, y1 = other.y1, channels_ = other.channels_;
  other.store_->Reset();
  other.x0 = other.y0 = other.x1 = other.y1 = 0;
  other.channels_ = 0;
  return *this;
}

IplImageExt::~IplImageExt() = default;

// Replaces dst's extent, channel count and pixels. Only present blocks are copied, so areas
// without a block stay without one in dst.
void IplImageExt::Copy(IplImageExt* dst) const {
  if (dst == nullptr || dst == this) return;
  dst->store_->Reset();
  dst->x0 = x0;
  dst->y0 = y0;
  dst->x1 = x1;
  dst->y1 = y1;
  dst->channels_ = channels_;
  std::lock_guard<std::mutex> lock(store_->mutex);
  for (const auto& b : store_->blocks) {
    if (!b->present) continue;
    Block* copy = dst->store_->Create(b->bx, b->by, channels_);
    // Size and type already match, so copyTo fills the memory that Create supplied instead of
    // allocating another buffer.
    b->img.copyTo(copy->img);
  }
}

// Arguments are checked before anything is dropped, so a refused call leaves the image as it was.
// A width or height of 0 is accepted. No block is made here: the new image reads 0 throughout.
bool IplImageExt::Init(int width, int height, int depth, int channels) {
  if (depth != 8 || channels < 1 || channels > 4) return false;
  if (width < 0 || height < 0 || width > TSK_MAX_COORD || height > TSK_MAX_COORD) return false;
  store_->Reset();
  x0 = y0 = 0;
  x1 = width;
  y1 = height;
  channels_ = channels;
  return true;
}

// Takes model's origin as well as its size, so the same x, y falls into the same block and offset
// in both images. No pixels are copied.
bool IplImageExt::InitToEqualSize(const IplImageExt* model, int depth, int channels) {
  if (model == nullptr || depth != 8 || channels < 1 || channels > 4) return false;
  const int mx0 = model->x0, my0 = model->y0, mx1 = model->x1, my1 = model->y1;
  store_->Reset();
  x0 = mx0;
  y0 = my0;
  x1 = mx1;
  y1 = my1;
  channels_ = channels;
  return true;
}

namespace {

// Zeroes the bytes of a block that lie in `area` but not in `keep` (both in
// grid coordinates, [left, right) x [top, bottom)).
void ZeroOutside(Block& b, int channels, int64_t al, int64_t at, int64_t ar, int64_t ab, int64_t kl, int64_t kt,
                 int64_t kr, int64_t kb) {
  // The block's own place on the grid, negative left of or above the grid origin: bx = -1 covers
  // -128 up to, not including, 0.
  const int64_t bl = int64_t{b.bx} * TSK_BLOCK_SIZE, bt = int64_t{b.by} * TSK_BLOCK_SIZE;
  const int64_t top = std::max(at, bt), bottom = std::min(ab, bt + TSK_BLOCK_SIZE);
  const int64_t left = std::max(al, bl), right = std::min(ar, bl + TSK_BLOCK_SIZE);
  if (top >= bottom || left >= right) return;
  for (int64_t y = top; y < bottom; ++y) {
    uint8_t* row = b.img.ptr<uint8_t>(static_cast<int>(y - bt));
    auto zero = [&](int64_t from, int64_t to) {
      if (from < to) std::memset(row + (from - bl) * channels, 0, static_cast<size_t>((to - from) * channels));
    };
    // A row that meets the kept area loses only the parts beside it. With area -50..200, keep
    // 0..100 and block 0 (0..128), the first call is empty and the second clears 100..128.
    if (y >= kt && y < kb) {
      zero(left, std::min(right, kl));
      zero(std::max(left, kr), right);
    } else {
      zero(left, right);
    }
  }
}

}  // namespace

// Grows the extent without moving pixels: blocks stay at their grid places and only the bounds
// change. Extent 0, 0 to 100, 50 with dx 10, dy 20 and sides 0xFF0F becomes -10, 0 to 100, 70.
// Growing left or up shifts image coordinates, so the pixel formerly at x = 0 is then at x = 10.
bool IplImageExt::ExtendImage(int dx, int dy, unsigned sides) {
  if (dx < 0 || dy < 0 || !IsInit()) return false;
  // The high byte names the horizontal side, the low byte the vertical one:
  // 0xFF the left / top, 0x0F the right / bottom, 0 none.
  const unsigned hside = (sides >> 8) & 0xFF, vside = sides & 0xFF;
  if ((hside != 0 && hside != 0xFF && hside != 0x0F) || (vside != 0 && vside != 0xFF && vside != 0x0F) ||
      sides > 0xFFFF)
    return false;
  int64_t nx0 = x0, ny0 = y0, nx1 = x1, ny1 = y1;
  if (hside == 0xFF) nx0 -= dx;
  if (hside == 0x0F) nx1 += dx;
  if (vside == 0xFF) ny0 -= dy;
  if (vside == 0x0F) ny1 += dy;
  const int64_t lim = TSK_MAX_COORD;
  // Checked in 64 bits, where the sums cannot overflow, and before any pixel or bound is changed,
  // so a refused call has no effect.
  if (nx0 < -lim || ny0 < -lim || nx1 > lim || ny1 > lim || nx1 - nx0 > lim || ny1 - ny0 > lim) return false;

  // The new area must read 0 even where an existing block reaches into it.
  {
    std::lock_guard<std::mutex> lock(store_->mutex);
    for (const auto& b : store_->blocks) {
      // Block pointers give callers whole blocks, including bytes beyond the extent, so such bytes
      // may be non-zero. This has to run while x0 to y1 still hold the old extent, which is the
      // area to keep.
      if (b->present) ZeroOutside(*b, channels_, nx0, ny0, nx1, ny1, x0, y0, x1, y1);
    }
  }
  x0 = static_cast<int>(nx0);
  y0 = static_cast<int>(ny0);
  x1 = static_cast<int>(nx1);
  y1 = static_cast<int>(ny1);
  return true;
}

// Takes grid block coordinates, which may be negative, and does not test them against the extent.
// Null means no block is there, and its pixels read 0.
const cv::Mat* IplImageExt::GetBlock(int bx, int by) const {
  const Block* b = store_->Find(bx, by);
  return b ? &b->img : nullptr;
}

cv::Mat* IplImageExt::GetBlock(int bx, int by) {
  Block* b = store_->Find(bx, by);
  return b ? &b->img : nullptr;
}

const cv::Mat* IplImageExt::GetBlockImgFromPos(int x, int y) const {
  if (x < 0 || y < 0 || x >= GetWidth() || y >= GetHeight()) return nullptr;
  // Adding x0 turns an image coordinate into a grid one. The shift rounds down where a division
  // would round towards 0: with x0 = -10, x = 0 lies in block -1, not block 0.
  return GetBlock((x + x0) >> TSK_BLOCK_SHIFT, (y + y0) >> TSK_BLOCK_SHIFT);
}

cv::Mat* IplImageExt::GetBlockImgFromPos(int x, int y) {
  if (x < 0 || y < 0 || x >= GetWidth() || y >= GetHeight()) return nullptr;
  return GetBlock((x + x0) >> TSK_BLOCK_SHIFT, (y + y0) >> TSK_BLOCK_SHIFT);
}

// The writing counterpart of GetBlockImgFromPos: a missing block is made zero-filled, so null is
// returned only for a position outside the image or an image not initialised.
cv::Mat* IplImageExt::CreateBlockFromPos(int x, int y) {
  if (!IsInit() || x < 0 || y < 0 || x >= GetWidth() || y >= GetHeight()) return nullptr;
  return &store_->Create((x + x0) >> TSK_BLOCK_SHIFT, (y + y0) >> TSK_BLOCK_SHIFT, channels_)->img;
}

// True when x, y is the top left corner of a block that lies wholly inside the extent. With x0 = 0
// and width 200, x = 0 passes but x = 128 fails, as that block would end at 256.
bool IplImageExt::IsWholeBlockAt(int x, int y) const {
  return IsInit() && ((x + x0) & TSK_BLOCK_MASK) == 0 && ((y + y0) & TSK_BLOCK_MASK) == 0 && x >= 0 && y >= 0 &&
         int64_t{x} + TSK_BLOCK_SIZE <= GetWidth() && int64_t{y} + TSK_BLOCK_SIZE <= GetHeight();
}

// Trades the pixels of two blocks by handing over their buffers. Both must be whole blocks, since
// a partly covered one would carry bytes from outside the extent along, and the channel counts
// must agree.
bool IplImageExt::ExchangeBlock(int x, int y, IplImageExt* other, int ox, int oy) {
  if (!other || other->channels_ != channels_ || !IsWholeBlockAt(x, y) || !other->IsWholeBlockAt(ox, oy)) {
    return false;
  }
  const int bx = (x + x0) >> TSK_BLOCK_SHIFT, by = (y + y0) >> TSK_BLOCK_SHIFT;
  const int obx = (ox + other->x0) >> TSK_BLOCK_SHIFT, oby = (oy + other->y0) >> TSK_BLOCK_SHIFT;
  Block* a = store_->Find(bx, by);
  Block* b = other->store_->Find(obx, oby);
  if (a == b) return true;  // the same block, or both absent
  if (a && b) {
    cv::swap(a->img, b->img);
  } else if (a) {
    // An absent block counts as zeros, so moving the present one across completes the exchange.
    // Take has released its lock before Adopt locks, so this also works within a single image.
    other->store_->Adopt(obx, oby, store_->Take(bx, by));
  } else {
    store_->Adopt(bx, by, other->store_->Take(obx, oby));
  }
  return true;
}

// True means that no block is there afterwards, whether it was absent already or has just been
// dropped; false means a non-zero byte was found or the position lies outside.
bool IplImageExt::DropBlockIfZero(int x, int y) {
  if (x < 0 || y < 0 || x >= GetWidth() || y >= GetHeight()) return false;
  const int bx = (x + x0) >> TSK_BLOCK_SHIFT, by = (y + y0) >> TSK_BLOCK_SHIFT;
  const Block* b = store_->Find(bx, by);
  if (b == nullptr) return true;
  // The block's rows lie end to end; eight words at a time, stopping at the
  // first non-zero group.
  const auto* p = reinterpret_cast<const uint64_t*>(b->img.data);
  // With one channel this is 16384 / 8 = 2048 words. It is a multiple of 8 for each channel count,
  // so the groups of eight never run past the end.
  const size_t words = b->img.total() * b->img.elemSize() / sizeof(uint64_t);
  for (size_t i = 0; i < words; i += 8) {
    uint64_t any = 0;
    for (size_t k = 0; k < 8; ++k) any |= p[i + k];
    if (any != 0) return false;
  }
  store_->DropZero(bx, by);
  return true;
}

// Dropped blocks keep their records in the list, so its size alone would count too many.
size_t IplImageExt::GetBlockCount() const {
  std::lock_guard<std::mutex> lock(store_->mutex);
  return static_cast<size_t>(std::count_if(store_->blocks.begin(), store_->blocks.end(),
                                           [](const auto& b) { return b->present.load(); }));
}

// Bounds the present blocks, not the non-zero pixels, clipped to the extent and given in image
// coordinates. With an extent of 0..200, a lone block at bx = 1 spans 128..200, a width of 72.
cv::Rect IplImageExt::GetBlockBounds() const {
  // In 64 bits: a block's edge may lie past the extent's.
  int64_t left = INT64_MAX, top = INT64_MAX, right = INT64_MIN, bottom = INT64_MIN;
  std::lock_guard<std::mutex> lock(store_->mutex);
  for (const auto& b : store_->blocks) {
    if (!b->present.load()) continue;
    const int64_t bl = std::max<int64_t>(int64_t{b->bx} * TSK_BLOCK_SIZE, x0);
    const int64_t bt = std::max<int64_t>(int64_t{b->by} * TSK_BLOCK_SIZE, y0);
    const int64_t br = std::min<int64_t>(int64_t{b->bx} * TSK_BLOCK_SIZE + TSK_BLOCK_SIZE, x1);
    const int64_t bb = std::min<int64_t>(int64_t{b->by} * TSK_BLOCK_SIZE + TSK_BLOCK_SIZE, y1);
    if (br <= bl || bb <= bt) continue;  // wholly outside the extent
    left = std::min(left, bl);
    top = std::min(top, bt);
    right = std::max(right, br);
    bottom = std::max(bottom, bb);
  }
  // The start values are still in place when no block met the extent; subtracting them would
  // overflow.
  if (right < left) return cv::Rect();
  return cv::Rect(static_cast<int>(left - x0), static_cast<int>(top - y0), static_cast<int>(right - left),
                  static_cast<int>(bottom - top));
}

bool IplImageExt::GetPixel(int x, int y, TskPixel32* out) const {
  if (x < 0 || y < 0 || x >= GetWidth() || y >= GetHeight()) return false;
  const cv::Mat* b = GetBlock((x + x0) >> TSK_BLOCK_SHIFT, (y + y0) >> TSK_BLOCK_SHIFT);
  TskPixel32 p;
  // Bytes the image has no channel for stay 0, so a 3-channel pixel reads alpha 0, as does a pixel
  // in an absent block.
  p.value = 0;
  if (b) {
    const uint8_t* s = b->ptr<uint8_t>((y + y0) & TSK_BLOCK_MASK) + ((x + x0) & TSK_BLOCK_MASK) * channels_;
    std::memcpy(&p, s, channels_);
  }
  *out = p;
  return true;
}

// Makes the block if needed, even when the pixel written is 0, and stores the first channels_
// bytes of px. Outside the image nothing happens.
void IplImageExt::SetPixel(int x, int y, const TskPixel32* px) {
  cv::Mat* b = CreateBlockFromPos(x, y);
  if (!b) return;
  std::memcpy(b->ptr<uint8_t>((y + y0) & TSK_BLOCK_MASK) + ((x + x0) & TSK_BLOCK_MASK) * channels_, px, channels_);
}

// Reads the first byte of the pixel whatever the channel count, and 0 where there is no block.
// Outside the image out is left alone.
bool IplImageExt::GetMaskData(int x, int y, uint8_t* out) const {
  if (x < 0 || y < 0 || x >= GetWidth() || y >= GetHeight()) return false;
  const cv::Mat* b = GetBlock((x + x0) >> TSK_BLOCK_SHIFT, (y + y0) >> TSK_BLOCK_SHIFT);
  *out = b ? b->ptr<uint8_t>((y + y0) & TSK_BLOCK_MASK)[((x + x0) & TSK_BLOCK_MASK) * channels_] : 0;
  return true;
}

// Writes only the first byte of the pixel; further channels keep their values. A missing block is
// made, for a value of 0 too.
void IplImageExt::SetMaskData(int x, int y, uint8_t value) {
  cv::Mat* b = CreateBlockFromPos(x, y);
  if (!b) return;
  b->ptr<uint8_t>((y + y0) & TSK_BLOCK_MASK)[((x + x0) & TSK_BLOCK_MASK) * channels_] = value;
}
