// The AVX-512 kernels of FadeThroughWhite and RandomDissolve, compiled with
// -mavx512f -mavx512bw and run only where the byte kernels' AVX-512 set runs. The
// random dissolve's moments come 32 to a vector in 16-bit lanes: four-byte pixels
// blend under the comparison's mask, three-byte pixels 64 at a time with each
// 16-byte lane of their three vectors given the moments of its own six pixels.
#include "compose_lanes_avx512.h"
#include "kind_lanes.h"

namespace molvane {
namespace vector {
namespace {

constexpr __mmask32 kAllWords = 0xFFFFFFFF;
constexpr ThreeByteBlock<4> kBlock = MakeThreeByteBlock<4>();

struct ColumnOffsets {
  alignas(64) std::int16_t values[32];
};
constexpr ColumnOffsets MakeColumnOffsets() {
  ColumnOffsets offsets = {};
  for (int lane = 0; lane < 32; ++lane) offsets.values[lane] = static_cast<std::int16_t>(lane);
  return offsets;
}
constexpr ColumnOffsets kColumnOffsets = MakeColumnOffsets();

// The zero-masked shift, with every lane kept: GCC takes the unmasked one's
// undefined filler for an uninitialised value.
__m512i ShiftRight(__m512i lanes, unsigned bits) { return _mm512_maskz_srli_epi16(kAllWords, lanes, bits); }

// The line's key in the two halves MomentInLine reads, and the limit.
struct LineSetup {
  __m512i low, high, limit;
};

LineSetup SetUp(const RandomLine& l) {
  return {_mm512_set1_epi16(static_cast<short>(l.lineKey)),
          _mm512_set1_epi16(static_cast<short>(l.lineKey >> 16)),
          _mm512_set1_epi16(static_cast<short>(l.limit))};
}

// The bits of the lanes whose column's moment is below the limit.
__mmask32 Switched(__m512i columns, const LineSetup& setup) {
  __m512i v = _mm512_xor_si512(columns, setup.low);
  v = _mm512_mullo_epi16(v, _mm512_set1_epi16(static_cast<short>(kMomentFirstMultiplier)));
  v = _mm512_xor_si512(v, ShiftRight(v, 8));
  v = _mm512_add_epi16(v, setup.high);
  v = _mm512_mullo_epi16(v, _mm512_set1_epi16(static_cast<short>(kMomentSecondMultiplier)));
  return _mm512_cmplt_epu16_mask(v, setup.limit);
}

void RandomLine24(const RandomLine& line) {
  const RandomLine l = line;  // a copy, which no store through l.out can change
  const LineSetup setup = SetUp(l);
  const __m512i step = _mm512_set1_epi16(ThreeByteBlock<4>::kPixels);
  __m512i blockStart = _mm512_setzero_si512();
  std::uint32_t x = 0;
  for (; x + ThreeByteBlock<4>::kPixels <= l.width; x += ThreeByteBlock<4>::kPixels) {
    for (int piece = 0; piece < 3; ++piece) {
      const __m512i columns = _mm512_add_epi16(blockStart, _mm512_load_si512(kBlock.pixels[piece]));
      const __m512i words = _mm512_movm_epi16(Switched(columns, setup));
      const __mmask64 mask =
          _mm512_movepi8_mask(_mm512_shuffle_epi8(words, _mm512_load_si512(kBlock.bytes[piece])));
      const std::size_t at = 3 * static_cast<std::size_t>(x) + 64 * piece;
      _mm512_storeu_si512(l.out + at, _mm512_mask_blend_epi8(mask, _mm512_loadu_si512(l.from + at),
                                                             _mm512_loadu_si512(l.to + at)));
    }
    blockStart = _mm512_add_epi16(blockStart, step);
  }
  RandomLinePortable(l, 3, x);
}

void RandomLine32(const RandomLine& line) {
  const RandomLine l = line;  // a copy, which no store through l.out can change
  const LineSetup setup = SetUp(l);
  const __m512i step = _mm512_set1_epi16(32);
  __m512i columns = _mm512_load_si512(kColumnOffsets.values);
  std::uint32_t x = 0;
  for (; x + 32 <= l.width; x += 32) {
    const __mmask32 switched = Switched(columns, setup);
    for (int half = 0; half < 2; ++half) {
      const std::size_t at = 4 * static_cast<std::size_t>(x) + 64 * half;
      const auto mask = static_cast<__mmask16>(switched >> (16 * half));
      _mm512_storeu_si512(l.out + at, _mm512_mask_blend_epi32(mask, _mm512_loadu_si512(l.from + at),
                                                              _mm512_loadu_si512(l.to + at)));
    }
    columns = _mm512_add_epi16(columns, step);
  }
  RandomLinePortable(l, 4, x);
}

}  // namespace

const KindKernels kAvx512KindKernels = {"avx512", WhiteLaneKernels<Avx512Lanes>::WhiteScaleAll,
                                        WhiteLaneKernels<Avx512Lanes>::SmoothWhiteScaleAll, RandomLine24,
                                        RandomLine32};

}  // namespace vector
}  // namespace molvane
