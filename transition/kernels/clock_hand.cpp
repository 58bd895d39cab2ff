// The clock's hand by integer rotations: within a quarter turn, a vector on the x axis
// is turned by +-atan(2^-i) for i = 0, 1, ... toward the angle, each turn a shift and
// an addition; the quarter is then applied exactly by swapping and negating.
#include "clock_hand.h"

namespace molvane {
namespace {

// atan(2^-i) in units of 2^-32 turn, rounded to nearest.
constexpr std::int64_t kRotationUnits[] = {
    536870912, 316933406, 167458907, 85004756, 42667331, 21354465, 10679838, 5340245,
    2670163,   1335087,   667544,    333772,   166886,   83443,    41722,    20861,
    10430,     5215,      2608,      1304,     652,      326,      163,      81,
    41,        20,        10,        5,        3,        1,        1};
constexpr std::int64_t kQuarter = kUnitsPerTurn / 4;
constexpr std::int64_t kStartLength = std::int64_t{1} << 29;

}  // namespace

HandVector ClockHand(std::int64_t units) {
  const std::int64_t quarter = (units / kQuarter) & 3, within = units % kQuarter;
  // (c, s): the angle `within` counterclockwise from the x axis, y up.
  std::int64_t c = kStartLength, s = 0, remaining = within;
  if (within != 0) {
    for (int i = 0; i < static_cast<int>(sizeof kRotationUnits / sizeof kRotationUnits[0]); ++i) {
      const std::int64_t turnedC = remaining >= 0 ? c - (s >> i) : c + (s >> i);
      const std::int64_t turnedS = remaining >= 0 ? s + (c >> i) : s - (c >> i);
      remaining += remaining >= 0 ? -kRotationUnits[i] : kRotationUnits[i];
      c = turnedC;
      s = turnedS;
    }
  }
  // Clockwise from twelve in a picture (y down), the hand at angle a is (sin a, -cos a).
  switch (quarter) {
    case 0:
      return {s, -c};
    case 1:
      return {c, s};
    case 2:
      return {-s, c};
    default:
      return {-c, -s};
  }
}

std::int64_t ClockAngle(std::int64_t x, std::int64_t y) {
  // (c, s) = (-y, x) is the vector turned so that twelve o'clock lies on the c axis
  // and clockwise counts up; scaled for precision.
  constexpr int kScaleBits = 15;
  std::int64_t c = -y * (std::int64_t{1} << kScaleBits), s = x * (std::int64_t{1} << kScaleBits);
  std::int64_t angle = 0;
  if (c < 0) {  // the lower half: turn by half a turn first
    c = -c;
    s = -s;
    angle = kUnitsPerTurn / 2;
  }
  if (s == 0) return c == 0 ? 0 : angle;
  if (c == 0) return s > 0 ? kQuarter : 3 * kQuarter;  // c is -0 here: y = 0
  for (int i = 0; i < static_cast<int>(sizeof kRotationUnits / sizeof kRotationUnits[0]); ++i) {
    const std::int64_t turnedC = s > 0 ? c + (s >> i) : c - (s >> i);
    const std::int64_t turnedS = s > 0 ? s - (c >> i) : s + (c >> i);
    angle += s > 0 ? kRotationUnits[i] : -kRotationUnits[i];
    c = turnedC;
    s = turnedS;
  }
  return angle < 0 ? angle + kUnitsPerTurn : angle % kUnitsPerTurn;
}

}  // namespace molvane
