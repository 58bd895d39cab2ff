// The progress of a frame as an exact fraction, for the kinds that place an edge or
// move a picture: whole percents give numerator/100, the smooth precision
// numerator/1024. Every position such a kind computes follows from this fraction by
// integer arithmetic, so the reference and the fast path, and every architecture,
// agree on every pixel. Internal to the kernels.
#pragma once

#include <cstdint>

#include "compose.h"

namespace molvane {

struct StepFraction {
  std::int64_t numerator;    // 0..denominator
  std::int64_t denominator;  // 100 or 1024
};

inline StepFraction WholePercentFraction(const ComposeStep& step) { return {Percent(step.progress), 100}; }

inline StepFraction SmoothFraction(const ComposeStep& step) {
  return {SmoothWeight(step.progress), kSmoothWeightSteps};
}

// round(length * fraction), halves up: how many of length columns or rows a move
// has reached.
inline std::int32_t RoundedShare(std::int32_t length, const StepFraction& fraction) {
  return static_cast<std::int32_t>((2 * length * fraction.numerator + fraction.denominator) /
                                   (2 * fraction.denominator));
}

}  // namespace molvane
