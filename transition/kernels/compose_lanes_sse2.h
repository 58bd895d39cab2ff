// The lane operations of SSE2, the floor of every x86 build, for the kernels and
// the benchmark's baseline loops. In an unnamed namespace like the AVX2 lanes:
// each file that includes it gets its own copy.
#pragma once

#include <emmintrin.h>

#include <cstddef>
#include <cstdint>

namespace molvane {
namespace vector {
namespace {

struct Sse2Lanes {
  using Vector = __m128i;
  static constexpr std::size_t kBytes = sizeof(__m128i);

  static Vector Load(const std::uint8_t* bytes) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes));
  }
  static void Store(std::uint8_t* bytes, Vector value) {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(bytes), value);
  }
  static Vector Broadcast(std::uint16_t value) { return _mm_set1_epi16(static_cast<short>(value)); }
  static Vector MultiplyHigh(Vector a, Vector b) { return _mm_mulhi_epu16(a, b); }
  static Vector EvenBytes(Vector bytes) { return _mm_and_si128(bytes, _mm_set1_epi16(0x00FF)); }
  static Vector OddBytes(Vector bytes) { return _mm_srli_epi16(bytes, 8); }
  static Vector Add(Vector a, Vector b) { return _mm_add_epi16(a, b); }
  static Vector Or(Vector a, Vector b) { return _mm_or_si128(a, b); }
  static Vector Join(Vector even, Vector odd) { return Or(even, _mm_slli_epi16(odd, 8)); }
};

}  // namespace
}  // namespace vector
}  // namespace molvane
