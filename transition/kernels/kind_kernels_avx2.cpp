// The AVX2 kernels of FadeThroughWhite and RandomDissolve, compiled with -mavx2
// and run only where the byte kernels' AVX2 set runs. Three-byte pixels: the
// masks of 16 pixels packed to 16 bytes, spread over 48 by three byte shuffles.
#include "compose_lanes_avx2.h"
#include "kind_lanes.h"

namespace molvane {
namespace vector {
namespace {

__m256i SwitchedMask(std::uint32_t firstKey, __m256i biasedLimit) {
  __m256i h = _mm256_add_epi32(_mm256_set1_epi32(static_cast<int>(firstKey)),
                               _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7));
  h = _mm256_xor_si256(h, _mm256_srli_epi32(h, 16));
  h = _mm256_mullo_epi32(h, _mm256_set1_epi32(0x7FEB352D));
  h = _mm256_xor_si256(h, _mm256_srli_epi32(h, 15));
  h = _mm256_mullo_epi32(h, _mm256_set1_epi32(static_cast<int>(0x846CA68Bu)));
  return _mm256_cmpgt_epi32(biasedLimit,
                            _mm256_xor_si256(h, _mm256_set1_epi32(static_cast<int>(0x80000000u))));
}

void RandomLine24(const RandomLine& l) {
  const __m256i biasedLimit = _mm256_set1_epi32(static_cast<int>(l.limit ^ 0x80000000u));
  const __m128i spread[3] = {_mm_load_si128(reinterpret_cast<const __m128i*>(kThreeBytePixelOf[0])),
                             _mm_load_si128(reinterpret_cast<const __m128i*>(kThreeBytePixelOf[1])),
                             _mm_load_si128(reinterpret_cast<const __m128i*>(kThreeBytePixelOf[2]))};
  const std::uint32_t key = l.line << 13;
  std::uint32_t x = 0;
  for (; x + 16 <= l.width; x += 16) {
    // 16-bit lanes, in-lane, put back in order, then bytes: a byte a pixel.
    const __m256i words = _mm256_permute4x64_epi64(
        _mm256_packs_epi32(SwitchedMask(key + x, biasedLimit), SwitchedMask(key + x + 8, biasedLimit)),
        _MM_SHUFFLE(3, 1, 2, 0));
    const __m128i pixels = _mm_packs_epi16(_mm256_castsi256_si128(words), _mm256_extracti128_si256(words, 1));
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

void RandomLine32(const RandomLine& l) {
  const __m256i biasedLimit = _mm256_set1_epi32(static_cast<int>(l.limit ^ 0x80000000u));
  const std::uint32_t key = l.line << 13;
  std::uint32_t x = 0;
  for (; x + 8 <= l.width; x += 8) {
    const __m256i mask = SwitchedMask(key + x, biasedLimit);
    const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(l.from + 4 * x));
    const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(l.to + 4 * x));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(l.out + 4 * x), _mm256_blendv_epi8(a, b, mask));
  }
  RandomLinePortable(l, 4, x);
}

}  // namespace

const KindKernels kAvx2KindKernels = {"avx2", WhiteLaneKernels<Avx2Lanes>::WhiteScaleAll,
                                      WhiteLaneKernels<Avx2Lanes>::SmoothWhiteScaleAll, RandomLine24,
                                      RandomLine32};

}  // namespace vector
}  // namespace molvane
