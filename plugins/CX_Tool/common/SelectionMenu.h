#pragma once
// What every selection tool shares with its peers: the tinted or outlined
// display of the selection while the tool is or is not selected, and the
// selection menu of a right click.
//
// Threading: GUI thread only (the menu is shown modally on it). The facade
// and document are not kept.

#include <memory>

class Canvex;
class ImgFile;

// Shows the document's selection tinted (MASK_DRAW_TYPE_TINT) or outlined
// (MASK_DRAW_TYPE_OUTLINE) and asks the next cycle to redraw the selection's
// bounding rectangle.
void ShowSelectionAs(ImgFile& file, int mask_draw_type);

// The selection menu at the pointer: the selection commands that are
// installed, grouped by separators (a command the command manager does not
// know is left out, and so is a separator that would end up at an edge or
// beside another). The chosen command runs through the facade. Nothing is
// shown without an active document or without any installed command.
void ShowSelectionMenu(Canvex* canvex);
