/*
 * Shows the foreground colour as a hue ring with a saturation and value square, and lets the mouse
 * change it. The pane's state is m_H, m_S and m_V: mouse handlers write them and SetColour
 * converts them to RGB for the engine, while the engine's notices come back the other way through
 * TakeColour. m_LastColor links the two directions, so a colour that the pane already shows isn't
 * converted again. The geometry is recomputed at each resize, and both hit tests and painting rely
 * on it.
 */
#include "panes/CHSVCircleWnd.h"

#include <QMouseEvent>
#include <QPainter>

#include "canvex/Canvex.h"
#include "panes/ForegroundColour.h"

namespace {

const TskPixel32 kFgBoxFrame = tskPixel32(100, 100, 100, 255);
const TskPixel32 kBgBoxFrame = tskPixel32(200, 200, 200, 255);

}  // namespace

CHSVCircleFrame::CHSVCircleFrame(Canvex* engine, QWidget* parent) : QWidget(parent), m_Engine(engine) {
  setAttribute(Qt::WA_OpaquePaintEvent);
  OnChangeFGColor(m_Engine->GetSelectFGColor());
  m_Engine->AddEventListener(this);
}

CHSVCircleFrame::~CHSVCircleFrame() { m_Engine->DeleteEventListener(this); }

void CHSVCircleFrame::OnChangeFGColor(TskPixel32 color) {
  if (color == m_LastColor) return;
  m_LastColor = color;
  TakeColour(color);
  repaint();
}

// A pane showing red that receives a mid grey keeps its red hue with saturation 0, so the hue
// marker stays where it was.
void CHSVCircleFrame::TakeColour(TskPixel32 color) {
  double h = 0, s = 0, v = 0;
  tskRGB2HSV(color, &h, &s, &v);
  // Black says nothing of hue and saturation, a grey nothing of hue: the
  // pane keeps what it showed.
  if (v == 0) {
    m_V = 0;
    return;
  }
  if (s == 0) {
    m_S = 0;
    m_V = v;
    return;
  }
  m_H = h;
  m_S = s;
  m_V = v;
}

void CHSVCircleFrame::SetColour() {
  const TskPixel32 colour = tskHSV2RGB(m_H, m_S, m_V);
  update();
  // The pane knows this colour already; a later notice of it changes nothing.
  m_LastColor = colour;
  SetForegroundColourMuted(m_Engine, this, colour);
}

QPoint CHSVCircleFrame::HueMarkerPos() const {
  const QRect& c = m_Geometry.circle;
  // Laid out at scale 1, so the result is in the widget's logical pixels, whatever the screen's
  // pixel ratio.
  return c.topLeft() + HSVCircleLayout::ForImage(c.width(), c.height(), 1).HueMarker(m_H);
}

QPoint CHSVCircleFrame::SquareMarkerPos() const {
  const QRect& c = m_Geometry.circle;
  return c.topLeft() + HSVCircleLayout::ForImage(c.width(), c.height(), 1).SquareMarker(m_S, m_V);
}

// The size the pane opens with when it is first docked.
QSize CHSVCircleFrame::sizeHint() const { return QSize(250, 260); }

void CHSVCircleFrame::resizeEvent(QResizeEvent* event) {
  m_Geometry = HSVCircleGeometry::ForSize(width(), height());
  QWidget::resizeEvent(event);
}

void CHSVCircleFrame::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), palette().color(QPalette::Base));
  if (m_Geometry.circle.isEmpty()) return;
  const qreal dpr = devicePixelRatioF();
  const QRect& c = m_Geometry.circle;
  // Rendered in device pixels and then tagged with the ratio: at 1.5 a circle 200 wide is rendered
  // 300 wide and still covers 200 logical pixels.
  QImage circle = m_Renderer.RenderCircle(qRound(c.width() * dpr), qRound(c.height() * dpr), dpr, m_H, m_S, m_V);
  circle.setDevicePixelRatio(dpr);
  p.drawImage(c.topLeft(), circle);
  // The boxes scale by whole steps only: a ratio of 1.5 gives 2 and 1.25 gives 1. Tagging the
  // images with the same number keeps their logical size.
  const int box_scale = qMax(1, qRound(dpr));
  QImage bg = HSVCircleRenderer::RenderColourBox(m_Engine->GetSelectBGColor(), kBgBoxFrame, box_scale);
  QImage fg = HSVCircleRenderer::RenderColourBox(m_Engine->GetSelectFGColor(), kFgBoxFrame, box_scale);
  bg.setDevicePixelRatio(box_scale);
  fg.setDevicePixelRatio(box_scale);
  // The foreground box lies over the background box.
  p.drawImage(m_Geometry.bg_box.topLeft(), bg);
  p.drawImage(m_Geometry.fg_box.topLeft(), fg);
}

void CHSVCircleFrame::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return QWidget::mousePressEvent(event);
  // Each press starts afresh: a drag whose release went elsewhere (a dialog
  // opened during it) must not go on steering the colour.
  m_RingDrag = m_SquareDrag = false;
  const QPoint p = event->position().toPoint();
  if (m_Geometry.OnRing(p)) {
    m_H = m_Geometry.HueAt(p);
    m_RingDrag = true;
  } else if (m_Geometry.InSquare(p)) {
    m_Geometry.SquarePick(p, &m_S, &m_V);
    m_SquareDrag = true;
  } else {
    // The swap takes place in the engine; H, S and V aren't touched here, and no drag starts.
    if (m_Geometry.InBackgroundBox(p)) m_Engine->ExchangeColorFGForBG();
    return;
  }
  SetColour();
}

void CHSVCircleFrame::mouseMoveEvent(QMouseEvent* event) {
  if (!(event->buttons() & Qt::LeftButton)) {
    m_RingDrag = m_SquareDrag = false;  // its release was lost
    return;
  }
  const QPoint p = event->position().toPoint();
  // A drag stays with the part where it was pressed and isn't hit-tested again, so the pointer may
  // leave the ring and still steer the hue.
  if (m_RingDrag) {
    m_H = m_Geometry.HueAt(p);
  } else if (m_SquareDrag) {
    m_Geometry.SquareDrag(p, &m_S, &m_V);
  } else {
    return;
  }
  SetColour();
}

void CHSVCircleFrame::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return QWidget::mouseReleaseEvent(event);
  const QPoint p = event->position().toPoint();
  // A release outside the part where the drag began keeps the colour of the last move.
  if (m_RingDrag && m_Geometry.OnRing(p)) {
    m_H = m_Geometry.HueAt(p);
    SetColour();
  } else if (m_SquareDrag && m_Geometry.InSquare(p)) {
    m_Geometry.SquarePick(p, &m_S, &m_V);
    SetColour();
  }
  m_RingDrag = m_SquareDrag = false;
}

CHSVCircleWnd::CHSVCircleWnd(Canvex* engine, QWidget* parent)
    : QDockWidget(QStringLiteral("HSVサークル"), parent) {
  setObjectName("CHSVCircleWnd");
  m_Frame = new CHSVCircleFrame(engine, this);
  m_Frame->setObjectName("CHSVCircleFrame");
  m_Frame->setMinimumSize(120, 120);
  setWidget(m_Frame);
}
