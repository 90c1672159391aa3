#pragma once
// The brush pane's grid: one 50 x 50 cell per brush of the bound brush
// group, in the group's order, left to right and top to bottom in as many
// columns as the width holds (at least one). A cell shows a sample of the
// brush over its radius; the selected brush's cell is framed in red. A click
// (left or right) selects the cell's brush through the engine; a right-button
// release opens the cell's menu: "削除" deletes the brush, "ブラシ編集"
// opens a brush edit dialog on it, or raises the one already open on that
// brush (dialogs on different brushes stay open side by side). Resting on a
// cell shows the brush's name.
//
// The grid mirrors the engine: it listens to the bound group (selection,
// added and deleted brushes) and to every shown brush (radius, hardness and
// other parameters), so changes made anywhere show at once. The cells are
// data painted by the grid, not windows; each brush's sample is rendered the
// first time its cell is drawn and kept until the brush changes, so a group
// of hundreds of brushes scrolls without rendering anything again.
//
// The cells show the working radius, the one the next stroke paints with
// (the brush-size popup changes it; the edit dialog's nominal radius sets
// both).
//
// GUI thread only (brush notifications come on it). The engine is borrowed
// and outlives the grid; the grid keeps a shared pointer to the bound group
// and to every shown brush, and removes its listeners before it goes.

#include <functional>
#include <memory>
#include <vector>

#include <QImage>
#include <QPointer>
#include <QRect>

#include "canvex/CXBrushGroup.h"
#include "widgets/CScrollWnd.h"

class CCXEMBrushEditDialog;
class Canvex;
class QMenu;

class CBrushSelectFrame : public CScrollWnd, public CXBrushGroupEventListener {
  Q_OBJECT
 public:
  static constexpr int kCellSize = 50;
  static constexpr int kRadiusBand = 15;  // the bottom of a cell's inside holds the radius
  // The commands of a cell's menu.
  enum CellCommand { kDeleteBrush = 1, kEditBrush = 2 };

  CBrushSelectFrame(Canvex* engine, QWidget* parent);
  ~CBrushSelectFrame() override;

  // Shows the brushes of `group` (none for an empty pointer) and selects the
  // group's selected brush, scrolled into sight. The group already shown
  // keeps its cells and the place scrolled to.
  void BindGroup(std::shared_ptr<CXBrushGroup> group);
  std::shared_ptr<CXBrushGroup> BoundGroup() const { return m_Group; }

  int Columns() const { return m_Columns; }
  int CellCount() const { return static_cast<int>(m_Cells.size()); }
  std::shared_ptr<CXBrush> BrushAt(int cell) const;
  // The selected cell, -1 for none.
  int SelectedCell() const { return m_Selected; }
  // The cell's rectangle in content coordinates (the viewport shows the
  // content moved by the scroll position).
  QRect CellRect(int cell) const;
  // The cell under a viewport point, -1 for none.
  int CellAt(QPoint viewport_point) const;
  // How many brush samples have been rendered since the grid was made.
  int SampleRenderCount() const { return m_SampleRenders; }

  // Runs a command of a cell's menu on that cell's brush.
  void RunCellCommand(int cell, CellCommand command);

  // Opens the brush edit dialog (or raises the brush's open one); replaced by tests.
  std::function<void(std::shared_ptr<CXBrush>)> m_OpenEditDialog;

  // CXBrushGroupEventListener
  void OnChangeSelectBrush(std::shared_ptr<CXBrush> new_brush, std::shared_ptr<CXBrush> old_brush) override;
  void OnAddBrush(std::shared_ptr<CXBrush> brush) override;
  void OnDeleteBrush(std::shared_ptr<CXBrush> brush) override;

 protected:
  void OnDraw(QPainter& painter) override;
  void OnSize() override;
  bool viewportEvent(QEvent* event) override;

 private:
  struct Cell;
  class CellListener;

  void AddCell(const std::shared_ptr<CXBrush>& brush);
  void ClearCells();
  // Selects the cell (-1: none); a cell chosen by the user also selects its
  // brush in the engine, whose echo the grid does not hear.
  void SelectCell(int cell, bool tell_engine);
  int FindCell(const CXBrush* brush) const;
  int FindCell(const Cell* cell) const;
  void UpdateExtent();
  void UpdateCell(int cell);
  void ShowCellMenu(int cell, QPoint global_pos);
  void OpenEditDialog(std::shared_ptr<CXBrush> brush);
  void RunBrushCommand(std::shared_ptr<CXBrush> brush, CellCommand command);
  void PaintCell(QPainter& painter, Cell& cell, QRect rect, bool selected);

  Canvex* m_Engine;  // borrowed
  std::shared_ptr<CXBrushGroup> m_Group;
  std::vector<std::unique_ptr<Cell>> m_Cells;
  int m_Selected = -1;
  int m_Columns = 1;
  int m_SampleRenders = 0;
  // The edit dialogs this grid opened, held weakly: each deletes itself when
  // it closes.
  std::vector<QPointer<CCXEMBrushEditDialog>> m_EditDialogs;
};
