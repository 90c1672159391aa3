#pragma once
// Pushes a whole-area update record into a document, so that its view
// recomposes and repaints everything at the next cycle. The document's view
// setters (zoom, turn, mirror, position) push nothing themselves; whoever
// changes the view calls this.
//
// Any thread (pushing records is).

class ImgFile;

void PushWholeRedraw(ImgFile& file);
