// The vector kernels of FadeThroughWhite and RandomDissolve, one table per
// instruction set like the byte kernels of compose_vector.h, each set in a
// translation unit compiled for it alone (kind_kernels_sse2.cpp, ...). The table
// used is the one of the set vector::SelectedKernels() names, so one choice,
// made once, governs every kind.
//
// Included by those translation units: declarations and internal-linkage helpers
// only, as compose_vector.h.
#pragma once

#include <cstddef>
#include <cstdint>

#include "compose_vector.h"

namespace molvane {
namespace vector {

// 255 - MultiplyHigh(255 - value, multiplier): a byte scaled toward white as
// MultiplyHigh scales it toward black.
static constexpr std::uint8_t WhiteScaleByte(std::uint8_t value, std::uint16_t multiplier) {
  return static_cast<std::uint8_t>(255 - MultiplyHigh(static_cast<std::uint8_t>(255 - value), multiplier));
}
// 255 - SmoothScaleByte(255 - value, weight).
static constexpr std::uint8_t SmoothWhiteScaleByte(std::uint8_t value, int weight) {
  return static_cast<std::uint8_t>(255 - SmoothScaleByte(static_cast<std::uint8_t>(255 - value), weight));
}

// When the pixel in column x (0 at the left) and line y (0 at the top) switches,
// as a 16-bit fraction of the transition: a fixed integer hash of the position,
// the same on every processor. A line has a 32-bit key; within the line the
// moments of distinct columns are distinct (every step is a bijection of 16 bits).
static constexpr std::uint32_t LineKey(std::uint32_t y) {
  std::uint32_t h = y;
  h ^= h >> 16;
  h *= 0x7FEB352Du;
  h ^= h >> 15;
  h *= 0x846CA68Bu;
  h ^= h >> 16;
  return h;
}

static constexpr std::uint16_t MomentInLine(std::uint32_t x, std::uint32_t lineKey) {
  std::uint32_t v = (x ^ lineKey) & 0xFFFFu;
  v = (v * 0x2D4Bu) & 0xFFFFu;
  v ^= v >> 8;
  v = ((v + (lineKey >> 16)) * 0x9E37u) & 0xFFFFu;
  return static_cast<std::uint16_t>(v);
}

static constexpr std::uint16_t PixelMoment(std::uint32_t x, std::uint32_t y) {
  return MomentInLine(x, LineKey(y));
}

// The multipliers of MomentInLine, for the vector kernels.
constexpr std::uint16_t kMomentFirstMultiplier = 0x2D4B;
constexpr std::uint16_t kMomentSecondMultiplier = 0x9E37;

// One line of a random dissolve: each of `width` pixels of `bytesPerPixel` bytes is
// `to`'s where its moment is below `limit` (0 < limit < 2^16), else `from`'s.
struct RandomLine {
  const std::uint8_t* from;
  const std::uint8_t* to;
  std::uint8_t* out;
  std::uint32_t width;
  std::uint32_t lineKey;
  std::uint32_t limit;
};

inline void RandomLinePortable(const RandomLine& l, std::uint32_t bytesPerPixel, std::uint32_t firstPixel) {
  for (std::uint32_t x = firstPixel; x < l.width; ++x) {
    const std::uint8_t* source = MomentInLine(x, l.lineKey) < l.limit ? l.to : l.from;
    for (std::uint32_t b = 0; b < bytesPerPixel; ++b)
      l.out[x * bytesPerPixel + b] = source[x * bytesPerPixel + b];
  }
}

// The kernels of one set. The scales take multipliers and weights as the byte
// kernels do (1..99 as Multiplier, 1..1023).
struct KindKernels {
  const char* name;  // the byte kernels' set of the same width
  ScaleKernel whiteScale;
  SmoothScaleKernel smoothWhiteScale;
  void (*randomLine24)(const RandomLine& line);
  void (*randomLine32)(const RandomLine& line);
};

extern const KindKernels kPortableKindKernels;
// Built for x86 only (MOLVANE_X86_KERNELS).
extern const KindKernels kSse2KindKernels;
extern const KindKernels kAvx2KindKernels;
extern const KindKernels kAvx512KindKernels;

// The table of the set the byte kernels chose.
const KindKernels& SelectedKindKernels();

}  // namespace vector
}  // namespace molvane
