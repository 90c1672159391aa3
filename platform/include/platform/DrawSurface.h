#pragma once
// The surface that tools and commands draw their overlays on (the HDC of
// OnDraw). The GUI implements it over a QPainter on the view's off-screen
// image; tests use RecordingDrawSurface. Coordinates are window pixels.
//
// State: one current pen (colour, width, style). Shapes are outlines only:
// the overlays draw with a hollow brush. An inverting pen ignores its colour
// and inverts the pixels it covers, so a shape drawn twice in the same place
// disappears.
//
// Threads: a surface is used by one thread at a time (the view's drawing
// thread). Calls keep no reference to their arguments.

#include <cstdint>

#include "platform/WinTypes.h"

namespace cv {
class Mat;
}

enum class PenStyle : uint8_t {
  kSolid,
  kDash,
  kDot,
};

struct CXPen {
  COLORREF color = 0;  // 0x00BBGGRR
  int width = 1;       // pixels; 0 is drawn one pixel wide
  PenStyle style = PenStyle::kSolid;
  bool invert = false;  // inverts the pixels instead of painting the colour

  bool operator==(const CXPen&) const = default;
};

class IDrawSurface {
 public:
  virtual ~IDrawSurface() = default;

  // Makes `pen` current and returns the pen that was current before, so that
  // a caller can put it back.
  virtual CXPen SelectPen(const CXPen& pen) = 0;
  virtual CXPen GetPen() const = 0;

  virtual void Line(POINT from, POINT to) = 0;
  // Connected segments through the points in order; fewer than 2 draw nothing.
  virtual void Polyline(const POINT* points, int count) = 0;
  // Outline of the rectangle from (left, top) to (right - 1, bottom - 1).
  virtual void Rectangle(const RECT& rect) = 0;
  // Outline of the ellipse inscribed in the rectangle.
  virtual void Ellipse(const RECT& rect) = 0;
  // Copies the w x h area at (sx, sy) of an 8-bit 3- (BGR) or 4-channel
  // (BGRA, alpha ignored) image to (x, y), unscaled.
  virtual void DrawImage(int x, int y, int w, int h, const cv::Mat& image, int sx, int sy) = 0;

  // The document whose view this surface draws (the engine's ImgFile, an
  // identity tag only), or null when unknown. Every view draws the overlays
  // of the selected tool; one that belongs to a document skips the views of
  // the others.
  virtual const void* ShownDocument() const { return nullptr; }
};
