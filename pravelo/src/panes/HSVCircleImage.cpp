/*
 * Paints the pane's pictures straight into QImage scan lines. RenderCircle copies the cached ring,
 * fills in the square for the hue and lays both markers on last, since DrawMarker inverts the
 * pixels it finds. Ring and RenderCircle both take their positions from HSVCircleLayout::ForImage
 * with the same arguments, so ring, square and markers line up. RenderColourBox uses no renderer
 * state.
 */
#include "panes/HSVCircleImage.h"

#include <algorithm>
#include <cmath>

#include <opencv2/core.hpp>

#include "tesselkit/TskRaster.h"

namespace {

constexpr double kPi = 3.14159265358979323846;
const TskPixel32 kWhite = tskPixel32(255, 255, 255, 255);
const TskPixel32 kGrey100 = tskPixel32(100, 100, 100, 255);

TskPixel32* Row(QImage* img, int y) { return reinterpret_cast<TskPixel32*>(img->scanLine(y)); }

// A plain-image view of the QImage's pixels for the raster helpers.
cv::Mat MatOf(QImage* img) {
  // The Mat borrows the pixels with QImage's own row stride, so the image must outlive it. The
  // QImage must not be shared meanwhile either: the next Row call would then detach it to new
  // pixels and leave the Mat on the old ones.
  return cv::Mat(img->height(), img->width(), CV_8UC4, img->bits(), static_cast<size_t>(img->bytesPerLine()));
}

// The soft-edge alpha of a band edge: t in 0 .. 1 rises smoothly to 255.
uint8_t EdgeAlpha(double t, double full) {
  // With full 255, t = 0.25 gives 0.0625 * 255 * 2.5 = 39 and t = 0.5 gives 127. The clamp keeps
  // the result within 0 to full, so it fits the uint8_t.
  t = std::clamp(t, 0.0, 1.0);
  return static_cast<uint8_t>(static_cast<int>(t * t * full * (3 - 2 * t)));
}

void BlendOver(TskPixel32* px, TskPixel32 colour, uint8_t alpha) {
  colour.a = alpha;
  AlphaBlendPixel(px, &colour, 255, px);
}

}  // namespace

const QImage& HSVCircleRenderer::Ring(int w, int h, double scale) {
  // Width, height and scale are the whole key because nothing else enters the drawing; anything
  // new the ring depends on must join this test.
  if (m_Ring.width() == w && m_Ring.height() == h && m_RingScale == scale) return m_Ring;
  QImage img(w, h, QImage::Format_ARGB32);
  img.fill(QColor(255, 255, 255, 255));
  const HSVCircleLayout l = HSVCircleLayout::ForImage(w, h, scale);
  const double R = l.R;
  // With R 93 and scale 1, full colour runs from 77 to 93 and fades to 76 inside and 94 outside; a
  // pixel at distance 76.5 gets alpha 127.
  const double inner = R - 16 * scale, soft = R - 17 * scale, outer = R + scale;
  const int reach = static_cast<int>(R + scale);
  const int x0 = std::max(0, l.cx - reach), x1 = std::min(w - 1, l.cx + reach);
  const int y0 = std::max(0, l.cy - reach), y1 = std::min(h - 1, l.cy + reach);
  for (int y = y0; y <= y1; ++y) {
    TskPixel32* row = Row(&img, y);
    for (int x = x0; x <= x1; ++x) {
      const double dx = x - l.cx, dy = y - l.cy;
      const double r2 = dx * dx + dy * dy;
      if (r2 < soft * soft || r2 > outer * outer) continue;
      const double hue = (std::atan2(l.cy - y, x - l.cx) + kPi) / (2 * kPi) * 360.0;
      const TskPixel32 c = tskHSV2RGB(hue, 1, 1);
      if (r2 >= inner * inner && r2 <= R * R) {
        row[x] = c;
      } else if (r2 < inner * inner) {
        BlendOver(&row[x], c, EdgeAlpha((std::sqrt(r2) - soft) / scale, 255));
      } else {
        BlendOver(&row[x], c, EdgeAlpha(1 - (std::sqrt(r2) - R) / scale, 255));
      }
    }
  }
  m_Ring = img;
  m_RingScale = scale;
  return m_Ring;
}

QImage HSVCircleRenderer::RenderCircle(int w, int h, double scale, double hue, double s, double v) {
  if (w <= 0 || h <= 0) return QImage();
  QImage img = Ring(w, h, scale).copy();
  const HSVCircleLayout l = HSVCircleLayout::ForImage(w, h, scale);
  // A small image gives a negative side (20 x 20 at scale 1 has q0 18 and q1 1), and the loops
  // then draw no square.
  const int n = l.SquareSide();
  for (int i = 0; i < n; ++i) {
    const int y = l.q0 + i;
    if (y < 0 || y >= h) continue;
    TskPixel32* row = Row(&img, y);
    for (int j = 0; j < n; ++j) {
      const int x = l.q0 + j;
      if (x < 0 || x >= w) continue;
      row[x] = tskHSV2RGB(hue, double(j) / n, 1 - double(i) / n);
    }
  }
  DrawMarker(&img, l.HueMarker(hue), scale);
  DrawMarker(&img, l.SquareMarker(s, v), scale);
  return img;
}

void HSVCircleRenderer::DrawMarker(QImage* img, QPoint centre, double scale) {
  const int reach = static_cast<int>(6 * scale);
  const int x0 = std::max(0, centre.x() - reach), x1 = std::min(img->width() - 1, centre.x() + reach);
  const int y0 = std::max(0, centre.y() - reach), y1 = std::min(img->height() - 1, centre.y() + reach);
  // These are radii, not a squared distance like r2 in Ring. Pixels nearer than 2 * scale stay
  // untouched, so the picked colour shows in the marker's middle.
  const double r2 = 2 * scale, r3 = 3 * scale, r5 = 5 * scale, r6 = 6 * scale;
  for (int y = y0; y <= y1; ++y) {
    TskPixel32* row = Row(img, y);
    for (int x = x0; x <= x1; ++x) {
      const double dx = x - centre.x(), dy = y - centre.y();
      const double u = dx * dx + dy * dy;
      TskPixel32& px = row[x];
      const TskPixel32 inverted = tskPixel32(255 - px.b, 255 - px.g, 255 - px.r, px.a);
      if (u >= r3 * r3 && u <= r5 * r5) {
        px = inverted;
      } else if (u >= r2 * r2 && u < r3 * r3) {
        BlendOver(&px, inverted, EdgeAlpha((std::sqrt(u) - r2) / scale, px.a));
      } else if (u > r5 * r5 && u <= r6 * r6) {
        BlendOver(&px, inverted, EdgeAlpha(1 - (std::sqrt(u) - r5) / scale, px.a));
      }
    }
  }
}

QImage HSVCircleRenderer::RenderColourBox(TskPixel32 colour, TskPixel32 outer_frame, int scale) {
  scale = std::max(1, scale);
  QImage img(32 * scale, 32 * scale, QImage::Format_ARGB32);
  cv::Mat m = MatOf(&img);
  CheckerImageRect(&m, kGrey100, kWhite, 3 * scale);
  for (int y = 0; y < img.height(); ++y) {
    TskPixel32* row = Row(&img, y);
    for (int x = 0; x < img.width(); ++x) AlphaBlendPixel(&row[x], &colour, 255, &row[x]);
  }
  // The frames go on after the blending so that the colour does not tint them.
  AddRectToImage(&m, 2 * scale, kWhite);
  AddRectToImage(&m, scale, outer_frame);
  return img;
}
