#pragma once
// The opacity limit of one brush stroke. The stroke's dabs build up at full
// strength in a working image of their own; the edit node's working image
// holds that stroke with its alpha scaled to the limit. However densely the
// dabs overlap, the stroke then lays no more than the limit over the layer,
// while the brush's own opacity control still weighs each dab. At 100 % the
// dabs go straight into the node's image and nothing is copied.
//
// Threading: GUI thread. The caller holds the lock that guards the node's
// pixels while it lays (the drawing thread may be applying the node).
// Ownership: the stroke image belongs to the limit and is dropped at End or
// at the next Begin; the node's image stays the caller's.

#include "platform/WinTypes.h"
#include "tesselkit/IplImageExt.h"

class StrokeLimit {
 public:
  // Starts a stroke into a working image shaped like `node_img`, limited to
  // `percent` (kept in 0..100).
  void Begin(const IplImageExt& node_img, int percent);
  // Drops the stroke image.
  void End();

  int Percent() const { return m_Percent; }
  // Where the stroke's dabs are stamped: the stroke image while a limit
  // below 100 % holds, else the node's image itself.
  IplImageExt& DabImage(IplImageExt& node_img) { return m_Percent < 100 ? m_Stroke : node_img; }
  // After a dab painted `rc` (working-image coordinates) of the stroke
  // image: writes that part into the node's image, the alpha (or a mask's
  // value) scaled to the limit, truncated. Nothing at 100 %.
  void Lay(IplImageExt& node_img, const RECT& rc) const;

 private:
  int m_Percent = 100;
  IplImageExt m_Stroke;
};
