// The AVX2 kernels of FadeThroughWhite and RandomDissolve, compiled with -mavx2
// and run only where the byte kernels' AVX2 set runs. The random dissolve's moments
// come 16 to a vector in 16-bit lanes; three-byte pixels 32 at a time, each 16-byte
// lane of their three vectors with the moments of its own six pixels.
#include "compose_lanes_avx2.h"
#include "kind_lanes.h"

namespace molvane {
namespace vector {
namespace {

constexpr ThreeByteBlock<2> kBlock = MakeThreeByteBlock<2>();

// The line's key in the two halves MomentInLine reads.
struct LineKeys {
  __m256i low, high;
};

__m256i Moments(__m256i columns, const LineKeys& keys) {
  __m256i v = _mm256_xor_si256(columns, keys.low);
  v = _mm256_mullo_epi16(v, _mm256_set1_epi16(static_cast<short>(kMomentFirstMultiplier)));
  v = _mm256_xor_si256(v, _mm256_srli_epi16(v, 8));
  v = _mm256_add_epi16(v, keys.high);
  return _mm256_mullo_epi16(v, _mm256_set1_epi16(static_cast<short>(kMomentSecondMultiplier)));
}

// All ones in the 16-bit lanes whose moment is below the limit (both biased by
// 0x8000, for a signed comparison).
__m256i Switched(__m256i moments, __m256i biasedLimit) {
  return _mm256_cmpgt_epi16(biasedLimit,
                            _mm256_xor_si256(moments, _mm256_set1_epi16(static_cast<short>(0x8000))));
}

struct LineSetup {
  LineKeys keys;
  __m256i biasedLimit;
};

LineSetup SetUp(const RandomLine& l) {
  return {{_mm256_set1_epi16(static_cast<short>(l.lineKey)),
           _mm256_set1_epi16(static_cast<short>(l.lineKey >> 16))},
          _mm256_set1_epi16(static_cast<short>(l.limit ^ 0x8000u))};
}

void RandomLine24(const RandomLine& line) {
  const RandomLine l = line;  // a copy, which no store through l.out can change
  const LineSetup setup = SetUp(l);
  const __m256i step = _mm256_set1_epi16(ThreeByteBlock<2>::kPixels);
  __m256i blockStart = _mm256_setzero_si256();
  std::uint32_t x = 0;
  for (; x + ThreeByteBlock<2>::kPixels <= l.width; x += ThreeByteBlock<2>::kPixels) {
    for (int piece = 0; piece < 3; ++piece) {
      const __m256i columns = _mm256_add_epi16(
          blockStart, _mm256_load_si256(reinterpret_cast<const __m256i*>(kBlock.pixels[piece])));
      const __m256i mask =
          _mm256_shuffle_epi8(Switched(Moments(columns, setup.keys), setup.biasedLimit),
                              _mm256_load_si256(reinterpret_cast<const __m256i*>(kBlock.bytes[piece])));
      const std::size_t at = 3 * static_cast<std::size_t>(x) + 32 * piece;
      const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(l.from + at));
      const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(l.to + at));
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(l.out + at), _mm256_blendv_epi8(a, b, mask));
    }
    blockStart = _mm256_add_epi16(blockStart, step);
  }
  RandomLinePortable(l, 3, x);
}

void RandomLine32(const RandomLine& line) {
  const RandomLine l = line;  // a copy, which no store through l.out can change
  const LineSetup setup = SetUp(l);
  const __m256i step = _mm256_set1_epi16(16);
  __m256i columns = _mm256_setr_epi16(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
  std::uint32_t x = 0;
  for (; x + 16 <= l.width; x += 16) {
    const __m256i mask = Switched(Moments(columns, setup.keys), setup.biasedLimit);
    // Each 16-bit mask widened over its pixel's 32 bits, eight pixels a vector.
    const __m256i halves[2] = {_mm256_cvtepi16_epi32(_mm256_castsi256_si128(mask)),
                               _mm256_cvtepi16_epi32(_mm256_extracti128_si256(mask, 1))};
    for (int half = 0; half < 2; ++half) {
      const std::size_t at = 4 * static_cast<std::size_t>(x) + 32 * half;
      const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(l.from + at));
      const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(l.to + at));
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(l.out + at), _mm256_blendv_epi8(a, b, halves[half]));
    }
    columns = _mm256_add_epi16(columns, step);
  }
  RandomLinePortable(l, 4, x);
}

}  // namespace

const KindKernels kAvx2KindKernels = {"avx2", WhiteLaneKernels<Avx2Lanes>::WhiteScaleAll,
                                      WhiteLaneKernels<Avx2Lanes>::SmoothWhiteScaleAll, RandomLine24,
                                      RandomLine32};

}  // namespace vector
}  // namespace molvane
