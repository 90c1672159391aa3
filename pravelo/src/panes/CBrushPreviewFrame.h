#pragma once
// A preview strip: a sample stroke of a brush across the whole strip, white
// without a brush. The brush pane's strip follows the selected brush of the
// bound group; the brush edit dialog's shows the brush it edits. Either way
// the strip follows every change of the shown brush (its radius, the working
// radius included, hardness and other parameters); the stroke is drawn once
// per change and size, not at every paint.
//
// GUI thread only. The group and the shown brush are held by shared pointer;
// the strip removes its listeners before it goes.

#include <memory>

#include <QImage>
#include <QWidget>

#include "canvex/CXBrushGroup.h"

class CBrushPreviewFrame : public QWidget, public CXBrushGroupEventListener {
  Q_OBJECT
 public:
  explicit CBrushPreviewFrame(QWidget* parent);
  ~CBrushPreviewFrame() override;

  // Follows `group` and shows its selected brush (an empty group pointer:
  // nothing to follow, the strip turns white).
  void BindGroup(std::shared_ptr<CXBrushGroup> group);
  // Shows this brush (none: white), whatever group it is in.
  void ShowBrush(std::shared_ptr<CXBrush> brush);
  std::shared_ptr<CXBrush> ShownBrush() const { return m_Brush; }
  // The stroke as last drawn (the strip's size).
  const QImage& Picture() const { return m_Picture; }

  // CXBrushGroupEventListener
  void OnChangeSelectBrush(std::shared_ptr<CXBrush> new_brush, std::shared_ptr<CXBrush> old_brush) override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  class BrushListener;

  void Redraw();

  std::shared_ptr<CXBrushGroup> m_Group;
  std::shared_ptr<CXBrush> m_Brush;
  std::unique_ptr<BrushListener> m_BrushListener;
  QImage m_Picture;
};
