/*
 * Keeps a changed area as a sorted array with at most one piece per 128 x 128 block, each piece
 * being the bounding rectangle of what was added inside its block. The region may therefore cover
 * more than was added. Sorting by block row, then column, allows binary search for single blocks
 * and a linear pass for joining two regions. Small sets sit in inline_, larger ones in heap_; a
 * non-empty heap_ marks the heap as the storage in use, so size_ and heap_ have to change
 * together.
 */
#include "canvex/UpdateRegion.h"

#include <algorithm>
#include <map>
#include <utility>

namespace {

constexpr int kShift = 7;  // 128-pixel blocks
constexpr int kSize = 1 << kShift;

bool Empty(const RECT& r) { return r.right <= r.left || r.bottom <= r.top; }

RECT Or(const RECT& a, const RECT& b) {
  return RECT{std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
              std::max(a.bottom, b.bottom)};
}

RECT And(const RECT& a, const RECT& b) {
  return RECT{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
              std::min(a.bottom, b.bottom)};
}

// Row counts before column: block (by 0, bx 5) sorts before (by 1, bx 0). Merge, MergeAll and
// Contains all depend on this same order.
bool KeyLess(int by0, int bx0, int by1, int bx1) { return by0 < by1 || (by0 == by1 && bx0 < bx1); }

}  // namespace

UpdateRegion::UpdateRegion(UpdateRegion&& other) noexcept : heap_(std::move(other.heap_)), size_(other.size_) {
  // An empty heap_ after the move means the pieces were inline, and those have to be copied.
  if (heap_.empty()) std::copy_n(other.inline_, size_, inline_);
  other.heap_.clear();
  // Without this reset the source would claim pieces it no longer holds.
  other.size_ = 0;
}

UpdateRegion& UpdateRegion::operator=(UpdateRegion&& other) noexcept {
  // A self-assignment would otherwise go on to clear its own pieces.
  if (this == &other) return *this;
  heap_ = std::move(other.heap_);
  size_ = other.size_;
  if (heap_.empty()) std::copy_n(other.inline_, size_, inline_);
  other.heap_.clear();
  other.size_ = 0;
  return *this;
}

void UpdateRegion::Merge(int by, int bx, const RECT& piece) {
  Piece* d = Data();
  Piece* at = std::lower_bound(d, d + size_, Piece{by, bx, {}},
                               [](const Piece& a, const Piece& b) { return KeyLess(a.by, a.bx, b.by, b.bx); });
  // Kept as an index because `at` may point into inline_, which stops being the storage when the
  // pieces move to the heap below.
  const size_t pos = static_cast<size_t>(at - d);
  if (pos < size_ && at->by == by && at->bx == bx) {
    // The union is a bounding box: {0, 0, 10, 10} and {100, 100, 110, 110} become {0, 0, 110,
    // 110}.
    at->rect = Or(at->rect, piece);
    return;
  }
  const Piece fresh{by, bx, piece};
  if (heap_.empty() && size_ < kInline) {
    // Shifts the tail one place right, last element first since the ranges overlap; the size test
    // above guarantees the free slot.
    std::move_backward(inline_ + pos, inline_ + size_, inline_ + size_ + 1);
    inline_[pos] = fresh;
  } else {
    if (heap_.empty()) heap_.assign(inline_, inline_ + size_);
    heap_.insert(heap_.begin() + static_cast<std::ptrdiff_t>(pos), fresh);
  }
  ++size_;
}

// `from` must be in key order without repeated keys, as this is the merge step of a merge sort.
// The result is built in `out` because the region's own pieces are still being read.
void UpdateRegion::MergeAll(const Piece* from, size_t count) {
  const Piece* mine = Data();
  std::vector<Piece> out;
  out.reserve(size_ + count);
  size_t i = 0, j = 0;
  while (i < size_ || j < count) {
    if (j == count || (i < size_ && KeyLess(mine[i].by, mine[i].bx, from[j].by, from[j].bx))) {
      out.push_back(mine[i++]);
    } else if (i == size_ || KeyLess(from[j].by, from[j].bx, mine[i].by, mine[i].bx)) {
      out.push_back(from[j++]);
    } else {
      out.push_back(Piece{mine[i].by, mine[i].bx, Or(mine[i].rect, from[j].rect)});
      ++i;
      ++j;
    }
  }
  size_ = out.size();
  if (size_ <= kInline) {
    std::copy(out.begin(), out.end(), inline_);
    // A heap_ left filled would still be taken for the storage in use.
    heap_.clear();
  } else {
    heap_ = std::move(out);
  }
}

