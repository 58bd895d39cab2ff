// The AVX-512 kernels of FadeThroughWhite and RandomDissolve, compiled with
// -mavx512f -mavx512bw and run only where the byte kernels' AVX-512 set runs.
// Four-byte pixels blend under the comparison's mask; three-byte pixels spread
// the masks of 64 pixels over their 192 bytes.
#include <algorithm>

#include "compose_lanes_avx512.h"
#include "kind_lanes.h"

namespace molvane {
namespace vector {
namespace {

constexpr __mmask16 kAllLanes = 0xFFFF;
constexpr __mmask32 kAllWords = 0xFFFFFFFF;

struct LaneIndices {
  alignas(64) std::int16_t values[32];
};
constexpr LaneIndices MakeLaneIndices() {
  LaneIndices indices = {};
  for (int lane = 0; lane < 32; ++lane) indices.values[lane] = static_cast<std::int16_t>(lane);
  return indices;
}
constexpr LaneIndices kLaneIndexTable = MakeLaneIndices();
const std::int16_t* const kLaneIndices = kLaneIndexTable.values;

// The zero-masked forms of the shift and the lane moves, with every lane kept: GCC
// takes the unmasked ones' undefined filler for an uninitialised value.
__m512i ShiftRight(__m512i lanes, unsigned bits) { return _mm512_maskz_srli_epi16(kAllWords, lanes, bits); }

// The bits of the pixels x.. x + 31 whose moment is below the limit.
__mmask32 SwitchedMask(std::uint32_t x, std::uint32_t lineKey, __m512i limit) {
  __m512i v = _mm512_add_epi16(_mm512_set1_epi16(static_cast<short>(x)), _mm512_load_si512(kLaneIndices));
  v = _mm512_xor_si512(v, _mm512_set1_epi16(static_cast<short>(lineKey)));
  v = _mm512_mullo_epi16(v, _mm512_set1_epi16(static_cast<short>(kMomentFirstMultiplier)));
  v = _mm512_xor_si512(v, ShiftRight(v, 8));
  v = _mm512_add_epi16(v, _mm512_set1_epi16(static_cast<short>(lineKey >> 16)));
  v = _mm512_mullo_epi16(v, _mm512_set1_epi16(static_cast<short>(kMomentSecondMultiplier)));
  return _mm512_cmplt_epu16_mask(v, limit);
}

// Three-byte pixels 64 at a time, 192 bytes in three vectors: the masks of the 64
// pixels as a byte each, then for each vector the four dwords each of its 16-byte
// lanes needs moved into it, and a byte shuffle within the lane. Byte b of vector k
// belongs to pixel (64k + b) / 3; its lane's first pixel p0 starts dword p0 / 4.
struct ThreeByteSpread {
  alignas(64) std::int32_t dwords[3][16];
  alignas(64) std::int8_t bytes[3][64];
};

constexpr ThreeByteSpread MakeThreeByteSpread() {
  ThreeByteSpread spread = {};
  for (int vector = 0; vector < 3; ++vector) {
    for (int lane = 0; lane < 4; ++lane) {
      const int firstDword = (64 * vector + 16 * lane) / 3 / 4;
      for (int d = 0; d < 4; ++d) spread.dwords[vector][4 * lane + d] = std::min(firstDword + d, 15);
      for (int b = 0; b < 16; ++b) {
        const int pixel = (64 * vector + 16 * lane + b) / 3;
        spread.bytes[vector][16 * lane + b] = static_cast<std::int8_t>(pixel - 4 * firstDword);
      }
    }
  }
  return spread;
}

constexpr ThreeByteSpread kThreeByteSpread = MakeThreeByteSpread();

void RandomLine24(const RandomLine& line) {
  const RandomLine l = line;  // a copy, which no store through l.out can change
  const __m512i limit = _mm512_set1_epi16(static_cast<short>(l.limit));
  std::uint32_t x = 0;
  for (; x + 64 <= l.width; x += 64) {
    const std::uint64_t switched = static_cast<std::uint64_t>(SwitchedMask(x, l.lineKey, limit)) |
                                   static_cast<std::uint64_t>(SwitchedMask(x + 32, l.lineKey, limit)) << 32;
    const __m512i pixels = _mm512_movm_epi8(switched);
    for (int piece = 0; piece < 3; ++piece) {
      const std::size_t at = 3 * static_cast<std::size_t>(x) + 64 * piece;
      const __m512i moved = _mm512_maskz_permutexvar_epi32(
          kAllLanes, _mm512_load_si512(kThreeByteSpread.dwords[piece]), pixels);
      const __mmask64 mask =
          _mm512_movepi8_mask(_mm512_shuffle_epi8(moved, _mm512_load_si512(kThreeByteSpread.bytes[piece])));
      _mm512_storeu_si512(l.out + at, _mm512_mask_blend_epi8(mask, _mm512_loadu_si512(l.from + at),
                                                             _mm512_loadu_si512(l.to + at)));
    }
  }
  RandomLinePortable(l, 3, x);
}

void RandomLine32(const RandomLine& line) {
  const RandomLine l = line;  // a copy, which no store through l.out can change
  const __m512i limit = _mm512_set1_epi16(static_cast<short>(l.limit));
  std::uint32_t x = 0;
  for (; x + 32 <= l.width; x += 32) {
    const __mmask32 switched = SwitchedMask(x, l.lineKey, limit);
    for (int half = 0; half < 2; ++half) {
      const std::size_t at = 4 * static_cast<std::size_t>(x) + 64 * half;
      const auto mask = static_cast<__mmask16>(switched >> (16 * half));
      _mm512_storeu_si512(l.out + at, _mm512_mask_blend_epi32(mask, _mm512_loadu_si512(l.from + at),
                                                              _mm512_loadu_si512(l.to + at)));
    }
  }
  RandomLinePortable(l, 4, x);
}

}  // namespace

const KindKernels kAvx512KindKernels = {"avx512", WhiteLaneKernels<Avx512Lanes>::WhiteScaleAll,
                                        WhiteLaneKernels<Avx512Lanes>::SmoothWhiteScaleAll, RandomLine24,
                                        RandomLine32};

}  // namespace vector
}  // namespace molvane
