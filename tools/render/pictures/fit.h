// The picture library's three fits and decoding plan, by the names the tool's rooms use.
#pragma once

#include "picture_fit.h"

namespace molvane::render {
using namespace molvane::pictures;
}  // namespace molvane::render
