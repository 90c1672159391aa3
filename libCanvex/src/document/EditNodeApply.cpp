#include "document/EditNodeApply.h"

#include "document/EditNodeBackup.h"
#include "document/RectOps.h"

namespace document_detail {

namespace {

bool SpanOf(const EditNode& node, const RECT& area, const RECT& target, NodeSpan* s) {
  s->r = RectAnd(area, node.m_BltRect);
  if (RectEmpty(s->r)) return false;
  s->w = RectW(s->r);
  s->h = RectH(s->r);
  s->nx = s->r.left - node.m_NodeRect.left;
  s->ny = s->r.top - node.m_NodeRect.top;
  s->tx = s->r.left - target.left;
  s->ty = s->r.top - target.top;
  return true;
}

// Copies from src into dst wherever the node's marker is set.
void CopyUnderMarker(IplImageExt* dst, int dx, int dy, const IplImageExt* src, int sx, int sy, const EditNode& node,
                     const NodeSpan& s) {
  dst->ImgBlt(dx, dy, s.w, s.h, src, sx, sy, IPLEXT_RASTER_CODE_MASK_COPY, &node.m_BackupMarkImg, s.nx, s.ny);
}

}  // namespace

void EditNodeWork::Apply(EditNode* node, const NodeTarget& t, const RECT& area, const Combine& combine) {
  if (!node || !t.img) return;
  NodeSpan s;
  if (!SpanOf(*node, area, t.rect, &s)) return;
  if (node->m_IsFixed && node->m_HasAppliedImg) {
    CopyUnderMarker(t.img, s.tx, s.ty, &node->m_AppliedImg, s.nx, s.ny, *node, s);
    node->m_IsApplied = true;
    return;
  }
  // Untouched pixels are backed up afresh every time; touched ones keep the
  // value they had before the node first touched them.
  CopyToEditNodeBackup(&node->m_BackupImg, s.nx, s.ny, s.w, s.h, t.img, s.tx, s.ty, &node->m_BackupMarkImg, s.nx,
                       s.ny);
  if (!node->m_IsFixed) {
    MarkEditNodeBackup(&node->m_BackupMarkImg, s.nx, s.ny, s.w, s.h, &node->m_OverImg, s.nx, s.ny,
                       t.writes_whole_blocks);
    node->m_HasAppliedImg = false;
  }
  if (node->m_IsApplied && t.combine_reads_target) {
    CopyUnderMarker(t.img, s.tx, s.ty, &node->m_BackupImg, s.nx, s.ny, *node, s);
  }
  combine(*node, s);
  node->m_IsApplied = true;
}

void EditNodeWork::TakeBack(EditNode* node, const NodeTarget& t, const RECT& area) {
  if (!node || !t.img) return;
  if (node->m_IsApplied && node->m_IsFixed && !node->m_HasAppliedImg) {
    // The whole node at once: later pieces of this take-back find it gone.
    NodeSpan all;
    if (SpanOf(*node, node->m_BltRect, t.rect, &all)) {
      node->m_AppliedImg.InitToEqualSize(&node->m_BackupImg, 8, node->m_BackupImg.GetChannels());
      CopyUnderMarker(&node->m_AppliedImg, all.nx, all.ny, t.img, all.tx, all.ty, *node, all);
      node->m_HasAppliedImg = true;
    }
  }
  NodeSpan s;
  if (SpanOf(*node, area, t.rect, &s)) CopyUnderMarker(t.img, s.tx, s.ty, &node->m_BackupImg, s.nx, s.ny, *node, s);
  node->m_IsApplied = false;
}

}  // namespace document_detail
