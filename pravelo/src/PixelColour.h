#pragma once
// Between the engine's pixels and Qt's colours, for the dialogs that let Qt's
// colour dialog pick an engine colour. A picked colour is opaque: the engine's
// colours carry no alpha of the painter's choosing.
//
// Any thread.

#include <cstdint>

#include <QColor>

#include "tesselkit/TskPixel32.h"

inline QColor PixelToQColor(TskPixel32 p) { return QColor(p.r, p.g, p.b); }

inline TskPixel32 QColorToPixel(const QColor& c) {
  return tskPixel32(static_cast<uint8_t>(c.blue()), static_cast<uint8_t>(c.green()),
                    static_cast<uint8_t>(c.red()), 255);
}
