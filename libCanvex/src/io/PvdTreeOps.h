#pragma once
// The document changes the native reader makes while it builds the tree: a
// new layer or group added by the layer-adding operations (kinds 3 and 4,
// run directly and deleted, so they leave no history entry): placed above
// the selected layer or on top of a selected group, and selected; and the
// one history entry of a freshly read document. GUI thread.

#include <memory>

#include "platform/WinTypes.h"

class ImgFile;
class ImgLayer;
class ImgLayerGroup;

namespace pvd {

// A rectangle with top and bottom 0 stands for the canvas. Null on failure.
std::shared_ptr<ImgLayer> AddNewLayer(const std::shared_ptr<ImgFile>& file, const RECT& rect);
std::shared_ptr<ImgLayerGroup> AddNewGroup(const std::shared_ptr<ImgFile>& file);
// Records "PVDファイル読み込み".
void RecordLoadEntry(const std::shared_ptr<ImgFile>& file);

}  // namespace pvd
