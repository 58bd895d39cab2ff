// The picture library's resampler, by the names the tool's rooms use.
#pragma once

#include "resampling.h"

namespace molvane::render {
using namespace molvane::pictures;
}  // namespace molvane::render
