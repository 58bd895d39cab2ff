// The FadeThroughWhite loops of kind_kernels.h over the lane operations of an
// instruction set (compose_lanes_*.h), instantiated by each set's translation
// unit as compose_lanes.h is. Each byte is turned toward black as its mirror
// 255 - v, scaled as the black fade scales, and turned back: all in 16-bit lanes,
// where 255 - v never leaves the lane's low byte.
#pragma once

#include <cstddef>
#include <cstdint>

#include "kind_kernels.h"

namespace molvane {
namespace vector {

template <typename Lanes>
struct WhiteLaneKernels {
  using Vector = typename Lanes::Vector;
  static constexpr std::size_t kBytes = Lanes::kBytes;

  template <typename Scale>
  static Vector Mirrored(Vector bytes, Vector white, Scale scale) {
    const Vector even = Lanes::Subtract(white, scale(Lanes::Subtract(white, Lanes::EvenBytes(bytes))));
    const Vector odd = Lanes::Subtract(white, scale(Lanes::Subtract(white, Lanes::OddBytes(bytes))));
    return Lanes::Join(even, odd);
  }

  static void WhiteScaleAll(const std::uint8_t* in, std::uint8_t* out, std::size_t length,
                            std::uint16_t multiplier) {
    const Vector multipliers = Lanes::Broadcast(multiplier), white = Lanes::Broadcast(255);
    const auto scale = [multipliers](Vector lanes) { return Lanes::MultiplyHigh(lanes, multipliers); };
    std::size_t i = 0;
    for (; i + kBytes <= length; i += kBytes)
      Lanes::Store(out + i, Mirrored(Lanes::Load(in + i), white, scale));
    for (; i < length; ++i) out[i] = WhiteScaleByte(in[i], multiplier);
  }

  static void SmoothWhiteScaleAll(const std::uint8_t* in, std::uint8_t* out, std::size_t length,
                                  std::uint16_t weight) {
    const Vector multipliers = Lanes::Broadcast(static_cast<std::uint16_t>(32 * weight)),
                 white = Lanes::Broadcast(255);
    const auto scale = [multipliers](Vector lanes) { return Lanes::MultiplyRound(lanes, multipliers); };
    std::size_t i = 0;
    for (; i + kBytes <= length; i += kBytes)
      Lanes::Store(out + i, Mirrored(Lanes::Load(in + i), white, scale));
    for (; i < length; ++i) out[i] = SmoothWhiteScaleByte(in[i], weight);
  }
};

// Where each byte of 16 three-byte pixels finds its pixel among 16 pixel masks:
// the three 16-byte pieces of 48 bytes, for a byte shuffle.
alignas(16) static constexpr std::int8_t kThreeBytePixelOf[3][16] = {
    {0, 0, 0, 1, 1, 1, 2, 2, 2, 3, 3, 3, 4, 4, 4, 5},
    {5, 5, 6, 6, 6, 7, 7, 7, 8, 8, 8, 9, 9, 9, 10, 10},
    {10, 11, 11, 11, 12, 12, 12, 13, 13, 13, 14, 14, 14, 15, 15, 15},
};

}  // namespace vector
}  // namespace molvane
