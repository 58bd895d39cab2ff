// The conversion 64 columns of two rows at a time with AVX-512 (F, BW, VNNI and VBMI):
//  - every pixel spread to four bytes B, G, R, G (a byte permute from a 3-byte row, a
//    byte shuffle from a 4-byte one), so that one dword holds one pixel;
//  - Y by byte dot products into dwords (vpdpbusd): each doubled coefficient split into a
//    high byte and a signed low byte, 2c = 256 h + l, the high dot product shifted up by
//    8 and the low one added, which gives twice the reference's numerator exactly; green's
//    high byte is larger than a signed byte holds, so it is shared by the pixel's two Gs.
//    Twice the numerator puts Y in the dword's third byte;
//  - U and V from the sums of each 2x2 block's channels: the two pixels of a block's row
//    side by side by a byte shuffle, added by pmaddubsw into 16-bit lanes, the two rows
//    added, then word dot products into dwords (vpdpwssd) that give U and V of a block in
//    one 64-bit lane;
//  - the result bytes gathered by byte permutes of two registers (vpermt2b).
// The same integers as the reference, so the same bytes. The columns past the last 64 are
// the AVX2 path's (which every processor with these instructions runs).
#include <immintrin.h>

#include <cstdint>

#include "yuv_conversion.h"

