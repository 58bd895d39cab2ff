// The conversion eight pixels of two rows at a time with AVX2: the SSE2 path's steps on
// both 128-bit halves at once (pixels 0-3 in the low half, 4-7 in the high one), a 3-byte
// pixel spread to four bytes by one byte shuffle a half. The same integers as the
// reference, so the same bytes; the columns the vectors cannot reach safely are the
// reference's.
#include <immintrin.h>

#include <cstring>

#include "yuv_conversion.h"

namespace molvane::render::yuv {
namespace {

// Eight pixels as B, G, R, 0: a 3-byte row read 16 bytes at a time, 12 of them used.
__m256i LoadEight(const std::uint8_t* pixels, int bytesPerPixel) {
  if (bytesPerPixel == 4) return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(pixels));
  const __m256i bytes = _mm256_inserti128_si256(
      _mm256_castsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(pixels))),
      _mm_loadu_si128(reinterpret_cast<const __m128i*>(pixels + 12)), 1);
  const __m256i spread = _mm256_setr_epi8(0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11, -1,  //
                                          0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11, -1);
  return _mm256_shuffle_epi8(bytes, spread);
}

__m256i Weights(const std::int16_t* rgb) {
  return _mm256_setr_epi16(rgb[2], rgb[1], rgb[0], 0, rgb[2], rgb[1], rgb[0], 0, rgb[2], rgb[1], rgb[0], 0,
                           rgb[2], rgb[1], rgb[0], 0);
}

// In each half: [a0 + a1, a2 + a3, b0 + b1, b2 + b3].
__m256i AddPairs(__m256i a, __m256i b) {
  const __m256 first = _mm256_castsi256_ps(a), second = _mm256_castsi256_ps(b);
  return _mm256_add_epi32(_mm256_castps_si256(_mm256_shuffle_ps(first, second, _MM_SHUFFLE(2, 0, 2, 0))),
                          _mm256_castps_si256(_mm256_shuffle_ps(first, second, _MM_SHUFFLE(3, 1, 3, 1))));
}

// Four bytes from the low 32 bits of each half: the results of pixels 0-3, then 4-7.
void StoreHalves(__m256i values, std::int32_t offset, int shift, std::uint8_t* low, std::uint8_t* high) {
  const __m256i shifted = _mm256_srai_epi32(_mm256_add_epi32(values, _mm256_set1_epi32(offset)), shift);
  const __m256i bytes = _mm256_packus_epi16(_mm256_packs_epi32(shifted, shifted), _mm256_setzero_si256());
  const std::int32_t first = _mm_cvtsi128_si32(_mm256_castsi256_si128(bytes));
  const std::int32_t second = _mm_cvtsi128_si32(_mm256_extracti128_si256(bytes, 1));
  std::memcpy(low, &first, 4);
  std::memcpy(high, &second, 4);
}

void Avx2Rows(const std::uint8_t* top, const std::uint8_t* bottom, int from, int width, int bytesPerPixel,
              const Coefficients& c, std::uint8_t* yTop, std::uint8_t* yBottom, std::uint8_t* u,
              std::uint8_t* v) {
  const __m256i zero = _mm256_setzero_si256();
  const __m256i luma = Weights(c.y), blue = Weights(c.u), red = Weights(c.v);
  // A 3-byte row's second load ends 4 bytes past the eight pixels: the vectors stop two short.
  const int reach = bytesPerPixel == 4 ? width : width - 2;
  int x = from;
  for (; x + 8 <= reach; x += 8) {
    const __m256i upper = LoadEight(top + x * bytesPerPixel, bytesPerPixel);
    const __m256i lower = LoadEight(bottom + x * bytesPerPixel, bytesPerPixel);
    const __m256i upperLow = _mm256_unpacklo_epi8(upper, zero), upperHigh = _mm256_unpackhi_epi8(upper, zero);
    const __m256i lowerLow = _mm256_unpacklo_epi8(lower, zero), lowerHigh = _mm256_unpackhi_epi8(lower, zero);
    StoreHalves(AddPairs(_mm256_madd_epi16(upperLow, luma), _mm256_madd_epi16(upperHigh, luma)), kLumaOffset,
                kLumaShift, yTop + x, yTop + x + 4);
    StoreHalves(AddPairs(_mm256_madd_epi16(lowerLow, luma), _mm256_madd_epi16(lowerHigh, luma)), kLumaOffset,
                kLumaShift, yBottom + x, yBottom + x + 4);
    const __m256i columnsLow = _mm256_add_epi16(upperLow, lowerLow);
    const __m256i columnsHigh = _mm256_add_epi16(upperHigh, lowerHigh);
    const __m256i blocks =
        _mm256_unpacklo_epi64(_mm256_add_epi16(columnsLow, _mm256_srli_si256(columnsLow, 8)),
                              _mm256_add_epi16(columnsHigh, _mm256_srli_si256(columnsHigh, 8)));
    // Each half [U, U, V, V] of its two blocks.
    std::uint8_t chroma[8];
    StoreHalves(AddPairs(_mm256_madd_epi16(blocks, blue), _mm256_madd_epi16(blocks, red)), kChromaOffset,
                kChromaShift, chroma, chroma + 4);
    const int block = x / 2;
    u[block] = chroma[0], u[block + 1] = chroma[1], u[block + 2] = chroma[4], u[block + 3] = chroma[5];
    v[block] = chroma[2], v[block + 1] = chroma[3], v[block + 2] = chroma[6], v[block + 3] = chroma[7];
  }
  if (x < width) kReferenceConverter.rows(top, bottom, x, width, bytesPerPixel, c, yTop, yBottom, u, v);
}

}  // namespace

const Converter kAvx2Converter = {"avx2", Avx2Rows};

}  // namespace molvane::render::yuv
