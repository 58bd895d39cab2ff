// The picture library's EXIF orientation, by the names the tool's rooms use.
#pragma once

#include "exif_orientation.h"

namespace molvane::render {
using namespace molvane::pictures;
}  // namespace molvane::render
