#pragma once
// The tool palette: a dockable pane with one row of picture buttons per tool
// group (in the tool manager's order). A click selects the tool through the
// engine; the palette mirrors the tool manager's selection through its
// listener, so a tool chosen another way (a tool-shift key) shows as well.
// Hovering a button shows the tool's display name as a tooltip.
//
// Button cells are 42 x 26; a tool's button image is a strip of three such
// frames: normal, under the mouse, selected.
//
// GUI thread only. Tools are borrowed (they live until the process ends).

#include <vector>

#include <QDockWidget>
#include <QImage>
#include <QWidget>

#include "canvex/CXToolMG.h"

class Canvex;
class ICXTool;

inline constexpr int kToolButtonW = 42;
inline constexpr int kToolButtonH = 26;

class ToolPanel : public QWidget {
  Q_OBJECT
 public:
  struct Button {
    int state = 0;  // 0 normal, 1 under the mouse, 2 selected
    ICXTool* tool = nullptr;
    QImage image;  // 126 x 26 strip, null when the tool has none
  };

  ToolPanel(Canvex* engine, QWidget* parent);
  void AddButton(ICXTool* tool);
  std::vector<Button>& Buttons() { return m_Buttons; }
  void SetColumns(int columns) { m_Columns = std::max(1, columns); }
  // The button under a panel point, -1 for none.
  int HitTest(QPoint p) const;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void leaveEvent(QEvent* event) override;

 private:
  Canvex* m_Engine;  // borrowed
  std::vector<Button> m_Buttons;
  int m_Columns = 1;
};

class ToolFrame : public QWidget, public CXToolMGEventListener {
  Q_OBJECT
 public:
  ToolFrame(Canvex* engine, QWidget* parent);
  ~ToolFrame() override;
  const std::vector<ToolPanel*>& Panels() const { return m_Panels; }
  void OnChangeSelectTool(ICXTool* selected, ICXTool* previous) override;

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void Layout();

  Canvex* m_Engine;  // borrowed
  std::vector<ToolPanel*> m_Panels;  // children of this widget
};

class ToolPane : public QDockWidget {
  Q_OBJECT
 public:
  ToolPane(Canvex* engine, QWidget* parent);
  ToolFrame* Frame() const { return m_Frame; }

 private:
  ToolFrame* m_Frame;
};
