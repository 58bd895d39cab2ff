// The picture library's the three fits and the decoding plan, by the names the tool's rooms use.
#pragma once

#include "picture_fit.h"

namespace molvane::render {
using namespace molvane::pictures;
}  // namespace molvane::render
