// Easing: how a frame's progress moves from 0 to 1 before a kind reads it. Pure
// arithmetic in double precision, the same on every build (the 32-bit builds do
// their doubles in SSE registers, as x86_64 does).
#pragma once

#include <cstdint>

namespace molvane {

// The curves, by their values for ITransitionStyle::SetEasing.
enum class EasingCurve : std::int32_t {
  Linear = 0,     // the progress as it is: the default, today's frames
  EaseIn = 1,     // t^3: starts slowly
  EaseOut = 2,    // 1 - (1 - t)^3: ends slowly
  EaseInOut = 3,  // 4 t^3 below 1/2, 1 - (2 - 2t)^3 / 2 from 1/2 on: slow at both ends
};

constexpr EasingCurve kDefaultEasing = EasingCurve::Linear;
constexpr std::int32_t kLastEasingCurve = static_cast<std::int32_t>(EasingCurve::EaseInOut);

constexpr bool IsEasingCurve(std::int64_t curve) { return curve >= 0 && curve <= kLastEasingCurve; }

// The eased progress. Linear hands the progress back untouched (a not-a-number or a
// value outside 0..1 included, which each kind clamps as it always has). The other
// curves clamp first as Percent does (not-a-number and negatives are 0, anything
// above 1 is 1), give exactly 0 at 0 and 1 at 1, and never decrease as the
// progress grows.
double Ease(EasingCurve curve, double progress);

}  // namespace molvane
