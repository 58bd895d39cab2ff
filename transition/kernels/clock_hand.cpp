// The clock's hand by integer rotations: within a quarter turn, a vector on the x axis
// is turned by +-atan(2^-i) for i = 0, 1, ... toward the angle, each turn a shift and
// an addition; the quarter is then applied exactly by swapping and negating. A
// pixel's angle reads a table of arctangents the same rotations made.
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

namespace {

// The angle of (c, s), c > 0, counterclockwise from the c axis, by rotations that
// turn it onto the axis: for the table below.
std::int64_t AngleByRotations(std::int64_t c, std::int64_t s) {
  std::int64_t angle = 0;
  for (int i = 0; i < static_cast<int>(sizeof kRotationUnits / sizeof kRotationUnits[0]); ++i) {
    const std::int64_t turnedC = s > 0 ? c + (s >> i) : c - (s >> i);
    const std::int64_t turnedS = s > 0 ? s - (c >> i) : s + (c >> i);
    angle += s > 0 ? kRotationUnits[i] : -kRotationUnits[i];
    c = turnedC;
    s = turnedS;
  }
  return angle;
}

// atan(i / 4096) for i = 0..4096, in units, from the rotations: an eighth of a turn
// in 4096 steps between which ClockAngle interpolates.
constexpr int kTableBits = 12, kFractionBits = 8;
struct ArctangentTable {
  ArctangentTable() {
    entries[0] = 0;
    for (int i = 1; i < kEntries; ++i) {
      entries[i] = AngleByRotations(std::int64_t{1} << 40, static_cast<std::int64_t>(i) << (40 - kTableBits));
    }
    entries[kEntries - 1] = kQuarter / 2;  // exactly an eighth
  }
  static constexpr int kEntries = (1 << kTableBits) + 1;
  std::int64_t entries[kEntries];
};

}  // namespace

std::int64_t ClockAngle(std::int64_t x, std::int64_t y) {
  static const ArctangentTable table;
  // (c, s) = (-y, x) is the vector turned so that twelve o'clock lies on the c axis
  // and clockwise counts up.
  const std::int64_t c = -y, s = x;
  if (c == 0 && s == 0) return 0;
  const std::int64_t absC = c < 0 ? -c : c, absS = s < 0 ? -s : s;
  const bool steep = absS > absC;
  const std::int64_t small = steep ? absC : absS, large = steep ? absS : absC;
  // floor(small * 2^20 / large): the quotient of two doubles is rounded only once,
  // and no integer lies within that rounding of a quotient below it (|x|, |y| < 2^15),
  // so the truncation is the integer quotient's on every processor.
  constexpr int kRatioBits = kTableBits + kFractionBits;
  const std::int64_t ratio =
      static_cast<std::int64_t>(static_cast<double>(small << kRatioBits) / static_cast<double>(large));
  const std::int64_t index = ratio >> kFractionBits, fraction = ratio & ((1 << kFractionBits) - 1);
  std::int64_t angle = table.entries[index];
  if (fraction != 0) {
    angle += ((table.entries[index + 1] - angle) * fraction) >> kFractionBits;
  }
  if (steep) angle = kQuarter - angle;  // within the first quarter
  if (c < 0) angle = kUnitsPerTurn / 2 - angle;
  if (s < 0) angle = kUnitsPerTurn - angle;
  return angle % kUnitsPerTurn;
}

}  // namespace molvane
