#pragma once
// The palette pane's chip grid: the colours of the shown palette as 20 x 20
// chips over a checkerboard (so a translucent colour shows it through), in
// cells of 22 x 22 pixels, as many columns as fit the width (at least one),
// scrolling vertically. The selected colour has a red frame.
//
// - A click selects the colour under it in the palette (a click beside or
//   below the chips clears the palette's selection); the palette's
//   selection makes that colour the engine's foreground colour.
// - The tooltip names the colour under the cursor.
// - The grid follows the shown palette's listener notices: added colours
//   get a chip, a deletion rebuilds the chips.
//
// GUI thread only. The grid listens to exactly one palette at a time, the
// shown one, and stops listening when it is destroyed. The palette and the
// engine are shared / borrowed; the chips belong to the grid.

#include <vector>

#include <QImage>
#include <QString>

#include "canvex/CXPalette.h"
#include "widgets/CScrollWnd.h"

class Canvex;

class CPaletteFrame : public CScrollWnd, public CXPaletteEventListener {
  Q_OBJECT
 public:
  static constexpr int kCell = 22;
  static constexpr int kChip = 20;

  CPaletteFrame(Canvex* engine, QWidget* parent);
  ~CPaletteFrame() override;

  // Shows the palette (null for none): listens to it, rebuilds the chips.
  void SetPalette(CXPalette_Ptr palette);
  CXPalette_Ptr GetPalette() const { return m_Palette; }

  void OnChangeSelectColor(int index) override;
  void OnAddColor(CXPaletteNode_Ptr node) override;
  void OnDeleteColor(int index, CXPaletteNode_Ptr node) override;

  int Columns() const { return m_Columns; }
  int SelectIndex() const { return m_SelectIndex; }
  int ChipCount() const { return static_cast<int>(m_Chips.size()); }
  const QImage& Chip(int index) const { return m_Chips[static_cast<size_t>(index)]; }
  // The colour under a point of the viewport, -1 for none.
  int HitTest(QPoint p) const;
  // The name the tooltip shows for where the cursor last moved.
  const QString& TooltipText() const { return m_TooltipText; }

  // A chip: the colour over a checkerboard of 2-pixel cells (white and grey
  // 100), laid over by its own alpha.
  static QImage MakeChip(TskPixel32 colour);

 protected:
  void OnDraw(QPainter& painter) override;
  void paintViewport(QPaintEvent* event) override;
  void OnSize() override;
  bool viewportEvent(QEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;

 private:
  void RebuildChips();
  void UpdateExtent();

  Canvex* m_Engine;  // borrowed
  QString m_TooltipText;
  CXPalette_Ptr m_Palette;  // the shown palette, null for none
  CXPaletteNode_Ptr m_SelectNode;  // the selected colour's node, null for none
  std::vector<QImage> m_Chips;  // one per colour, in palette order
  int m_SelectIndex = -1;
  int m_Columns = 1;
  bool m_Picking = false;  // a click is selecting
};
