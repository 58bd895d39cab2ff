// The conversion four pixels of two rows at a time with SSE2: each pixel widened to four
// 16-bit lanes (B, G, R and a lane whose coefficient is 0), multiplied and added in pairs
// (pmaddwd), the pairs summed across lanes; the same integers as the reference, so the
// same bytes. Columns the vectors cannot reach safely are the reference's.
#include <emmintrin.h>

#include <cstring>

#include "yuv_conversion.h"

namespace molvane::render::yuv {
namespace {

std::int32_t Load32(const std::uint8_t* bytes) {
  std::int32_t value;
  std::memcpy(&value, bytes, sizeof value);
  return value;
}

// Four pixels as B, G, R, any: a 3-byte pixel's fourth byte is the next pixel's blue.
__m128i LoadFour(const std::uint8_t* pixels, int bytesPerPixel) {
  if (bytesPerPixel == 4) return _mm_loadu_si128(reinterpret_cast<const __m128i*>(pixels));
  return _mm_setr_epi32(Load32(pixels), Load32(pixels + 3), Load32(pixels + 6), Load32(pixels + 9));
}

// (B, G, R, 0) twice, for pmaddwd over two pixels of 16-bit lanes.
__m128i Weights(const std::int16_t* rgb) {
  return _mm_setr_epi16(rgb[2], rgb[1], rgb[0], 0, rgb[2], rgb[1], rgb[0], 0);
}

// [a0 + a1, a2 + a3, b0 + b1, b2 + b3].
__m128i AddPairs(__m128i a, __m128i b) {
  const __m128 first = _mm_castsi128_ps(a), second = _mm_castsi128_ps(b);
  return _mm_add_epi32(_mm_castps_si128(_mm_shuffle_ps(first, second, _MM_SHUFFLE(2, 0, 2, 0))),
                       _mm_castps_si128(_mm_shuffle_ps(first, second, _MM_SHUFFLE(3, 1, 3, 1))));
}

// Four lumas, from the pixels' 16-bit lanes, as four bytes.
std::int32_t FourLumas(__m128i low, __m128i high, __m128i weights) {
  const __m128i sums = AddPairs(_mm_madd_epi16(low, weights), _mm_madd_epi16(high, weights));
  const __m128i lumas = _mm_srai_epi32(_mm_add_epi32(sums, _mm_set1_epi32(kLumaOffset)), kLumaShift);
  const __m128i bytes = _mm_packus_epi16(_mm_packs_epi32(lumas, lumas), _mm_setzero_si128());
  return _mm_cvtsi128_si32(bytes);
}

void Sse2Rows(const std::uint8_t* top, const std::uint8_t* bottom, int from, int width, int bytesPerPixel,
              const Coefficients& c, std::uint8_t* yTop, std::uint8_t* yBottom, std::uint8_t* u,
              std::uint8_t* v) {
  const __m128i zero = _mm_setzero_si128();
  const __m128i luma = Weights(c.y), blue = Weights(c.u), red = Weights(c.v);
  // A 3-byte pixel's load reads one byte past the four: the vectors stop a pixel short.
  const int reach = bytesPerPixel == 4 ? width : width - 1;
  int x = from;
  for (; x + 4 <= reach; x += 4) {
    const __m128i upper = LoadFour(top + x * bytesPerPixel, bytesPerPixel);
    const __m128i lower = LoadFour(bottom + x * bytesPerPixel, bytesPerPixel);
    const __m128i upperLow = _mm_unpacklo_epi8(upper, zero), upperHigh = _mm_unpackhi_epi8(upper, zero);
    const __m128i lowerLow = _mm_unpacklo_epi8(lower, zero), lowerHigh = _mm_unpackhi_epi8(lower, zero);
    const std::int32_t upperLumas = FourLumas(upperLow, upperHigh, luma);
    const std::int32_t lowerLumas = FourLumas(lowerLow, lowerHigh, luma);
    std::memcpy(yTop + x, &upperLumas, 4);
    std::memcpy(yBottom + x, &lowerLumas, 4);
    // The two blocks' sums: the columns' sums, then each pair of columns.
    const __m128i columnsLow = _mm_add_epi16(upperLow, lowerLow),
                  columnsHigh = _mm_add_epi16(upperHigh, lowerHigh);
    const __m128i blocks = _mm_unpacklo_epi64(_mm_add_epi16(columnsLow, _mm_srli_si128(columnsLow, 8)),
                                              _mm_add_epi16(columnsHigh, _mm_srli_si128(columnsHigh, 8)));
    // [U0, U1, V0, V1].
    const __m128i chroma = AddPairs(_mm_madd_epi16(blocks, blue), _mm_madd_epi16(blocks, red));
    const __m128i shifted =
        _mm_srai_epi32(_mm_add_epi32(chroma, _mm_set1_epi32(kChromaOffset)), kChromaShift);
    const std::int32_t bytes = _mm_cvtsi128_si32(_mm_packus_epi16(_mm_packs_epi32(shifted, shifted), zero));
    u[x / 2] = static_cast<std::uint8_t>(bytes);
    u[x / 2 + 1] = static_cast<std::uint8_t>(bytes >> 8);
    v[x / 2] = static_cast<std::uint8_t>(bytes >> 16);
    v[x / 2 + 1] = static_cast<std::uint8_t>(bytes >> 24);
  }
  if (x < width) kReferenceConverter.rows(top, bottom, x, width, bytesPerPixel, c, yTop, yBottom, u, v);
}

}  // namespace

const Converter kSse2Converter = {"sse2", Sse2Rows};

}  // namespace molvane::render::yuv
