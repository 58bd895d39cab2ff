// The lane operations of AVX-512 F and BW on 64-byte vectors, for files compiled
// with -mavx512f -mavx512bw only (the kernels and the benchmark's baseline loops).
// In an unnamed namespace on purpose, as the AVX2 lanes: no copy can be shared
// with code built without AVX-512.
#pragma once

#include <immintrin.h>

#include <cstddef>
#include <cstdint>

namespace molvane {
namespace vector {
namespace {

struct Avx512Lanes {
  using Vector = __m512i;
  static constexpr std::size_t kBytes = sizeof(__m512i);

  static Vector Load(const std::uint8_t* bytes) { return _mm512_loadu_si512(bytes); }
  static void Store(std::uint8_t* bytes, Vector value) { _mm512_storeu_si512(bytes, value); }
  static Vector Broadcast(std::uint16_t value) { return _mm512_set1_epi16(static_cast<short>(value)); }
  static Vector MultiplyHigh(Vector a, Vector b) { return _mm512_mulhi_epu16(a, b); }
  static Vector MultiplyRound(Vector a, Vector b) { return _mm512_mulhrs_epi16(a, b); }
  static Vector EvenBytes(Vector bytes) { return _mm512_and_si512(bytes, _mm512_set1_epi16(0x00FF)); }
  static Vector OddBytes(Vector bytes) { return _mm512_srli_epi16(bytes, 8); }
  static Vector Add(Vector a, Vector b) { return _mm512_add_epi16(a, b); }
  static Vector Subtract(Vector a, Vector b) { return _mm512_sub_epi16(a, b); }
  static Vector Or(Vector a, Vector b) { return _mm512_or_si512(a, b); }
  static Vector Join(Vector even, Vector odd) { return Or(even, _mm512_slli_epi16(odd, 8)); }
};

}  // namespace
}  // namespace vector
}  // namespace molvane
