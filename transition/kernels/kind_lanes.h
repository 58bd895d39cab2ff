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

// Three-byte pixels in blocks of three vectors of `Lanes128` 16-byte lanes (16 *
// Lanes128 pixels): byte b of lane j of vector k belongs to pixel
// (16 (Lanes128 k + j) + b) / 3, one of the six pixels from p0 = 16 (Lanes128 k + j) / 3
// on. So each lane's moments are computed in 16-bit lanes for those six pixels
// (`pixels`, the last repeated into slots 6 and 7), and a byte shuffle within the
// lane spreads their masks over its bytes (`bytes`, the low byte of the pixel's slot).
template <int Lanes128>
struct ThreeByteBlock {
  static constexpr int kPixels = 16 * Lanes128;
  alignas(64) std::int16_t pixels[3][8 * Lanes128];
  alignas(64) std::int8_t bytes[3][16 * Lanes128];
};

template <int Lanes128>
constexpr ThreeByteBlock<Lanes128> MakeThreeByteBlock() {
  ThreeByteBlock<Lanes128> block = {};
  for (int vector = 0; vector < 3; ++vector) {
    for (int lane = 0; lane < Lanes128; ++lane) {
      const int firstByte = 16 * (Lanes128 * vector + lane), firstPixel = firstByte / 3;
      for (int slot = 0; slot < 8; ++slot) {
        block.pixels[vector][8 * lane + slot] = static_cast<std::int16_t>(firstPixel + (slot < 6 ? slot : 5));
      }
      for (int b = 0; b < 16; ++b) {
        block.bytes[vector][16 * lane + b] = static_cast<std::int8_t>(2 * ((firstByte + b) / 3 - firstPixel));
      }
    }
  }
  return block;
}

}  // namespace vector
}  // namespace molvane
