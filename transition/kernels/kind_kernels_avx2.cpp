// The AVX2 kernels of FadeThroughWhite and RandomDissolve, compiled with -mavx2
// and run only where the byte kernels' AVX2 set runs. The random dissolve's moments
// come 16 to a vector in 16-bit lanes; three-byte pixels pack their 16 masks to 16
// bytes and spread them over 48 by three byte shuffles.
#include "compose_lanes_avx2.h"
#include "kind_lanes.h"

namespace molvane {
namespace vector {
namespace {

// All ones in the 16-bit lanes of the pixels x.. x + 15 whose moment is below the
// limit (both biased by 0x8000, for a signed comparison).
__m256i SwitchedMask(std::uint32_t x, std::uint32_t lineKey, __m256i biasedLimit) {
  __m256i v = _mm256_add_epi16(_mm256_set1_epi16(static_cast<short>(x)),
                               _mm256_setr_epi16(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15));
  v = _mm256_xor_si256(v, _mm256_set1_epi16(static_cast<short>(lineKey)));
  v = _mm256_mullo_epi16(v, _mm256_set1_epi16(static_cast<short>(kMomentFirstMultiplier)));
  v = _mm256_xor_si256(v, _mm256_srli_epi16(v, 8));
  v = _mm256_add_epi16(v, _mm256_set1_epi16(static_cast<short>(lineKey >> 16)));
  v = _mm256_mullo_epi16(v, _mm256_set1_epi16(static_cast<short>(kMomentSecondMultiplier)));
  return _mm256_cmpgt_epi16(biasedLimit, _mm256_xor_si256(v, _mm256_set1_epi16(static_cast<short>(0x8000))));
}

void RandomLine24(const RandomLine& line) {
  const RandomLine l = line;  // a copy, which no store through l.out can change
  const __m256i biasedLimit = _mm256_set1_epi16(static_cast<short>(l.limit ^ 0x8000u));
  const __m128i spread[3] = {_mm_load_si128(reinterpret_cast<const __m128i*>(kThreeBytePixelOf[0])),
                             _mm_load_si128(reinterpret_cast<const __m128i*>(kThreeBytePixelOf[1])),
                             _mm_load_si128(reinterpret_cast<const __m128i*>(kThreeBytePixelOf[2]))};
  std::uint32_t x = 0;
  for (; x + 16 <= l.width; x += 16) {
    const __m256i mask = SwitchedMask(x, l.lineKey, biasedLimit);
    const __m128i pixels = _mm_packs_epi16(_mm256_castsi256_si128(mask), _mm256_extracti128_si256(mask, 1));
    for (int piece = 0; piece < 3; ++piece) {
      const std::size_t at = 3 * static_cast<std::size_t>(x) + 16 * piece;
      const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(l.from + at));
      const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(l.to + at));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(l.out + at),
                       _mm_blendv_epi8(a, b, _mm_shuffle_epi8(pixels, spread[piece])));
    }
  }
  RandomLinePortable(l, 3, x);
}

void RandomLine32(const RandomLine& line) {
  const RandomLine l = line;  // a copy, which no store through l.out can change
  const __m256i biasedLimit = _mm256_set1_epi16(static_cast<short>(l.limit ^ 0x8000u));
  std::uint32_t x = 0;
  for (; x + 16 <= l.width; x += 16) {
    const __m256i mask = SwitchedMask(x, l.lineKey, biasedLimit);
    // Each 16-bit mask widened over its pixel's 32 bits, eight pixels a vector.
    const __m256i halves[2] = {_mm256_cvtepi16_epi32(_mm256_castsi256_si128(mask)),
                               _mm256_cvtepi16_epi32(_mm256_extracti128_si256(mask, 1))};
    for (int half = 0; half < 2; ++half) {
      const std::size_t at = 4 * static_cast<std::size_t>(x) + 32 * half;
      const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(l.from + at));
      const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(l.to + at));
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(l.out + at), _mm256_blendv_epi8(a, b, halves[half]));
    }
  }
  RandomLinePortable(l, 4, x);
}

}  // namespace

const KindKernels kAvx2KindKernels = {"avx2", WhiteLaneKernels<Avx2Lanes>::WhiteScaleAll,
                                      WhiteLaneKernels<Avx2Lanes>::SmoothWhiteScaleAll, RandomLine24,
                                      RandomLine32};

}  // namespace vector
}  // namespace molvane