namespace molvane::render::yuv {
namespace {

constexpr int kColumns = 64;  // a step: four registers of 16 pixels a row

// Every lane of a register, for the zero-masked forms of the operations whose unmasked
// intrinsics start from an undefined vector, which GCC 12 takes for an uninitialised value.
constexpr __mmask16 kAllDwords = 0xFFFF;
constexpr __mmask64 kAllBytes = ~__mmask64(0);

// Bytes 0..63 of a permute index, each made by `at` from its position.
template <typename At>
__m512i Index(At at) {
  std::uint8_t bytes[64];
  for (int index = 0; index < 64; ++index) bytes[index] = static_cast<std::uint8_t>(at(index));
  return _mm512_loadu_si512(bytes);
}

// Sixteen pixels of a 3-byte row as B, G, R, G: pixel i's bytes from 3i + base on, in the
// 128 bytes of two registers.
__m512i SpreadIndex(int base) {
  return Index([base](int index) {
    constexpr int kSource[4] = {0, 1, 2, 1};
    return base + 3 * (index / 4) + kSource[index % 4];
  });
}

// Of one matrix. The high bytes of Y are 0 to 79 (green's, up to 158, in two halves), every
// low byte -128 to 127; U and V's coefficients are 16-bit words.
struct Weights {
  __m512i lumaHigh, lumaLow, lumaStart;  // per pixel dword: B, G, R, G
  // Per block, against its sums sB, sG, sR, 0: U's B and G, V's R; against the same swapped,
  // sR, 0, sB, sG: U's R, V's B and G. So U is the low dword of the block's 64 bits, V the high.
  __m512i chromaFirst, chromaSecond;
  __m512i chromaStart;
  __m512i pair;  // per 128-bit lane, of its four pixels: B0 B1 G0 G1 R0 R1 0 0, B2 B3 G2 G3 R2 R3 0 0
  __m512i ones;
};

// 2c = 256 h + l with l in -128..127.
int High(int coefficient) { return (2 * coefficient + 128) >> 8; }
int Low(int coefficient) { return 2 * coefficient - 256 * High(coefficient); }

int Bytes(int first, int second, int third, int fourth) {
  return static_cast<int>(std::uint32_t(std::uint8_t(first)) | std::uint32_t(std::uint8_t(second)) << 8 |
                          std::uint32_t(std::uint8_t(third)) << 16 |
                          std::uint32_t(std::uint8_t(fourth)) << 24);
}

long long Words(int first, int second, int third, int fourth) {
  return static_cast<long long>(
      std::uint64_t(std::uint16_t(first)) | std::uint64_t(std::uint16_t(second)) << 16 |
      std::uint64_t(std::uint16_t(third)) << 32 | std::uint64_t(std::uint16_t(fourth)) << 48);
}

Weights WeightsOf(const Coefficients& c) {
  Weights weights;
  const int greenHigh = High(c.y[1]);
  weights.lumaHigh = _mm512_set1_epi32(Bytes(High(c.y[2]), (greenHigh + 1) / 2, High(c.y[0]), greenHigh / 2));
  weights.lumaLow = _mm512_set1_epi32(Bytes(Low(c.y[2]), Low(c.y[1]), Low(c.y[0]), 0));
  weights.lumaStart = _mm512_set1_epi32((2 * kLumaOffset) >> 8);  // a multiple of 256
  weights.chromaFirst = _mm512_set1_epi64(Words(c.u[2], c.u[1], c.v[0], 0));
  weights.chromaSecond = _mm512_set1_epi64(Words(c.u[0], 0, c.v[2], c.v[1]));
  weights.chromaStart = _mm512_set1_epi32(kChromaOffset);
  weights.pair = _mm512_maskz_broadcast_i32x4(
      kAllDwords, _mm_setr_epi8(0, 4, 1, 5, 2, 6, -1, -1, 8, 12, 9, 13, 10, 14, -1, -1));
  weights.ones = _mm512_set1_epi8(1);
  return weights;
}

// The helpers below are forced inline: the step is one loop body over registers, and a
// call between them would pass its registers through memory.
#define MOLVANE_STEP [[gnu::always_inline]] inline

// Sixteen pixels' Y, twice the reference's numerator: Y in each dword's third byte.
MOLVANE_STEP __m512i Luma(__m512i pixels, const Weights& w) {
  const __m512i high = _mm512_dpbusd_epi32(w.lumaStart, pixels, w.lumaHigh);
  return _mm512_dpbusd_epi32(_mm512_maskz_slli_epi32(kAllDwords, high, 8), pixels, w.lumaLow);
}

// The eight blocks of 16 columns: U in byte 0 and V in byte 4 of each 64-bit lane.
MOLVANE_STEP __m512i Chroma(__m512i upper, __m512i lower, const Weights& w) {
  const __m512i sums = _mm512_add_epi16(_mm512_maddubs_epi16(_mm512_shuffle_epi8(upper, w.pair), w.ones),
                                        _mm512_maddubs_epi16(_mm512_shuffle_epi8(lower, w.pair), w.ones));
  const __m512i swapped = _mm512_maskz_shuffle_epi32(kAllDwords, sums, _MM_PERM_CDAB);
  const __m512i first = _mm512_dpwssd_epi32(w.chromaStart, sums, w.chromaFirst);
  return _mm512_maskz_srli_epi32(kAllDwords, _mm512_dpwssd_epi32(first, swapped, w.chromaSecond),
                                 kChromaShift);
}

struct Indices {
  __m512i spread[4];  // of a 3-byte row
  __m512i duplicate;  // of a 4-byte row: B, G, R, A to B, G, R, G
  __m512i luma;       // Y of two registers into 32 bytes, twice over
  __m512i chroma;     // U, V of two registers into 16 bytes each, twice over
};

Indices MakeIndices() {
  Indices indices;
  for (int part = 0; part < 4; ++part) indices.spread[part] = SpreadIndex((48 * part) % 64);
  indices.duplicate = Index([](int index) { return index % 4 == 3 ? index - 2 : index; });
  // Byte j of 32: the third byte of dword j of the first register (j < 16), else of the second.
  indices.luma = Index([](int index) {
    const int j = index % 32;
    return (j < 16 ? 0 : 64) + 4 * (j % 16) + 2;
  });
  // 128-bit lanes 0 and 1: U of the first register's eight blocks, then the second's; lanes 2
  // and 3 the same of V.
  indices.chroma = Index([](int index) {
    const int j = index % 16;
    return (j < 8 ? 0 : 64) + 8 * (j % 8) + (index < 32 ? 0 : 4);
  });
  return indices;
}

// The low 32 bytes of a register.
MOLVANE_STEP void Store32(std::uint8_t* out, __m512i bytes) {
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(out), _mm512_maskz_extracti64x4_epi64(0xF, bytes, 0));
}

// Part 0 to 3 of a step (columns 0-15, 16-31, 32-47, 48-63) as B, G, R, G. Each part loads
// its own bytes, so few registers live at once (the 32-bit mode has eight).
template <int kBytesPerPixel, int kPart>
MOLVANE_STEP __m512i LoadPart(const std::uint8_t* pixels, const Indices& indices) {
  if constexpr (kBytesPerPixel == 4) {
    return _mm512_shuffle_epi8(_mm512_loadu_si512(pixels + 64 * kPart), indices.duplicate);
  } else if constexpr (kPart == 0 || kPart == 3) {
    // 64 pixels are 192 bytes, three registers exactly: nothing read past the step.
    return _mm512_maskz_permutexvar_epi8(kAllBytes, indices.spread[kPart],
                                         _mm512_loadu_si512(pixels + (kPart == 0 ? 0 : 128)));
  } else {
    return _mm512_permutex2var_epi8(_mm512_loadu_si512(pixels + 64 * (kPart - 1)), indices.spread[kPart],
                                    _mm512_loadu_si512(pixels + 64 * kPart));
  }
}

// Half a step, parts kPart and kPart + 1 of both rows (32 columns, 16 blocks), from the
// pointers at the step's first column to those at the half's.
template <int kBytesPerPixel, int kPart>
MOLVANE_STEP void ConvertHalf(const std::uint8_t* top, const std::uint8_t* bottom, const Weights& w,
                              const Indices& indices, std::uint8_t* yTop, std::uint8_t* yBottom,
                              std::uint8_t* u, std::uint8_t* v) {
  // In the order that keeps the fewest values alive: the two rows' Y, then the blocks'.
  const int column = 16 * kPart;
  const __m512i upperFirst = LoadPart<kBytesPerPixel, kPart>(top, indices);
  const __m512i upperSecond = LoadPart<kBytesPerPixel, kPart + 1>(top, indices);
  Store32(yTop + column, _mm512_permutex2var_epi8(Luma(upperFirst, w), indices.luma, Luma(upperSecond, w)));
  const __m512i lowerFirst = LoadPart<kBytesPerPixel, kPart>(bottom, indices);
  const __m512i lowerSecond = LoadPart<kBytesPerPixel, kPart + 1>(bottom, indices);
  Store32(yBottom + column,
          _mm512_permutex2var_epi8(Luma(lowerFirst, w), indices.luma, Luma(lowerSecond, w)));
  const __m512i blocks = _mm512_permutex2var_epi8(Chroma(upperFirst, lowerFirst, w), indices.chroma,
                                                  Chroma(upperSecond, lowerSecond, w));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(u + column / 2),
                   _mm512_maskz_extracti32x4_epi32(0xF, blocks, 0));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(v + column / 2),
                   _mm512_maskz_extracti32x4_epi32(0xF, blocks, 2));
}

