#pragma once
// Which wheel events turn the zoom (the canvas view and the navigator).
//
// The zoom follows the vertical wheel only: a wheel tilted sideways or a
// sideways swipe on a touchpad comes with a horizontal delta alone, and a
// touchpad's swipe starts and ends with events that carry no delta. Taken
// as a delta of 0 they zoomed out a step each.

#include <QWheelEvent>

inline bool IsZoomWheel(const QWheelEvent& event) {
  if (event.angleDelta().y() != 0) return true;
  return event.angleDelta().x() == 0 && event.phase() == Qt::NoScrollPhase;
}
