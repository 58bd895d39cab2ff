// The frames as YUV 4:2:0, the planes every video encoder takes: a frame of the filter
// (bottom row first, blue-green-red, 3 or 4 bytes a pixel) into three planes, top row
// first: Y of width x height, then U (Cb) and V (Cr) of width/2 x height/2. Width and
// height are even. Limited ("TV") range: Y 16 to 235, U and V 16 to 240.
//
// The reference, in integers so that every vector path can equal it byte for byte, with
// coefficients scaled by 2^15 (the matrix's, times 219/255 for Y and 224/255 for U and V,
// rounded; each row of U and V adjusted in G to add up to 0, so a grey has U = V = 128):
//                 R       G       B
//   BT.601  Y   8414   16519    3208      U  -4857   -9535   14392      V  14392  -12051  -2341
//   BT.709  Y   5983   20127    2032      U  -3298  -11094   14392      V  14392  -13072  -1320
// Y of a pixel:       (yR*R + yG*G + yB*B + (16 << 15) + (1 << 14)) >> 15
// U, V of a 2x2 block, from the sums of its four pixels' R, G and B (the block's centre,
// so the chroma is sited between the four lumas):
//                     (uR*sumR + uG*sumG + uB*sumB + (128 << 17) + (1 << 16)) >> 17
// Each rounds to nearest, halves up; every numerator is positive, every result in range.
// Plain C++: no Windows header.
#pragma once

#include <cstddef>
#include <cstdint>

namespace molvane::render::yuv {

enum class Matrix { Bt601, Bt709 };

// BT.709 from 720 lines up (high definition), BT.601 below.
constexpr int kHighDefinitionLines = 720;
constexpr Matrix MatrixForHeight(int height) {
  return height >= kHighDefinitionLines ? Matrix::Bt709 : Matrix::Bt601;
}

struct Coefficients {
  std::int16_t y[3], u[3], v[3];  // for R, G, B
};
const Coefficients& CoefficientsOf(Matrix matrix);

constexpr int kLumaShift = 15;
constexpr std::int32_t kLumaOffset = (16 << kLumaShift) + (1 << (kLumaShift - 1));
constexpr int kChromaShift = 17;  // 15, and 2 for the sum of four pixels
constexpr std::int32_t kChromaOffset = (128 << kChromaShift) + (1 << (kChromaShift - 1));

// Where a frame is and where its planes go.
struct FrameLayout {
  int width, height;   // even
  int bytesPerPixel;   // 3 or 4
  std::size_t stride;  // bytes a frame row
};
constexpr std::size_t PlanesBytes(int width, int height) {
  return std::size_t(width) * height + 2 * (std::size_t(width / 2) * (height / 2));
}

// One pair of picture rows (top: the upper one) from column `from` on, two columns at a
// time: their Y, and the U and V of the blocks they make. Pointers at column 0. ConvertFrame
// takes the pairs down the picture, so the pair that comes next lies 2 * (top - bottom)
// bytes lower in memory: a path may ask the processor for it ahead.
using RowPairConverter = void (*)(const std::uint8_t* top, const std::uint8_t* bottom, int from, int width,
                                  int bytesPerPixel, const Coefficients& coefficients, std::uint8_t* yTop,
                                  std::uint8_t* yBottom, std::uint8_t* u, std::uint8_t* v);

struct Converter {
  const char* name;  // as the kernel sets are named: "portable", "sse2"
  RowPairConverter rows;
};

extern const Converter kReferenceConverter;  // the scalar reference above
#if defined(MOLVANE_YUV_X86)
extern const Converter kSse2Converter;  // every x86 build has SSE2
extern const Converter kAvx2Converter;  // where the processor and its system run AVX2
// Where they run AVX-512 F, BW, VNNI and VBMI.
extern const Converter kAvx512Converter;
#endif

// Every converter this build holds, the reference first; count in *count.
const Converter* const* BuiltConverters(int* count);
// Those this processor runs, in the same order.
const Converter* const* SupportedConverters(int* count);
// The widest one supported, unless the environment's MOLVANE_KERNEL_SET (as for the
// filter's kernels: "portable", "sse2", "avx2", "avx512") names another that is.
const Converter& SelectedConverter();

// The whole frame into planes (PlanesBytes of its size).
void ConvertFrame(const Converter& converter, const std::uint8_t* frame, const FrameLayout& layout,
                  Matrix matrix, std::uint8_t* planes);

}  // namespace molvane::render::yuv
