// Kind 13: merging a set of layers and groups into one new layer.
#include "canvex/MergeLayerHandle.h"

#include <algorithm>
#include <vector>

#include <opencv2/core.hpp>

#include "canvex/AddNewLayerHandle.h"
#include "canvex/FailedOperation.h"
#include "canvex/ImgFile.h"
#include "canvex/ImgFileHandleMG.h"
#include "canvex/ImgLayer.h"
#include "canvex/ImgLayerGroup.h"
#include "document/LayerComposition.h"
#include "history/HandleUtil.h"

using namespace history_detail;

namespace {

const ImgLayerGroup* AsGroup(const std::shared_ptr<IImgLayer>& l) {
  return l->GetLayerType() == LAYER_TYPE_GROUP ? static_cast<const ImgLayerGroup*>(l.get()) : nullptr;
}

// True when one record lies inside a group of another: merging both would
// compose the child twice and put it back twice.
bool Overlaps(const std::vector<_MERGE_LAYER_DATA>& set) {
  for (const auto& a : set) {
    const ImgLayerGroup* g = AsGroup(a.layer);
    if (!g) continue;
    for (const auto& b : set) {
      if (&a != &b && g->Contains(b.layer.get())) return true;
    }
  }
  return false;
}

// The layer each record is clipped to in the tree as it stands (null for
// none), read before the set leaves the tree and loses its neighbours.
std::vector<std::shared_ptr<IImgLayer>> ClipLayersOf(const std::vector<_MERGE_LAYER_DATA>& set) {
  std::vector<std::shared_ptr<IImgLayer>> clip(set.size());
  for (size_t i = 0; i < set.size(); ++i) {
    const std::shared_ptr<IImgLayer>& l = set[i].layer;
    if (l->GetLayerType() == LAYER_TYPE_NORMAL && static_cast<const ImgLayer&>(*l).IsClipWithUnderLayer()) {
      clip[i] = l->GetUnderLayer().lock();
    }
  }
  return clip;
}

// Lays a clipped layer onto the composed image as the tree showed it: only
// where the layer under it holds pixels.
void ComposeClipped(const IImgLayer& layer, const IImgLayer& clip_by, cv::Mat* composed, int left, int top) {
  const int w = composed->cols, h = composed->rows;
  IplImageExt tiled;
  tiled.Init(w, h, 8, 4);
  tiled.ImgBlt(0, 0, w, h, composed, 0, 0, IPLEXT_RASTER_CODE_COPY);
  document_detail::ComposeLayerNode(layer, &tiled, 0, 0, left, top, w, h, &clip_by);
  tiled.GetRangeIplImage(composed, 0, 0, w, h, 0, 0);
}

// Bottom first: an item taken out keeps its link to the item that was over
// it, and an alpha-mask layer over it masks it when the set is composed.
// Taken out top first, a mask of the set left before the item under it,
// which then lost the link and came into the merged layer unmasked.
void RemoveSet(const std::shared_ptr<ImgFile>& file, const std::vector<_MERGE_LAYER_DATA>& set) {
  for (const auto& rec : set) file->RemoveLayer(rec.layer);
}

// A mask layer left in the tree over the topmost merged item masks the
// merged layer that takes that item's place; applied inside the merged layer
// too, it masked the item twice. The over link an item keeps out of the tree
// is what the composition finds its mask by, so it is cut where it leads out
// of the set.
void CutLinksOutOfSet(const std::vector<_MERGE_LAYER_DATA>& set) {
  for (const auto& rec : set) {
    const std::shared_ptr<IImgLayer> over = rec.layer->GetOverLayer().lock();
    if (!over) continue;
    const bool inside =
        std::any_of(set.begin(), set.end(), [&over](const _MERGE_LAYER_DATA& r) { return r.layer == over; });
    if (!inside) rec.layer->SetOverLayer(nullptr);
  }
}

// The groups that held the merged items and the one that holds the result
// recompose (their changes reach the root through the cycle).
void PushMergeRecords(const std::shared_ptr<ImgFile>& file, const std::vector<_MERGE_LAYER_DATA>& set,
                      const std::shared_ptr<ImgLayer>& merged) {
  for (const auto& rec : set) PushWholeParentRecord(rec.layer);
  PushWholeParentRecord(merged);
  PushWholeLayerRecord(file->GetRootLayerGroup());
  PushWholeFileRecord(file);
}

}  // namespace

bool MergeLayerHandle::Init(std::weak_ptr<ImgFile> file) {
  m_File = file;
  return true;
}

void MergeLayerHandle::AddMergingLayer(std::shared_ptr<IImgLayer> layer) {
  if (!layer) return;
  for (const auto& rec : m_MergingLayers) {
    if (rec.layer == layer) return;
    if (const ImgLayerGroup* g = AsGroup(rec.layer); g && g->Contains(layer.get())) return;
  }
  std::shared_ptr<ImgFile> file = m_File.lock();
  m_MergingLayers.push_back(_MERGE_LAYER_DATA{layer, file ? file->GetLayerIndex(layer) : -1});
}

