// What every kind of the list owes, checked over the whole list so a kind added to
// it is held to the same: at progress 0 the first image, at 1 the second, whatever
// the easing, the precision and the softness. (Its fast path against its reference
// over sizes and steps is compose_vector_test's.)
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "compose.h"
#include "easing.h"

namespace molvane {
namespace {

using Frame = std::vector<std::uint8_t>;

constexpr EasingCurve kCurves[] = {EasingCurve::Linear, EasingCurve::EaseIn, EasingCurve::EaseOut,
                                   EasingCurve::EaseInOut};
constexpr BlendPrecision kPrecisions[] = {BlendPrecision::WholePercent, BlendPrecision::Smooth};
constexpr std::int32_t kSoftnesses[] = {0, kMaximumEdgeSoftness};

Frame RandomFrame(std::size_t bytes, unsigned seed) {
  std::mt19937 random(seed);
  Frame frame(bytes);
  for (std::uint8_t& byte : frame) byte = static_cast<std::uint8_t>(random());
  return frame;
}

// The bytes of the picture, without the rows' padding.
bool SamePicture(const Frame& a, const Frame& b, const FrameFormat& format) {
  const std::size_t rowBytes = static_cast<std::size_t>(format.width) * format.BytesPerPixel();
  for (std::int32_t row = 0; row < format.height; ++row) {
    const std::size_t start = static_cast<std::size_t>(row) * format.stride;
    for (std::size_t i = start; i < start + rowBytes; ++i) {
      if (a[i] != b[i]) return false;
    }
  }
  return true;
}

std::string Describe(const FrameFormat& format) {
  return std::to_string(format.width) + " x " + std::to_string(format.height) + " x " +
         std::to_string(format.bitCount);
}

// Black is the one kind that shows neither image.
TEST(EveryKind, ShowsTheFirstImageAtZeroAndTheSecondAtOne) {
  const FrameFormat formats[] = {MakeFrameFormat(1, 1, 24), MakeFrameFormat(3, 5, 24),
                                 MakeFrameFormat(37, 21, 24), MakeFrameFormat(40, 30, 32)};
  const BlendTable table;
  for (const FrameFormat& format : formats) {
    const Frame from = RandomFrame(format.frameBytes, 1), to = RandomFrame(format.frameBytes, 2);
    Frame out(format.frameBytes);
    for (const TransitionKindInfo& kind : kTransitionKinds) {
      if (kind.value == Black) continue;
      for (const BlendPrecision precision : kPrecisions) {
        for (auto routineFor : {ComposeRoutineFor, reference::ComposeRoutineFor}) {
          const ComposeRoutine routine = routineFor(kind.value, precision);
          for (const EasingCurve curve : kCurves) {
            for (const std::int32_t softness : kSoftnesses) {
              for (const double progress : {0.0, 1.0}) {
                const ComposeStep step(Ease(curve, progress), softness);
                routine(table, {from.data(), to.data()}, step, format, out.data(), 0, format.height);
                ASSERT_TRUE(SamePicture(out, progress == 0.0 ? from : to, format))
                    << kind.name << (precision == BlendPrecision::Smooth ? " smooth" : "") << " at "
                    << progress << ", curve " << static_cast<int>(curve) << ", softness " << softness << ", "
                    << Describe(format) << (routineFor == ComposeRoutineFor ? "" : ", reference");
              }
            }
          }
        }
      }
    }
  }
}

}  // namespace
}  // namespace molvane
