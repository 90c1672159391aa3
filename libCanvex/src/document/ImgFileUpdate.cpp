// The document's update cycle: records in, mask and layer tree applied and
// recomposed, draw and draw-mask images refreshed, display image rebuilt.
#include <chrono>

#include "canvex/ImgFile.h"
#include "canvex/ImgLayerGroup.h"
#include "canvex/ImgMask.h"
#include "canvex/OutputError.h"
#include "document/CanvasChecker.h"
#include "document/DisplayImage.h"
#include "document/ImgFileEvents.h"
#include "document/RectOps.h"
#include "document/UpdateRecords.h"
#include "canvex/UpdateRegion.h"
#include "tesselkit/TskRaster.h"

using namespace document_detail;

namespace {

using Clock = std::chrono::steady_clock;

// Fractional milliseconds, so a stage of 250 microseconds reads 0.25 and not 0.
double Ms(Clock::time_point a, Clock::time_point b) {
  return std::chrono::duration<double, std::milli>(b - a).count();
}

// The canvas as the view shows it: the checkerboard, the root laid over it.
void DrawCanvasRect(const ImgLayerGroup& root, cv::Mat* draw, const RECT& r) { root.DrawOnto(draw, r, kCanvasChecker); }

}  // namespace

_UPDATE_DATA* ImgFile::CreateUpdateData() const { return document_detail::NewRecord(UPDATE_FLAG_FILE); }

// Takes ownership of the record: it is queued for the next cycle, or deleted at once when the
// document no longer accepts records. The caller must not delete it.
void ImgFile::PushUpdateData(_UPDATE_DATA* data) {
  if (!data) return;
  {
    Guard g(m_UpdateDataMutex);
    if (!m_AcceptUpdateData) {  // closed: nothing will consume it
      delete data;
      return;
    }
    m_IncomingUpdateData.push_back(data);
  }
  FireEvent([&](ImgFileEventListener* l) { l->OnPushUpdateData(data); });
}

// Opens a cycle. The cycle lock comes first and stays held until UnlockUpdateData, while the tree,
// mask and queue mutexes are each held just for their own block.
void ImgFile::LockUpdateData() {
  LockCycle();
  {
    Guard g(m_LayerMutex);
    if (m_RootLayerGroup) m_RootLayerGroup->LockUpdateData();
  }
  {
    Guard g(m_MaskMutex);
    if (m_SelectMask) m_SelectMask->LockUpdateData();
  }
  Guard g(m_UpdateDataMutex);
  // Records pushed from here on wait for the next cycle. The swap counts on ClearUpdateData having
  // emptied the processing list, as leftovers would land back in the incoming one.
  m_ProcessingUpdateData.swap(m_IncomingUpdateData);
}

void ImgFile::ClearUpdateData() {
  {
    Guard g(m_LayerMutex);
    if (m_RootLayerGroup) m_RootLayerGroup->ClearUpdateData();
  }
  {
    Guard g(m_MaskMutex);
    if (m_SelectMask) m_SelectMask->ClearUpdateData();
  }
  Guard g(m_UpdateDataMutex);
  document_detail::DeleteRecords(m_ProcessingUpdateData);
}

// Closes what LockUpdateData opened; the cycle lock goes last, after the tree and the mask have
// been unlocked.
void ImgFile::UnlockUpdateData() {
  {
    Guard g(m_LayerMutex);
    if (m_RootLayerGroup) m_RootLayerGroup->UnlockUpdateData();
  }
  {
    Guard g(m_MaskMutex);
    if (m_SelectMask) m_SelectMask->UnlockUpdateData();
  }
  UnlockCycle();
}

