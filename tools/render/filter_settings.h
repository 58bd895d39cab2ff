// The filter's timing settings from the command line, with the filter's refusals put
// in the user's words.
#pragma once

#include <windows.h>

#include <string>

#include "molvane.h"

namespace molvane::render {

// SetDuration(seconds), a refusal naming the option it came from ("--duration", "--hold").
HRESULT ApplyDuration(ITransitionControl* control, const char* option, double seconds, std::string* error);
// SetFrameInterval for the whole milliseconds of seconds, a refusal naming --interval.
HRESULT ApplyInterval(ITransitionControl* control, double seconds, std::string* error);

// "%g" of a value, as the user typed it.
std::string Number(double value);

}  // namespace molvane::render
