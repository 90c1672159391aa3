#include "panes/CBrushSelectFrame.h"

#include <algorithm>

#include <QContextMenuEvent>
#include <QHelpEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QToolTip>

#include "MatImage.h"
#include "dialogs/CCXEMBrushEditDialog.h"
#include "canvex/CXBrush.h"
#include "canvex/Canvex.h"

struct CBrushSelectFrame::Cell {
  std::shared_ptr<CXBrush> brush;
  std::unique_ptr<CellListener> listener;
  QImage sample;  // null until the cell is drawn, and again after the brush changed
};

// Hears the changes of one cell's brush: the sample is rendered again at the
// next paint and the cell is redrawn.
class CBrushSelectFrame::CellListener : public CXBrushEventListener {
 public:
  CellListener(CBrushSelectFrame* grid, Cell* cell) : m_Grid(grid), m_Cell(cell) {}
  void OnChangeBrushRadius(int, int) override { Changed(); }
  void OnChangeBrushOrgRadius(int, int) override { Changed(); }
  void OnChangeBrushHardness() override { Changed(); }
  void OnChangeBrushParam() override { Changed(); }

 private:
  void Changed() {
    m_Cell->sample = QImage();
    m_Grid->UpdateCell(m_Grid->FindCell(m_Cell));
  }
  CBrushSelectFrame* m_Grid;
  Cell* m_Cell;
};

CBrushSelectFrame::CBrushSelectFrame(Canvex* engine, QWidget* parent) : CScrollWnd(parent), m_Engine(engine) {
  setObjectName("CBrushSelectFrame");
  setFrameShape(QFrame::Box);
  m_OpenEditDialog = [this](std::shared_ptr<CXBrush> brush) { OpenEditDialog(std::move(brush)); };
}

CBrushSelectFrame::~CBrushSelectFrame() {
  if (m_Group) m_Group->DeleteEventListener(this);
  ClearCells();
}

std::shared_ptr<CXBrush> CBrushSelectFrame::BrushAt(int cell) const {
  if (cell < 0 || cell >= CellCount()) return nullptr;
  return m_Cells[static_cast<size_t>(cell)]->brush;
}

void CBrushSelectFrame::BindGroup(std::shared_ptr<CXBrushGroup> group) {
  // The group already shown is announced again whenever the brush tool is
  // picked (it restores its group): its cells, their samples and the place
  // scrolled to stay, or every tool change threw the painter back to the
  // top of the grid, away from the brush in hand.
  if (group && group == m_Group) {
    SelectCell(FindCell(m_Group->GetSelectBrush().get()), false);
    return;
  }
  if (m_Group) m_Group->DeleteEventListener(this);
  m_Group = std::move(group);
  if (m_Group) m_Group->AddEventListener(this);
  m_Selected = -1;
  ClearCells();
  if (m_Group) {
    for (int i = 0; i < m_Group->GetBrushSize(); ++i) AddCell(m_Group->GetBrushAtIndex(i));
    const std::shared_ptr<CXBrush> selected = m_Group->GetSelectBrush();
    SelectCell(selected ? FindCell(selected.get()) : -1, false);
  }
  UpdateExtent();
  // From the top, as far down as the brush in hand needs to be in sight (a
  // grid not laid out yet has no height to measure that by).
  int top = 0;
  if (m_Selected >= 0 && isVisible() && viewport()->height() >= kCellSize)
    top = std::max(0, CellRect(m_Selected).bottom() + 1 - viewport()->height());
  ScrollToDevicePosition(QPoint(0, top));
  viewport()->update();
}

void CBrushSelectFrame::AddCell(const std::shared_ptr<CXBrush>& brush) {
  if (!brush) return;
  auto cell = std::make_unique<Cell>();
  cell->brush = brush;
  cell->listener = std::make_unique<CellListener>(this, cell.get());
  brush->AddEventListener(cell->listener.get());
  m_Cells.push_back(std::move(cell));
}

void CBrushSelectFrame::ClearCells() {
  for (const auto& cell : m_Cells) cell->brush->DeleteEventListener(cell->listener.get());
  m_Cells.clear();
  m_Selected = -1;
}

int CBrushSelectFrame::FindCell(const CXBrush* brush) const {
  for (size_t i = 0; i < m_Cells.size(); ++i)
    if (m_Cells[i]->brush.get() == brush) return static_cast<int>(i);
  return -1;
}

