// What one render is asked to do, in the tool's own terms: the command line once parsed
// and its pictures once found. A single transition and a slideshow read the same request.
#pragma once

#include <windows.h>

#include <functional>
#include <string>
#include <vector>

#include "filter_settings.h"
#include "fit.h"
#include "frame.h"
#include "output_request.h"
#include "show_plan.h"

namespace molvane::render {

constexpr double kDefaultDurationSeconds = 1.0;
constexpr double kDefaultHoldSeconds = 2.0;

struct RenderRequest {
  FilterRequest filter;                // the frames' format, the blend, the time between frames
  std::vector<std::wstring> pictures;  // empty: the built-in pair
  FitMode fit = FitMode::Letterbox;
  std::vector<LONG> kinds;  // a transition takes the first; a slideshow's take them in turn
  double durationSeconds = kDefaultDurationSeconds;
  double holdSeconds = kDefaultHoldSeconds;  // a slideshow's time on each picture
  // A slideshow's pictures' own timings (empty, or one entry a picture), and the list
  // line each came from, for messages.
  std::vector<PictureTiming> timings;
  std::vector<std::string> timingOrigins;
  bool hasRange = false;  // --start or --stop: only that part of a transition
  double startSeconds = 0.0;
  double stopSeconds = kDefaultDurationSeconds;
  OutputRequest outputs;  // the files and the coding; format, spacing and inputs come from the render
  bool fitAudio = false;  // --fit-audio: every hold fitted so that the show ends with outputs.audio
  bool printGraph = false;
  std::wstring cataloguePath;        // --catalogue: the sheet of the kinds, in place of the other outputs
  std::function<bool()> stopWanted;  // true once the render is to end (Ctrl+C)
};

// The outputs of the request for frames of the format: its pictures are the inputs no
// output may overwrite.
inline OutputRequest OutputsFor(const RenderRequest& request, const FrameFormat& format) {
  OutputRequest outputs = request.outputs;
  outputs.format = format;
  outputs.spacing = request.filter.spacing;
  outputs.inputs = request.pictures;
  return outputs;
}

}  // namespace molvane::render
