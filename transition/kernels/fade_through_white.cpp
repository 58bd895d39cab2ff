// FadeThroughWhite: the first image fades to white over the first half of the
// transition, the second fades in from white over the second half: the black fade
// mirrored, each byte v faded as 255 - v fades to black, so the rounding is the
// black fade's turned the other way (toward white).
//
// Whole percents, p = Percent(step.progress): before the midpoint (p < 50) every
// byte is 255 - T[100 - 2p][255 - from]; from it on 255 - T[2p - 100][255 - to].
// Smooth, w = SmoothWeight(step.progress): before the midpoint (w < 512) s =
// 1024 - 2w applies to from, from it on s = 2w - 1024 to to, each byte
// 255 - ((255 - image) * s + 512) / 1024. So at p 0 (w 0) the first image is whole,
// at the midpoint every byte is 255, at p 100 (w 1024) the second image is whole.
// An absent image is black. Byte by byte: every byte of the rows, padding included.
// The softness is not read.
#include <cstring>

#include "fade_steps.h"
#include "kind_kernels.h"
#include "kind_routines.h"

namespace molvane {
namespace {

constexpr int kWhite = 255;

void ReferenceWholePercent(const BlendTable& table, const FrameImages& images, const ComposeStep& step,
                           const FrameFormat& format, std::uint8_t* out, std::int32_t firstRow,
                           std::int32_t endRow) {
  const FadeStep fade = FadeStepAt(Percent(step.progress), images);
  const std::int32_t* row = table.Row(fade.scale);
  const ByteRange bytes = BytesOfRows(format, firstRow, endRow);
  for (std::size_t i = bytes.begin; i < bytes.end; ++i) {
    out[i] = static_cast<std::uint8_t>(kWhite - row[kWhite - ByteOf(fade.image, i)]);
  }
}

void ReferenceSmooth(const BlendTable&, const FrameImages& images, const ComposeStep& step,
                     const FrameFormat& format, std::uint8_t* out, std::int32_t firstRow,
                     std::int32_t endRow) {
  const FadeStep fade = SmoothFadeStepAt(SmoothWeight(step.progress), images);
  const ByteRange bytes = BytesOfRows(format, firstRow, endRow);
  for (std::size_t i = bytes.begin; i < bytes.end; ++i) {
    const int mirrored = kWhite - ByteOf(fade.image, i);
    out[i] =
        static_cast<std::uint8_t>(kWhite - (mirrored * fade.scale + kSmoothFadeHalfway) / kSmoothWeightSteps);
  }
}

// The vector path: a copy at full scale, white at none, one mirrored scale
// otherwise; an absent image gives one byte value, a fill.
void FadeRange(const FadeStep& step, int fullScale, std::uint8_t absentByte,
               void (*scale)(const vector::KindKernels&, const std::uint8_t*, int, std::uint8_t*,
                             std::size_t),
               const FrameFormat& format, std::uint8_t* out, std::int32_t firstRow, std::int32_t endRow) {
  const ByteRange bytes = BytesOfRows(format, firstRow, endRow);
  const std::size_t length = bytes.end - bytes.begin;
  if (step.scale <= 0) {
    std::memset(out + bytes.begin, kWhite, length);
  } else if (!step.image) {
    std::memset(out + bytes.begin, absentByte, length);
  } else if (step.scale >= fullScale) {
    std::memcpy(out + bytes.begin, step.image + bytes.begin, length);
  } else {
    scale(vector::SelectedKindKernels(), step.image + bytes.begin, step.scale, out + bytes.begin, length);
  }
}

void PercentScale(const vector::KindKernels& kernels, const std::uint8_t* in, int percent, std::uint8_t* out,
                  std::size_t length) {
  kernels.whiteScale(in, out, length, vector::Multiplier(percent));
}

void SmoothScale(const vector::KindKernels& kernels, const std::uint8_t* in, int weight, std::uint8_t* out,
                 std::size_t length) {
  kernels.smoothWhiteScale(in, out, length, static_cast<std::uint16_t>(weight));
}

void WholePercent(const BlendTable& table, const FrameImages& images, const ComposeStep& step,
                  const FrameFormat& format, std::uint8_t* out, std::int32_t firstRow, std::int32_t endRow) {
  const FadeStep fade = FadeStepAt(Percent(step.progress), images);
  const auto black = static_cast<std::uint8_t>(kWhite - table.At(fade.scale, kWhite));
  FadeRange(fade, 100, black, PercentScale, format, out, firstRow, endRow);
}

void Smooth(const BlendTable&, const FrameImages& images, const ComposeStep& step, const FrameFormat& format,
            std::uint8_t* out, std::int32_t firstRow, std::int32_t endRow) {
  const FadeStep fade = SmoothFadeStepAt(SmoothWeight(step.progress), images);
  const auto black =
      static_cast<std::uint8_t>(kWhite - (kWhite * fade.scale + kSmoothFadeHalfway) / kSmoothWeightSteps);
  FadeRange(fade, kSmoothWeightSteps, black, SmoothScale, format, out, firstRow, endRow);
}

}  // namespace

const KindRoutines kFadeThroughWhiteRoutines = {WholePercent, Smooth, ReferenceWholePercent, ReferenceSmooth};

}  // namespace molvane
