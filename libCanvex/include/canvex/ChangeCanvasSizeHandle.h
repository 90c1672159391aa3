#pragma once
// ChangeCanvasSizeHandle (kind 6, "キャンバスサイズ変更"): sets the canvas
// size. Every layer and group, and the selection mask, grow to cover the new
// canvas; nothing is cut, so pixels and the selection outside a smaller canvas
// survive and come back with a larger one. Undo restores the old canvas size
// only (layers stay grown).
//
// Ownership: the document is held weakly.
#include <memory>

#include <opencv2/core/types.hpp>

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
  void SetCanvas(const std::shared_ptr<ImgFile>& file, cv::Size size);
};
