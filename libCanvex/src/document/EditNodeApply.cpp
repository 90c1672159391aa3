#include "document/EditNodeApply.h"

#include <emmintrin.h>

#include <algorithm>
#include <cstring>
#include <utility>
#include <vector>

#include "document/EditNodeBackup.h"
#include "document/TileWalk.h"
#include "document/RectOps.h"
#include "canvex/SynthFourCC.h"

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

// Copies a rectangle from src at (sx, sy) into dst at (dx, dy). A whole
// block that starts a block in both images goes in one piece.
void CopyRect(IplImageExt* dst, int dx, int dy, const IplImageExt* src, int sx, int sy, int w, int h) {
  const bool whole = w == TSK_BLOCK_SIZE && h == TSK_BLOCK_SIZE && ((dx + dst->x0) & TSK_BLOCK_MASK) == 0 &&
                     ((dy + dst->y0) & TSK_BLOCK_MASK) == 0 && ((sx + src->x0) & TSK_BLOCK_MASK) == 0 &&
                     ((sy + src->y0) & TSK_BLOCK_MASK) == 0;
  if (!whole) {
    dst->ImgBlt(dx, dy, w, h, src, sx, sy, IPLEXT_RASTER_CODE_COPY);
    return;
  }
  const cv::Mat* from = src->GetBlockImgFromPos(sx, sy);
  cv::Mat* to = from ? dst->CreateBlockFromPos(dx, dy) : dst->GetBlockImgFromPos(dx, dy);
  if (!to) return;  // an absent block copied onto an absent one: nothing to write
  const size_t bytes = to->step[0] * TSK_BLOCK_SIZE;
  if (from) {
    std::memcpy(to->data, from->data, bytes);
  } else {
    std::memset(to->data, 0, bytes);
  }
}

using BlockList = std::vector<std::pair<int, int>>;

bool Listed(const BlockList& blocks, int nx, int ny) {
  return std::binary_search(blocks.begin(), blocks.end(), std::make_pair(nx, ny));
}

// Copies every pixel of the span that lies in a block the node touched, from
// a node image into the target (to_target) or from the target into a node
// image, except in the blocks the node exchanges with the target.
void CopyTouched(IplImageExt* target, IplImageExt* node_img, const EditNode& node, const NodeSpan& span,
                 bool to_target, const BlockList& exchanged) {
  const IplImageExt& mark = node.m_BackupMarkImg;
  // Cut to the node's and the target's extents: the walk looks blocks up by position.
  TileStart t[2] = {{&mark, span.nx, span.ny}, {target, span.tx, span.ty}};
  NodeSpan s = span;
  if (!ClipToImages(t, s.w, s.h)) return;
  s.nx = t[0].x;
  s.ny = t[0].y;
  s.tx = t[1].x;
  s.ty = t[1].y;
  for (int j = 0; j < s.h;) {
    const int ny = s.ny + j;
    const int bh = std::min(s.h - j, TSK_BLOCK_SIZE - ((ny + mark.y0) & TSK_BLOCK_MASK));
    for (int i = 0; i < s.w;) {
      const int nx = s.nx + i;
      const int bw = std::min(s.w - i, TSK_BLOCK_SIZE - ((nx + mark.x0) & TSK_BLOCK_MASK));
      const bool skip = !exchanged.empty() && Listed(exchanged, nx - ((nx + mark.x0) & TSK_BLOCK_MASK),
                                                     ny - ((ny + mark.y0) & TSK_BLOCK_MASK));
      if (!skip && mark.GetBlockImgFromPos(nx, ny)) {
        if (to_target) {
          CopyRect(target, s.tx + i, s.ty + j, node_img, nx, ny, bw, bh);
        } else {
          CopyRect(node_img, nx, ny, target, s.tx + i, s.ty + j, bw, bh);
        }
      }
      i += bw;
    }
    j += bh;
  }
}

// Where node-image pixel (nx, ny) lies in the target.
int TargetX(const EditNode& node, const NodeTarget& t, int nx) { return nx + node.m_NodeRect.left - t.rect.left; }
int TargetY(const EditNode& node, const NodeTarget& t, int ny) { return ny + node.m_NodeRect.top - t.rect.top; }

