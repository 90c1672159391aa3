#pragma once
// One dab of the selected brush painted into an edit node of a layer or of
// the selection mask, as a step of the edit protocol: stamped under the
// target's edit-node lock (the drawing thread may be applying the node), the
// painted rectangle added to the node's apply area (an all-zero area is empty
// and is replaced by the first rectangle). The caller then pushes the
// rectangle. With a stroke limit the dab is stamped into the stroke's own
// image and laid into the node at the limit.
//
// Threading: GUI thread. The target, node and limit stay the caller's.

#include "StampBrushDab.h"
#include "StrokeLimit.h"
#include "canvex/EditNode.h"
#include "canvex/IImgLayer.h"
#include "canvex/ResourceLockScope.h"
#include "tesselkit/TskRect.h"

// Returns the painted rectangle in document coordinates; all zero when the
// dab painted nothing (the apply area is then unchanged).
template <class Target>
RECT StampNodeDab(Target& target, EditNode& node, CXBrush& brush, TskPixel32 colour, const _CX_INPUT_DATA& sample,
                  StrokeLimit* limit = nullptr) {
  const RECT origin = node.m_NodeRect;
  _CX_INPUT_DATA d = sample;
  d.x -= origin.left;
  d.y -= origin.top;
  // The apply area is read by the cycle too, so it grows under the lock.
  const ResourceLockScope lock(target, LAYER_LOCK_EDIT_NODE);
  IplImageExt& dab_img = limit ? limit->DabImage(node.m_OverImg) : node.m_OverImg;
  RECT rc = StampDab(brush, colour, dab_img, d);
  if (rc.top == rc.bottom) return RECT{0, 0, 0, 0};
  if (limit) limit->Lay(node.m_OverImg, rc);
  rc.left += origin.left;
  rc.right += origin.left;
  rc.top += origin.top;
  rc.bottom += origin.top;
  RECT& area = node.m_BltRect;
  if (area.left == 0 && area.top == 0 && area.right == 0 && area.bottom == 0)
    area = rc;
  else
    OrRect(&area, &rc, &area);
  return rc;
}
