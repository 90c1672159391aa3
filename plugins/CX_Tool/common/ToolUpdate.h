#pragma once
// Small update-record helpers the tools (and the view commands) share. Each
// pushes a new record that the receiver owns from then on.
//
// Threading: GUI thread (the receivers take their own locks for the push).

#include <memory>

class ImgFile;
class IImgLayer;

// A record covering the whole document, so the next cycle redraws everything.
void PushWholeFileUpdate(ImgFile& file);
// A record covering the whole layer.
void PushWholeLayerUpdate(IImgLayer& layer);
