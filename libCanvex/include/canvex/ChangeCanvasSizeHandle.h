#pragma once
// ChangeCanvasSizeHandle (kind 6, "キャンバスサイズ変更"): sets the canvas
// size. Every layer and group, and the selection mask, grow to cover the new
// canvas; nothing is cut, so pixels and the selection outside a smaller canvas
// survive and come back with a larger one. Undo gives back the old canvas and
// every item's and the selection's old rectangle (the growth holds nothing by
// then); redo grows them again.
//
// Ownership: the document and the grown items are held weakly.
#include <memory>
#include <utility>
#include <vector>

#include <opencv2/core/types.hpp>

#include "canvex/IImgLayer.h"
#include "canvex/ImgFileHandle.h"

class ChangeCanvasSizeHandle : public ImgFileHandle {
 public:
  // False (ERROR log) for a width or height below 1.
  bool Do(std::weak_ptr<ImgFile> file) override;
  void Redo(std::weak_ptr<ImgFile> file) override;
  void Undo(std::weak_ptr<ImgFile> file) override;

  void SetNewCanvasSize(cv::Size size) { m_NewCanvasSize = size; }

  cv::Size m_NewCanvasSize{0, 0};
  cv::Size m_OldCanvasSize{0, 0};
  std::weak_ptr<ImgFile> m_File;

 private:
  // Sets the canvas and grows the items and the selection to cover it,
  // noting the rectangles they had.
  void Grow(const std::shared_ptr<ImgFile>& file, cv::Size size);

  std::vector<std::pair<std::weak_ptr<IImgLayer>, RECT>> m_OldRects;
  RECT m_OldMaskRect{0, 0, 0, 0};
};