int CBrushSelectFrame::FindCell(const Cell* cell) const {
  for (size_t i = 0; i < m_Cells.size(); ++i)
    if (m_Cells[i].get() == cell) return static_cast<int>(i);
  return -1;
}

QRect CBrushSelectFrame::CellRect(int cell) const {
  return QRect(kCellSize * (cell % m_Columns), kCellSize * (cell / m_Columns), kCellSize, kCellSize);
}

int CBrushSelectFrame::CellAt(QPoint viewport_point) const {
  const QPoint p = viewport_point + GetScrollPosition();
  if (p.x() < 0 || p.y() < 0) return -1;
  const int column = p.x() / kCellSize;
  if (column >= m_Columns) return -1;
  const long long cell = static_cast<long long>(p.y() / kCellSize) * m_Columns + column;
  return cell < CellCount() ? static_cast<int>(cell) : -1;
}

void CBrushSelectFrame::UpdateExtent() {
  const int rows = CellCount() / m_Columns;
  // Room for one more row than the cells fill completely.
  SetScrollSizes(QSize(kCellSize * m_Columns, kCellSize * rows + kCellSize));
}

void CBrushSelectFrame::UpdateCell(int cell) {
  if (cell < 0) return;
  viewport()->update(CellRect(cell).translated(-GetScrollPosition()));
}

void CBrushSelectFrame::OnSize() {
  const int columns = std::max(1, viewport()->width() / kCellSize);
  if (columns != m_Columns) {
    m_Columns = columns;
    viewport()->update();
  }
  UpdateExtent();
  CScrollWnd::OnSize();
}

void CBrushSelectFrame::SelectCell(int cell, bool tell_engine) {
  if (m_Selected >= 0) UpdateCell(m_Selected);
  m_Selected = cell;
  if (cell < 0) return;
  UpdateCell(cell);
  if (!tell_engine) return;
  m_IsMute = true;
  m_Engine->SetSelectBrush(m_Cells[static_cast<size_t>(cell)]->brush);
  m_IsMute = false;
}

void CBrushSelectFrame::OnChangeSelectBrush(std::shared_ptr<CXBrush> new_brush, std::shared_ptr<CXBrush>) {
  SelectCell(new_brush ? FindCell(new_brush.get()) : -1, false);
}

void CBrushSelectFrame::OnAddBrush(std::shared_ptr<CXBrush> brush) {
  AddCell(brush);
  UpdateCell(CellCount() - 1);
  UpdateExtent();
}

void CBrushSelectFrame::OnDeleteBrush(std::shared_ptr<CXBrush> brush) {
  const int cell = FindCell(brush.get());
  if (cell < 0) return;
  Cell& c = *m_Cells[static_cast<size_t>(cell)];
  c.brush->DeleteEventListener(c.listener.get());
  m_Cells.erase(m_Cells.begin() + cell);
  if (m_Selected == cell)
    m_Selected = -1;
  else if (m_Selected > cell)
    --m_Selected;
  UpdateExtent();
  viewport()->update();
}

void CBrushSelectFrame::RunCellCommand(int cell, CellCommand command) { RunBrushCommand(BrushAt(cell), command); }

void CBrushSelectFrame::RunBrushCommand(std::shared_ptr<CXBrush> brush, CellCommand command) {
  // The grid's copy of the brush: deleting it removes its cell meanwhile.
  if (!brush) return;
  switch (command) {
    case kDeleteBrush: m_Engine->DeleteBrush(brush); break;
    case kEditBrush:
      if (m_OpenEditDialog) m_OpenEditDialog(brush);
      break;
  }
}

void CBrushSelectFrame::OpenEditDialog(std::shared_ptr<CXBrush> brush) {
  // One dialog per brush: each puts back at Cancel what it found when it
  // opened, so a second one on the same brush would start from the first
  // one's edits and bring them back after both were cancelled.
  std::erase_if(m_EditDialogs, [](const QPointer<CCXEMBrushEditDialog>& d) { return d.isNull() || !d->isVisible(); });
  for (const QPointer<CCXEMBrushEditDialog>& open : m_EditDialogs) {
    if (open->Brush() != brush) continue;
    if (open->isMinimized()) open->showNormal();
    open->raise();
    open->activateWindow();
    return;
  }
  auto* dialog = new CCXEMBrushEditDialog(std::move(brush), m_Engine, window());
  m_EditDialogs.emplace_back(dialog);
  dialog->show();
}

