// The easing curves. Every step below rounds monotonically (a product of two
// non-negative numbers that never decrease, a difference from a constant), so
// each curve is monotone in floating point too, not only on paper.
#include "easing.h"

namespace molvane {
namespace {

double Clamped(double progress) {
  if (!(progress >= 0.0)) return 0.0;
  return progress > 1.0 ? 1.0 : progress;
}

double Cube(double value) { return value * value * value; }

}  // namespace

double Ease(EasingCurve curve, double progress) {
  if (curve == EasingCurve::Linear) return progress;
  const double t = Clamped(progress);
  switch (curve) {
    case EasingCurve::EaseIn:
      return Cube(t);
    case EasingCurve::EaseOut:
      return 1.0 - Cube(1.0 - t);
    case EasingCurve::EaseInOut:
      // Both halves give exactly 1/2 at t = 1/2; 2t and the halving are exact.
      return t < 0.5 ? 4.0 * Cube(t) : 1.0 - Cube(2.0 - 2.0 * t) / 2.0;
    case EasingCurve::Linear:
      break;
  }
  return t;
}

}  // namespace molvane
