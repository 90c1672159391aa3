#pragma once
// The pictures of the HSV circle pane, drawn pixel by pixel: the hue ring
// with the saturation/value square of the current hue and both markers, and
// the colour boxes.
//
// The ring depends only on the image size and is kept between calls; the
// square and the markers are drawn anew for each picture.
//
// Images are QImage::Format_ARGB32, whose pixels are TskPixel32 words. Not
// thread-safe (the ring cache); the pane uses one renderer on the GUI thread.

#include <QImage>

#include "panes/HSVCircleGeometry.h"
#include "tesselkit/TskPixel32.h"

class HSVCircleRenderer {
 public:
  // The circle's w x h image (device pixels; `scale` is the screen's pixel
  // ratio): opaque white, the ring, the square of `hue`, the hue marker on
  // the ring's middle and the S/V marker.
  QImage RenderCircle(int w, int h, double scale, double hue, double s, double v);

  // A colour box, 32 x 32 pixels times `scale`: a checkerboard of 3-pixel
  // cells (grey 100 and white) with the colour laid over it by its own
  // alpha, a white frame 2 pixels wide and an outer frame 1 pixel wide.
  static QImage RenderColourBox(TskPixel32 colour, TskPixel32 outer_frame, int scale);

  // The marker: an inverted ring of radius 3 to 5 with soft edges out to
  // radius 2 and 6, centred at (a, b) (radii times `scale`).
  static void DrawMarker(QImage* img, QPoint centre, double scale);

 private:
  const QImage& Ring(int w, int h, double scale);

  QImage m_Ring;  // the last ring drawn, for its size and scale
  double m_RingScale = 0;
};
