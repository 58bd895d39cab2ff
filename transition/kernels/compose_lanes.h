// The byte loops of the vector kernels, written once over the lane operations of
// an instruction set. Each set's translation unit defines its operations in an
// unnamed namespace and instantiates these loops with them, so every
// instantiation is compiled for its own instruction set and stays in its unit.
//
// Lanes are 16 bits wide and hold two bytes: the even byte is masked out, the
// odd one shifted down, each is multiplied high on its own, and the two are put
// back. Loads and stores are unaligned: buffers come from anywhere.
#pragma once

#include <cstddef>
#include <cstdint>

#include "compose_vector.h"

namespace molvane {
namespace vector {

// Lanes provides: Vector, kBytes, Load, Store, Broadcast (16-bit), MultiplyHigh
// (unsigned 16-bit), MultiplyRound (signed 16-bit x * y, plus 2^14, shifted right
// by 15: exact for |x| <= 255 and 0 <= y < 2^15), EvenBytes, OddBytes (each byte in
// a 16-bit lane), Add, Subtract (16-bit) and Join (even and odd bytes back into
// one vector); and for weights per byte Widen (half a vector's bytes, in order,
// each in a 16-bit lane), LoadWords (a vector of 16-bit multipliers) and
// StoreNarrowed (two widened vectors back into the bytes of one, in order).
template <typename Lanes>
struct LaneKernels {
  using Vector = typename Lanes::Vector;
  static constexpr std::size_t kBytes = Lanes::kBytes;

  static Vector Scale(Vector bytes, Vector multiplier) {
    return Lanes::Join(Lanes::MultiplyHigh(Lanes::EvenBytes(bytes), multiplier),
                       Lanes::MultiplyHigh(Lanes::OddBytes(bytes), multiplier));
  }

  // Each sum is at most 255, so it stays within its lane's low byte.
  static Vector Blend(Vector to, Vector from, Vector toMultiplier, Vector fromMultiplier) {
    const Vector even = Lanes::Add(Lanes::MultiplyHigh(Lanes::EvenBytes(to), toMultiplier),
                                   Lanes::MultiplyHigh(Lanes::EvenBytes(from), fromMultiplier));
    const Vector odd = Lanes::Add(Lanes::MultiplyHigh(Lanes::OddBytes(to), toMultiplier),
                                  Lanes::MultiplyHigh(Lanes::OddBytes(from), fromMultiplier));
    return Lanes::Join(even, odd);
  }

  // round(bytes * weight / 1024) with multiplier = 32 * weight: (32 w v + 2^14) >> 15
  // is (w v + 512) >> 10.
  static Vector SmoothScale(Vector bytes, Vector multiplier) {
    return Lanes::Join(Lanes::MultiplyRound(Lanes::EvenBytes(bytes), multiplier),
                       Lanes::MultiplyRound(Lanes::OddBytes(bytes), multiplier));
  }

  // from + round((to - from) * weight / 1024): the difference is signed, the sum
  // lies between from and to, so it stays within its lane's low byte.
  static Vector SmoothBlend(Vector to, Vector from, Vector multiplier) {
    const Vector evenFrom = Lanes::EvenBytes(from), oddFrom = Lanes::OddBytes(from);
    const Vector even = Lanes::Add(
        evenFrom, Lanes::MultiplyRound(Lanes::Subtract(Lanes::EvenBytes(to), evenFrom), multiplier));
    const Vector odd =
        Lanes::Add(oddFrom, Lanes::MultiplyRound(Lanes::Subtract(Lanes::OddBytes(to), oddFrom), multiplier));
    return Lanes::Join(even, odd);
  }

  // One vector per step, then single bytes. Not unrolled: 32-bit x86 has only
  // eight vector registers, and a second vector in flight there spills to the
  // stack; out-of-order cores overlap the steps anyway.
  static void ScaleAll(const std::uint8_t* in, std::uint8_t* out, std::size_t length,
                       std::uint16_t multiplier) {
    const Vector multipliers = Lanes::Broadcast(multiplier);
    std::size_t i = 0;
    for (; i + kBytes <= length; i += kBytes) Lanes::Store(out + i, Scale(Lanes::Load(in + i), multipliers));
    for (; i < length; ++i) out[i] = MultiplyHigh(in[i], multiplier);
  }

