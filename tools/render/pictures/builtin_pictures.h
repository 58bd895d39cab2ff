// Two generated pictures, the same on every run, for a first render that needs no input.
#pragma once

#include "images.h"

namespace molvane::render {

Frame BuiltinFromPicture();  // a sunset: warm sky, a low sun, a large "A"
Frame BuiltinToPicture();    // a night sea: dark blue, moonlit stripes, a large "B"

}  // namespace molvane::render
