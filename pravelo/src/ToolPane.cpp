/*
 * Shows the engine's tools as image buttons in a dock, with one panel per tool group stacked
 * downward. A click passes the button's tool to the engine, and OnChangeSelectTool, the listener
 * callback, rewrites the button states across the panels. State 0 is idle, 1 hovered and 2
 * selected; hover handling leaves 2 alone.
 */
#include "ToolPane.h"

#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>

#include "MatImage.h"
#include "canvex/CXToolGroup.h"
#include "canvex/Canvex.h"
#include "canvex/ICXTool.h"

ToolPanel::ToolPanel(Canvex* engine, QWidget* parent) : QWidget(parent), m_Engine(engine) {
  setMouseTracking(true);
  // Qt no longer clears the background, so paintEvent must fill the whole widget itself.
  setAttribute(Qt::WA_OpaquePaintEvent);
}

void ToolPanel::AddButton(ICXTool* tool) {
  Button b;
  b.tool = tool;
  // A null tool still takes a cell but has no image, so later buttons keep their positions.
  if (tool) b.image = MatToQImage(tool->GetButtonImg());
  m_Buttons.push_back(std::move(b));
}

int ToolPanel::HitTest(QPoint p) const {
  // Division truncates toward zero, so a slightly negative position would otherwise hit the first
  // column or row.
  if (p.x() < 0 || p.y() < 0) return -1;
  const int col = p.x() / kToolButtonW;
  // Without this, a point right of the last column would count as a button of the next row: with 3
  // columns, column 3 of row 0 gives index 3.
  if (col >= m_Columns) return -1;
  const int index = (p.y() / kToolButtonH) * m_Columns + col;
  return index < static_cast<int>(m_Buttons.size()) ? index : -1;
}

void ToolPanel::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), palette().color(QPalette::Window));
  for (size_t k = 0; k < m_Buttons.size(); ++k) {
    const Button& b = m_Buttons[k];
    if (b.image.isNull()) continue;
    const int x = kToolButtonW * (static_cast<int>(k) % m_Columns);
    const int y = kToolButtonH * (static_cast<int>(k) / m_Columns);
    // The image is a horizontal strip of button pictures; the state picks which one is cut out.
    p.drawImage(QPoint(x, y), b.image, QRect(kToolButtonW * b.state, 0, kToolButtonW, kToolButtonH));
  }
}

void ToolPanel::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) {
    const int hit = HitTest(event->position().toPoint());
    if (hit >= 0) {
      m_Buttons[hit].state = 2;
      m_Engine->SetSelectTool(m_Buttons[hit].tool);
    }
  }
  update();
  QWidget::mousePressEvent(event);
}

void ToolPanel::mouseMoveEvent(QMouseEvent* event) {
  for (Button& b : m_Buttons) {
    if (b.state != 2) b.state = 0;
  }
  const int hit = HitTest(event->position().toPoint());
  if (hit >= 0) {
    Button& b = m_Buttons[hit];
    if (b.state != 2) b.state = 1;
    const QString name = b.tool ? QString::fromUtf8(b.tool->GetDisplayName()) : QString();
    if (toolTip() != name) {
      setToolTip(name);
      QToolTip::showText(event->globalPosition().toPoint(), name, this);
    }
  } else {
    setToolTip(QString());
    QToolTip::hideText();
  }
  update();
  QWidget::mouseMoveEvent(event);
}

void ToolPanel::leaveEvent(QEvent* event) {
  for (Button& b : m_Buttons) {
    if (b.state != 2) b.state = 0;
  }
  setToolTip(QString());
  update();
  QWidget::leaveEvent(event);
}

ToolFrame::ToolFrame(Canvex* engine, QWidget* parent) : QWidget(parent), m_Engine(engine) {
  const int n = m_Engine->GetSizeOfToolGroup();
  for (int i = 0; i < n; ++i) {
    CXToolGroup* group = m_Engine->GetToolGroupAtIndex(i);
    auto* panel = new ToolPanel(m_Engine, this);
    if (group) {
      for (int t = 0; t < group->GetToolSize(); ++t) panel->AddButton(group->GetToolAtIndex(t));
    }
    m_Panels.push_back(panel);
  }
  // Marks the tool already selected, since the listener is only added afterwards.
  OnChangeSelectTool(m_Engine->GetSelectTool(), nullptr);
  m_Engine->AddCXToolMGEventListener(this);
}

// The engine must outlive this frame.
ToolFrame::~ToolFrame() { m_Engine->DeleteCXToolMGEventListener(this); }

void ToolFrame::OnChangeSelectTool(ICXTool* selected, ICXTool*) {
  for (ToolPanel* panel : m_Panels) {
    // The null check keeps empty cells from lighting up when no tool is selected.
    for (auto& b : panel->Buttons()) b.state = (selected && b.tool == selected) ? 2 : 0;
    panel->update();
  }
}

void ToolFrame::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  Layout();
}

void ToolFrame::Layout() {
  const int w = width();
  // At least one column, as the count is a divisor here and in painting.
  const int columns = std::max(1, w / kToolButtonW);
  int y = 0;
  for (ToolPanel* panel : m_Panels) {
    panel->SetColumns(columns);
    const int count = static_cast<int>(panel->Buttons().size());
    // Rounds up: 7 buttons in 3 columns give (7 + 2) / 3 = 3 rows.
    const int rows = (count + columns - 1) / columns;
    const int h = rows * kToolButtonH;
    panel->setGeometry(0, y, w, h);
    // A group without buttons has zero height and is hidden.
    panel->setVisible(h > 0);
    panel->update();
    y += h;
  }
}

ToolPane::ToolPane(Canvex* engine, QWidget* parent) : QDockWidget(QStringLiteral("ツール"), parent) {
  setObjectName("ToolPane");
  m_Frame = new ToolFrame(engine, this);
  m_Frame->setMinimumSize(kToolButtonW, kToolButtonH);
  setWidget(m_Frame);
}
