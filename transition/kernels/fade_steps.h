// The two halves of a fade through a colour: the first image scaled down to nothing
// while the progress is below one half, then the second scaled up from nothing. The
// fades through black and through white share them. Internal to the kernels.
#pragma once

#include <cstdint>

#include "compose.h"

namespace molvane {

constexpr int kFadeHalfway = 50;
constexpr int kSmoothFadeHalfway = kSmoothWeightSteps / 2;

// The scale of a frame (a blend table row, or a weight out of 1024) and the image
// it applies to.
struct FadeStep {
  int scale;
  const std::uint8_t* image;  // null: black
};

inline FadeStep FadeStepAt(int percent, const FrameImages& images) {
  if (percent < kFadeHalfway) return {100 - 2 * percent, images.from};
  return {2 * percent - 100, images.to};
}

inline FadeStep SmoothFadeStepAt(int weight, const FrameImages& images) {
  if (weight < kSmoothFadeHalfway) return {kSmoothWeightSteps - 2 * weight, images.from};
  return {2 * weight - kSmoothWeightSteps, images.to};
}

}  // namespace molvane
