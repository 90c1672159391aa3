/*
 * Sends the window-to-image conversion through one replaceable function pointer, with the
 * ImgFile's own method used while it is null.
 */
#include "engine/CanvexInputPos.h"

#if __has_include("canvex/ImgFile.h")
#include "canvex/ImgFile.h"
#define CX_HAVE_IMGFILE 1
#endif

namespace cx::input {

namespace {

void DocumentWndToImg([[maybe_unused]] const ImgFile& file, [[maybe_unused]] _CX_INPUT_DATA* lpd) {
#ifdef CX_HAVE_IMGFILE
  // Compiled without the ImgFile header, the function leaves the record unchanged.
  file.ConvertPosWndToImg(lpd);
#endif
}

WndToImgFn g_convert = nullptr;

}  // namespace

void WndToImg(const ImgFile& file, _CX_INPUT_DATA* lpd) { (g_convert ? g_convert : DocumentWndToImg)(file, lpd); }

void SetWndToImg(WndToImgFn fn) { g_convert = fn; }

}  // namespace cx::input