bool MergeLayerHandle::Do(std::weak_ptr<ImgFile> wfile) {
  std::shared_ptr<ImgFile> file = wfile.lock();
  if (!file || m_MergingLayers.empty()) return false;
  // Every record must name an item of this tree, and no record may lie
  // inside another; the indexes are those of the tree as it is now.
  for (auto& rec : m_MergingLayers) {
    rec.index = file->GetLayerIndex(rec.layer);
    if (rec.index == -1) return false;
  }
  if (Overlaps(m_MergingLayers)) return false;
  std::sort(m_MergingLayers.begin(), m_MergingLayers.end(),
            [](const _MERGE_LAYER_DATA& a, const _MERGE_LAYER_DATA& b) { return a.index < b.index; });

  const std::weak_ptr<IImgLayer> old_select = file->GetSelectLayer();
  m_SelectBefore = old_select;
  m_PickedAtUndo = false;
  try {
    const std::vector<std::shared_ptr<IImgLayer>> clip_by = ClipLayersOf(m_MergingLayers);
    RemoveSet(file, m_MergingLayers);
    CutLinksOutOfSet(m_MergingLayers);
    int slots = 0;
    for (const auto& rec : m_MergingLayers) slots += SlotCount(*rec.layer);
    m_AddLayerIndex = m_MergingLayers.back().index - slots + 1;

    std::shared_ptr<ImgLayer> merged;
    if (InnerHandle inner = CreateInnerHandle(file, IFH_ADD_NEW_LAYER)) {
      auto* add = static_cast<AddNewLayerHandle*>(inner.get());
      add->SetAddLayerIndex(m_AddLayerIndex);
      add->Do(file);
      merged = add->GetNewLayer().lock();
    }
    if (!merged) {
      PutBack(file, old_select);  // the merged layers are out of the tree already
      return false;
    }
    m_MergedLayer = merged;

    RECT rect;
    merged->GetLayerRect(&rect);
    const int w = rect.right - rect.left, h = rect.bottom - rect.top;
    cv::Mat composed(std::max(h, 0), std::max(w, 0), CV_8UC4, cv::Scalar::all(0));
    for (size_t i = 0; i < m_MergingLayers.size(); ++i) {
      const IImgLayer& layer = *m_MergingLayers[i].layer;
      if (clip_by[i]) {
        ComposeClipped(layer, *clip_by[i], &composed, rect.left, rect.top);
      } else {
        layer.BltRectSynthPixel(&composed, 0, 0, rect.left, rect.top, w, h);
      }
    }
    {
      const ImgFileResourceLock lock(*file, IMGFILE_LOCK_LAYER);  // the result is already in the tree
      merged->ImgBltToLayer(rect.left, rect.top, w, h, &composed, 0, 0);
    }

    m_IsMerged = true;
    PushMergeRecords(file, m_MergingLayers, merged);
    return true;
  } catch (const std::exception& e) {
    // Most often the memory for the composed canvas ran short: the merged
    // layers go back where they were and the painter is told why.
    PutBack(file, old_select);
    AlertFailedOperation(e);
    return false;
  }
}

void MergeLayerHandle::PutBack(const std::shared_ptr<ImgFile>& file, const std::weak_ptr<IImgLayer>& old_select) {
  std::shared_ptr<ImgLayer> merged = m_MergedLayer.lock();
  if (merged && file->GetLayerIndex(merged) != -1) file->RemoveLayer(merged);
  m_MergedLayer.reset();
  for (const auto& rec : m_MergingLayers) {
    if (file->GetLayerIndex(rec.layer) == -1) file->AddLayer(rec.layer, rec.index - SlotCount(*rec.layer) + 1);
  }
  file->SetSelectLayer(old_select);
  PushMergeRecords(file, m_MergingLayers, nullptr);
}

void MergeLayerHandle::Redo(std::weak_ptr<ImgFile> wfile) {
  std::shared_ptr<ImgFile> file = wfile.lock();
  std::shared_ptr<ImgLayer> merged = m_MergedLayer.lock();
  if (!file || !merged) return;
  RemoveSet(file, m_MergingLayers);
  file->AddLayer(std::static_pointer_cast<IImgLayer>(merged), m_AddLayerIndex);
  // As the merge left it: the merged layer is selected, unless the painter
  // picked a layer outside the set since the undo; a pick inside the set
  // left the tree with the set.
  SelectAgainOnRedo(*file, m_PickedAtUndo, m_SelectBefore, merged);
  SelectAgainIfNone(*file, m_MergedLayer);
  m_PickedAtUndo = false;
  m_HoldMergedLayer.reset();
  m_IsMerged = true;
  PushMergeRecords(file, m_MergingLayers, merged);
}

void MergeLayerHandle::Undo(std::weak_ptr<ImgFile> wfile) {
  std::shared_ptr<ImgFile> file = wfile.lock();
  if (!file) return;
  m_HoldMergedLayer = m_MergedLayer.lock();
  m_PickedAtUndo = m_HoldMergedLayer && IsPicked(*file, m_HoldMergedLayer);
  if (m_HoldMergedLayer) file->RemoveLayer(m_HoldMergedLayer);
  for (const auto& rec : m_MergingLayers) file->AddLayer(rec.layer, rec.index - SlotCount(*rec.layer) + 1);
  // The selection went with the merged layer: the layer of before takes it
  // again, so that painting goes on there instead of being refused.
  if (m_PickedAtUndo) SelectAgainIfNone(*file, m_SelectBefore);
  m_IsMerged = false;
  PushMergeRecords(file, m_MergingLayers, m_MergedLayer.lock());
}
