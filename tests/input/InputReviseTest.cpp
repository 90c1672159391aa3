// Input smoothing: the re-sampling rule, the averaging kinds against
// hand-computed sequences and the selector.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "canvex/IInputRevise.h"
#include "canvex/InputReviseMG.h"

namespace {

// Feeds short hand-made strokes to the smoothing classes and checks the points they hand back. A
// stroke is StartRevise, zero or more NextRevise calls and EndRevise on one object, which
// remembers the last position and, for the averaging kinds, a window of N samples. A segment is
// cut into steps of m_StepSize and yields its start but not its end, so the points lag one call
// behind the input. The last tests pick such objects by display name through InputReviseMG.
_CX_INPUT_DATA At(double x, double y, double p = 1.0) { return {x, y, p, 0.0, 0.0, 0.0}; }

std::vector<double> Xs(const CXInputPoints& pts) {
  std::vector<double> xs;
  for (const auto& p : pts) xs.push_back(p.x);
  return xs;
}

// Runs one stroke and returns the points of each call: press, moves..., release.
std::vector<CXInputPoints> Stroke(IInputRevise& r, const std::vector<_CX_INPUT_DATA>& samples) {
  // The first sample is the press and the last the release, so a whole stroke needs two or more. r
  // keeps its state between calls, while out is new for each, so the points can be checked call by
  // call.
  std::vector<CXInputPoints> calls;
  for (std::size_t i = 0; i < samples.size(); ++i) {
    CXInputPoints out;
    if (i == 0) {
      r.StartRevise(&samples[i], nullptr, &out);
    } else if (i + 1 == samples.size()) {
      r.EndRevise(&samples[i], nullptr, &out);
    } else {
      r.NextRevise(&samples[i], nullptr, &out);
    }
    calls.push_back(out);
  }
  return calls;
}

}  // namespace

TEST(InputNoRevise, WorkedStrokeFromZeroToFour) {
  InputNoRevise r;
  r.m_StepSize = 1.0;
  const auto calls = Stroke(r, {At(0, 0), At(4, 0), At(4, 0)});
  ASSERT_EQ(calls.size(), 3u);
  EXPECT_EQ(Xs(calls[0]), (std::vector<double>{0}));
  EXPECT_EQ(Xs(calls[1]), (std::vector<double>{0, 1, 2, 3}));
  EXPECT_EQ(Xs(calls[2]), (std::vector<double>{4}));
}

TEST(InputNoRevise, InterpolatesEveryField) {
  InputNoRevise r;
  r.m_StepSize = 1.0;
  CXInputPoints out;
  const _CX_INPUT_DATA a{0, 0, 0.0, 1.0, 2.0, 0.5};
  // Length 2 at step 1 puts out[1] half way, so each field must be the mean of a and b: p is (0 +
  // 1) / 2, azimuth (1 + 3) / 2, random (0.5 + 0) / 2.
  const _CX_INPUT_DATA b{0, 2, 1.0, 3.0, 0.0, 0.0};
  r.StartRevise(&a, nullptr, &out);
  out.clear();
  r.NextRevise(&b, nullptr, &out);
  ASSERT_EQ(out.size(), 2u);
  EXPECT_DOUBLE_EQ(out[1].y, 1.0);
  EXPECT_DOUBLE_EQ(out[1].p, 0.5);
  EXPECT_DOUBLE_EQ(out[1].azimuth, 2.0);
  EXPECT_DOUBLE_EQ(out[1].altitude, 1.0);
  EXPECT_DOUBLE_EQ(out[1].random, 0.25);
}

TEST(InputNoRevise, ShortMovesAndCoincidentSamples) {
  InputNoRevise r;
  r.m_StepSize = 1.0;
  // A move shorter than a step yields only the previous point.
  auto calls = Stroke(r, {At(5, 5), At(5.5, 5), At(5.5, 5)});
  EXPECT_EQ(Xs(calls[1]), (std::vector<double>{5}));
  // A press and release at one place: one point at the release.
  calls = Stroke(r, {At(2, 3), At(2, 3)});
  ASSERT_EQ(calls[1].size(), 1u);
  EXPECT_EQ(calls[1][0].x, 2);
  EXPECT_EQ(calls[1][0].y, 3);
}