// The whole blocks of the node's marker that lie inside its apply area and
// line up with a whole block of the target (first pixel in the node's
// images, sorted): a take-back and a redo exchange these with the target.
BlockList ExchangeableBlocks(const EditNode& node, const NodeTarget& t) {
  BlockList out;
  const IplImageExt& mark = node.m_BackupMarkImg;
  const RECT& b = node.m_BltRect;
  if (!mark.IsInit() || RectEmpty(b) || node.m_BackupImg.GetChannels() != t.img->GetChannels()) return out;
  const RECT& origin = node.m_NodeRect;
  const int gx = mark.x0 - origin.left, gy = mark.y0 - origin.top;  // document to grid
  for (int by = (b.top + gy) >> TSK_BLOCK_SHIFT; by <= (b.bottom - 1 + gy) >> TSK_BLOCK_SHIFT; ++by) {
    for (int bx = (b.left + gx) >> TSK_BLOCK_SHIFT; bx <= (b.right - 1 + gx) >> TSK_BLOCK_SHIFT; ++bx) {
      if (!mark.GetBlock(bx, by)) continue;
      const int nx = bx * TSK_BLOCK_SIZE - mark.x0, ny = by * TSK_BLOCK_SIZE - mark.y0;
      const RECT block{nx + origin.left, ny + origin.top, nx + origin.left + TSK_BLOCK_SIZE,
                       ny + origin.top + TSK_BLOCK_SIZE};
      const RECT inside = RectAnd(block, b);
      if (RectW(inside) != TSK_BLOCK_SIZE || RectH(inside) != TSK_BLOCK_SIZE) continue;
      const bool lines_up =
          node.m_BackupImg.IsWholeBlockAt(nx, ny) && t.img->IsWholeBlockAt(TargetX(node, t, nx), TargetY(node, t, ny));
      if (!lines_up) continue;
      out.emplace_back(nx, ny);
    }
  }
  std::sort(out.begin(), out.end());
  return out;
}

// Exchanges the listed blocks of the node's backup with the target's. Should
// the target no longer line up with them (its image was replaced in between),
// the pixels change places through a spare block instead.
void ExchangeBlocks(EditNode* node, const NodeTarget& t, const BlockList& blocks) {
  for (const auto& [nx, ny] : blocks) {
    const int tx = TargetX(*node, t, nx), ty = TargetY(*node, t, ny);
    if (t.img->ExchangeBlock(tx, ty, &node->m_BackupImg, nx, ny)) continue;
    IplImageExt spare;
    spare.Init(TSK_BLOCK_SIZE, TSK_BLOCK_SIZE, 8, t.img->GetChannels());
    spare.ImgBlt(0, 0, TSK_BLOCK_SIZE, TSK_BLOCK_SIZE, t.img, tx, ty, IPLEXT_RASTER_CODE_COPY);
    t.img->ImgBlt(tx, ty, TSK_BLOCK_SIZE, TSK_BLOCK_SIZE, &node->m_BackupImg, nx, ny, IPLEXT_RASTER_CODE_COPY);
    node->m_BackupImg.ImgBlt(nx, ny, TSK_BLOCK_SIZE, TSK_BLOCK_SIZE, &spare, 0, 0, IPLEXT_RASTER_CODE_COPY);
  }
}

// The bounding rectangle of the non-zero bytes in columns [c0, c1) of rows
// [r0, r1) of a one-channel block: the rows any byte is set in, and the
// columns of the OR of those rows. False when none is set.
bool MarkedBounds(const cv::Mat& blk, int c0, int r0, int c1, int r1, RECT* out) {
  alignas(16) uint8_t any[TSK_BLOCK_SIZE] = {};
  int top = -1, bottom = -1;
  const int a0 = c0 & ~15, a1 = (c1 + 15) & ~15;  // whole 16-byte groups; the edges are cut below
  for (int r = r0; r < r1; ++r) {
    const uint8_t* row = blk.ptr<uint8_t>(r);
    __m128i acc = _mm_setzero_si128();
    for (int c = a0; c < a1; c += 16) {
      __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + c));
      if (c < c0 || c + 16 > c1) {  // a group the columns cut: only the bytes inside count
        alignas(16) uint8_t keep[16];
        for (int k = 0; k < 16; ++k) keep[k] = c + k >= c0 && c + k < c1 ? 0xFF : 0;
        v = _mm_and_si128(v, _mm_load_si128(reinterpret_cast<const __m128i*>(keep)));
      }
      acc = _mm_or_si128(acc, v);
      auto* a = reinterpret_cast<__m128i*>(any + c);
      _mm_store_si128(a, _mm_or_si128(_mm_load_si128(a), v));
    }
    if (_mm_movemask_epi8(_mm_cmpeq_epi8(acc, _mm_setzero_si128())) == 0xFFFF) continue;
    if (top < 0) top = r;
    bottom = r + 1;
  }
  if (top < 0) return false;
  int left = c0, right = c1;
  while (any[left] == 0) ++left;
  while (any[right - 1] == 0) --right;
  *out = RECT{left, top, right, bottom};
  return true;
}

