// The easing curves: their values at a table of points, their ends, the clamping
// of progress outside 0..1, and that none ever decreases.
#include "easing.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace molvane {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInfinity = std::numeric_limits<double>::infinity();
constexpr EasingCurve kCurves[] = {EasingCurve::Linear, EasingCurve::EaseIn, EasingCurve::EaseOut,
                                   EasingCurve::EaseInOut};

// Points whose values are exact in binary, so each is compared for equality.
TEST(Easing, GivesTheCurvesValuesAtATableOfPoints) {
  struct Case {
    EasingCurve curve;
    double progress, expected;
  };
  const Case cases[] = {
      {EasingCurve::Linear, 0.3, 0.3},
      {EasingCurve::Linear, 0.29, 0.29},
      {EasingCurve::EaseIn, 0.25, 0.015625},
      {EasingCurve::EaseIn, 0.5, 0.125},
      {EasingCurve::EaseIn, 0.75, 0.421875},
      {EasingCurve::EaseOut, 0.25, 0.578125},
      {EasingCurve::EaseOut, 0.5, 0.875},
      {EasingCurve::EaseOut, 0.75, 0.984375},
      {EasingCurve::EaseInOut, 0.125, 0.0078125},
      {EasingCurve::EaseInOut, 0.25, 0.0625},
      {EasingCurve::EaseInOut, 0.5, 0.5},
      {EasingCurve::EaseInOut, 0.75, 0.9375},
      {EasingCurve::EaseInOut, 0.875, 0.9921875},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Ease(c.curve, c.progress), c.expected)
        << "curve " << static_cast<int>(c.curve) << " at " << c.progress;
  }
}

TEST(Easing, EveryCurveIsExactAtBothEndsAndClampsWhatLiesOutside) {
  for (const EasingCurve curve : kCurves) {
    EXPECT_EQ(Ease(curve, 0.0), 0.0) << static_cast<int>(curve);
    EXPECT_EQ(Ease(curve, 1.0), 1.0) << static_cast<int>(curve);
  }
  struct Case {
    double progress, expected;
  };
  const Case outside[] = {{-0.5, 0.0}, {-kInfinity, 0.0}, {kNaN, 0.0}, {1.5, 1.0}, {kInfinity, 1.0}};
  for (const EasingCurve curve : {EasingCurve::EaseIn, EasingCurve::EaseOut, EasingCurve::EaseInOut}) {
    for (const Case& c : outside) {
      EXPECT_EQ(Ease(curve, c.progress), c.expected) << static_cast<int>(curve) << " at " << c.progress;
    }
  }
  // Linear hands back whatever it is given, so each kind clamps it as it always has.
  for (const double progress : {-0.5, 1.5, kInfinity, -kInfinity}) {
    EXPECT_EQ(Ease(EasingCurve::Linear, progress), progress);
  }
  EXPECT_TRUE(std::isnan(Ease(EasingCurve::Linear, kNaN)));
}

// A fine grid, and the neighbours of the ease-in-out's seam, where its two halves meet.
TEST(Easing, NoCurveEverDecreasesNorLeavesZeroToOne) {
  std::vector<double> points;
  for (int step = 0; step <= 1 << 16; ++step) points.push_back(std::ldexp(step, -16));
  double below = 0.5, above = 0.5;
  std::vector<double> seam;
  for (int i = 0; i < 64; ++i) {
    below = std::nextafter(below, 0.0);
    above = std::nextafter(above, 1.0);
    seam.insert(seam.begin(), below);
    seam.push_back(above);
  }
  seam.insert(seam.begin() + 64, 0.5);
  for (const EasingCurve curve : kCurves) {
    for (const std::vector<double>* list : {&points, &seam}) {
      double last = Ease(curve, list->front());
      for (const double progress : *list) {
        const double eased = Ease(curve, progress);
        ASSERT_GE(eased, last) << "curve " << static_cast<int>(curve) << " at " << progress;
        ASSERT_GE(eased, 0.0);
        ASSERT_LE(eased, 1.0);
        last = eased;
      }
    }
  }
  EXPECT_FALSE(IsEasingCurve(-1));
  EXPECT_FALSE(IsEasingCurve(4));
  for (const EasingCurve curve : kCurves) EXPECT_TRUE(IsEasingCurve(static_cast<std::int32_t>(curve)));
}

}  // namespace
}  // namespace molvane
