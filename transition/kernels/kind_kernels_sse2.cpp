// The SSE2 kernels of FadeThroughWhite and RandomDissolve. SSE2 has no 32-bit
// low multiply: two 32 x 32 -> 64-bit multiplies give it. Nor a byte shuffle:
// three-byte pixels take the portable line.
#include "compose_lanes_sse2.h"
#include "kind_lanes.h"

namespace molvane {
namespace vector {
namespace {

__m128i MultiplyLow32(__m128i a, __m128i b) {
  const __m128i even = _mm_mul_epu32(a, b);
  const __m128i odd = _mm_mul_epu32(_mm_srli_epi64(a, 32), _mm_srli_epi64(b, 32));
  return _mm_unpacklo_epi32(_mm_shuffle_epi32(even, _MM_SHUFFLE(0, 0, 2, 0)),
                            _mm_shuffle_epi32(odd, _MM_SHUFFLE(0, 0, 2, 0)));
}

// All ones in the lanes of pixels whose moment is below the limit (biased, for a
// signed comparison).
__m128i SwitchedMask(std::uint32_t firstKey, __m128i biasedLimit) {
  __m128i h = _mm_add_epi32(_mm_set1_epi32(static_cast<int>(firstKey)), _mm_setr_epi32(0, 1, 2, 3));
  h = _mm_xor_si128(h, _mm_srli_epi32(h, 16));
  h = MultiplyLow32(h, _mm_set1_epi32(0x7FEB352D));
  h = _mm_xor_si128(h, _mm_srli_epi32(h, 15));
  h = MultiplyLow32(h, _mm_set1_epi32(static_cast<int>(0x846CA68Bu)));
  return _mm_cmpgt_epi32(biasedLimit, _mm_xor_si128(h, _mm_set1_epi32(static_cast<int>(0x80000000u))));
}

void RandomLine24(const RandomLine& line) { RandomLinePortable(line, 3, 0); }

void RandomLine32(const RandomLine& l) {
  const __m128i biasedLimit = _mm_set1_epi32(static_cast<int>(l.limit ^ 0x80000000u));
  const std::uint32_t key = l.line << 13;
  std::uint32_t x = 0;
  for (; x + 4 <= l.width; x += 4) {
    const __m128i mask = SwitchedMask(key + x, biasedLimit);
    const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(l.from + 4 * x));
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(l.to + 4 * x));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(l.out + 4 * x),
                     _mm_or_si128(_mm_and_si128(mask, b), _mm_andnot_si128(mask, a)));
  }
  RandomLinePortable(l, 4, x);
}

}  // namespace

const KindKernels kSse2KindKernels = {"sse2", WhiteLaneKernels<Sse2Lanes>::WhiteScaleAll,
                                      WhiteLaneKernels<Sse2Lanes>::SmoothWhiteScaleAll, RandomLine24,
                                      RandomLine32};

}  // namespace vector
}  // namespace molvane