// Calls fn(bx, by, part) for each block of the marker the apply area
// reaches, with the part of the block inside the area (document coordinates).
template <class Fn>
void ForEachMarkerBlock(const EditNode& node, Fn&& fn) {
  const IplImageExt& mark = node.m_BackupMarkImg;
  const RECT& b = node.m_BltRect;
  if (!mark.IsInit() || RectEmpty(b)) return;
  // Marker pixel (x, y) is document (x + origin.left, y + origin.top) and
  // lies in block ((x + x0) >> 7, (y + y0) >> 7).
  const RECT& origin = node.m_NodeRect;
  const int gx = mark.x0 - origin.left, gy = mark.y0 - origin.top;  // document to grid
  for (int by = (b.top + gy) >> TSK_BLOCK_SHIFT; by <= (b.bottom - 1 + gy) >> TSK_BLOCK_SHIFT; ++by) {
    for (int bx = (b.left + gx) >> TSK_BLOCK_SHIFT; bx <= (b.right - 1 + gx) >> TSK_BLOCK_SHIFT; ++bx) {
      const RECT block{bx * TSK_BLOCK_SIZE - gx, by * TSK_BLOCK_SIZE - gy, (bx + 1) * TSK_BLOCK_SIZE - gx,
                       (by + 1) * TSK_BLOCK_SIZE - gy};
      fn(bx, by, RectAnd(block, b));
    }
  }
}

constexpr int kRowGroup = 8;  // pixels the widest composition kernel takes at once

// TouchedArea worked out afresh.
UpdateRegion MarkedArea(const EditNode& node) {
  UpdateRegion region;
  const IplImageExt& mark = node.m_BackupMarkImg;
  ForEachMarkerBlock(node, [&](int bx, int by, const RECT& part) {
    const cv::Mat* blk = mark.GetBlock(bx, by);
    if (!blk) return;
    if (mark.GetChannels() != 1) {  // not a marker this code writes: the whole part
      region.Add(part);
      return;
    }
    // Document to in-block position.
    const int ox = bx * TSK_BLOCK_SIZE - (mark.x0 - node.m_NodeRect.left);
    const int oy = by * TSK_BLOCK_SIZE - (mark.y0 - node.m_NodeRect.top);
    RECT in;
    if (!MarkedBounds(*blk, part.left - ox, part.top - oy, part.right - ox, part.bottom - oy, &in)) return;
    // Widened to whole groups of kRowGroup columns: the composition kernels
    // take rows in such groups and finish a ragged end pixel by pixel, which
    // costs more than the few columns added.
    const int left = std::max<int>(part.left, (in.left + ox) & ~(kRowGroup - 1));
    const int right = std::min<int>(part.right, (in.right + ox + kRowGroup - 1) & ~(kRowGroup - 1));
    region.Add(RECT{left, in.top + oy, right, in.bottom + oy});
  });
  return region;
}

}  // namespace

UpdateRegion EditNodeWork::TouchedAreaOf(EditNode* node) {
  if (!node) return {};
  std::lock_guard<std::mutex> g(node->m_AreaMutex);
  if (node->m_HasTouchedArea) return node->m_TouchedArea;
  UpdateRegion area = MarkedArea(*node);
  // Only a fixed node's marker stays as it is.
  if (node->m_IsFixed) {
    node->m_TouchedArea = area;
    node->m_HasTouchedArea = true;
  }
  return area;
}

UpdateRegion TouchedBlocks(const EditNode& node) {
  UpdateRegion region;
  ForEachMarkerBlock(node, [&](int bx, int by, const RECT& part) {
    if (node.m_BackupMarkImg.GetBlock(bx, by)) region.Add(part);
  });
  return region;
}

