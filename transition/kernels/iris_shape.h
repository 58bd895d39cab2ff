// The irises' circle about the frame's centre. Internal to the kernels.
//
// In half pixels, pixel (x, y) of a W x H frame lies at dx = 2x + 1 - W, dy = 2y + 1 - H
// from the centre, and the corners at sqrt(S), S = W^2 + H^2: no pixel's centre is as
// far. At a step of fraction f = n / d:
// - hard edges: a circle of radius m / d of the corners' (m = n opening, d - n
//   closing) holds the pixels with (dx^2 + dy^2) * d^2 < m^2 * S, exactly in
//   integers; none at m = 0, every pixel at m = d. IrisOpen shows the second image
//   inside it, IrisClose the first.
// - soft edges: the band rule of soft_edge.h over the radius in 1/1024 half pixels,
//   r = isqrt((dx^2 + dy^2) * 2^20), with travel R = isqrt(S * 2^20) and a band of
//   softness / 1000 of R (truncated); the distance the edge travels is r opening
//   (from the centre out), R - r closing (from the corners in).
#pragma once

#include <algorithm>
#include <cmath>

#include "shape_painter.h"
#include "soft_edge.h"
#include "step_fraction.h"

namespace molvane {

// floor(sqrt(value)) for value < 2^53: the square root of the double, then made
// exact in integers.
inline std::int64_t IntegerSquareRoot(std::int64_t value) {
  std::int64_t root = static_cast<std::int64_t>(std::sqrt(static_cast<double>(value)));
  while (root * root > value) --root;
  while ((root + 1) * (root + 1) <= value) ++root;
  return root;
}

class IrisShape {
 public:
  static constexpr int kRadiusFractionBits = 20;  // of the squared radius: 10 bits of the radius

  IrisShape(bool opening, const StepFraction& fraction, std::int32_t softness, const FrameFormat& format)
      : opening_(opening),
        width_(format.width),
        height_(format.height),
        denominatorSquared_(fraction.denominator * fraction.denominator),
        front_{0, 0, fraction.numerator, fraction.denominator} {
    const std::int64_t m = opening ? fraction.numerator : fraction.denominator - fraction.numerator;
    const std::int64_t corners = width_ * width_ + height_ * height_;
    bound_ = m * m * corners;
    soft_ = softness > 0;
    if (soft_) {
      front_.travel = IntegerSquareRoot(corners << kRadiusFractionBits);
      front_.width =
          front_.travel * std::min<std::int64_t>(softness, kEdgeSoftnessScale) / kEdgeSoftnessScale;
    }
  }

  int Weight(std::int32_t x, std::int32_t y) const {
    const std::int64_t dx = 2 * std::int64_t{x} + 1 - width_, dy = 2 * std::int64_t{y} + 1 - height_;
    const std::int64_t squared = dx * dx + dy * dy;
    if (soft_) {
      const std::int64_t radius = IntegerSquareRoot(squared << kRadiusFractionBits);
      return EdgeWeight(front_, opening_ ? radius : front_.travel - radius);
    }
    const bool inside = squared * denominatorSquared_ < bound_;
    return inside == opening_ ? kSmoothWeightSteps : 0;
  }

  // With hard edges, the pixels of row y inside the circle, [first, end), from the
  // largest |dx| = k with k^2 d^2 < bound - dy^2 d^2: k = isqrt((that - 1) / d^2).
  bool HardSpan(std::int32_t y, ShapeSpan* span) const {
    if (soft_) return false;
    const std::int64_t dy = 2 * std::int64_t{y} + 1 - height_;
    const std::int64_t room = bound_ - dy * dy * denominatorSquared_;
    span->inside = opening_ ? kSmoothWeightSteps : 0;
    span->outside = kSmoothWeightSteps - span->inside;
    if (room <= 0) {
      span->first = span->end = 0;
      return true;
    }
    const std::int64_t k = IntegerSquareRoot((room - 1) / denominatorSquared_);
    const std::int64_t first = std::max<std::int64_t>(0, CeilDivide(width_ - 1 - k, 2));
    const std::int64_t last = std::min<std::int64_t>(width_ - 1, FloorDivide(width_ - 1 + k, 2));
    span->first = static_cast<std::int32_t>(first);
    span->end = static_cast<std::int32_t>(std::max(first, last + 1));
    return true;
  }

 private:
  bool opening_, soft_ = false;
  std::int64_t width_, height_, denominatorSquared_, bound_;
  EdgeFront front_;
};

// The routines of an iris at both precisions.
template <bool opening>
struct IrisRoutines {
  template <StepFraction (*fractionOf)(const ComposeStep&), bool reference>
  static void Compose(const BlendTable&, const FrameImages& images, const ComposeStep& step,
                      const FrameFormat& format, std::uint8_t* out, std::int32_t firstRow,
                      std::int32_t endRow) {
    const IrisShape shape(opening, fractionOf(step), step.edgeSoftness, format);
    if (reference) {
      PaintShapeReference(shape, images, format, out, firstRow, endRow);
    } else {
      PaintShapeSpans(shape, images, format, out, firstRow, endRow);
    }
  }

  static constexpr KindRoutines kRoutines = {
      Compose<WholePercentFraction, false>, Compose<SmoothFraction, false>,
      Compose<WholePercentFraction, true>, Compose<SmoothFraction, true>};
};

}  // namespace molvane
