// Time arithmetic in 100-nanosecond units, with no Windows header, so the
// conversions can be tested natively and fuzzed.
#pragma once

#include <cmath>
#include <cstdint>
#include <limits>

namespace molvane {

using ReferenceTime = std::int64_t;  // the layout of the platform's REFERENCE_TIME

constexpr ReferenceTime kUnitsPerMillisecond = 10000;
constexpr ReferenceTime kUnitsPerSecond = 10000000;
constexpr ReferenceTime kReferenceTimeMin = std::numeric_limits<ReferenceTime>::min();
constexpr ReferenceTime kReferenceTimeMax = std::numeric_limits<ReferenceTime>::max();

// True when seconds × 10,000,000 truncates to a value a ReferenceTime can hold.
inline bool SecondsFitReferenceTime(double seconds) {
  if (!std::isfinite(seconds)) return false;
  const double units = std::trunc(seconds * 1e7);
  // 2^63 is exactly representable; the range is [-2^63, 2^63).
  return units >= -9223372036854775808.0 && units < 9223372036854775808.0;
}

// Seconds to 100 ns units: multiply in double precision, truncate toward zero
// (2.5 gives 25,000,000; 0.00000005 gives 0; -0.00000015 gives -1). A value that
// does not fit gives the most negative time, as the processor's own conversion does.
inline ReferenceTime SecondsToReferenceTime(double seconds) {
  if (!SecondsFitReferenceTime(seconds)) return kReferenceTimeMin;
  return static_cast<ReferenceTime>(seconds * 1e7);
}

// Back to seconds by multiplying by 1e-7 (not dividing by 10,000,000), so that
// 100000 reads as exactly the double nearest 0.01.
inline double ReferenceTimeToSeconds(ReferenceTime time) { return static_cast<double>(time) * 1e-7; }

inline ReferenceTime MillisecondsToReferenceTime(std::int32_t milliseconds) {
  return static_cast<ReferenceTime>(milliseconds) * kUnitsPerMillisecond;
}

// a + b, held at the ends of the range instead of wrapping.
inline ReferenceTime SaturatingAdd(ReferenceTime a, ReferenceTime b) {
  ReferenceTime sum;
  if (__builtin_add_overflow(a, b, &sum)) return b > 0 ? kReferenceTimeMax : kReferenceTimeMin;
  return sum;
}

}  // namespace molvane
