/*
 * Tests, intersects, joins and measures rectangles by plain arithmetic on their edges.
 */
#pragma once
// Small RECT helpers of the document model (right and bottom exclusive).

#include <algorithm>

#include "platform/WinTypes.h"

namespace document_detail {

inline bool RectEmpty(const RECT& r) { return r.right <= r.left || r.bottom <= r.top; }

// Disjoint inputs give an inverted rectangle, so test the result with RectEmpty: columns 0..10 and
// 20..30 give left 20, right 10.
inline RECT RectAnd(const RECT& a, const RECT& b) {
  return RECT{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
              std::min(a.bottom, b.bottom)};
}

// Empty inputs are not skipped: joining with {0, 0, 0, 0} stretches the result to the origin.
inline RECT RectOr(const RECT& a, const RECT& b) {
  return RECT{std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
              std::max(a.bottom, b.bottom)};
}

inline int RectW(const RECT& r) { return r.right - r.left; }
inline int RectH(const RECT& r) { return r.bottom - r.top; }

}  // namespace document_detail
