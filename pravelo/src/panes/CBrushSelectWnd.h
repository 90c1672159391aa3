#pragma once
// The brush pane ("ブラシ"): the brush groups in a combo box labelled
// "レイヤーセット:", the grid of the selected group's brushes (see
// CBrushSelectFrame) and, at the bottom, a 50-pixel strip with a sample
// stroke of the selected brush (CBrushPreviewFrame). Choosing a group in the
// combo box selects it in the engine; the pane follows the engine's selected
// group wherever it was chosen (the brush tool restoring its brush, for one),
// and its combo box shows it. A wheel turned over the pane outside the grid
// scrolls the grid.
//
// GUI thread only. The engine is borrowed and outlives the pane; the pane
// listens to the brush manager from its creation until it is destroyed.

#include <memory>

#include <QDockWidget>

#include "canvex/CXBrushMG.h"

class Canvex;
class CBrushPreviewFrame;
class CBrushSelectFrame;
class QComboBox;
class QLabel;

class CBrushSelectWnd : public QDockWidget, public CXBrushMGEventListener {
  Q_OBJECT
 public:
  static constexpr int kPreviewHeight = 50;

  CBrushSelectWnd(Canvex* engine, QWidget* parent);
  ~CBrushSelectWnd() override;

  QComboBox* GroupBox() const { return m_GroupBox; }
  CBrushSelectFrame* Grid() const { return m_Grid; }
  CBrushPreviewFrame* Preview() const { return m_Preview; }

  // CXBrushMGEventListener
  void OnChangeSelectBrushGroup(std::shared_ptr<CXBrushGroup> new_group,
                                std::shared_ptr<CXBrushGroup> old_group) override;
  void OnAddBrushGroup(std::shared_ptr<CXBrushGroup> group) override;
  void OnDeleteBrushGroup(std::shared_ptr<CXBrushGroup> group) override;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;

 private:
  void FillGroupBox();
  void Layout();

  Canvex* m_Engine;  // borrowed
  QWidget* m_Body;
  QLabel* m_Label;
  QComboBox* m_GroupBox;
  CBrushSelectFrame* m_Grid;
  CBrushPreviewFrame* m_Preview;
};