  static void BlendAll(const std::uint8_t* to, const std::uint8_t* from, std::uint8_t* out,
                       std::size_t length, std::uint16_t toMultiplier, std::uint16_t fromMultiplier) {
    const Vector toMultipliers = Lanes::Broadcast(toMultiplier);
    const Vector fromMultipliers = Lanes::Broadcast(fromMultiplier);
    std::size_t i = 0;
    for (; i + kBytes <= length; i += kBytes) {
      Lanes::Store(out + i,
                   Blend(Lanes::Load(to + i), Lanes::Load(from + i), toMultipliers, fromMultipliers));
    }
    for (; i < length; ++i) {
      out[i] = static_cast<std::uint8_t>(MultiplyHigh(to[i], toMultiplier) +
                                         MultiplyHigh(from[i], fromMultiplier));
    }
  }

  static void SmoothScaleAll(const std::uint8_t* in, std::uint8_t* out, std::size_t length,
                             std::uint16_t weight) {
    const Vector multipliers = Lanes::Broadcast(static_cast<std::uint16_t>(32 * weight));
    std::size_t i = 0;
    for (; i + kBytes <= length; i += kBytes) {
      Lanes::Store(out + i, SmoothScale(Lanes::Load(in + i), multipliers));
    }
    for (; i < length; ++i) out[i] = SmoothScaleByte(in[i], weight);
  }

  static void SmoothBlendAll(const std::uint8_t* to, const std::uint8_t* from, std::uint8_t* out,
                             std::size_t length, std::uint16_t weight) {
    const Vector multipliers = Lanes::Broadcast(static_cast<std::uint16_t>(32 * weight));
    std::size_t i = 0;
    for (; i + kBytes <= length; i += kBytes) {
      Lanes::Store(out + i, SmoothBlend(Lanes::Load(to + i), Lanes::Load(from + i), multipliers));
    }
    for (; i < length; ++i) out[i] = SmoothBlendByte(from[i], to[i], weight);
  }

  // A weight per byte: each half of a vector's bytes widened to 16-bit lanes in
  // their order, so the lanes meet the multipliers as they lie in memory.
  static Vector SmoothBlendWidened(const std::uint8_t* to, const std::uint8_t* from,
                                   const std::int16_t* multipliers) {
    const Vector widenedFrom = Lanes::Widen(from);
    return Lanes::Add(widenedFrom, Lanes::MultiplyRound(Lanes::Subtract(Lanes::Widen(to), widenedFrom),
                                                        Lanes::LoadWords(multipliers)));
  }

  static void SmoothBlendWeightsAll(const std::uint8_t* to, const std::uint8_t* from, std::uint8_t* out,
                                    std::size_t length, const std::int16_t* multipliers) {
    constexpr std::size_t kHalf = kBytes / 2;
    const auto blendAt = [&](std::size_t i) {
      Lanes::StoreNarrowed(out + i, SmoothBlendWidened(to + i, from + i, multipliers + i),
                           SmoothBlendWidened(to + i + kHalf, from + i + kHalf, multipliers + i + kHalf));
    };
    if (length < kBytes) {
      for (std::size_t i = 0; i < length; ++i)
        out[i] = SmoothBlendByte(from[i], to[i], WeightOfMultiplier(multipliers[i]));
      return;
    }
    // A band is a short span of a row: its last bytes are one more vector, ending
    // at the end and overlapping the one before (out does not overlap the inputs,
    // so those bytes come out the same twice).
    std::size_t i = 0;
    for (; i + kBytes <= length; i += kBytes) blendAt(i);
    if (i < length) blendAt(length - kBytes);
  }
};

}  // namespace vector
}  // namespace molvane
