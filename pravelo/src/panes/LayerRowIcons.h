#pragma once
// The small pictures of the layers pane's rows, drawn with the painter so
// they stay sharp at any screen scale: the visibility box (an eye while the
// layer shows, an empty box while it is hidden) and a group's folder (open
// or closed) where a layer shows its thumbnail.
//
// GUI thread only.

class QPainter;
class QRect;

void DrawVisibilityIcon(QPainter& painter, const QRect& box, bool visible);
void DrawFolderIcon(QPainter& painter, const QRect& box, bool open);