MOLVANE_STEP void Prefetch(std::uintptr_t address) {
  _mm_prefetch(reinterpret_cast<const char*>(address), _MM_HINT_T0);
}

template <int kBytesPerPixel>
void Avx512Rows(const std::uint8_t* top, const std::uint8_t* bottom, int from, int width,
                const Coefficients& c, std::uint8_t* yTop, std::uint8_t* yBottom, std::uint8_t* u,
                std::uint8_t* v) {
  static const Indices indices = MakeIndices();
  const Weights w = WeightsOf(c);
  int x = from;
  // The next pair ConvertFrame converts lies two rows further down the picture, two strides
  // lower in memory: the processor's own prefetch does not foresee rows taken downwards, so
  // each step asks for the same columns of that pair (a hint, which never faults, even past
  // the frame's first row; computed as integers, no pointer is formed outside the frame).
  const std::uintptr_t below =
      2 * (reinterpret_cast<std::uintptr_t>(top) - reinterpret_cast<std::uintptr_t>(bottom));
  for (; x + kColumns <= width; x += kColumns) {
    for (int line = 0; line < kColumns * kBytesPerPixel; line += 64) {
      Prefetch(reinterpret_cast<std::uintptr_t>(top + x * kBytesPerPixel + line) - below);
      Prefetch(reinterpret_cast<std::uintptr_t>(bottom + x * kBytesPerPixel + line) - below);
    }
    const std::uint8_t *upper = top + x * kBytesPerPixel, *lower = bottom + x * kBytesPerPixel;
    ConvertHalf<kBytesPerPixel, 0>(upper, lower, w, indices, yTop + x, yBottom + x, u + x / 2, v + x / 2);
    ConvertHalf<kBytesPerPixel, 2>(upper, lower, w, indices, yTop + x, yBottom + x, u + x / 2, v + x / 2);
  }
  if (x < width) kAvx2Converter.rows(top, bottom, x, width, kBytesPerPixel, c, yTop, yBottom, u, v);
}

void Avx512AnyRows(const std::uint8_t* top, const std::uint8_t* bottom, int from, int width,
                   int bytesPerPixel, const Coefficients& c, std::uint8_t* yTop, std::uint8_t* yBottom,
                   std::uint8_t* u, std::uint8_t* v) {
  if (bytesPerPixel == 4) {
    Avx512Rows<4>(top, bottom, from, width, c, yTop, yBottom, u, v);
  } else {
    Avx512Rows<3>(top, bottom, from, width, c, yTop, yBottom, u, v);
  }
}

}  // namespace

const Converter kAvx512Converter = {"avx512", Avx512AnyRows};

}  // namespace molvane::render::yuv
