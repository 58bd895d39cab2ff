// ClockWipe: the second picture in the sector swept clockwise from twelve o'clock
// about the centre, a full turn from t = 0 to t = 1.
//
// t = n / d is the step (whole percents of 100, or 1024ths). In half pixels, pixel
// (x, y) lies at p = (dx, dy) = (2x + 1 - W, 2y + 1 - H) from the centre, y down. The
// hand h = ClockHand(n * 2^32 / d, truncated) points n / d of a turn clockwise from
// twelve. A pixel's half is 0 when it lies right of the vertical through the centre
// or straight above it (dx > 0, or dx = 0 and dy < 0), 1 otherwise; the hand's the
// same way. The pixel shows the second image when its half is below the hand's, or
// in the same half when the cross product dx * h.y - dy * h.x > 0 (the hand lies
// clockwise of it by less than half a turn); all exact in integers. At n = d every
// pixel shows the second image; a pixel at the centre itself (W and H odd) shows it
// from n > 0.
//
// With soft edges, the band rule of soft_edge.h over the angle: each pixel's angle
// clockwise from twelve, ClockAngle(dx, dy) in units of 2^-32 turn (a table of
// arctangents in integers), travels a full turn with a band of softness / 1000 of it (truncated).
//
// A row's padding follows its last pixel. The fast path copies the row's spans
// between its crossings with the hand (or the band) and with the vertical.
#include <algorithm>

#include "clock_hand.h"
#include "shape_painter.h"
#include "soft_edge.h"
#include "step_fraction.h"

namespace molvane {
namespace {

class ClockShape {
 public:
  ClockShape(const StepFraction& fraction, std::int32_t softness, const FrameFormat& format)
      : complete_(fraction.numerator >= fraction.denominator),
        started_(fraction.numerator > 0),
        soft_(softness > 0),
        hand_(ClockHand(fraction.numerator * kUnitsPerTurn / fraction.denominator)),
        handHalf_(HalfOf(hand_.x, hand_.y)),
        width_(format.width),
        height_(format.height),
        front_{kUnitsPerTurn,
               kUnitsPerTurn * std::min<std::int64_t>(softness, kEdgeSoftnessScale) / kEdgeSoftnessScale,
               fraction.numerator, fraction.denominator} {}

  int Weight(std::int32_t x, std::int32_t y) const {
    const std::int64_t dx = 2 * std::int64_t{x} + 1 - width_, dy = 2 * std::int64_t{y} + 1 - height_;
    if (soft_) return EdgeWeight(front_, ClockAngle(dx, dy));
    bool second;
    if (complete_) {
      second = true;
    } else if (dx == 0 && dy == 0) {
      second = started_;
    } else {
      const int half = HalfOf(dx, dy);
      second = half < handHalf_ || (half == handHalf_ && dx * hand_.y - dy * hand_.x > 0);
    }
    return second ? kSmoothWeightSteps : 0;
  }

  bool HardSpan(std::int32_t, ShapeSpan*) const { return false; }  // two crossings a row: bisected

 private:
  static int HalfOf(std::int64_t x, std::int64_t y) { return x > 0 || (x == 0 && y < 0) ? 0 : 1; }

  bool complete_, started_, soft_;
  HandVector hand_;
  int handHalf_;
  std::int64_t width_, height_;
  EdgeFront front_;
};

template <StepFraction (*fractionOf)(const ComposeStep&), bool reference>
void Compose(const BlendTable&, const FrameImages& images, const ComposeStep& step, const FrameFormat& format,
             std::uint8_t* out, std::int32_t firstRow, std::int32_t endRow) {
  const ClockShape shape(fractionOf(step), step.edgeSoftness, format);
  if (reference) {
    PaintShapeReference(shape, images, format, out, firstRow, endRow);
  } else {
    PaintShapeSpans(shape, images, format, out, firstRow, endRow);
  }
}

}  // namespace

const KindRoutines kClockWipeRoutines = {Compose<WholePercentFraction, false>, Compose<SmoothFraction, false>,
                                         Compose<WholePercentFraction, true>, Compose<SmoothFraction, true>};

}  // namespace molvane
