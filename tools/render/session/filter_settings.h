// The settings handed to the filter, with the filter's refusals put in the user's words.
#pragma once

#include <windows.h>

#include <string>

#include "frame.h"
#include "frame_timing.h"
#include "molvane.h"
#include "styles.h"

namespace molvane::render {

// What the filter is asked for before it takes any picture.
struct FilterRequest {
  FrameFormat format;       // --size and --format
  bool smoothBlend = true;  // false with --percent-steps
  FrameSpacing spacing;     // --interval, or --fps
  StyleRequest style;       // --easing and --softness
};

// The frame format, the blend and --fps through the filter's second interface. The
// format comes first: it decides the size of the images handed over after it.
HRESULT ApplyFormat(ITransitionFormat* format, const FilterRequest& request, std::string* error);
// SetFrameInterval for the whole milliseconds of --interval, a refusal naming it; nothing
// when --fps set the interval through ApplyFormat.
HRESULT ApplyInterval(ITransitionControl* control, const FrameSpacing& spacing, std::string* error);
// SetDuration(seconds), a refusal naming the option it came from ("--duration", "--hold").
HRESULT ApplyDuration(ITransitionControl* control, const char* option, double seconds, std::string* error);
// The easing curve and the edge softness, a refusal naming the option.
HRESULT ApplyStyle(ITransitionStyle* style, const StyleRequest& request, std::string* error);
// SetImages with two frames of the filter's format.
HRESULT ApplyImages(ITransitionControl* control, const Frame& from, const Frame& to, std::string* error);

// The frame format in force in the filter, as GetFrameFormat states it.
FrameFormat FilterFormat(ITransitionFormat* format);
// "640 x 360 RGB32".
std::string DescribeFrameFormat(const FrameFormat& format);

}  // namespace molvane::render
