#pragma once
// DpisetHandle (kind 10, "画像解像度変更"): changes the image size of the whole
// document. Do builds a second tree at the new size, layer by layer with
// OpenCV resizing of what each layer holds on the canvas and draws beyond
// it (each rebuilt layer and group keeps its name, opacity,
// blend mode, visibility and flags), scales the selection the same way and
// swaps both in; undo and redo swap the trees and selections back and forth
// without recomputing. The layer the painter had selected stays selected
// through all three: its rebuilt copy after Do and Redo, itself after Undo.
//
// Ownership: the document holds the tree in use; the operation holds the
// other one (m_HoldOldRootLayerGroup while applied, m_HoldNewRootLayerGroup
// while undone) and both selection images.
#include <memory>

#include <opencv2/core/types.hpp>

#include "canvex/ImgFileHandle.h"
#include "canvex/ImgLayerGroup.h"
#include "tesselkit/IplImageExt.h"

class DpisetHandle : public ImgFileHandle {
 public:
  // False (ERROR log, nothing changed) for a size below 1 x 1 or an
  // interpolation code outside 0..4; false too, with the document put back
  // as it was and the painter told why, when building the new size throws
  // (most often for want of memory).
  bool Do(std::weak_ptr<ImgFile> file) override;
  void Redo(std::weak_ptr<ImgFile> file) override;
  void Undo(std::weak_ptr<ImgFile> file) override;

  void SetNewResolution(cv::Size size) { m_NewResolution = size; }
  // 0 nearest, 1 linear, 2 cubic, 3 area, 4 Lanczos (OpenCV's codes).
  void SetInterpolation(int interpolation) { m_Interpolation = interpolation; }

  bool m_IsChanged = false;
  int m_Interpolation = 1;
  cv::Size m_OldResolution{0, 0};
  cv::Size m_NewResolution{0, 0};
  std::weak_ptr<ImgFile> m_File;
  std::weak_ptr<ImgLayerGroup> m_OldRootLayerGroup;
  std::shared_ptr<ImgLayerGroup> m_HoldOldRootLayerGroup;
  std::weak_ptr<ImgLayerGroup> m_NewRootLayerGroup;
  std::shared_ptr<ImgLayerGroup> m_HoldNewRootLayerGroup;

 private:
  void CreateNewResolutionLayerGroup(std::shared_ptr<ImgLayerGroup> old_group,
                                     std::shared_ptr<ImgLayerGroup> new_group);
  RECT ScaleRect(const RECT& r) const;
  // After a failed Do: the old tree, selected layer, size and selection back.
  void PutBack(const std::shared_ptr<ImgFile>& file, const std::shared_ptr<ImgLayerGroup>& old_root,
               const std::weak_ptr<IImgLayer>& old_select, bool mask_swapped);
  void SwapMask(const std::shared_ptr<ImgFile>& file, const IplImageExt& img);

  // The layer selected before Do and its rebuilt copy; the trees hold both.
  std::weak_ptr<IImgLayer> m_OldSelectLayer;
  std::weak_ptr<IImgLayer> m_NewSelectLayer;
  IplImageExt m_OldMaskImg;  // the selection at the old size
  IplImageExt m_NewMaskImg;  // the selection at the new size
};
