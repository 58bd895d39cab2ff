// CrossDissolve: a weighted mix moving from the first image to the second.
//
// Whole percents, p = Percent(step.progress): every byte is T[p][to] + T[100 - p][from],
// each term truncated on its own (so white into white dips to 254). Smooth,
// w = SmoothWeight(step.progress): (from * (1024 - w) + to * w + 512) / 1024 truncated,
// the exact value rounded to nearest with ties up, so an image dissolving into
// itself stays itself. An absent image is black: its term drops out. Byte by
// byte: every byte of the rows, padding included.
#include <cstring>

#include "kind_routines.h"

namespace molvane {
namespace {

constexpr int kSmoothHalfway = kSmoothWeightSteps / 2;

void ReferenceWholePercent(const BlendTable& table, const FrameImages& images, const ComposeStep& step,
                           const FrameFormat& format, std::uint8_t* out, std::int32_t firstRow,
                           std::int32_t endRow) {
  const int percent = Percent(step.progress);
  const std::int32_t* toRow = table.Row(percent);
  const std::int32_t* fromRow = table.Row(100 - percent);
  const ByteRange bytes = BytesOfRows(format, firstRow, endRow);
  for (std::size_t i = bytes.begin; i < bytes.end; ++i) {
    out[i] = static_cast<std::uint8_t>(toRow[ByteOf(images.to, i)] + fromRow[ByteOf(images.from, i)]);
  }
}

void ReferenceSmooth(const BlendTable&, const FrameImages& images, const ComposeStep& step,
                     const FrameFormat& format, std::uint8_t* out, std::int32_t firstRow,
                     std::int32_t endRow) {
  const int weight = SmoothWeight(step.progress);
  const ByteRange bytes = BytesOfRows(format, firstRow, endRow);
  for (std::size_t i = bytes.begin; i < bytes.end; ++i) {
    const int sum = ByteOf(images.from, i) * (kSmoothWeightSteps - weight) + ByteOf(images.to, i) * weight;
    out[i] = static_cast<std::uint8_t>((sum + kSmoothHalfway) / kSmoothWeightSteps);
  }
}

// The vector path: one blend of both images, or a scale of the one there is, or
// a fill. It ignores the blend table: the kernels compute its entries exactly.
void DissolveRange(const PrecisionKernels& precision, const FrameImages& images, int weight,
                   const FrameFormat& format, std::uint8_t* out, std::int32_t firstRow, std::int32_t endRow) {
  const vector::Kernels& kernels = vector::SelectedKernels();
  const ByteRange bytes = BytesOfRows(format, firstRow, endRow);
  const std::size_t begin = bytes.begin, length = bytes.end - bytes.begin;
  if (images.from && images.to) {
    precision.blend(kernels, images.to + begin, images.from + begin, weight, out + begin, length);
  } else if (images.to) {
    precision.scale(kernels, images.to + begin, weight, out + begin, length);
  } else if (images.from) {
    precision.scale(kernels, images.from + begin, precision.fullWeight - weight, out + begin, length);
  } else {
    std::memset(out + begin, 0, length);
  }
}

void WholePercent(const BlendTable&, const FrameImages& images, const ComposeStep& step,
                  const FrameFormat& format, std::uint8_t* out, std::int32_t firstRow, std::int32_t endRow) {
  DissolveRange(kPercentKernels, images, Percent(step.progress), format, out, firstRow, endRow);
}

void Smooth(const BlendTable&, const FrameImages& images, const ComposeStep& step, const FrameFormat& format,
            std::uint8_t* out, std::int32_t firstRow, std::int32_t endRow) {
  DissolveRange(kSmoothKernels, images, SmoothWeight(step.progress), format, out, firstRow, endRow);
}

}  // namespace

const KindRoutines kCrossDissolveRoutines = {WholePercent, Smooth, ReferenceWholePercent, ReferenceSmooth};

}  // namespace molvane
