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

#include <cstddef>
#include <map>
#include <utility>
#include <vector>

#include "platform/WinTypes.h"

class UpdateRegion {
 public:
  UpdateRegion() = default;
  explicit UpdateRegion(const RECT& r) { Add(r); }

  // An empty rectangle (right <= left or bottom <= top) adds nothing.
  void Add(const RECT& r);
  void Add(const UpdateRegion& other);
  // Cuts every piece to r.
  void Clip(const RECT& r);
  void Clear() { blocks_.clear(); }

  bool IsEmpty() const { return blocks_.empty(); }
  // The bounding rectangle of everything added; all zero when empty.
  RECT Bounds() const;
  // The region as rectangles, top to bottom and left to right, none
  // overlapping another.
  std::vector<RECT> Rects() const;
  // The number of blocks the region touches.
  size_t BlockCount() const { return blocks_.size(); }
  // Whether the document point lies in the region.
  bool Contains(int x, int y) const;

 private:
  std::map<std::pair<int, int>, RECT> blocks_;  // (block row, block column) -> piece
};
