// --fit blur's background: the frame around a letterboxed picture filled with a blurred,
// darkened enlargement of the picture itself, as large as it needs to be to cover the
// frame (the picture's middle at the frame's proportions). Made once a picture, at an
// eighth of the frame's size, blurred there and enlarged back: a few buffers no larger
// than the frame, whatever the picture. Plain C++.
#pragma once

#include "picture_fit.h"
#include "picture_frame.h"

namespace molvane::pictures {

// How much smaller than the frame the background is blurred, and the blur's radius there
// (three box passes, close to a Gaussian), and the fraction of its brightness it keeps.
constexpr int kBlurReduction = 8;
constexpr int kBlurPasses = 3;
constexpr int kBlurRadiusDivisor = 24;  // the radius: the reduced frame's shorter side over this, at least 1
constexpr int kDarkeningNumerator = 1, kDarkeningDenominator = 2;

// Whether a picture at this geometry leaves part of the frame uncovered.
bool LeavesBars(const FitGeometry& geometry, int frameWidth, int frameHeight);

// canvas: the frame's bitmap with the picture in place at the letterbox geometry; the
// rest of it becomes the background. The picture's own pixels stay as they are.
void FillAroundWithBlur(Bitmap* canvas, const FitGeometry& geometry);

}  // namespace molvane::pictures