TEST(InputRevise, StepEdgeCases) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    const char* what;
    double step;
    _CX_INPUT_DATA to;
    std::size_t points;
  };
  // Steps of 0 or less yield nothing, while NaN in the step or the position still yields the start
  // point. 2^24 steps of 1 and 10^7 steps of 0.1 are cut to the cap; a length equal to the cap
  // gives just that many points uncut, as the end is left out.
  const Case cases[] = {
      {"step 0", 0.0, At(4, 0), 0},
      {"negative step", -1.0, At(4, 0), 0},
      {"NaN step", nan, At(4, 0), 1},
      {"NaN position", 1.0, At(nan, 0), 1},
      {"longer than the cap", 1.0, At(std::ldexp(1.0, 24), 0), IInputRevise::kMaxPointsPerSegment},
      {"just within the cap", 1.0, At(IInputRevise::kMaxPointsPerSegment, 0), IInputRevise::kMaxPointsPerSegment},
      {"the smallest step, far", 0.1, At(1e6, 0), IInputRevise::kMaxPointsPerSegment},
      {"coincident", 1.0, At(0, 0), 1},
  };
  for (const auto& c : cases) {
    InputNoRevise r;
    r.m_StepSize = c.step;
    CXInputPoints out;
    const auto from = At(0, 0);
    r.StartRevise(&from, nullptr, &out);
    out.clear();
    r.NextRevise(&c.to, nullptr, &out);
    EXPECT_EQ(out.size(), c.points) << c.what;
  }
}

TEST(InputMovingAverage, FollowsTheMeanOfTheLastSamples) {
  InputMovingAverageRevise r(4);
  r.m_StepSize = 1000.0;  // one point per segment: the previous average
  const auto calls = Stroke(r, {At(0, 0), At(4, 0), At(8, 0), At(12, 0), At(16, 0), At(20, 0), At(20, 0)});
  // Averages: 0, 1, 3, 6, 10, 14 (mean of 8..20), then 17 (mean of 12..20, 20).
  EXPECT_EQ(Xs(calls[0]), (std::vector<double>{0}));
  // The press fills the window of four, so the first move averages (0 + 0 + 0 + 4) / 4 = 1. This
  // call still returns the 0 it started from; the 1 comes with the next.
  EXPECT_EQ(Xs(calls[1]), (std::vector<double>{0}));
  EXPECT_EQ(Xs(calls[2]), (std::vector<double>{1}));
  EXPECT_EQ(Xs(calls[5]), (std::vector<double>{10}));
  EXPECT_DOUBLE_EQ(r.GetCurrentAverage().x, 17.0);
  // The release: the segment 14 -> 17, then from 17 towards the raw sample.
  EXPECT_EQ(Xs(calls[6]), (std::vector<double>{14, 17}));
}

TEST(InputMovingAverage, FirstMoveIsAQuarterOfTheWay) {
  InputMovingAverageRevise r(4);
  r.m_StepSize = 0.25;
  CXInputPoints out;
  const auto a = At(0, 0, 0.0);
  const auto b = At(4, 0, 1.0);
  r.StartRevise(&a, nullptr, &out);
  out.clear();
  r.NextRevise(&b, nullptr, &out);
  // The average moves from 0 to (3 * 0 + 4) / 4 = 1, and that segment, not the one to the raw
  // sample at 4, is cut into steps of 0.25.
  EXPECT_EQ(Xs(out), (std::vector<double>{0, 0.25, 0.5, 0.75}));
  EXPECT_DOUBLE_EQ(r.GetCurrentAverage().x, 1.0);
  EXPECT_DOUBLE_EQ(r.GetCurrentAverage().p, 0.25);
}

TEST(InputGaussian, WeightsTheNewestSampleMost) {
  InputGaussianRevise r(4);
  CXInputPoints out;
  const auto a = At(0, 0);
  const auto b = At(8, 0);
  r.StartRevise(&a, nullptr, &out);
  r.NextRevise(&b, nullptr, &out);
  // A sample k places back weighs exp(-k^2 / 50). The press fills the three older places with 0,
  // so x is 8 / 3.739, about 2.14, against 2 for a plain mean.
  const double w1 = std::exp(-1.0 / 50), w2 = std::exp(-4.0 / 50), w3 = std::exp(-9.0 / 50);
  EXPECT_NEAR(r.GetCurrentAverage().x, 8.0 / (1.0 + w1 + w2 + w3), 1e-12);
  // After N identical new samples the average is that sample.
  for (int i = 0; i < 3; ++i) r.NextRevise(&b, nullptr, &out);
  EXPECT_NEAR(r.GetCurrentAverage().x, 8.0, 1e-12);
  EXPECT_NEAR(r.GetCurrentAverage().p, 1.0, 1e-12);
}

