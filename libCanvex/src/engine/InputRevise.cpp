/*
 * Turns raw input samples into points spaced by m_StepSize, either straight from the samples or
 * after smoothing. StartRevise seeds the stroke state and emits the first point, so it has to run
 * before NextRevise and EndRevise, which continue from that state. The averaging classes pass each
 * new sample to Add, which shifts m_Current into m_Previous and computes a new m_Current;
 * AddStepPoints then fills the stretch between the two. The subclasses differ only in how Add
 * weighs the samples held in the ring.
 */
#include <algorithm>
#include <cmath>

#include "canvex/IInputRevise.h"

namespace {

// The six fields of a sample taken as one vector.
template <typename Fn>
_CX_INPUT_DATA Combine(const _CX_INPUT_DATA& a, const _CX_INPUT_DATA& b, Fn fn) {
  return {fn(a.x, b.x),           fn(a.y, b.y),
          fn(a.p, b.p),           fn(a.azimuth, b.azimuth),
          fn(a.altitude, b.altitude), fn(a.random, b.random)};
}

_CX_INPUT_DATA Scale(const _CX_INPUT_DATA& a, double k) {
  return Combine(a, a, [k](double v, double) { return v * k; });
}

_CX_INPUT_DATA Sum(const _CX_INPUT_DATA& a, const _CX_INPUT_DATA& b) {
  return Combine(a, b, [](double u, double v) { return u + v; });
}

}  // namespace

IInputRevise::~IInputRevise() = default;

void IInputRevise::AddStepPoints(const _CX_INPUT_DATA& from, const _CX_INPUT_DATA& to,
                                 CXInputPoints* out) const {
  const double dx = to.x - from.x;
  const double dy = to.y - from.y;
  const double distance = std::sqrt(dx * dx + dy * dy);
  if (!(distance > 0.0)) {  // the same place (or a NaN position): no division by 0
    out->push_back(from);
    return;
  }
  if (!std::isfinite(distance)) return;
  double d = m_StepSize / distance;
  if (std::isnan(d)) {
    out->push_back(from);
    return;
  }
  // A zero or negative step would never bring t up to 1, so the loop below would not end.
  if (!(d > 0.0)) return;
  // A lower bound on d caps the number of points for a long stretch or a tiny step.
  d = std::max(d, 1.0 / kMaxPointsPerSegment);
  // The end point is left out because the next segment starts with it. With distance 10 and step
  // 4, d is 0.4 and the points lie at 0, 4 and 8; the remaining 2 is not carried over.
  for (double t = 0.0; t < 1.0; t += d) {
    out->push_back(Combine(from, to, [t](double f, double g) { return f + (g - f) * t; }));
  }
}

void InputNoRevise::StartRevise(const _CX_INPUT_DATA* lpd, Canvex*, CXInputPoints* out) {
  m_Last = *lpd;
  out->push_back(*lpd);
}

void InputNoRevise::NextRevise(const _CX_INPUT_DATA* lpd, Canvex*, CXInputPoints* out) {
  AddStepPoints(m_Last, *lpd, out);
  m_Last = *lpd;
}

void InputNoRevise::EndRevise(const _CX_INPUT_DATA* lpd, Canvex*, CXInputPoints* out) {
  AddStepPoints(m_Last, *lpd, out);
}

// The mask stands in for a modulo, which works only when n is a power of two: 8 gives mask 7.
InputAveragingRevise::InputAveragingRevise(int n)
    : m_N(n), m_Mask(static_cast<unsigned>(n) - 1), m_Ring(static_cast<std::size_t>(n)) {}

void InputAveragingRevise::StartRevise(const _CX_INPUT_DATA* lpd, Canvex*, CXInputPoints* out) {
  // A ring full of the first sample makes the average start at the pen position instead of being
  // pulled towards zero or an earlier stroke.
  for (auto& s : m_Ring) s = *lpd;
  m_Current = *lpd;
  m_Previous = *lpd;
  m_Count = static_cast<unsigned>(m_N);
  out->push_back(m_Current);
}

void InputAveragingRevise::NextRevise(const _CX_INPUT_DATA* lpd, Canvex*, CXInputPoints* out) {
  Add(*lpd);
  AddStepPoints(m_Previous, m_Current, out);
}

void InputAveragingRevise::EndRevise(const _CX_INPUT_DATA* lpd, Canvex*, CXInputPoints* out) {
  Add(*lpd);
  AddStepPoints(m_Previous, m_Current, out);
  // The average lags behind the pen, so a last stretch leads from it to the real end position.
  AddStepPoints(m_Current, *lpd, out);
}

void InputMovingAverageRevise::Add(const _CX_INPUT_DATA& p) {
  ++m_Count;
  m_Previous = m_Current;
  _CX_INPUT_DATA& oldest = m_Ring[m_Count & m_Mask];
  const double n = m_N;
  // Updates the mean without summing the ring: with n = 4, a mean of 0 and an oldest value of 0, a
  // new value of 8 adds (8 - 0) / 4 and gives 2. This holds only while m_Current is the mean of
  // the ring, as StartRevise sets it up.
  m_Current = Combine(m_Current, Combine(p, oldest, [n](double a, double b) { return (a - b) / n; }),
                      [](double c, double delta) { return c + delta; });
  // Overwritten last, since oldest refers to the slot whose old value the mean has just used.
  oldest = p;
}

InputGaussianRevise::InputGaussianRevise(int n, double sigma)
    : InputAveragingRevise(n), m_Sigma(sigma), m_WeightSum(0.0) {
  for (int i = 0; i < n; ++i) {
    const double w = std::exp(-static_cast<double>(i * i) / (2.0 * m_Sigma * m_Sigma));
    m_Weights.push_back(w);
    m_WeightSum += w;
  }
}

void InputGaussianRevise::Add(const _CX_INPUT_DATA& p) {
  m_Previous = m_Current;
  ++m_Count;
  m_Ring[m_Count & m_Mask] = p;
  _CX_INPUT_DATA acc{0, 0, 0, 0, 0, 0};
  for (int i = 0; i < m_N; ++i) {
    // Index i counts back from the newest sample, which has weight 1. The unsigned subtraction may
    // wrap, and the mask still yields a valid slot.
    acc = Sum(acc, Scale(m_Ring[(m_Count - static_cast<unsigned>(i)) & m_Mask], m_Weights[i]));
  }
  // Dividing by the weight sum keeps a steady input unchanged.
  m_Current = Scale(acc, 1.0 / m_WeightSum);
}
