#pragma once
// Turns mouse and pen-tablet input of one canvas view into _CX_INPUT_DATA
// samples (view client pixels) for the engine's left-button operations.
//
// While the pen is in proximity the mouse is ignored, so the pen is the only
// source. Pen samples with pressure of at least 0.03 press (or move), lighter
// ones lift; a pressed sample outside the client rectangle (or one that
// cannot be placed: a NaN or infinite position) is dropped. Mouse samples
// carry pressure 1, azimuth 0 and altitude pi/2. Each sample draws one value
// from a 32-bit Mersenne Twister for its random field.
//
// A stroke whose release never came (the pen left the tablet while pressed,
// the button came up over a modal window or another program, the pen came
// near during a mouse stroke) ends at its last sample when the source
// changes, when the mouse moves with its left button up, or when the view
// hands input over (EndHeldStroke): the hovering pointer never paints, and no
// line joins the next stroke to the lost one. A stroke still held when the
// selected tool changes (a tool key or the palette during a press) ends the
// same way for the outgoing tool, so the incoming one acts only from its own
// press and is never dragged from a stale point: a pen held on through the
// change presses again only after it has been lifted, as the mouse button
// must be released first.
//
// GUI thread only. The engine is borrowed and outlives the input; the input
// listens to its tool manager from construction to destruction.

#include <random>

#include <QPointF>
#include <QRect>

#include "canvex/CXToolMG.h"
#include "canvex/InputData.h"

class Canvex;

// Windows key flags the engine receives with pointer input.
inline constexpr unsigned kMkLButton = 0x0001;
inline constexpr unsigned kMkRButton = 0x0002;
inline constexpr unsigned kMkShift = 0x0004;
inline constexpr unsigned kMkControl = 0x0008;

inline constexpr double kPenDownPressure = 0.03;

class PenInput : private CXToolMGEventListener {
 public:
  explicit PenInput(Canvex* engine);
  ~PenInput() override;
  PenInput(const PenInput&) = delete;
  PenInput& operator=(const PenInput&) = delete;

  void MouseDown(unsigned flags, QPointF pos);
  void MouseUp(unsigned flags, QPointF pos);
  void MouseMove(unsigned flags, QPointF pos);

  // One tablet sample: position in client pixels, pressure 0..1 (above 1 is
  // dropped), tilt in degrees as Qt reports it. `client` is the view's
  // client rectangle.
  void PenSample(QPointF pos, double pressure, double x_tilt, double y_tilt, QRect client);
  void SetInProximity(bool in);
  bool IsInProximity() const { return m_InProximity; }
  bool IsButtonDown() const { return m_ButtonDown; }
  // Ends a held stroke with an up sample at its last sample's place (the view
  // lost the input: its window was deactivated or closes).
  void EndHeldStroke();

  // Azimuth (0..2pi, clockwise from the tablet's top; 0 without tilt) and
  // altitude (pi/2 upright) of a pen tilted by the given angles.
  static void TiltToAngles(double x_tilt_deg, double y_tilt_deg, double* azimuth, double* altitude);

 private:
  void OnChangingSelectTool(ICXTool* outgoing) override;
  _CX_INPUT_DATA MouseSample(QPointF pos);
  double NextRandom();

  Canvex* m_Engine;  // borrowed
  bool m_ButtonDown = false;
  _CX_INPUT_DATA m_Last{};  // the last sample given while the button was down
  bool m_InProximity = false;
  // The tool changed under a held pen stroke: pressed samples are dropped
  // until the pen lifts or leaves.
  bool m_AwaitPenLift = false;
  std::mt19937 m_Random;
};
