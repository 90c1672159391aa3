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
// of the structural operations pushes records or notifies. Composing a group
// that keeps no image (the root) reads its children: callers hold the
// layer-tree lock, as for every composition.
//
// The root keeps no image of its own (ComposeOnRead): what that image would
// hold, the visible children over transparency, is composed whenever it is
// read, one 128 x 128 tile of the block grid at a time, and laid with the
// group's mode and opacity exactly as the image would be. The document lays
// it straight onto its draw image, so no canvas-sized copy of the layers is
// kept besides the draw image.

#include <functional>
#include <memory>

#include "canvex/IImgLayer.h"
#include "tesselkit/TskRaster.h"

class ImgLayerGroup : public IImgLayer, public std::enable_shared_from_this<ImgLayerGroup> {
 public:
  explicit ImgLayerGroup(std::shared_ptr<ImgFile> file);
  ~ImgLayerGroup() override;

  int GetLayerType() const override { return LAYER_TYPE_GROUP; }
  bool UpdateBlocks(const RECT* clip, UpdateRegion* changed) override;
  void ClearUpdateData() override;
  void LockUpdateData() override;
  void UnlockUpdateData() override;
  using IImgLayer::BltRectSynthPixel;
  void BltRectSynthPixel(IplImageExt* dst, int dst_x, int dst_y, int src_x, int src_y, int width,
                         int height) const override;
  void BltRectSynthPixel(cv::Mat* dst, int dst_x, int dst_y, int src_x, int src_y, int width,
                         int height) const override;

  // From now on the group keeps no image and composes when read (see above).
  // Call before the group is published or under the layer-tree lock.
  void ComposeOnRead();
  bool ComposesOnRead() const { return m_ComposeOnRead; }
  // Lays the group onto `draw` over `area` (document coordinates, the draw
  // image's own) with the checkerboard `backdrop` under it: the bytes of
  // CheckerImageRect over each tile of the block grid with the group laid
  // over it.
  void DrawOnto(cv::Mat* draw, const RECT& area, const CheckerPattern& backdrop) const;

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
  // The visible children composed onto dst at (x, y): document (src_x, src_y).
  void ComposeChildren(IplImageExt* dst, int x, int y, int src_x, int src_y, int w, int h) const;
  // Composes document rectangle t (inside one block of the grid) into tile at
  // its in-block place, over transparency; returns that place.
  cv::Point ComposeTile(IplImageExt* tile, const RECT& t) const;
  // The only visible child that paints, when it lays in normal mode at full
  // opacity, unclipped and unmasked; else null. Over transparency the over
  // rule gives back such a child's bytes wherever its alpha is not 0 and
  // leaves 0 where it is, and a pixel of alpha 0 changes nothing it is laid
  // on: so its own image stands in for the composed tile, to the byte.
  const IImgLayer* SolePlainChild() const;
  // The bottom visible child that paints, when the group lays in normal mode
  // at full opacity, that child too, and no visible child is clipped or
  // masks it; else null. Where it is opaque over a tile, the composed tile is
  // opaque and laid as it is, and the children composed one by one straight
  // onto whatever lies below give the same bytes (the child's opaque pixels
  // replace the base, then every child meets the same base as in the tile).
  const IImgLayer* OpaqueBaseChild() const;
  // The visible children composed straight onto draw over document rectangle in.
  void ComposeChildrenOnto(cv::Mat* draw, const RECT& in) const;
  // Over the opaque base child `base`: the only other visible child that
  // paints, when it is a plain layer; else null. Composed straight onto draw,
  // the two children are that layer laid over the base's pixels.
  const IImgLayer* SoleLayerOverBase(const IImgLayer* base) const;
  // Lays document rectangle `in` (inside one grid block) of the composite
  // onto dst at (dst_x, dst_y): from `sole` when given, else composed in tile.
  template <class Dst>
  void LayComposed(Dst* dst, int dst_x, int dst_y, const RECT& in, IplImageExt* tile, const IImgLayer* sole) const;
  // The same over the checkerboard, in one pass (draw's rows are written once,
  // never read): false, nothing written, where that form does not apply.
  bool LayComposedOverChecker(cv::Mat* draw, const RECT& in, IplImageExt* tile, const IImgLayer* sole,
                              const CheckerPattern& backdrop) const;

  int m_NumOfChildLayers = 0;
  int m_MaxLayerIndex = 0;
  bool m_IsOpen = true;
  bool m_ComposeOnRead = false;
};

std::shared_ptr<ImgLayerGroup> CreateCXImgLayerGroup(std::shared_ptr<ImgFile> file);
