// The edge of a wipe, a box, a barn door, an iris or a clock: a front that travels
// a distance L over the transition and shows the second image behind it. Pure
// integer arithmetic, the same on every processor, so a kind's reference and its
// fast path agree on every pixel.
//
// A kind measures each pixel's distance x along the travel, in a unit of its own
// choice, and the band width w in the same unit (0 for a hard edge). At progress
// t = done / steps (whole percents or steps of 1/1024, as the precision in force)
// the front is at p = t * (L + w), so the band has left every pixel at t = 1 and
// reached none at t = 0. The second image's weight is
//   hard edge (w = 0):  1024 where x < p, else 0;
//   soft edge:          clamp((p - x) / w, 0, 1) in steps of 1/1024, rounded to
//                       nearest with ties up;
// and the pixel is blended as the smooth blend does: (A * (1024 - weight) +
// B * weight + 512) / 1024. A kind whose distances all lie in (0, L) thus shows A
// at t = 0 and B at t = 1, and the second image's region only grows with t.
//
// In integers: ahead = done * (L + w) - steps * x is (p - x) * steps, and with
// span = steps * w the weight is 0 for ahead <= 0, 1024 for ahead >= max(span, 1),
// and (1024 * ahead + span / 2) / span between. Kinds keep L + w and every
// distance below 2^42, so that 1024 * steps times any of them fits 64 bits.
#pragma once

#include <cstdint>

#include "compose.h"

namespace molvane {

// The weight that shows the second image whole.
constexpr std::int32_t kFullEdgeWeight = kSmoothWeightSteps;

// Softness is given in thousandths of a length the kind names (the frame's larger
// side for a wipe).
constexpr std::int64_t kEdgeSoftnessScale = kMaximumEdgeSoftness;

struct EdgeFront {
  std::int64_t travel;  // L, > 0
  std::int64_t width;   // w, 0 for a hard edge
  std::int64_t done;    // t = done / steps, 0..steps
  std::int64_t steps;   // 100 or 1024
};

// The front of a step at a precision: whole percents or steps of 1/1024 of the
// progress, clamped as Percent and SmoothWeight clamp it.
inline EdgeFront EdgeFrontOf(const ComposeStep& step, BlendPrecision precision, std::int64_t travel,
                             std::int64_t width) {
  if (precision == BlendPrecision::Smooth)
    return {travel, width, SmoothWeight(step.progress), kSmoothWeightSteps};
  return {travel, width, Percent(step.progress), kPercentRows - 1};
}

// (p - x) * steps.
constexpr std::int64_t EdgeAhead(const EdgeFront& front, std::int64_t distance) {
  return front.done * (front.travel + front.width) - front.steps * distance;
}

constexpr std::int64_t EdgeSpan(const EdgeFront& front) { return front.steps * front.width; }

// The second image's weight, 0..1024, at a distance.
constexpr std::int32_t EdgeWeight(const EdgeFront& front, std::int64_t distance) {
  const std::int64_t ahead = EdgeAhead(front, distance);
  const std::int64_t span = EdgeSpan(front);
  if (ahead <= 0) return 0;
  if (ahead >= span) return kFullEdgeWeight;
  return static_cast<std::int32_t>((ahead * kFullEdgeWeight + span / 2) / span);
}

// Quotients rounded toward minus and plus infinity, for a positive divisor.
constexpr std::int64_t FloorDivide(std::int64_t dividend, std::int64_t divisor) {
  return dividend >= 0 ? dividend / divisor : -((-dividend + divisor - 1) / divisor);
}
constexpr std::int64_t CeilDivide(std::int64_t dividend, std::int64_t divisor) {
  return -FloorDivide(-dividend, divisor);
}

// Every distance up to this one shows the second image whole.
constexpr std::int64_t LastFullDistance(const EdgeFront& front) {
  const std::int64_t span = EdgeSpan(front);
  return FloorDivide(front.done * (front.travel + front.width) - (span > 0 ? span : 1), front.steps);
}

// Every distance from this one on shows the first image.
constexpr std::int64_t FirstEmptyDistance(const EdgeFront& front) {
  return CeilDivide(front.done * (front.travel + front.width), front.steps);
}

// The weights at the distances first, first + delta, first + 2 delta, ... of a
// soft edge (w > 0), each EdgeWeight's, by one division in all and additions after
// it: for the rows of weights a fast path reads.
class EdgeWeightSteps {
 public:
  EdgeWeightSteps(const EdgeFront& front, std::int64_t first, std::int64_t delta) : span_(EdgeSpan(front)) {
    const std::int64_t scaled = EdgeAhead(front, first) * kFullEdgeWeight + span_ / 2;
    quotient_ = FloorDivide(scaled, span_);
    remainder_ = scaled - quotient_ * span_;
    const std::int64_t drop = front.steps * delta * kFullEdgeWeight;  // how much scaled falls a step
    dropQuotient_ = FloorDivide(drop, span_);
    dropRemainder_ = drop - dropQuotient_ * span_;
  }

  // The weight at the current distance, then a step on.
  std::int32_t Next() {
    const std::int64_t weight = quotient_ < 0 ? 0 : quotient_ > kFullEdgeWeight ? kFullEdgeWeight : quotient_;
    quotient_ -= dropQuotient_;
    remainder_ -= dropRemainder_;
    if (remainder_ < 0) {
      remainder_ += span_;
      --quotient_;
    }
    return static_cast<std::int32_t>(weight);
  }

 private:
  std::int64_t span_;
  std::int64_t quotient_, remainder_;          // floor and remainder of scaled / span
  std::int64_t dropQuotient_, dropRemainder_;  // of drop / span
};

}  // namespace molvane