void CBrushSelectFrame::ShowCellMenu(int cell, QPoint global_pos) {
  const std::shared_ptr<CXBrush> brush = BrushAt(cell);
  QMenu menu(this);
  QAction* remove = menu.addAction(QStringLiteral("削除"));
  menu.addAction(QStringLiteral("ブラシ編集"));
  const QPointer<CBrushSelectFrame> alive(this);
  QAction* chosen = menu.exec(global_pos);
  if (!alive || chosen == nullptr) return;
  RunBrushCommand(brush, chosen == remove ? kDeleteBrush : kEditBrush);
}

bool CBrushSelectFrame::viewportEvent(QEvent* event) {
  switch (event->type()) {
    case QEvent::MouseButtonPress: {
      auto* e = static_cast<QMouseEvent*>(event);
      if (e->button() == Qt::LeftButton || e->button() == Qt::RightButton) {
        const int cell = CellAt(e->position().toPoint());
        if (cell >= 0) SelectCell(cell, true);
      }
      return true;
    }
    case QEvent::MouseButtonRelease: {
      auto* e = static_cast<QMouseEvent*>(event);
      if (e->button() != Qt::RightButton) return true;
      const int cell = CellAt(e->position().toPoint());
      if (cell >= 0) ShowCellMenu(cell, e->globalPosition().toPoint());
      return true;
    }
    case QEvent::ContextMenu:
      return true;  // the menu opens on the right button's release
    case QEvent::ToolTip: {
      auto* e = static_cast<QHelpEvent*>(event);
      const int cell = CellAt(e->pos());
      if (cell < 0) {
        QToolTip::hideText();
        event->ignore();
        return true;
      }
      const QRect area = CellRect(cell).translated(-GetScrollPosition());
      QToolTip::showText(e->globalPos(), QString::fromUtf8(BrushAt(cell)->GetName()), viewport(), area);
      return true;
    }
    default:
      return CScrollWnd::viewportEvent(event);
  }
}

void CBrushSelectFrame::PaintCell(QPainter& painter, Cell& cell, QRect rect, bool selected) {
  // A 50 x 50 cell with a one-pixel border around a 48 x 48 inside: the
  // sample on top, the radius in the bottom band.
  painter.setPen(QColor(128, 128, 128));
  painter.setBrush(Qt::NoBrush);
  painter.drawRect(rect.adjusted(0, 0, -1, -1));
  const QRect inside = rect.adjusted(1, 1, -1, -1);
  const int sample_h = inside.height() - kRadiusBand;
  if (cell.sample.isNull()) {
    cv::Mat* img = cell.brush->CreateBrushSampleImg(inside.width(), sample_h);
    if (img) {
      cell.sample = MatToQImage(*img);
      cell.brush->ReleaseBrushSampleImg(&img);
    }
    ++m_SampleRenders;
  }
  if (!cell.sample.isNull()) painter.drawImage(inside.topLeft(), cell.sample);
  QFont font = painter.font();
  font.setPixelSize(13);
  painter.setFont(font);
  painter.setPen(palette().color(QPalette::Text));
  painter.drawText(QRect(inside.left(), inside.top() + sample_h, inside.width(), kRadiusBand), Qt::AlignCenter,
                   QString::number(cell.brush->GetRadius()));
  if (selected) {
    painter.setPen(QPen(QColor(255, 0, 0), 2));
    painter.drawRect(QRectF(inside).adjusted(1, 1, -1, -1));
  }
}

void CBrushSelectFrame::OnDraw(QPainter& painter) {
  // Only the cells the viewport shows are drawn (and rendered the first time).
  const QRect shown = viewport()->rect().translated(GetScrollPosition());
  const int first_row = std::max(0, shown.top() / kCellSize);
  const int last_row = shown.bottom() / kCellSize;
  for (int row = first_row; row <= last_row; ++row)
    for (int column = 0; column < m_Columns; ++column) {
      const long long k = static_cast<long long>(row) * m_Columns + column;
      if (k >= CellCount()) return;
      const int cell = static_cast<int>(k);
      PaintCell(painter, *m_Cells[static_cast<size_t>(cell)], CellRect(cell), cell == m_Selected);
    }
}