void UpdateRegion::Add(const RECT& r) {
  if (Empty(r)) return;
  // Arithmetic shifts: floor division, also for negative positions.
  const int bx0 = r.left >> kShift, bx1 = (r.right - 1) >> kShift;
  // The far edges are exclusive, so 1 is subtracted to find the last block touched: bottom 128
  // ends in block 0, bottom 129 in block 1.
  const int by0 = r.top >> kShift, by1 = (r.bottom - 1) >> kShift;
  const auto piece = [&](int by, int bx) {
    return And(r, RECT{bx * kSize, by * kSize, bx * kSize + kSize, by * kSize + kSize});
  };
  const size_t blocks = static_cast<size_t>(bx1 - bx0 + 1) * static_cast<size_t>(by1 - by0 + 1);
  // A few pieces are cheap to insert one at a time; many would shift the array again for each one.
  if (blocks <= kInline) {
    for (int by = by0; by <= by1; ++by)
      for (int bx = bx0; bx <= bx1; ++bx) Merge(by, bx, piece(by, bx));
    return;
  }
  // A large rectangle's pieces come in key order: merged in one pass.
  std::vector<Piece> pieces;
  pieces.reserve(blocks);
  for (int by = by0; by <= by1; ++by)
    for (int bx = bx0; bx <= bx1; ++bx) pieces.push_back(Piece{by, bx, piece(by, bx)});
  MergeAll(pieces.data(), pieces.size());
}

void UpdateRegion::Add(const UpdateRegion& other) {
  if (&other == this) return;  // joining a region with itself changes nothing
  const Piece* from = other.Data();
  if (other.size_ <= kInline) {
    for (size_t k = 0; k < other.size_; ++k) Merge(from[k].by, from[k].bx, from[k].rect);
    return;
  }
  MergeAll(from, other.size_);
}

void UpdateRegion::Clip(const RECT& r) {
  Piece* d = Data();
  size_t kept = 0;
  for (size_t k = 0; k < size_; ++k) {
    const RECT cut = And(d[k].rect, r);
    if (Empty(cut)) continue;
    // Compacts in place: kept never passes k, so no unread piece is overwritten, and the keys stay
    // in order.
    d[kept] = Piece{d[k].by, d[k].bx, cut};
    ++kept;
  }
  size_ = kept;
  // When nothing is left this empties heap_, which returns the region to inline storage.
  if (!heap_.empty()) heap_.resize(size_);
}

RECT UpdateRegion::Bounds() const {
  if (size_ == 0) return RECT{0, 0, 0, 0};
  const Piece* d = Data();
  RECT b = d[0].rect;
  for (size_t k = 1; k < size_; ++k) b = Or(b, d[k].rect);
  return b;
}

// Looks up the point's block, then tests that block's piece; as pieces are bounding boxes, a point
// that was not itself added can be reported as inside.
bool UpdateRegion::Contains(int x, int y) const {
  const int by = y >> kShift, bx = x >> kShift;
  const Piece* d = Data();
  const Piece* at = std::lower_bound(d, d + size_, Piece{by, bx, {}},
                                     [](const Piece& a, const Piece& b) { return KeyLess(a.by, a.bx, b.by, b.bx); });
  if (at == d + size_ || at->by != by || at->bx != bx) return false;
  const RECT& p = at->rect;
  return x >= p.left && x < p.right && y >= p.top && y < p.bottom;
}

std::vector<RECT> UpdateRegion::Rects() const {
  // One block (a small dab, the common case while painting) is its own piece.
  const Piece* d = Data();
  if (size_ == 1) return {d[0].rect};
  // Join along each block row first, then join rows whose pieces have the
  // same left and right and meet edge to edge.
  std::vector<RECT> rows;
  for (size_t k = 0; k < size_; ++k) {
    const RECT& p = d[k].rect;
    if (!rows.empty()) {
      RECT& last = rows.back();
      // Columns 100..128 and 128..150 with equal top and bottom become 100..150; a different
      // height starts a new rectangle.
      if (last.right == p.left && last.top == p.top && last.bottom == p.bottom) {
        last.right = p.right;
        continue;
      }
    }
    rows.push_back(p);
  }
  std::vector<RECT> out;
  out.reserve(rows.size());
  // Open rectangles that may still grow downwards, by their left and right.
  std::map<std::pair<int, int>, size_t> open;
  for (const RECT& r : rows) {
    auto it = open.find({r.left, r.right});
    // For an added {0, 100, 300, 300} the block rows 100..128, 128..256 and 256..300 grow back
    // into one rectangle.
    if (it != open.end() && out[it->second].bottom == r.top) {
      out[it->second].bottom = r.bottom;
      continue;
    }
    // Replaces an earlier rectangle with the same sides. Rows come from top to bottom, so one that
    // did not meet this row cannot meet a later one.
    open[{r.left, r.right}] = out.size();
    out.push_back(r);
  }
  return out;
}