void EditNodeWork::Apply(EditNode* node, const NodeTarget& t, const RECT& area, Combine combine,
                         const LayRows* lay) {
  if (!node || !t.img) return;
  NodeSpan s;
  if (!SpanOf(*node, area, t.rect, &s)) return;
  if (node->m_IsFixed && node->m_HasAppliedImg) {
    if (!node->m_IsApplied) ExchangeBlocks(node, t, node->m_ExchangedBlocks);
    CopyTouched(t.img, &node->m_AppliedImg, *node, s, true, node->m_ExchangedBlocks);
    node->m_IsApplied = true;
    return;
  }
  if (node->m_HasAppliedImg) ForgetKept(node, t);
  // The marker may grow below: what was worked out from it no longer holds.
  if (!node->m_IsFixed && node->m_HasTouchedArea) {
    std::lock_guard<std::mutex> g(node->m_AreaMutex);
    node->m_HasTouchedArea = false;
  }
  // Untouched pixels are backed up afresh every time; touched ones keep the
  // value they had before the node first touched them and, when the node was
  // laid before, go back to it before the combination runs (one pass).
  const bool restore = node->m_IsApplied && t.combine_reads_target;
  if (lay && !node->m_IsFixed && node->m_SynthFourCC != SYNTH_FOURCC_COPY && t.combine_reads_target &&
      !t.writes_whole_blocks &&
      LayEditNodeOnePass(&node->m_BackupImg, &node->m_BackupMarkImg, &node->m_OverImg, s.nx, s.ny, s.w, s.h, t.img,
                         s.tx, s.ty, s.r.left, s.r.top, restore, *lay)) {
    node->m_IsApplied = true;
    return;
  }
  const bool target_absent = SyncEditNodeBackup(&node->m_BackupImg, s.nx, s.ny, s.w, s.h, t.img, s.tx, s.ty, &node->m_BackupMarkImg, s.nx,
                     s.ny, restore);
  if (!node->m_IsFixed) {
    if (node->m_SynthFourCC == SYNTH_FOURCC_COPY) {
      // A replacing edit may change every pixel it covers, transparent ones too.
      MarkEditNodeBackupRect(&node->m_BackupMarkImg, s.nx, s.ny, s.w, s.h);
    } else {
      MarkEditNodeBackup(&node->m_BackupMarkImg, s.nx, s.ny, s.w, s.h, &node->m_OverImg, s.nx, s.ny,
                         t.writes_whole_blocks);
    }
  }
  if (restore && target_absent) {
    RestoreWhereTargetAbsent(&node->m_BackupImg, s.nx, s.ny, s.w, s.h, t.img, s.tx, s.ty, &node->m_BackupMarkImg,
                             s.nx, s.ny);
  }
  combine(*node, s);
  node->m_IsApplied = true;
}

// A kept node that is applied afresh (no longer fixed) gives up what it kept;
// taken back, its backup takes its pixels again from the target.
void EditNodeWork::ForgetKept(EditNode* node, const NodeTarget& t) {
  if (!node->m_IsApplied) {
    for (const auto& [nx, ny] : node->m_ExchangedBlocks) {
      node->m_BackupImg.ImgBlt(nx, ny, TSK_BLOCK_SIZE, TSK_BLOCK_SIZE, t.img, TargetX(*node, t, nx),
                               TargetY(*node, t, ny), IPLEXT_RASTER_CODE_COPY);
    }
  }
  node->m_ExchangedBlocks.clear();
  node->m_AppliedImg = IplImageExt();
  node->m_HasAppliedImg = false;
}

void EditNodeWork::KeepApplied(EditNode* node, const NodeTarget& t) {
  if (!node->m_BackupImg.IsInit()) return;
  node->m_AppliedImg.InitToEqualSize(&node->m_BackupImg, 8, node->m_BackupImg.GetChannels());
  // The target keeps the node's pixels of the whole blocks it can exchange.
  node->m_ExchangedBlocks = ExchangeableBlocks(*node, t);
  for (const RECT& r : TouchedBlocks(*node).Rects()) {
    NodeSpan s;
    if (!SpanOf(*node, r, t.rect, &s)) continue;
    CopyTouched(t.img, &node->m_AppliedImg, *node, s, false, node->m_ExchangedBlocks);
    // Untouched pixels of these blocks: the backup takes them as they are.
    CopyToEditNodeBackup(&node->m_BackupImg, s.nx, s.ny, s.w, s.h, t.img, s.tx, s.ty, &node->m_BackupMarkImg, s.nx,
                         s.ny);
  }
  node->m_HasAppliedImg = true;
}

void EditNodeWork::TakeBack(EditNode* node, const NodeTarget& t, const RECT& area) {
  if (!node || !t.img) return;
  // The whole node at once: later pieces of this take-back find it kept.
  if (node->m_IsApplied && node->m_IsFixed && !node->m_HasAppliedImg) KeepApplied(node, t);
  if (node->m_IsApplied && node->m_HasAppliedImg) ExchangeBlocks(node, t, node->m_ExchangedBlocks);
  NodeSpan s;
  if (SpanOf(*node, area, t.rect, &s)) {
    if (node->m_HasAppliedImg) {
      CopyTouched(t.img, &node->m_BackupImg, *node, s, true, node->m_ExchangedBlocks);
    } else {
      CopyUnderMarker(t.img, s.tx, s.ty, &node->m_BackupImg, s.nx, s.ny, *node, s);
    }
  }
  node->m_IsApplied = false;
}

}  // namespace document_detail