// Works on the records LockUpdateData moved to the processing list. A gathers the area to redraw
// on the display from the document's records, the mask stage (M) and the layer stage (L). Returns
// false, without touching the display, when none of the three reported a change.
bool ImgFile::Update(const RECT* clip, RECT* /*unused*/) {
  const RECT canvas{0, 0, m_ImgSize.width, m_ImgSize.height};
  bool whole = false, changed = false;
  UpdateRegion A;
  {
    Guard g(m_UpdateDataMutex);
    for (_UPDATE_DATA* d : m_ProcessingUpdateData) {
      if (d->update_flag == UPDATE_FLAG_NONE) continue;
      d->rect = RectAnd(d->rect, canvas);
      if (d->update_flag != UPDATE_FLAG_FILE) {
        OutputError::PushLog(LOG_LEVEL_1, "ImgFile::Update() unknown update_flag");
        continue;
      }
      // One whole-area record outweighs the rectangles: those after it are skipped, and those
      // before it are replaced when A becomes the canvas below.
      if (d->whole_area) {
        whole = true;
      } else if (!whole) {
        A.Add(d->rect);
        changed = true;
      }
    }
  }
  if (whole) {
    A = UpdateRegion(canvas);
    changed = true;
    Guard g(m_DisplayImgMutex);
    TskPixel32 bg;
    bg.value = m_BGColor.load();
    // The rectangles redrawn later lie within the canvas, so the part of the window around the
    // picture gets its background colour here, before the picture is drawn over it.
    if (m_DisplayImg) m_DisplayImg->setTo(cv::Scalar(bg.b, bg.g, bg.r, bg.a));
  }
  if (clip) A.Clip(*clip);

  // Mask stage, then the draw-mask copy: layer edits of this cycle are
  // applied through the new selection.
  Clock::time_point t0 = Clock::now();
  UpdateRegion M;
  bool mask_changed = false;
  // Held beyond the mutex block, so the mask stays alive for the copy into the draw mask even if
  // the document's mask is replaced meanwhile.
  std::shared_ptr<ImgMask> mask;
  {
    Guard g(m_MaskMutex);
    mask = m_SelectMask;
    if (mask && mask->UpdateBlocks(clip, &M)) {
      mask_changed = true;
      M.Clip(canvas);
      A.Add(M);
      changed = true;
      // A has already received the unclipped region and is clipped again before the display pass;
      // this clip limits the draw-mask copy alone.
      if (clip) M.Clip(*clip);
    }
  }
  Clock::time_point t1 = Clock::now();
  m_MaskUpdateTime = Ms(t0, t1);
  // mask_changed is set only where mask was tested, so mask is not null in this block.
  if (mask_changed && !M.IsEmpty()) {
    Guard g(m_DrawMaskImgMutex);
    if (m_DrawMaskImg && mask->GetMaskImage()) {
      RECT mr;
      mask->GetMaskRect(&mr);
      for (const RECT& r : M.Rects()) {
        // The last two arguments are the position within the mask's own rectangle: with mr.left at
        // 100, a block at r.left 130 is read from column 30.
        mask->GetMaskImage()->GetRangeIplImage(m_DrawMaskImg.get(), r.left, r.top, RectW(r), RectH(r),
                                               r.left - mr.left, r.top - mr.top);
      }
    }
  }
  Clock::time_point t2 = Clock::now();
  m_DrawMaskImgUpdateTime = Ms(t1, t2);

  // Layer stage, then the draw image over the checkerboard.
  UpdateRegion L;
  bool layers_changed = false;
  std::shared_ptr<ImgLayerGroup> root;
  {
    Guard g(m_LayerMutex);
    root = m_RootLayerGroup;
    if (root && root->UpdateBlocks(clip, &L)) {
      layers_changed = true;
      L.Clip(canvas);
      A.Add(L);
      changed = true;
      if (clip) L.Clip(*clip);
    }
  }
  Clock::time_point t3 = Clock::now();
  m_LayerUpdateTime = Ms(t2, t3);
  if (layers_changed && !L.IsEmpty()) {
    // The root composes its layers as it is laid: the tree lock, then the
    // draw image's.
    Guard t(m_LayerMutex);
    Guard g(m_DrawImgMutex);
    if (m_DrawImg) {
      for (const RECT& r : L.Rects()) DrawCanvasRect(*root, m_DrawImg.get(), r);
    }
  }
  Clock::time_point t4 = Clock::now();
  m_DrawImgUpdateTime = Ms(t3, t4);

  // The mask and layer regions joined A after the first clip, so it is clipped once more.
  if (clip) A.Clip(*clip);
  // A change that lies wholly outside the clip still passes here: nothing is drawn, yet listeners
  // are told and the result is true.
  if (!changed) return false;
  for (const RECT& r : A.Rects()) UpdateDisplayImage(&r);
  m_DisplayImgUpdateTime = Ms(t4, Clock::now());
  // Within a cycle the listeners hear of it when the cycle ends.
  if (InCycleOnThisThread()) {
    m_UpdateNoticeDue = true;
  } else {
    FireEvent([](ImgFileEventListener* l) { l->OnUpdateImgFile(); });
  }
  return true;
}

void ImgFile::UpdateDisplayImage(const RECT* area) {
  if (!area) return;
  const ViewState view = GetViewState();  // taken before the display lock
  Guard g(m_DisplayImgMutex);
  if (!m_DisplayImg || !view.has_matrix) return;
  DisplayJob job;
  job.draw = m_DrawImg.get();
  job.draw_mask = m_DrawMaskImg.get();
  job.display = m_DisplayImg.get();
  job.matrix = view.matrix;
  job.zoom = view.size;
  // -1 stands for no overlay. It is used when no selection exists, and the next line also maps
  // draw types other than tint and outline to it.
  job.overlay = GetMaskState() == MASK_STATE_EXIST ? m_MaskDrawType.load() : -1;
  if (job.overlay != MASK_DRAW_TYPE_TINT && job.overlay != MASK_DRAW_TYPE_OUTLINE) job.overlay = -1;
  RenderDisplayArea(job, *area);
}

void ImgFile::UpdateMaskImage(const RECT* area) {
  if (!area || RectEmpty(*area) || !m_SelectMask) return;
  Guard g(m_DrawMaskImgMutex);
  if (!m_DrawMaskImg || !m_SelectMask->GetMaskImage()) return;
  m_SelectMask->GetMaskImage()->GetRangeIplImage(m_DrawMaskImg.get(), area->left, area->top, RectW(*area),
                                                 RectH(*area), area->left, area->top);
}

// Redraws one area of the draw image outside the staged update. The tree lock is taken before the
// draw image's, as in Update; the opposite order could deadlock against it.
void ImgFile::UpdateDrawImage(const RECT* area) {
  if (!area || RectEmpty(*area)) return;
  Guard t(m_LayerMutex);
  std::shared_ptr<ImgLayerGroup> root = m_RootLayerGroup;
  Guard g(m_DrawImgMutex);
  if (!m_DrawImg || !root) return;
  DrawCanvasRect(*root, m_DrawImg.get(), *area);
}
