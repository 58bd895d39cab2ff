// The irises' circle about the frame's centre. Internal to the kernels.
//
// In half pixels, pixel (x, y) of a W x H frame lies at dx = 2x + 1 - W, dy = 2y + 1 - H
// from the centre, and the corners at sqrt(S), S = W^2 + H^2: no pixel's centre is as
// far. At a step of fraction f = n / d, a circle of radius m / d of the corners'
// (m = n opening, d - n closing) holds the pixels with (dx^2 + dy^2) * d^2 < m^2 * S,
// exactly in integers; none at m = 0, every pixel at m = d. IrisOpen shows the second
// image inside it, IrisClose the first.
#pragma once

#include "shape_painter.h"
#include "step_fraction.h"

namespace molvane {

class IrisShape {
 public:
  IrisShape(bool opening, const StepFraction& fraction, const FrameFormat& format)
      : opening_(opening),
        width_(format.width),
        height_(format.height),
        denominatorSquared_(fraction.denominator * fraction.denominator) {
    const std::int64_t m = opening ? fraction.numerator : fraction.denominator - fraction.numerator;
    const std::int64_t corners =
        std::int64_t{format.width} * format.width + std::int64_t{format.height} * format.height;
    bound_ = m * m * corners;
  }

  int Weight(std::int32_t x, std::int32_t y) const {
    const std::int64_t dx = 2 * std::int64_t{x} + 1 - width_, dy = 2 * std::int64_t{y} + 1 - height_;
    const bool inside = (dx * dx + dy * dy) * denominatorSquared_ < bound_;
    return inside == opening_ ? kSmoothWeightSteps : 0;
  }

 private:
  bool opening_;
  std::int64_t width_, height_, denominatorSquared_, bound_;
};

// The routines of an iris at both precisions.
template <bool opening>
struct IrisRoutines {
  template <StepFraction (*fractionOf)(const ComposeStep&), bool reference>
  static void Compose(const BlendTable&, const FrameImages& images, const ComposeStep& step,
                      const FrameFormat& format, std::uint8_t* out, std::int32_t firstRow,
                      std::int32_t endRow) {
    const IrisShape shape(opening, fractionOf(step), format);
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
