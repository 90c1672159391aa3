#pragma once
// The navigator's arithmetic: how large the canvas's thumbnail is in the
// preview, and where the part of the canvas that the view shows lies on it.
//
// Any thread; the document is only read (its view conversion).

#include <array>

#include <QPoint>
#include <QSize>

class ImgFile;

// The thumbnail size of a w x h canvas in a W x H preview: the canvas scaled
// to touch two opposite edges of the preview and lie within it, keeping its
// proportions (sizes truncated, at least one pixel each). Empty for an empty
// canvas or preview.
QSize FitThumbnail(QSize preview, QSize canvas);

// Where the thumbnail sits in the preview: centred (halves truncated).
QPoint ThumbnailOffset(QSize preview, QSize thumbnail);

// The view's window corners (0, 0), (dw - 1, 0), (dw - 1, dh - 1) and
// (0, dh - 1) of the document's display size, taken to image coordinates by
// the view's own conversion, scaled by `scale` (thumbnail pixels per image
// pixel, truncated) and moved by `offset`. So the quadrilateral turns and
// mirrors with the view. All four at `offset` while the document has no
// display.
std::array<QPoint, 4> ViewQuad(const ImgFile& file, double scale, QPoint offset);

// The quadrilateral as the pane draws it and takes presses in it. One that
// is narrower or lower than `min_extent` (a high zoom on a large canvas
// leaves it under a thumbnail pixel) becomes its bounding box widened to
// `min_extent` about its middle on that axis, so the view's place still
// shows and can be dragged.
std::array<QPoint, 4> ShownQuad(const std::array<QPoint, 4>& quad, int min_extent);
