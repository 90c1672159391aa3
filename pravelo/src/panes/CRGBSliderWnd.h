#pragma once
// The RGB slider pane ("RGBスライダー"): one gradient bar each for red, green
// and blue with the channel's value beside it and a small up/down step box.
//
// - A click or drag on a bar sets that channel (0 at the bar's left end,
//   255 at its right end; a drag past an end holds the end value, and
//   lasts while the left button stays down, never past the next press); a click
//   in the upper or lower half of a step box raises or lowers the channel
//   by one, stopping at 255 and 0. Each change sets the engine's foreground
//   colour at once and keeps the colour's alpha.
// - The pane follows the engine's foreground colour and shows it exactly.
//
// Each bar shows the current colour with its channel running from 0 to 255
// and a triangle under the channel's value.
//
// GUI thread only. The frame listens to the facade from its construction to
// its destruction; the engine is borrowed and outlives the pane.

#include <QDockWidget>
#include <QFont>
#include <QRect>
#include <QWidget>

#include "canvex/CanvexEventListener.h"

class Canvex;

class CRGBSliderFrame : public QWidget, public CanvexEventListener {
  Q_OBJECT
 public:
  enum Channel { kRed = 0, kGreen = 1, kBlue = 2 };

  CRGBSliderFrame(Canvex* engine, QWidget* parent);
  ~CRGBSliderFrame() override;

  void OnChangeFGColor(TskPixel32 color) override;
  QSize sizeHint() const override;

  TskPixel32 ShownColour() const { return m_Color; }
  int ChannelValue(int channel) const;
  QRect Bar(int channel) const { return m_Bar[channel]; }
  QRect StepBox(int channel) const { return m_Step[channel]; }
  QRect ValueBox(int channel) const { return m_Value[channel]; }

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  uint8_t& ChannelByte(int channel);
  // The channel value of a point while dragging along a bar.
  int ValueOnBar(int channel, int x) const;
  void SetColour();

  Canvex* m_Engine;  // borrowed
  int m_Drag = -1;   // the channel being dragged, -1 for none
  TskPixel32 m_Color{0};
  QFont m_Font;
  QRect m_Bar[3];
  QRect m_Label[3];
  QRect m_Value[3];
  QRect m_Step[3];
};

class CRGBSliderWnd : public QDockWidget {
  Q_OBJECT
 public:
  CRGBSliderWnd(Canvex* engine, QWidget* parent);
  CRGBSliderFrame* Frame() const { return m_Frame; }

 private:
  CRGBSliderFrame* m_Frame;  // the dock's widget
};
