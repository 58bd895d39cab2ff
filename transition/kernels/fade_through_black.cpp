// FadeThroughBlack: the first image fades to black over the first half of the
// transition, the second fades in from black over the second half.
//
// Whole percents, p = Percent(step.progress): before the midpoint (p < 50) every byte
// is T[100 - 2p][from], from 100 % down to 2 %; from it on T[2p - 100][to], from
// 0 % up to 100 %. Smooth, w = SmoothWeight(step.progress): before the midpoint
// (w < 512) from scaled by s = 1024 - 2w, from it on to by s = 2w - 1024, each byte
// (image * s + 512) / 1024, rounded to nearest with ties up. An absent image is
// black. Byte by byte: every byte of the rows, padding included.
#include <cstring>

#include "fade_steps.h"
#include "kind_routines.h"

namespace molvane {
namespace {

void ReferenceWholePercent(const BlendTable& table, const FrameImages& images, const ComposeStep& step,
                           const FrameFormat& format, std::uint8_t* out, std::int32_t firstRow,
                           std::int32_t endRow) {
  const FadeStep fade = FadeStepAt(Percent(step.progress), images);
  const std::int32_t* row = table.Row(fade.scale);
  const ByteRange bytes = BytesOfRows(format, firstRow, endRow);
  for (std::size_t i = bytes.begin; i < bytes.end; ++i) {
    out[i] = static_cast<std::uint8_t>(row[ByteOf(fade.image, i)]);
  }
}

void ReferenceSmooth(const BlendTable&, const FrameImages& images, const ComposeStep& step,
                     const FrameFormat& format, std::uint8_t* out, std::int32_t firstRow,
                     std::int32_t endRow) {
  const FadeStep fade = SmoothFadeStepAt(SmoothWeight(step.progress), images);
  const ByteRange bytes = BytesOfRows(format, firstRow, endRow);
  for (std::size_t i = bytes.begin; i < bytes.end; ++i) {
    out[i] = static_cast<std::uint8_t>((ByteOf(fade.image, i) * fade.scale + kSmoothFadeHalfway) /
                                       kSmoothWeightSteps);
  }
}

// The vector path: one scale of the image, or a fill for black. It ignores the
// blend table: the kernels compute its entries exactly.
void FadeRange(const PrecisionKernels& precision, const FadeStep& step, const FrameFormat& format,
               std::uint8_t* out, std::int32_t firstRow, std::int32_t endRow) {
  const ByteRange bytes = BytesOfRows(format, firstRow, endRow);
  const std::size_t length = bytes.end - bytes.begin;
  if (step.image) {
    precision.scale(vector::SelectedKernels(), step.image + bytes.begin, step.scale, out + bytes.begin,
                    length);
  } else {
    std::memset(out + bytes.begin, 0, length);
  }
}

void WholePercent(const BlendTable&, const FrameImages& images, const ComposeStep& step,
                  const FrameFormat& format, std::uint8_t* out, std::int32_t firstRow, std::int32_t endRow) {
  FadeRange(kPercentKernels, FadeStepAt(Percent(step.progress), images), format, out, firstRow, endRow);
}

void Smooth(const BlendTable&, const FrameImages& images, const ComposeStep& step, const FrameFormat& format,
            std::uint8_t* out, std::int32_t firstRow, std::int32_t endRow) {
  FadeRange(kSmoothKernels, SmoothFadeStepAt(SmoothWeight(step.progress), images), format, out, firstRow,
            endRow);
}

}  // namespace

const KindRoutines kFadeThroughBlackRoutines = {WholePercent, Smooth, ReferenceWholePercent, ReferenceSmooth};

}  // namespace molvane
