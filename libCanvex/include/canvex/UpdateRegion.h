#pragma once
// UpdateRegion: what an update cycle has to redo, kept per 128 x 128 block of
// the document's grid (block (bx, by) covers document x from 128 * bx to
// 128 * bx + 128, y likewise; blocks may lie at negative positions). Each
// block holds the bounding rectangle of the areas added inside it, so a long
// diagonal stroke costs the blocks it crosses rather than the rectangle that
// spans it, and a small dab costs its own pixels rather than its block.
//
// Rects() hands the region out as rectangles: one per touched block, joined
// where neighbouring pieces meet edge to edge (a whole canvas comes back as
// one rectangle).
//
// Threading: a plain value without a lock; each cycle builds its own.
//
// Storage: the pieces, sorted by block row and column, live in the object
// itself while there are few (a dab's region touches one to four blocks and
// is built, copied and merged several times per dab), on the heap beyond.

#include <cstddef>
#include <vector>

#include "platform/WinTypes.h"

class UpdateRegion {
 public:
  UpdateRegion() = default;
  explicit UpdateRegion(const RECT& r) { Add(r); }
  UpdateRegion(const UpdateRegion&) = default;
  UpdateRegion& operator=(const UpdateRegion&) = default;
  // The region moved from is left empty.
  UpdateRegion(UpdateRegion&& other) noexcept;
  UpdateRegion& operator=(UpdateRegion&& other) noexcept;

  // An empty rectangle (right <= left or bottom <= top) adds nothing.
  void Add(const RECT& r);
  void Add(const UpdateRegion& other);
  // Cuts every piece to r.
  void Clip(const RECT& r);
  void Clear() {
    heap_.clear();
    size_ = 0;
  }

  bool IsEmpty() const { return size_ == 0; }
  // The bounding rectangle of everything added; all zero when empty.
  RECT Bounds() const;
  // The region as rectangles, top to bottom and left to right, none
  // overlapping another.
  std::vector<RECT> Rects() const;
  // The number of blocks the region touches.
  size_t BlockCount() const { return size_; }
  // Whether the document point lies in the region.
  bool Contains(int x, int y) const;

 private:
  struct Piece {
    int by, bx;  // block row and column
    RECT rect;   // inside that block
  };
  static constexpr size_t kInline = 4;

  // The pieces: inline_ while heap_ is empty, heap_ (of size_ pieces) after.
  Piece* Data() { return heap_.empty() ? inline_ : heap_.data(); }
  const Piece* Data() const { return heap_.empty() ? inline_ : heap_.data(); }
  // Joins piece into block (by, bx), inserting it where absent.
  void Merge(int by, int bx, const RECT& piece);
  // Merges another sorted run of pieces in one pass.
  void MergeAll(const Piece* from, size_t count);

  Piece inline_[kInline]{};
  std::vector<Piece> heap_;
  size_t size_ = 0;
};