TEST(InputAveraging, CoincidentPressAndReleaseGiveTwoPoints) {
  InputMovingAverageRevise avg(8);
  InputGaussianRevise gauss(8);
  for (IInputRevise* r : {static_cast<IInputRevise*>(&avg), static_cast<IInputRevise*>(&gauss)}) {
    const auto calls = Stroke(*r, {At(3, 4), At(3, 4)});
    // The release runs two segments, average to average and then average to raw sample; both have
    // length 0 and still give their start.
    ASSERT_EQ(calls[1].size(), 2u);
    EXPECT_EQ(calls[1][0].x, 3);
    EXPECT_EQ(calls[1][1].x, 3);
  }
}

TEST(InputAveraging, StrokeDoesNotDependOnAnEarlierOne) {
  InputGaussianRevise r(8);
  r.m_StepSize = 0.5;
  const std::vector<_CX_INPUT_DATA> stroke = {At(10, 10), At(14, 12), At(20, 11), At(25, 30), At(26, 31)};
  const auto first = Stroke(r, stroke);
  Stroke(r, {At(-100, 50), At(300, -7), At(1, 1)});
  // StartRevise has to refill the window; samples left over from the stroke in between would
  // change these averages.
  const auto again = Stroke(r, stroke);
  ASSERT_EQ(first.size(), again.size());
  for (std::size_t i = 0; i < first.size(); ++i) EXPECT_EQ(Xs(first[i]), Xs(again[i])) << i;
}

TEST(InputReviseMG, SelectsByExactDisplayName) {
  InputReviseMG mg;
  EXPECT_EQ(mg.GetInputReviseName(), "補正無し");
  EXPECT_NE(dynamic_cast<InputNoRevise*>(mg.GetInputRevise()), nullptr);

  mg.SelectInputRevise("G補正8");
  auto* gauss = dynamic_cast<InputGaussianRevise*>(mg.GetInputRevise());
  ASSERT_NE(gauss, nullptr);
  EXPECT_EQ(gauss->GetNumOfSamples(), 8);

  // Near misses keep the selection: a trailing space, another encoding, null.
  mg.SelectInputRevise("G補正8 ");
  mg.SelectInputRevise("\x47\x95\xe2\x90\xb3\x34");  // "G補正4" in cp932
  mg.SelectInputRevise(nullptr);
  EXPECT_EQ(mg.GetInputRevise(), gauss);

  mg.SelectInputRevise("平均補正4");
  auto* avg = dynamic_cast<InputMovingAverageRevise*>(mg.GetInputRevise());
  ASSERT_NE(avg, nullptr);
  EXPECT_EQ(avg->GetNumOfSamples(), 4);
  char buf[256];
  mg.GetInputReviseName(buf);
  EXPECT_STREQ(buf, "平均補正4");

  // Selectors share the process-wide objects.
  InputReviseMG other;
  other.SelectInputRevise("平均補正4");
  EXPECT_EQ(other.GetInputRevise(), mg.GetInputRevise());
}

TEST(InputReviseMG, ComboBoxFillAppendsAndSelects) {
  InputReviseMG mg;
  mg.SelectInputRevise("G補正4");
  std::vector<std::string> items = {"x"};
  // The result is a position in the whole list, not among the five names added: "x" is 0 and
  // "G補正4" follows at 4. The second fill puts another copy at 9, yet 4 is returned.
  EXPECT_EQ(mg.SetInputReviseComboBox(items), 4);
  EXPECT_EQ(mg.SetInputReviseComboBox(items), 4);  // added again, the first match stays
  EXPECT_EQ(items.size(), 11u);
  EXPECT_EQ(items[1], "補正無し");
  EXPECT_EQ(items[5], "G補正8");
}
