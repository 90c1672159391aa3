#pragma once
// MergeLayerHandle (kind 13, "レイヤー合成"): replaces a set of layers and
// groups by one new canvas-sized layer holding their composition (each with
// its own blend mode and opacity, hidden ones included), in the place of the
// topmost one. The merged layers stay unchanged in the operation.
//
// Ownership: the records hold the merged layers strongly for the operation's
// whole life; m_MergedLayer is weak while the result is in the tree and
// m_HoldMergedLayer holds it while it is out (undone), so redo puts back the
// very same object.
#include <memory>
#include <vector>

#include "canvex/IImgLayer.h"
#include "canvex/ImgFileHandle.h"
#include "canvex/ImgLayer.h"

struct _MERGE_LAYER_DATA {
  std::shared_ptr<IImgLayer> layer;
  int index = -1;  // flat index (a group's own slot) when added to the set
};

class MergeLayerHandle : public ImgFileHandle {
 public:
  bool Init(std::weak_ptr<ImgFile> file) override;
  // False for an empty set, a layer that is not in the tree, or a set that
  // holds a group together with something inside it; false too, with the
  // merged layers put back and the painter told why, when the merge throws
  // (most often for want of memory).
  bool Do(std::weak_ptr<ImgFile> file) override;
  void Redo(std::weak_ptr<ImgFile> file) override;
  void Undo(std::weak_ptr<ImgFile> file) override;

  // Adds the layer unless the set already covers it (the same layer, or a
  // group of the set that contains it).
  void AddMergingLayer(std::shared_ptr<IImgLayer> layer);
  std::weak_ptr<ImgLayer> GetMergedLayer() const { return m_MergedLayer; }

  std::weak_ptr<ImgFile> m_File;
  bool m_IsMerged = false;
  std::weak_ptr<ImgLayer> m_MergedLayer;
  int m_AddLayerIndex = -1;
  std::vector<_MERGE_LAYER_DATA> m_MergingLayers;
  std::shared_ptr<ImgLayer> m_HoldMergedLayer;
  // The layer selected before the merge, and whether the last undo selected
  // it again (the merged layer took the selection with it).
  std::weak_ptr<IImgLayer> m_SelectBefore;
  bool m_PickedAtUndo = false;  // the merged layer was picked when undone

 private:
  // After a failed Do: the result layer out, the merged layers and the
  // selected layer back.
  void PutBack(const std::shared_ptr<ImgFile>& file, const std::weak_ptr<IImgLayer>& old_select);
};
