// Two generated pictures, the same on every run, for a first render that needs no input:
// drawn at the default frame size, and fitted like any picture into frames of another.
#pragma once

#include <vector>

#include "fit.h"
#include "frame.h"

namespace molvane::render {

Bitmap BuiltinFromPicture();  // a sunset: warm sky, a low sun, a large "A"
Bitmap BuiltinToPicture();    // a night sea: dark blue, moonlit stripes, a large "B"

// The two as frames of the format, from first to second.
std::vector<Frame> BuiltinPictures(FitMode fit, const FrameFormat& format);

}  // namespace molvane::render
