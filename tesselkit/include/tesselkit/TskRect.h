#pragma once
// Rectangle helpers on RECT (left and top inclusive, right and bottom
// exclusive). Pure functions, safe on any thread.

#include "platform/WinTypes.h"

// out := the intersection of a and b. When they do not meet, out has
// right <= left or bottom <= top. out may be a or b.
void AndRect(const RECT* a, const RECT* b, RECT* out);

// out := the bounding rectangle of a and b. out may be a or b.
void OrRect(const RECT* a, const RECT* b, RECT* out);

// True when r holds no pixel (right <= left or bottom <= top).
inline bool IsEmptyRect(const RECT* r) { return r->right <= r->left || r->bottom <= r->top; }
