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
  // SSE2 has no rounding multiply: the product of 2a and b gives its high half,
  // and bit 15 of its low half is the bit the rounding adds.
  static Vector MultiplyRound(Vector a, Vector b) {
    const Vector doubled = _mm_add_epi16(a, a);
    return _mm_add_epi16(_mm_mulhi_epi16(doubled, b), _mm_srli_epi16(_mm_mullo_epi16(doubled, b), 15));
  }
  static Vector EvenBytes(Vector bytes) { return _mm_and_si128(bytes, _mm_set1_epi16(0x00FF)); }
  static Vector OddBytes(Vector bytes) { return _mm_srli_epi16(bytes, 8); }
  static Vector Add(Vector a, Vector b) { return _mm_add_epi16(a, b); }
  static Vector Subtract(Vector a, Vector b) { return _mm_sub_epi16(a, b); }
  static Vector Or(Vector a, Vector b) { return _mm_or_si128(a, b); }
  static Vector Join(Vector even, Vector odd) { return Or(even, _mm_slli_epi16(odd, 8)); }
  static Vector Widen(const std::uint8_t* bytes) {
    return _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(bytes)), _mm_setzero_si128());
  }
  static Vector LoadWords(const std::int16_t* words) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(words));
  }
  static void StoreNarrowed(std::uint8_t* bytes, Vector low, Vector high) {
    Store(bytes, _mm_packus_epi16(low, high));
  }
};

}  // namespace
}  // namespace vector
}  // namespace molvane
