// RandomDissolve: each pixel switches from the first image to the second at a
// moment of its own, fixed by its position, so the second image appears as a
// scatter of pixels that fills in; the same frames every run, on every processor.
//
// The pixel in column x (0 at the left) and line y (0 at the top of the picture,
// memory row height - 1 - y) has the 16-bit moment m = PixelMoment(x, y)
// (kind_kernels.h): with the line's key k = LineKey(y) (h = y; h ^= h >> 16;
// h *= 0x7FEB352D; h ^= h >> 15; h *= 0x846CA68B; h ^= h >> 16, modulo 2^32), and
// v = (x ^ k) mod 2^16, v = v * 0x2D4B, v ^= v >> 8, m = (v + (k >> 16)) * 0x9E37,
// each step modulo 2^16. Whole percents, p = Percent(step.progress): the pixel shows
// the second image when (m * 100) >> 16 < p, its moment in percents (0..99) below
// the frame's. Smooth, w = SmoothWeight(step.progress): when m >> 6 < w, its moment
// in steps of 1/1024 (0..1023) below the frame's. All the bytes of a pixel come from
// one image, so p 0 (w 0) is the first image and p 100 (w 1024) the second. A row's
// padding comes from the first image, or from the second at p 100 (w 1024). An
// absent image is black. The softness is not read.
#include <cstring>

#include "kind_kernels.h"
#include "kind_routines.h"

namespace molvane {
namespace {

// Reads as an absent image's row: the widest row is 8192 four-byte pixels.
constexpr std::size_t kWidestRowBytes = static_cast<std::size_t>(kLargestFrameSide) * 4;
const std::uint8_t kBlackRow[kWidestRowBytes] = {};

const std::uint8_t* RowOf(const std::uint8_t* image, std::size_t offset) {
  return image ? image + offset : kBlackRow;
}

std::uint32_t LineOf(const FrameFormat& format, std::int32_t row) {
  return static_cast<std::uint32_t>(format.height - 1 - row);
}

// Whether the pixel at (x, line) shows the second image, by the definition.
using SwitchRule = bool (*)(std::uint32_t moment, int step);
bool SwitchedAtPercent(std::uint32_t moment, int percent) {
  return static_cast<int>(moment * 100 >> 16) < percent;
}
bool SwitchedAtWeight(std::uint32_t moment, int weight) { return static_cast<int>(moment >> 6) < weight; }

void ReferenceRange(SwitchRule switched, int step, int fullStep, const FrameImages& images,
                    const FrameFormat& format, std::uint8_t* out, std::int32_t firstRow,
                    std::int32_t endRow) {
  const std::size_t pixelBytes = static_cast<std::size_t>(format.BytesPerPixel());
  const std::size_t stride = static_cast<std::size_t>(format.stride);
  const std::size_t width = static_cast<std::size_t>(format.width);
  for (std::int32_t row = firstRow; row < endRow; ++row) {
    const std::size_t start = static_cast<std::size_t>(row) * stride;
    for (std::size_t x = 0; x < width; ++x) {
      const std::uint32_t moment = vector::PixelMoment(static_cast<std::uint32_t>(x), LineOf(format, row));
      const std::uint8_t* image = switched(moment, step) ? images.to : images.from;
      for (std::size_t b = 0; b < pixelBytes; ++b) {
        const std::size_t i = start + x * pixelBytes + b;
        out[i] = ByteOf(image, i);
      }
    }
    const std::uint8_t* padding = step >= fullStep ? images.to : images.from;
    for (std::size_t i = start + width * pixelBytes; i < start + stride; ++i) out[i] = ByteOf(padding, i);
  }
}

void ReferenceWholePercent(const BlendTable&, const FrameImages& images, const ComposeStep& step,
                           const FrameFormat& format, std::uint8_t* out, std::int32_t firstRow,
                           std::int32_t endRow) {
  ReferenceRange(SwitchedAtPercent, Percent(step.progress), 100, images, format, out, firstRow, endRow);
}

void ReferenceSmooth(const BlendTable&, const FrameImages& images, const ComposeStep& step,
                     const FrameFormat& format, std::uint8_t* out, std::int32_t firstRow,
                     std::int32_t endRow) {
  ReferenceRange(SwitchedAtWeight, SmoothWeight(step.progress), kSmoothWeightSteps, images, format, out,
                 firstRow, endRow);
}

void CopyRows(const std::uint8_t* image, const FrameFormat& format, std::uint8_t* out, std::int32_t firstRow,
              std::int32_t endRow) {
  const ByteRange bytes = BytesOfRows(format, firstRow, endRow);
  if (image) {
    std::memcpy(out + bytes.begin, image + bytes.begin, bytes.end - bytes.begin);
  } else {
    std::memset(out + bytes.begin, 0, bytes.end - bytes.begin);
  }
}

// The vector path: a pixel switches when its moment is below the limit, 2^16 at
// the full step. The rule above, as one comparison: (m * 100) >> 16 < p exactly
// when m < ceil(p * 2^16 / 100), and m >> 6 < w when m < w * 2^6.
void SwitchRange(std::uint64_t limit, const FrameImages& images, const FrameFormat& format, std::uint8_t* out,
                 std::int32_t firstRow, std::int32_t endRow) {
  if (limit == 0) return CopyRows(images.from, format, out, firstRow, endRow);
  if (limit > 0xFFFFu) return CopyRows(images.to, format, out, firstRow, endRow);
  const vector::KindKernels& kernels = vector::SelectedKindKernels();
  const auto line = format.bitCount == kRgb32BitCount ? kernels.randomLine32 : kernels.randomLine24;
  const std::size_t stride = static_cast<std::size_t>(format.stride);
  const std::size_t pixelBytes = static_cast<std::size_t>(format.width) * format.BytesPerPixel();
  for (std::int32_t row = firstRow; row < endRow; ++row) {
    const std::size_t start = static_cast<std::size_t>(row) * stride;
    line({RowOf(images.from, start), RowOf(images.to, start), out + start,
          static_cast<std::uint32_t>(format.width), vector::LineKey(LineOf(format, row)),
          static_cast<std::uint32_t>(limit)});
    std::memcpy(out + start + pixelBytes, RowOf(images.from, start) + pixelBytes, stride - pixelBytes);
  }
}

void WholePercent(const BlendTable&, const FrameImages& images, const ComposeStep& step,
                  const FrameFormat& format, std::uint8_t* out, std::int32_t firstRow, std::int32_t endRow) {
  const std::uint64_t percent = static_cast<std::uint64_t>(Percent(step.progress));
  SwitchRange(((percent << 16) + 99) / 100, images, format, out, firstRow, endRow);
}

void Smooth(const BlendTable&, const FrameImages& images, const ComposeStep& step, const FrameFormat& format,
            std::uint8_t* out, std::int32_t firstRow, std::int32_t endRow) {
  SwitchRange(static_cast<std::uint64_t>(SmoothWeight(step.progress)) << 6, images, format, out, firstRow,
              endRow);
}

}  // namespace

const KindRoutines kRandomDissolveRoutines = {WholePercent, Smooth, ReferenceWholePercent, ReferenceSmooth};

}  // namespace molvane
