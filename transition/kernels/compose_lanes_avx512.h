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
  static Vector Widen(const std::uint8_t* bytes) {
    return _mm512_cvtepu8_epi16(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(bytes)));
  }
  static Vector LoadWords(const std::int16_t* words) { return _mm512_loadu_si512(words); }
  // The pack works within each 128-bit quarter: a permutation of its eight-byte
  // pieces puts them in order. (The masked form, with every lane kept: the plain
  // one starts from an undefined vector, which GCC 12 warns of.)
  static void StoreNarrowed(std::uint8_t* bytes, Vector low, Vector high) {
    Store(bytes, _mm512_maskz_permutexvar_epi64(0xFF, _mm512_setr_epi64(0, 2, 4, 6, 1, 3, 5, 7),
                                                _mm512_packus_epi16(low, high)));
  }
};

}  // namespace
}  // namespace vector
}  // namespace molvane
