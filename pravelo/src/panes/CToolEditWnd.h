#pragma once
// The tool options pane ("ツールエディット"): the GUI's IToolEditWndHandle.
// The pane has no settings of its own: whenever the selected tool changes,
// the engine empties it and the new tool adds its options, labelled sliders
// (an edit-slider) and blend-mode combo boxes (a label-combo), each bound to
// an integer of the tool. A control writes every change straight into its
// integer, which the tool reads when it needs the value (the brush tool at
// each stroke start); the tool is never called back.
//
// The controls flow left to right in rows 48 pixels high and wrap when the
// next one would pass the right edge; a control wider than the pane starts
// its own row and is clipped. The frame never scrolls.
//
// GUI thread only. The engine is borrowed and outlives the pane; the frame is
// the engine's tool options pane from its creation until it is destroyed.
// The bound integers belong to the tools, which live until the process ends.

#include <vector>

#include <QDockWidget>

#include "canvex/IToolEditWndHandle.h"
#include "widgets/CScrollWnd.h"

class Canvex;

class CToolEditFrame : public CScrollWnd, public IToolEditWndHandle {
  Q_OBJECT
 public:
  static constexpr int kRowHeight = 48;
  static constexpr int kSliderWidth = 244;
  static constexpr int kComboWidth = 200;

  CToolEditFrame(Canvex* engine, QWidget* parent);
  ~CToolEditFrame() override;

  // The option controls in the order they were added.
  const std::vector<QWidget*>& Controls() const { return m_Controls; }

  // One row of options: the pane docks as a strip, not as a window.
  QSize sizeHint() const override { return QSize(kSliderWidth + kComboWidth, kRowHeight); }
  QSize minimumSizeHint() const override { return QSize(0, kRowHeight); }

  // IToolEditWndHandle
  void ClearAllCtrl() override;
  void AddTrackbar(const char* name, int min, int max, int set, int* change) override;
  void AddLayerDrawModeComboBox(const char* name, int set, int* change) override;

 protected:
  void OnDraw(QPainter&) override {}
  void OnSize() override;

 private:
  void Layout();

  Canvex* m_Engine;  // borrowed
  std::vector<QWidget*> m_Controls;  // children of the viewport
};

class CToolEditWnd : public QDockWidget {
  Q_OBJECT
 public:
  CToolEditWnd(Canvex* engine, QWidget* parent);
  CToolEditFrame* Frame() const { return m_Frame; }

 private:
  CToolEditFrame* m_Frame;
};
