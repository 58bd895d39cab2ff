// The AVX-512 kernels of FadeThroughWhite and RandomDissolve, compiled with
// -mavx512f -mavx512bw and run only where the byte kernels' AVX-512 set runs.
// Four-byte pixels blend under the comparison's mask; three-byte pixels pack the
// masks of 16 pixels to 16 bytes and spread them as the AVX2 kernels do.
#include "compose_lanes_avx512.h"
#include "kind_lanes.h"

namespace molvane {
namespace vector {
namespace {

constexpr __mmask16 kAllLanes = 0xFFFF;

// The zero-masked forms of the shift and the narrowing, with every lane kept: GCC
// takes the unmasked ones' undefined filler for an uninitialised value.
__m512i ShiftRight(__m512i lanes, unsigned bits) { return _mm512_maskz_srli_epi32(kAllLanes, lanes, bits); }

__mmask16 SwitchedMask(std::uint32_t firstKey, __m512i limit) {
  __m512i h = _mm512_add_epi32(_mm512_set1_epi32(static_cast<int>(firstKey)),
                               _mm512_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15));
  h = _mm512_xor_si512(h, ShiftRight(h, 16));
  h = _mm512_mullo_epi32(h, _mm512_set1_epi32(0x7FEB352D));
  h = _mm512_xor_si512(h, ShiftRight(h, 15));
  h = _mm512_mullo_epi32(h, _mm512_set1_epi32(static_cast<int>(0x846CA68Bu)));
  return _mm512_cmplt_epu32_mask(h, limit);
}

void RandomLine24(const RandomLine& l) {
  const __m512i limit = _mm512_set1_epi32(static_cast<int>(l.limit));
  const __m128i spread[3] = {_mm_load_si128(reinterpret_cast<const __m128i*>(kThreeBytePixelOf[0])),
                             _mm_load_si128(reinterpret_cast<const __m128i*>(kThreeBytePixelOf[1])),
                             _mm_load_si128(reinterpret_cast<const __m128i*>(kThreeBytePixelOf[2]))};
  const std::uint32_t key = l.line << 13;
  std::uint32_t x = 0;
  for (; x + 16 <= l.width; x += 16) {
    const __m128i pixels = _mm512_maskz_cvtepi32_epi8(
        kAllLanes, _mm512_maskz_mov_epi32(SwitchedMask(key + x, limit), _mm512_set1_epi32(-1)));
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
  const __m512i limit = _mm512_set1_epi32(static_cast<int>(l.limit));
  const std::uint32_t key = l.line << 13;
  std::uint32_t x = 0;
  for (; x + 16 <= l.width; x += 16) {
    const __m512i a = _mm512_loadu_si512(l.from + 4 * x);
    const __m512i b = _mm512_loadu_si512(l.to + 4 * x);
    _mm512_storeu_si512(l.out + 4 * x, _mm512_mask_blend_epi32(SwitchedMask(key + x, limit), a, b));
  }
  RandomLinePortable(l, 4, x);
}

}  // namespace

const KindKernels kAvx512KindKernels = {"avx512", WhiteLaneKernels<Avx512Lanes>::WhiteScaleAll,
                                        WhiteLaneKernels<Avx512Lanes>::SmoothWhiteScaleAll, RandomLine24,
                                        RandomLine32};

}  // namespace vector
}  // namespace molvane
