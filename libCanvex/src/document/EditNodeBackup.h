#pragma once
// The backup work of applying an edit node (layer and mask nodes alike; the
// images' channel count says which).

#include "tesselkit/IplImageExt.h"

namespace document_detail {

// Where the marker at (mx + i, my + j) is 0, copies the target pixel at
// (sx + i, sy + j) into the backup at (bx + i, by + j). Every backup block the
// walk reaches is created; absent target blocks copy nothing (they read 0).
void CopyToEditNodeBackup(IplImageExt* backup, int bx, int by, int w, int h, const IplImageExt* target,
                          int sx, int sy, const IplImageExt* marker, int mx, int my);

// Marks in the marker every pixel the over image has touched: for a 4-channel
// over image its alpha where non-zero, for a 1-channel one 255 where the
// value is non-zero; with every_pixel, 255 at every pixel of its blocks (for
// a combination that writes zeros too). Absent over blocks cost nothing.
void MarkEditNodeBackup(IplImageExt* marker, int mx, int my, int w, int h, const IplImageExt* over, int ox,
                        int oy, bool every_pixel = false);

// Marks every pixel of the w x h rectangle at (mx, my) (255): for an edit
// that replaces the target's pixels, every pixel it covers may change,
// including those where its own image is transparent.
void MarkEditNodeBackupRect(IplImageExt* marker, int mx, int my, int w, int h);

// Sets the w x h rectangle at (x, y) to 0, visiting only the blocks inside
// it (absent ones already read 0): the cost follows the rectangle, not the
// number of blocks the image holds.
void ClearRect(IplImageExt* img, int x, int y, int w, int h);

}  // namespace document_detail
