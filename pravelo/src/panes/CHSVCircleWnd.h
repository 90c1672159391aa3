#pragma once
// The HSV circle pane ("HSVサークル"): a hue ring around a saturation/value
// square, with the foreground and background colour boxes in the corner.
//
// - A click or drag on the ring sets the hue, in the square saturation and
//   value; each step sets the engine's foreground colour (opaque) at once.
//   A ring drag follows the cursor anywhere; a square drag clamps to the
//   square's edges. A drag lasts while the left button stays down after a
//   press on the ring or the square, never past the next press.
// - A click on the background box swaps foreground and background.
// - The pane follows the engine's foreground colour: a colour set elsewhere
//   (the RGB sliders, the palette, a swap) is converted into H, S and V and
//   shown at once. A grey keeps the hue shown, black keeps hue and
//   saturation, so the ring does not jump to red. A notice repeating the
//   colour last received or set here changes nothing, so the pane's own
//   picks never drift.
//
// Geometry and pictures: HSVCircleGeometry.h, HSVCircleImage.h.
//
// GUI thread only. The frame listens to the facade from its construction to
// its destruction; the engine is borrowed and outlives the pane.

#include <QDockWidget>
#include <QWidget>

#include "canvex/CanvexEventListener.h"
#include "panes/HSVCircleGeometry.h"
#include "panes/HSVCircleImage.h"

class Canvex;

class CHSVCircleFrame : public QWidget, public CanvexEventListener {
  Q_OBJECT
 public:
  CHSVCircleFrame(Canvex* engine, QWidget* parent);
  ~CHSVCircleFrame() override;

  void OnChangeFGColor(TskPixel32 color) override;
  QSize sizeHint() const override;

  double Hue() const { return m_H; }
  double Saturation() const { return m_S; }
  double Value() const { return m_V; }
  const HSVCircleGeometry& Geometry() const { return m_Geometry; }
  // Where the markers are drawn, in the pane's coordinates.
  QPoint HueMarkerPos() const;
  QPoint SquareMarkerPos() const;

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  void TakeColour(TskPixel32 color);
  void SetColour();

  Canvex* m_Engine;  // borrowed
  bool m_RingDrag = false;
  bool m_SquareDrag = false;
  TskPixel32 m_LastColor{0};  // the foreground colour this pane last knew
  double m_H = 0, m_S = 0, m_V = 0;
  HSVCircleGeometry m_Geometry;
  HSVCircleRenderer m_Renderer;
};

class CHSVCircleWnd : public QDockWidget {
  Q_OBJECT
 public:
  CHSVCircleWnd(Canvex* engine, QWidget* parent);
  CHSVCircleFrame* Frame() const { return m_Frame; }

 private:
  CHSVCircleFrame* m_Frame;  // the dock's widget
};
