// Resizing pictures with a separable triangle filter whose width follows the scale:
// bilinear when enlarging, an area-weighted average when reducing, so a reduced picture
// keeps its detail as grey rather than as aliasing. Integer weights: the same bytes on
// every machine. Plain C++.
#pragma once

#include <cstdint>

#include "picture_frame.h"

namespace molvane::pictures {

// source: sourceWidth x sourceHeight pixels of 4 bytes (blue, green, red, unused),
// rows sourceStride bytes apart, top row first. target: targetWidth x targetHeight
// pixels of 3 bytes (blue, green, red), rows targetStride bytes apart.
void Resample(const std::uint8_t* source, int sourceWidth, int sourceHeight, int sourceStride,
              std::uint8_t* target, int targetWidth, int targetHeight, int targetStride);

// A bitmap resampled to width x height.
Bitmap ResampleBitmap(const Bitmap& source, int width, int height);

}  // namespace molvane::pictures
