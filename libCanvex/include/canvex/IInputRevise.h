#pragma once
// Input smoothing: turns the irregular samples of one left-button stroke into
// evenly spaced points for a tool or command that asks for them
// (ICXGuiFrame::isRevise). A smoothing object optionally averages the recent
// samples and re-samples the path at m_StepSize image units.
//
// A stroke is StartRevise (press), any number of NextRevise (moves) and
// EndRevise (release). Each call appends the points to deliver to `out`; the
// caller empties it between calls. StartRevise resets every bit of stroke
// state, so a stroke never depends on an earlier one. All six fields of
// _CX_INPUT_DATA are averaged and interpolated alike.
//
// Threads: the objects are shared by the whole process (see InputReviseMG);
// only the GUI thread uses them, one stroke at a time.

#include <vector>

#include "canvex/InputData.h"

class Canvex;

using CXInputPoints = std::vector<_CX_INPUT_DATA>;

class IInputRevise {
 public:
  IInputRevise() = default;
  IInputRevise(const IInputRevise&) = default;
  IInputRevise& operator=(const IInputRevise&) = default;
  virtual ~IInputRevise();

  // pCanvex is passed along for smoothings that want the engine; none does.
  virtual void StartRevise(const _CX_INPUT_DATA* lpd, Canvex* pCanvex, CXInputPoints* out) = 0;
  virtual void NextRevise(const _CX_INPUT_DATA* lpd, Canvex* pCanvex, CXInputPoints* out) = 0;
  virtual void EndRevise(const _CX_INPUT_DATA* lpd, Canvex* pCanvex, CXInputPoints* out) = 0;

  // The re-sampling step in image units. The facade sets it before every
  // call, to the receiver's step and at least 0.1.
  double m_StepSize = 1.0;

  // The most points one segment yields. A far jump of the pointer at a small
  // step (0.1 over a large canvas) would otherwise give millions of points
  // from one event and freeze the input: the segment is then divided into
  // this many points, so the path stays continuous and only the spacing
  // grows. One event gives at most two segments (the release).
  static constexpr int kMaxPointsPerSegment = 1 << 14;

 protected:
  // Appends from + (to - from) * t for t = 0, d, 2d, ... while t < 1, with
  // d = m_StepSize / |to - from| (x and y only), but at least
  // 1 / kMaxPointsPerSegment. Coincident samples (a click that does not move)
  // give the first one alone; so does a NaN step. A step of 0 or less, or a
  // segment of infinite length, gives nothing.
  void AddStepPoints(const _CX_INPUT_DATA& from, const _CX_INPUT_DATA& to, CXInputPoints* out) const;
};

// Re-samples the raw path without averaging.
class InputNoRevise : public IInputRevise {
 public:
  void StartRevise(const _CX_INPUT_DATA* lpd, Canvex* pCanvex, CXInputPoints* out) override;
  void NextRevise(const _CX_INPUT_DATA* lpd, Canvex* pCanvex, CXInputPoints* out) override;
  void EndRevise(const _CX_INPUT_DATA* lpd, Canvex* pCanvex, CXInputPoints* out) override;

 private:
  _CX_INPUT_DATA m_Last;
};

// The averaging kinds share the stroke structure: the press gives the first
// sample, each move the re-sampled segment from the previous average up to
// (not including) the new one, the release that segment and then the one
// from the last average towards the released sample. Derived classes say
// how a new sample moves the average (Add).
class InputAveragingRevise : public IInputRevise {
 public:
  // n: samples averaged, a power of two.
  explicit InputAveragingRevise(int n);

  void StartRevise(const _CX_INPUT_DATA* lpd, Canvex* pCanvex, CXInputPoints* out) override;
  void NextRevise(const _CX_INPUT_DATA* lpd, Canvex* pCanvex, CXInputPoints* out) override;
  void EndRevise(const _CX_INPUT_DATA* lpd, Canvex* pCanvex, CXInputPoints* out) override;

  int GetNumOfSamples() const { return m_N; }
  const _CX_INPUT_DATA& GetCurrentAverage() const { return m_Current; }

 protected:
  // Stores the sample in the ring and updates m_Previous and m_Current.
  virtual void Add(const _CX_INPUT_DATA& p) = 0;

  int m_N;
  unsigned m_Count = 0;  // count & m_Mask indexes the ring (wraps harmlessly)
  unsigned m_Mask;
  _CX_INPUT_DATA m_Current;
  _CX_INPUT_DATA m_Previous;
  std::vector<_CX_INPUT_DATA> m_Ring;
};

// The mean of the last N samples, kept as a running sum.
class InputMovingAverageRevise : public InputAveragingRevise {
 public:
  explicit InputMovingAverageRevise(int n) : InputAveragingRevise(n) {}

 protected:
  void Add(const _CX_INPUT_DATA& p) override;
};

// The last N samples weighted by exp(-i^2 / (2 sigma^2)), i = 0 the newest.
class InputGaussianRevise : public InputAveragingRevise {
 public:
  explicit InputGaussianRevise(int n, double sigma = 5.0);

 protected:
  void Add(const _CX_INPUT_DATA& p) override;

 private:
  double m_Sigma;
  std::vector<double> m_Weights;  // w(i), i = 0 the newest sample
  double m_WeightSum;
};
