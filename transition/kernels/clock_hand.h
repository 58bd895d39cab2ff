// The direction of a clock's hand, in integers: the same vector on every processor
// and in every build, so that the clock wipe decides every pixel by exact integer
// cross products. Internal to the kernels.
#pragma once

#include <cstdint>

namespace molvane {

// A turn is 2^32 units: 2^30 a quarter.
constexpr std::int64_t kUnitsPerTurn = std::int64_t{1} << 32;

// A vector as a picture is seen: x to the right, y down.
struct HandVector {
  std::int64_t x, y;
};

// The hand at `units` (0 .. kUnitsPerTurn - 1) clockwise from twelve o'clock, about
// 2^29 * 1.65 long; the quarters exactly on the axes: 0 gives (0, -L), a quarter
// (L, 0). Computed by rotations through angles whose tangents are powers of two.
HandVector ClockHand(std::int64_t units);

// The angle of a vector clockwise from twelve o'clock, 0 .. kUnitsPerTurn - 1, for
// |x|, |y| < 2^15: the octant's ratio of the smaller coordinate to the larger,
// floor(small * 2^20 / large), read from a table of 4097 arctangents (made by the same
// rotations, turning (1, i / 4096) onto the axis) between whose entries it
// interpolates in integers. The axes and diagonals exactly; (0, 0) gives 0.
std::int64_t ClockAngle(std::int64_t x, std::int64_t y);

}  // namespace molvane
