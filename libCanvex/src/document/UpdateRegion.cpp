#include "canvex/UpdateRegion.h"

#include <algorithm>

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

}  // namespace

void UpdateRegion::Add(const RECT& r) {
  if (Empty(r)) return;
  // Arithmetic shifts: floor division, also for negative positions.
  const int bx0 = r.left >> kShift, bx1 = (r.right - 1) >> kShift;
  const int by0 = r.top >> kShift, by1 = (r.bottom - 1) >> kShift;
  for (int by = by0; by <= by1; ++by) {
    for (int bx = bx0; bx <= bx1; ++bx) {
      const RECT block{bx * kSize, by * kSize, bx * kSize + kSize, by * kSize + kSize};
      const RECT piece = And(r, block);
      auto [it, fresh] = blocks_.try_emplace({by, bx}, piece);
      if (!fresh) it->second = Or(it->second, piece);
    }
  }
}

void UpdateRegion::Add(const UpdateRegion& other) {
  for (const auto& [key, piece] : other.blocks_) {
    auto [it, fresh] = blocks_.try_emplace(key, piece);
    if (!fresh) it->second = Or(it->second, piece);
  }
}

void UpdateRegion::Clip(const RECT& r) {
  for (auto it = blocks_.begin(); it != blocks_.end();) {
    it->second = And(it->second, r);
    it = Empty(it->second) ? blocks_.erase(it) : std::next(it);
  }
}

RECT UpdateRegion::Bounds() const {
  if (blocks_.empty()) return RECT{0, 0, 0, 0};
  RECT b = blocks_.begin()->second;
  for (const auto& [key, piece] : blocks_) b = Or(b, piece);
  return b;
}

bool UpdateRegion::Contains(int x, int y) const {
  auto it = blocks_.find({y >> kShift, x >> kShift});
  if (it == blocks_.end()) return false;
  const RECT& p = it->second;
  return x >= p.left && x < p.right && y >= p.top && y < p.bottom;
}

std::vector<RECT> UpdateRegion::Rects() const {
  // One block (a small dab, the common case while painting) is its own piece.
  if (blocks_.size() == 1) return {blocks_.begin()->second};
  // Join along each block row first, then join rows whose pieces have the
  // same left and right and meet edge to edge.
  std::vector<RECT> rows;
  for (auto it = blocks_.begin(); it != blocks_.end(); ++it) {
    const RECT& p = it->second;
    if (!rows.empty()) {
      RECT& last = rows.back();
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
    if (it != open.end() && out[it->second].bottom == r.top) {
      out[it->second].bottom = r.bottom;
      continue;
    }
    open[{r.left, r.right}] = out.size();
    out.push_back(r);
  }
  return out;
}
