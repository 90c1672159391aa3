#pragma once
// Window to image coordinates of a document, for the facade's input routing.
// Tests replace the conversion to route input without a full document.

#include "canvex/InputData.h"

class ImgFile;

namespace cx::input {

using WndToImgFn = void (*)(const ImgFile& file, _CX_INPUT_DATA* lpd);

// Converts x and y of the record in place.
void WndToImg(const ImgFile& file, _CX_INPUT_DATA* lpd);
// Replaces the conversion; null restores the document's own.
void SetWndToImg(WndToImgFn fn);

}  // namespace cx::input
