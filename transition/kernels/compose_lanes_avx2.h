// The lane operations of AVX2, for files compiled with -mavx2 only (the kernels
// and the benchmark's baseline loops). In an unnamed namespace on purpose: each
// such file gets its own copy, and no copy can be shared with code built without
// AVX2.
#pragma once

#include <immintrin.h>

#include <cstddef>
#include <cstdint>

namespace molvane {
namespace vector {
namespace {

struct Avx2Lanes {
  using Vector = __m256i;
  static constexpr std::size_t kBytes = sizeof(__m256i);

  static Vector Load(const std::uint8_t* bytes) {
    return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(bytes));
  }
  static void Store(std::uint8_t* bytes, Vector value) {
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(bytes), value);
  }
  static Vector Broadcast(std::uint16_t value) { return _mm256_set1_epi16(static_cast<short>(value)); }
  static Vector MultiplyHigh(Vector a, Vector b) { return _mm256_mulhi_epu16(a, b); }
  static Vector MultiplyRound(Vector a, Vector b) { return _mm256_mulhrs_epi16(a, b); }
  static Vector EvenBytes(Vector bytes) { return _mm256_and_si256(bytes, _mm256_set1_epi16(0x00FF)); }
  static Vector OddBytes(Vector bytes) { return _mm256_srli_epi16(bytes, 8); }
  static Vector Add(Vector a, Vector b) { return _mm256_add_epi16(a, b); }
  static Vector Subtract(Vector a, Vector b) { return _mm256_sub_epi16(a, b); }
  static Vector Or(Vector a, Vector b) { return _mm256_or_si256(a, b); }
  static Vector Join(Vector even, Vector odd) { return Or(even, _mm256_slli_epi16(odd, 8)); }
  static Vector Widen(const std::uint8_t* bytes) {
    return _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes)));
  }
  static Vector LoadWords(const std::int16_t* words) {
    return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(words));
  }
  // The pack works within each 128-bit half: the quarter swap puts them in order.
  static void StoreNarrowed(std::uint8_t* bytes, Vector low, Vector high) {
    Store(bytes, _mm256_permute4x64_epi64(_mm256_packus_epi16(low, high), 0xD8));
  }
};

}  // namespace
}  // namespace vector
}  // namespace molvane
