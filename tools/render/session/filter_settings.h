// The filter's timing settings from the command line, with the filter's refusals put
// in the user's words.
#pragma once

#include <windows.h>

#include <string>

#include "images.h"
#include "molvane.h"
#include "options.h"

namespace molvane::render {

// SetDuration(seconds), a refusal naming the option it came from ("--duration", "--hold").
HRESULT ApplyDuration(ITransitionControl* control, const char* option, double seconds, std::string* error);
// SetFrameInterval for the whole milliseconds of --interval, a refusal naming it; nothing
// when --fps set the interval through ApplyFormat.
HRESULT ApplyInterval(ITransitionControl* control, const RenderOptions& options, std::string* error);

// The frame format, the blend and --fps through the filter's second interface. The
// format comes first: it decides the size of the images handed over after it.
HRESULT ApplyFormat(ITransitionFormat* format, const RenderOptions& options, std::string* error);

// The frame format in force in the filter, as GetFrameFormat states it.
FrameShape FilterShape(ITransitionFormat* format);
// "640 x 360 RGB32".
std::string DescribeShape(const FrameShape& shape);

// "%g" of a value, as the user typed it.
std::string Number(double value);

}  // namespace molvane::render
