#pragma once
// ImgLayerGroup: an inner node of the layer tree. Its visible children are
// composed bottom-up into the group image; the group owns the tree operations
// (add, remove, move) and the flat-index numbering.
//
// Flat indexes: inside a group every item has slots numbered from 0 at the
// bottom: a plain layer one slot; a child group a marker slot, then its
// children's slots, then its own slot. The document uses the root's numbering.
// The counts are cached per group: after a structural change call
// CountNumOfChildLayers and CountMaxLayerIndex on the root before looking up
// an index (the document does this).
//
// Threading: the group takes no lock for its structure; the document calls the
// structural operations and the root's update under its layer-tree lock. None
// of the structural operations pushes records or notifies.

#include <memory>

#include "canvex/IImgLayer.h"

class ImgLayerGroup : public IImgLayer, public std::enable_shared_from_this<ImgLayerGroup> {
 public:
  explicit ImgLayerGroup(std::shared_ptr<ImgFile> file);
  ~ImgLayerGroup() override;

  int GetLayerType() const override { return LAYER_TYPE_GROUP; }
  bool UpdateBlocks(const RECT* clip, UpdateRegion* changed) override;
  void ClearUpdateData() override;
  void LockUpdateData() override;
  void UnlockUpdateData() override;

  int GetNumOfChildLayers() const { return m_NumOfChildLayers; }
  int GetMaxLayerIndex() const { return m_MaxLayerIndex; }
  int CountNumOfChildLayers();
  int CountMaxLayerIndex();
  bool IsOpen() const { return m_IsOpen; }
  void SetOpen(bool open) { m_IsOpen = open; }

  int GetLayerIndex(std::weak_ptr<IImgLayer> layer) const;
  std::shared_ptr<IImgLayer> GetLayerAtIndex(int index) const;
  // The layer must not be linked anywhere. Adding the group itself or one of
  // its ancestors is refused (returns false).
  bool AddLayer(std::shared_ptr<IImgLayer> layer);
  bool AddLayer(std::shared_ptr<IImgLayer> layer, int index);
  bool RemoveLayer(std::shared_ptr<IImgLayer> layer);
  // Moves the item at slot from below the item at slot to; a group is never
  // moved into itself or a descendant.
  void ChangeLayerLine(int from, int to);
  void ChangeLayerLine(std::shared_ptr<IImgLayer> layer, int to);
  void PushUpdateDataToAllLayer(_UPDATE_DATA* const data);

  // True when layer is this group or lies anywhere inside it.
  bool Contains(const IImgLayer* layer) const;

 private:
  struct Place;
  Place FindPlace(int k);
  void LinkAt(const Place& place, std::shared_ptr<IImgLayer> layer);

  int m_NumOfChildLayers = 0;
  int m_MaxLayerIndex = 0;
  bool m_IsOpen = true;
};

std::shared_ptr<ImgLayerGroup> CreateCXImgLayerGroup(std::shared_ptr<ImgFile> file);
