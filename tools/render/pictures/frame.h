// The picture library's frames, bitmaps and frame format, by the names the tool's rooms use.
#pragma once

#include "picture_frame.h"

namespace molvane::render {
using namespace molvane::pictures;
}  // namespace molvane::render
