/*
 * Draws a palette as a grid of prerendered chips and turns clicks into selections. A click only
 * tells the palette which index to select; the palette's notice then comes back through
 * OnChangeSelectColor, which updates the red frame and the engine's foreground colour. Column
 * count, chip count and scroll position together map indices to cells, so the scroll extent is
 * recomputed whenever either count may have changed.
 */
#include "panes/CPaletteFrame.h"

#include <algorithm>

#include <QHelpEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QToolTip>

#include <opencv2/core.hpp>

#include "canvex/Canvex.h"
#include "tesselkit/TskRaster.h"

CPaletteFrame::CPaletteFrame(Canvex* engine, QWidget* parent) : CScrollWnd(parent), m_Engine(engine) {
  // Without tracking, moves with no button held would not arrive and the tooltip name would go
  // stale.
  viewport()->setMouseTracking(true);
  SetScrollSizes(QSize(0, 0));
}

CPaletteFrame::~CPaletteFrame() {
  if (m_Palette) m_Palette->DeleteEventListener(this);
}

QImage CPaletteFrame::MakeChip(TskPixel32 colour) {
  QImage chip(kChip, kChip, QImage::Format_ARGB32);
  // The matrix wraps the image's own pixels, using its row stride, so the checkerboard is drawn
  // straight into the chip.
  cv::Mat m(chip.height(), chip.width(), CV_8UC4, chip.bits(), static_cast<size_t>(chip.bytesPerLine()));
  CheckerImageRect(&m, tskPixel32(255, 255, 255, 255), tskPixel32(100, 100, 100, 255), 2);
  for (int y = 0; y < chip.height(); ++y) {
    auto* row = reinterpret_cast<TskPixel32*>(chip.scanLine(y));
    for (int x = 0; x < chip.width(); ++x) AlphaBlendPixel(&row[x], &colour, 255, &row[x]);
  }
  return chip;
}

void CPaletteFrame::SetPalette(CXPalette_Ptr palette) {
  if (m_Palette) m_Palette->DeleteEventListener(this);
  if (palette) palette->AddEventListener(this);
  m_Palette = std::move(palette);
  // The selection is copied here without going through OnChangeSelectColor, so showing another
  // palette leaves the foreground colour alone.
  m_SelectIndex = m_Palette ? m_Palette->GetSelectColorIndex() : -1;
  m_SelectNode = m_Palette ? m_Palette->GetSelectColor() : nullptr;
  RebuildChips();
}

void CPaletteFrame::OnChangeSelectColor(int index) {
  m_SelectIndex = index;
  CXPaletteNode_Ptr node = m_Palette && index != -1 ? m_Palette->GetColorAtIndex(index) : nullptr;
  // The selection following its colour to a new index (an earlier colour
  // was deleted) is no new choice: the foreground colour stays.
  const bool same_colour = node != nullptr && node == m_SelectNode;
  m_SelectNode = node;
  // Clicking the colour already selected counts as a choice too: m_Picking lets it become the
  // foreground again after that was changed elsewhere.
  if (node && (m_Picking || !same_colour)) m_Engine->SetSelectFGColor(node->color);
  viewport()->update();
}

void CPaletteFrame::OnAddColor(CXPaletteNode_Ptr node) {
  m_Chips.push_back(MakeChip(node->color));
  UpdateExtent();
  viewport()->update();
}

void CPaletteFrame::OnDeleteColor(int, CXPaletteNode_Ptr) { RebuildChips(); }

void CPaletteFrame::RebuildChips() {
  m_Chips.clear();
  const int n = m_Palette ? m_Palette->GetPaletteSize() : 0;
  m_Chips.reserve(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) {
    if (CXPaletteNode_Ptr node = m_Palette->GetColorAtIndex(i)) m_Chips.push_back(MakeChip(node->color));
  }
  UpdateExtent();
  viewport()->update();
}

void CPaletteFrame::UpdateExtent() {
  const int n = ChipCount();
  // Always one row more than the full rows.
  SetScrollSizes(QSize(m_Columns * kCell, (n / m_Columns) * kCell + kCell));
}

int CPaletteFrame::HitTest(QPoint p) const {
  // Division truncates toward zero, so x = -5 would otherwise land in column 0.
  if (p.x() < 0) return -1;
  const int column = p.x() / kCell;
  const int row = (p.y() + GetScrollPosition().y()) / kCell;
  if (column >= m_Columns || row < 0) return -1;
  // With 5 columns and a scroll of 22, the point (50, 30) is column 2, row 2: index 12.
  return row * m_Columns + column;
}

void CPaletteFrame::OnSize() {
  // At least one column, since the extent, hit test and painting divide by it or multiply by it.
  m_Columns = std::max(1, viewport()->width() / kCell);
  UpdateExtent();
  CScrollWnd::OnSize();
}

// Painting is done in paintViewport instead.
void CPaletteFrame::OnDraw(QPainter&) {}

void CPaletteFrame::paintViewport(QPaintEvent* event) {
  QPainter p(viewport());
  p.fillRect(event->rect(), palette().color(QPalette::Base));
  const int s = GetScrollPosition().y();
  if (m_SelectIndex >= 0 && m_SelectIndex < ChipCount()) {
    const int c = m_SelectIndex % m_Columns, r = m_SelectIndex / m_Columns;
    // Fills the whole cell; the opaque 20-pixel chip drawn later at offset 1 leaves a one-pixel
    // red border.
    p.fillRect(QRect(kCell * c, kCell * r - s, kCell, kCell), QColor(255, 0, 0));
  }
  // Only the rows the paint touches.
  const int first_row = std::max(0, (event->rect().top() + s) / kCell);
  const int last_row = (event->rect().bottom() + s) / kCell;
  const int end = std::min(ChipCount(), (last_row + 1) * m_Columns);
  for (int k = first_row * m_Columns; k < end; ++k) {
    p.drawImage(QPoint(kCell * (k % m_Columns) + 1, kCell * (k / m_Columns) - s + 1), m_Chips[static_cast<size_t>(k)]);
  }
}

bool CPaletteFrame::viewportEvent(QEvent* event) {
  if (event->type() == QEvent::ToolTip) {
    if (m_TooltipText.isEmpty()) {
      QToolTip::hideText();
      event->ignore();
    } else {
      QToolTip::showText(static_cast<QHelpEvent*>(event)->globalPos(), m_TooltipText, viewport());
    }
    return true;
  }
  return CScrollWnd::viewportEvent(event);
}

void CPaletteFrame::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return CScrollWnd::mousePressEvent(event);
  if (m_Palette) {
    // The flag covers just the notice sent during this call.
    m_Picking = true;
    m_Palette->SetSelectColor(HitTest(event->position().toPoint()));
    m_Picking = false;
  }
  event->accept();
}

void CPaletteFrame::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return CScrollWnd::mouseReleaseEvent(event);
  event->accept();  // the press did the work
}

void CPaletteFrame::mouseMoveEvent(QMouseEvent* event) {
  if (!m_Palette) return;
  const int hit = HitTest(event->position().toPoint());
  CXPaletteNode_Ptr node = hit >= 0 ? m_Palette->GetColorAtIndex(hit) : nullptr;
  if (node) {
    const QString name = QString::fromUtf8(node->name);
    // A visible tooltip changes its text at once; otherwise the name is just stored for the next
    // ToolTip event.
    if (name != m_TooltipText && QToolTip::isVisible()) {
      QToolTip::showText(event->globalPosition().toPoint(), name, viewport());
    }
    m_TooltipText = name;
  } else {
    m_TooltipText.clear();
    QToolTip::hideText();
  }
}
