// The SSE2 kernels of FadeThroughWhite and RandomDissolve. The random dissolve's
// moments come eight to a vector in 16-bit lanes; SSE2 has no byte shuffle, so
// three-byte pixels take the portable line.
#include "compose_lanes_sse2.h"
#include "kind_lanes.h"

namespace molvane {
namespace vector {
namespace {

// All ones in the 16-bit lanes of the pixels x.. x + 7 whose moment is below the
// limit (both biased by 0x8000, for a signed comparison).
__m128i SwitchedMask(std::uint32_t x, std::uint32_t lineKey, __m128i biasedLimit) {
  __m128i v = _mm_add_epi16(_mm_set1_epi16(static_cast<short>(x)), _mm_setr_epi16(0, 1, 2, 3, 4, 5, 6, 7));
  v = _mm_xor_si128(v, _mm_set1_epi16(static_cast<short>(lineKey)));
  v = _mm_mullo_epi16(v, _mm_set1_epi16(static_cast<short>(kMomentFirstMultiplier)));
  v = _mm_xor_si128(v, _mm_srli_epi16(v, 8));
  v = _mm_add_epi16(v, _mm_set1_epi16(static_cast<short>(lineKey >> 16)));
  v = _mm_mullo_epi16(v, _mm_set1_epi16(static_cast<short>(kMomentSecondMultiplier)));
  return _mm_cmpgt_epi16(biasedLimit, _mm_xor_si128(v, _mm_set1_epi16(static_cast<short>(0x8000))));
}

__m128i Select(__m128i mask, __m128i a, __m128i b) {
  return _mm_or_si128(_mm_and_si128(mask, b), _mm_andnot_si128(mask, a));
}

void RandomLine24(const RandomLine& line) { RandomLinePortable(line, 3, 0); }

void RandomLine32(const RandomLine& line) {
  const RandomLine l = line;  // a copy, which no store through l.out can change
  const __m128i biasedLimit = _mm_set1_epi16(static_cast<short>(l.limit ^ 0x8000u));
  std::uint32_t x = 0;
  for (; x + 8 <= l.width; x += 8) {
    const __m128i mask = SwitchedMask(x, l.lineKey, biasedLimit);
    // Each 16-bit mask over the pixel's 32 bits.
    const __m128i halves[2] = {_mm_unpacklo_epi16(mask, mask), _mm_unpackhi_epi16(mask, mask)};
    for (int half = 0; half < 2; ++half) {
      const std::size_t at = 4 * static_cast<std::size_t>(x) + 16 * half;
      const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(l.from + at));
      const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(l.to + at));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(l.out + at), Select(halves[half], a, b));
    }
  }
  RandomLinePortable(l, 4, x);
}

}  // namespace

const KindKernels kSse2KindKernels = {"sse2", WhiteLaneKernels<Sse2Lanes>::WhiteScaleAll,
                                      WhiteLaneKernels<Sse2Lanes>::SmoothWhiteScaleAll, RandomLine24,
                                      RandomLine32};

}  // namespace vector
}  // namespace molvane
