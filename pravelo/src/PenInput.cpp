#include "PenInput.h"

#include <array>
#include <cmath>
#include <numbers>

#include "canvex/Canvex.h"

namespace {
std::mt19937 SeededGenerator() {
  std::random_device rd;
  std::array<std::uint32_t, 10> values;
  for (auto& v : values) v = rd();
  std::seed_seq seq(values.begin(), values.end());
  return std::mt19937(seq);
}
}  // namespace

PenInput::PenInput(Canvex* engine) : m_Engine(engine), m_Random(SeededGenerator()) {
  m_Engine->AddCXToolMGEventListener(this);
}

PenInput::~PenInput() { m_Engine->DeleteCXToolMGEventListener(this); }

void PenInput::OnChangingSelectTool(ICXTool* /*outgoing*/) {
  // While the pen is near, a held stroke is the pen's.
  if (m_ButtonDown && m_InProximity) m_AwaitPenLift = true;
  EndHeldStroke();
}

double PenInput::NextRandom() { return static_cast<double>(m_Random()) / 4294967296.0; }

_CX_INPUT_DATA PenInput::MouseSample(QPointF pos) {
  _CX_INPUT_DATA d;
  d.x = pos.x();
  d.y = pos.y();
  d.p = 1.0;
  d.azimuth = 0.0;
  d.altitude = std::numbers::pi / 2;
  d.random = NextRandom();
  return d;
}

void PenInput::EndHeldStroke() {
  if (!m_ButtonDown) return;
  m_ButtonDown = false;
  _CX_INPUT_DATA d = m_Last;
  d.random = NextRandom();
  m_Engine->OnMouseLButtonUp(kMkLButton, &d);
}

void PenInput::SetInProximity(bool in) {
  if (in != m_InProximity) EndHeldStroke();
  if (!in) m_AwaitPenLift = false;
  m_InProximity = in;
}

void PenInput::MouseDown(unsigned flags, QPointF pos) {
  if (m_InProximity) return;
  _CX_INPUT_DATA d = MouseSample(pos);
  m_Last = d;  // the engine converts its copy in place
  m_Engine->OnMouseLButtonDown(flags, &d);
  m_ButtonDown = true;
}

void PenInput::MouseUp(unsigned flags, QPointF pos) {
  if (m_InProximity) return;
  _CX_INPUT_DATA d = MouseSample(pos);
  m_Engine->OnMouseLButtonUp(flags, &d);
  m_ButtonDown = false;
}

void PenInput::MouseMove(unsigned flags, QPointF pos) {
  if (m_InProximity) return;
  // The release went elsewhere: the stroke ends where it was last, not here.
  if (m_ButtonDown && !(flags & kMkLButton)) EndHeldStroke();
  _CX_INPUT_DATA d = MouseSample(pos);
  if (m_ButtonDown) m_Last = d;
  m_Engine->OnMouseMove(flags, &d);
}

void PenInput::TiltToAngles(double x_tilt_deg, double y_tilt_deg, double* azimuth,
                            double* altitude) {
  constexpr double kDeg = std::numbers::pi / 180.0;
  const double tx = std::tan(x_tilt_deg * kDeg);
  const double ty = std::tan(y_tilt_deg * kDeg);
  const double lean = std::hypot(tx, ty);
  if (lean == 0.0 || !std::isfinite(lean)) {
    *azimuth = 0.0;
    *altitude = std::numbers::pi / 2;
    return;
  }
  // The tablet's azimuth: 0 with the pen leaning to the tablet's top,
  // growing clockwise (right pi/2, towards the user pi); Qt's tilts are
  // tan(x tilt) = sin(azimuth) / tan(altitude), tan(y tilt) = -cos(azimuth) /
  // tan(altitude), y growing towards the user.
  double az = std::atan2(tx, -ty);
  if (az < 0) az += 2 * std::numbers::pi;
  *azimuth = az;
  *altitude = std::atan(1.0 / lean);
}

void PenInput::PenSample(QPointF pos, double pressure, double x_tilt, double y_tilt,
                         QRect client) {
  if (!(pressure <= 1.0) || pressure < 0.0) return;
  _CX_INPUT_DATA d;
  d.x = pos.x();
  d.y = pos.y();
  d.p = pressure;
  TiltToAngles(x_tilt, y_tilt, &d.azimuth, &d.altitude);
  d.random = NextRandom();
  if (pressure >= kPenDownPressure) {
    if (m_AwaitPenLift) return;
    // Truncated as an int would be, but compared as doubles: a NaN, infinite
    // or huge position (a driver's garbage) falls outside with no cast.
    const double tx = std::trunc(d.x), ty = std::trunc(d.y);
    if (!(tx >= client.left() && ty >= client.top() && tx < client.left() + client.width() &&
          ty < client.top() + client.height())) {
      return;
    }
    m_Last = d;
    if (m_ButtonDown) {
      m_Engine->OnMouseMove(kMkLButton, &d);
    } else {
      m_Engine->OnMouseLButtonDown(kMkLButton, &d);
      m_ButtonDown = true;
    }
  } else {
    m_AwaitPenLift = false;
    if (m_ButtonDown) {
      m_Engine->OnMouseLButtonUp(kMkLButton, &d);
      m_ButtonDown = false;
    }
  }
}
