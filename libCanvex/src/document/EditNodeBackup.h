#pragma once
// The backup work of applying an edit node (layer and mask nodes alike; the
// images' channel count says which).

#include <opencv2/core.hpp>

#include "compositing/RowDispatch.h"
#include "tesselkit/IplImageExt.h"

namespace document_detail {

// Where the marker at (mx + i, my + j) is 0, copies the target pixel at
// (sx + i, sy + j) into the backup at (bx + i, by + j). Every backup block the
// walk reaches is created; absent target blocks copy nothing (they read 0).
void CopyToEditNodeBackup(IplImageExt* backup, int bx, int by, int w, int h, const IplImageExt* target,
                          int sx, int sy, const IplImageExt* marker, int mx, int my);

// CopyToEditNodeBackup and, with `restore`, the put-back of the backup under
// the marker into the target, in one pass over the rectangle: where the
// marker is 0 the backup takes the target pixel, elsewhere the target takes
// the backup pixel. Run before the marker grows, this leaves the same bytes
// as the copy, the marking and the put-back under the grown marker one after
// the other (a pixel marked in between already holds its backup). Pieces
// whose target block is absent are left to RestoreWhereTargetAbsent, which
// runs after the marking; true when there was such a piece.
bool SyncEditNodeBackup(IplImageExt* backup, int bx, int by, int w, int h, IplImageExt* target, int sx, int sy,
                        const IplImageExt* marker, int mx, int my, bool restore);

// The put-back of the backup under the marker for the pieces of the
// rectangle whose target block is absent (a block is created only where a
// non-zero pixel lands).
void RestoreWhereTargetAbsent(IplImageExt* backup, int bx, int by, int w, int h, IplImageExt* target, int sx,
                              int sy, const IplImageExt* marker, int mx, int my);

// How a layer lays its edit, row by row: `row` puts the over image over the
// backup into the target at the opacity level `level`, weighted by the plain
// 8-bit selection `mask` in document coordinates (null: none).
struct LayRows {
  cx::compositing::BlendRowsFn rows;  // blends a block piece's rows once they are backed up and marked
  int level;
  const cv::Mat* mask;
};

// SyncEditNodeBackup, MarkEditNodeBackup, RestoreWhereTargetAbsent (with
// `restore`) and the layer's blend of the 4-channel over image, in one pass
// over the rectangle: each block piece row by row instead of four walks of
// the same blocks. Pixel for pixel the steps run in that order, so the bytes
// and the blocks created are those of the four one after the other. The
// rectangle is w x h at (nx, ny) in the node's images (backup, marker, over),
// at (tx, ty) in the target and at (dx, dy) in the document (the mask).
// False, with nothing done, where the one pass does not fit: node images of
// different sizes or block grids, or a mask that does not hold the
// rectangle; the caller then takes the steps one by one.
bool LayEditNodeOnePass(IplImageExt* backup, IplImageExt* marker, const IplImageExt* over, int nx, int ny, int w,
                        int h, IplImageExt* target, int tx, int ty, int dx, int dy, bool restore, const LayRows& rows);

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
