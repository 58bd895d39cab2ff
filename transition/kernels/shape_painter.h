// The painter of the kinds whose edge is a shape about the frame's centre (the
// irises, the clock wipe): a shape gives each pixel the weight of the second image,
// 0 (the first image) to kSmoothWeightSteps (the second), and the painter blends it
// as the smooth blend does, (A * (1024 - w) + B * w + 512) / 1024 for every byte; a
// row's padding takes its last pixel's weight. An absent image is black.
//
// A shape's weights change monotonically along each piece of a row (ShapeRowPieces),
// so the fast path finds by bisection where a piece leaves its first weight and
// where it reaches its last: those spans are copies (or one blend), and only the
// pixels between them, the soft band, are weighed one by one. With hard edges no
// pixel lies between: every row is spans. Internal to the kernels.
#pragma once

#include <algorithm>
#include <cstring>

#include "kind_routines.h"

namespace molvane {

// A shape: `int Weight(std::int32_t x, std::int32_t y) const`, x from the left and y
// from the top of the picture as seen, for every pixel of the frame; and
// `bool HardSpan(std::int32_t y, ShapeSpan* span) const`, a row's runs where the
// shape computes them directly (false where it does not: its pieces are bisected).

// A row of a hard-edged shape in three runs: [0, first) and [end, width) at one
// weight, [first, end) at the other.
struct ShapeSpan {
  std::int32_t first, end;
  int inside, outside;
};

// The pieces of a row along which every shape about the centre is monotone: the
// columns left of the centre, the centre column of an odd width, the columns right of
// it. Writes the piece boundaries (first 0, last width) and returns their count.
inline int ShapeRowPieces(std::int32_t width, std::int32_t bounds[4]) {
  int count = 0;
  bounds[count++] = 0;
  if (width % 2 == 1) {
    if (width > 1) bounds[count++] = width / 2;
    bounds[count++] = width / 2 + 1;
  } else {
    bounds[count++] = width / 2;
  }
  if (bounds[count - 1] != width) bounds[count++] = width;
  return count;
}

namespace shape_painter {

constexpr int kFull = kSmoothWeightSteps;

inline std::size_t RowStart(const FrameFormat& format, std::int32_t y) {
  return static_cast<std::size_t>(format.height - 1 - y) * static_cast<std::size_t>(format.stride);
}

// One row of each image, a row of zeros for an absent one.
struct RowSources {
  const std::uint8_t* from;
  const std::uint8_t* to;
};

inline RowSources SourcesOf(const FrameImages& images, std::size_t start) {
  static const std::uint8_t kBlackRow[kLargestFrameSide * 4 + 4] = {};
  return {images.from ? images.from + start : kBlackRow, images.to ? images.to + start : kBlackRow};
}

// Bytes [begin, end) of a row at one weight.
inline void BlendRun(const vector::Kernels& kernels, const RowSources& sources, int weight, std::uint8_t* row,
                     std::size_t begin, std::size_t end) {
  if (end <= begin) return;
  vector::SmoothBlendBytes(kernels, sources.to + begin, sources.from + begin, weight, row + begin,
                           end - begin);
}

// Bytes of pixels [first, end) each at its own weight, in chunks whose every byte
// has its weight's multiplier.
template <typename Shape>
void BlendPixels(const vector::Kernels& kernels, const Shape& shape, const RowSources& sources,
                 std::int32_t y, std::size_t pixelBytes, std::uint8_t* row, std::int32_t first,
                 std::int32_t end) {
  constexpr std::int32_t kChunkPixels = 256;
  std::int16_t multipliers[kChunkPixels * 4];
  for (std::int32_t chunk = first; chunk < end; chunk += kChunkPixels) {
    const std::int32_t chunkEnd = std::min(end, chunk + kChunkPixels);
    std::int16_t* multiplier = multipliers;
    for (std::int32_t x = chunk; x < chunkEnd; ++x) {
      const std::int16_t pixel = vector::WeightMultiplier(shape.Weight(x, y));
      for (std::size_t byte = 0; byte < pixelBytes; ++byte) *multiplier++ = pixel;
    }
    const std::size_t at = static_cast<std::size_t>(chunk) * pixelBytes;
    vector::SmoothBlendWeightedBytes(kernels, sources.to + at, sources.from + at, multipliers, row + at,
                                     static_cast<std::size_t>(multiplier - multipliers));
  }
}

// The last x of [first, end) whose weight is that of first, along a monotone piece
// whose weight at end - 1 differs.
template <typename Shape>
std::int32_t LastOfWeight(const Shape& shape, std::int32_t y, std::int32_t first, std::int32_t end,
                          int weight) {
  std::int32_t low = first, high = end - 1;  // weight at low, another at high
  while (high - low > 1) {
    const std::int32_t middle = low + (high - low) / 2;
    (shape.Weight(middle, y) == weight ? low : high) = middle;
  }
  return low;
}

}  // namespace shape_painter

// Each pixel weighed on its own, every byte blended: the definition.
template <typename Shape>
void PaintShapeReference(const Shape& shape, const FrameImages& images, const FrameFormat& format,
                         std::uint8_t* out, std::int32_t firstRow, std::int32_t endRow) {
  const std::size_t pixelBytes = static_cast<std::size_t>(format.BytesPerPixel());
  const std::size_t stride = static_cast<std::size_t>(format.stride);
  for (std::int32_t row = firstRow; row < endRow; ++row) {
    const std::int32_t y = format.height - 1 - row;
    const std::size_t start = static_cast<std::size_t>(row) * stride;
    for (std::int32_t x = 0; x < format.width; ++x) {
      const int weight = shape.Weight(x, y);
      // The last pixel's weight runs on over the padding.
      const std::size_t first = start + static_cast<std::size_t>(x) * pixelBytes;
      const std::size_t end = x == format.width - 1 ? start + stride : first + pixelBytes;
      for (std::size_t byte = first; byte < end; ++byte) {
        out[byte] = vector::SmoothBlendByte(ByteOf(images.from, byte), ByteOf(images.to, byte), weight);
      }
    }
  }
}

// Spans of one weight copied or blended at once, the band between them pixel by pixel.
template <typename Shape>
void PaintShapeSpans(const Shape& shape, const FrameImages& images, const FrameFormat& format,
                     std::uint8_t* out, std::int32_t firstRow, std::int32_t endRow) {
  using namespace shape_painter;
  const vector::Kernels& kernels = vector::SelectedKernels();
  const std::size_t pixelBytes = static_cast<std::size_t>(format.BytesPerPixel());
  const std::size_t stride = static_cast<std::size_t>(format.stride);
  std::int32_t bounds[4];
  const int boundCount = ShapeRowPieces(format.width, bounds);
  for (std::int32_t row = firstRow; row < endRow; ++row) {
    const std::int32_t y = format.height - 1 - row;
    const std::size_t start = static_cast<std::size_t>(row) * stride;
    const RowSources sources = SourcesOf(images, start);
    std::uint8_t* const target = out + start;
    ShapeSpan span;
    if (shape.HardSpan(y, &span)) {
      const std::size_t first = static_cast<std::size_t>(span.first) * pixelBytes;
      const std::size_t end = static_cast<std::size_t>(span.end) * pixelBytes;
      const std::size_t rowBytes = static_cast<std::size_t>(format.width) * pixelBytes;
      BlendRun(kernels, sources, span.outside, target, 0, first);
      BlendRun(kernels, sources, span.inside, target, first, end);
      BlendRun(kernels, sources, span.outside, target, end, rowBytes);
      BlendRun(kernels, sources,
               span.end == format.width && span.first < span.end ? span.inside : span.outside, target,
               rowBytes, stride);
      continue;
    }
    int lastWeight = 0;
    for (int piece = 0; piece + 1 < boundCount; ++piece) {
      const std::int32_t first = bounds[piece], end = bounds[piece + 1];
      const int firstWeight = shape.Weight(first, y), endWeight = shape.Weight(end - 1, y);
      lastWeight = endWeight;
      const std::size_t firstByte = static_cast<std::size_t>(first) * pixelBytes;
      const std::size_t endByte = static_cast<std::size_t>(end) * pixelBytes;
      if (firstWeight == endWeight) {
        BlendRun(kernels, sources, firstWeight, target, firstByte, endByte);
        continue;
      }
      const std::int32_t lastOfFirst = LastOfWeight(shape, y, first, end, firstWeight);
      // The first x of the last weight: the mirror search from the end.
      std::int32_t low = lastOfFirst, high = end - 1;  // another weight at low, the last at high
      while (high - low > 1) {
        const std::int32_t middle = low + (high - low) / 2;
        (shape.Weight(middle, y) == endWeight ? high : low) = middle;
      }
      BlendRun(kernels, sources, firstWeight, target, firstByte,
               static_cast<std::size_t>(lastOfFirst + 1) * pixelBytes);
      BlendPixels(kernels, shape, sources, y, pixelBytes, target, lastOfFirst + 1, high);
      BlendRun(kernels, sources, endWeight, target, static_cast<std::size_t>(high) * pixelBytes, endByte);
    }
    BlendRun(kernels, sources, lastWeight, target, static_cast<std::size_t>(format.width) * pixelBytes,
             stride);
  }
}

}  // namespace molvane
