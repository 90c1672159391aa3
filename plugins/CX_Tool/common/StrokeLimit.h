#pragma once
// The opacity limit of one brush stroke: the opacity option times the
// alpha of the stroke's colour. The stroke's dabs build up at full
// strength in a working image of their own; the edit node's working image
// holds that stroke with its alpha scaled to the limit. However densely the
// dabs overlap, the stroke then lays no more than the limit over the layer,
// while the brush's own opacity control still weighs each dab. Without a
// limit (100 % of an opaque colour) the dabs go straight into the node's
// image and nothing is copied.
//
// Threading: GUI thread. The caller holds the lock that guards the node's
// pixels while it lays (the drawing thread may be applying the node).
// Ownership: the stroke image belongs to the limit and is dropped at End or
// at the next Begin; the node's image stays the caller's.

#include <cstdint>

#include "platform/WinTypes.h"
#include "tesselkit/IplImageExt.h"

class StrokeLimit {
 public:
  // Starts a stroke into a working image shaped like `node_img`, limited to
  // `percent` (kept in 0..100) of `colour_alpha`: a translucent colour lays
  // its own alpha where the stroke covers fully.
  void Begin(const IplImageExt& node_img, int percent, uint8_t colour_alpha = 255);
  // Drops the stroke image.
  void End();

  int Percent() const { return m_Percent; }
  // Where the stroke's dabs are stamped: the stroke image while a limit
  // holds, else the node's image itself.
  IplImageExt& DabImage(IplImageExt& node_img) { return Limited() ? m_Stroke : node_img; }
  // After a dab painted `rc` (working-image coordinates) of the stroke
  // image: writes that part into the node's image, the alpha (or a mask's
  // value) scaled to the limit, truncated. Nothing without a limit.
  void Lay(IplImageExt& node_img, const RECT& rc) const;

 private:
  bool Limited() const { return m_Percent < 100 || m_ColourAlpha < 255; }

  int m_Percent = 100;
  int m_ColourAlpha = 255;
  IplImageExt m_Stroke;
};
