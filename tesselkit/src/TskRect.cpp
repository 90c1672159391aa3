/*
 * Computes the intersection and the bounding union of two rectangles, edge by edge.
 */
#include "tesselkit/TskRect.h"

#include <algorithm>

void AndRect(const RECT* a, const RECT* b, RECT* out) {
  // Built before the store, so out may be a or b; disjoint inputs give inverted edges.
  const RECT r = {std::max(a->left, b->left), std::max(a->top, b->top), std::min(a->right, b->right),
                  std::min(a->bottom, b->bottom)};
  *out = r;
}

void OrRect(const RECT* a, const RECT* b, RECT* out) {
  const RECT r = {std::min(a->left, b->left), std::min(a->top, b->top), std::max(a->right, b->right),
                  std::max(a->bottom, b->bottom)};
  *out = r;
}
