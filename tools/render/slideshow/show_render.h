// A slideshow rendered into one set of outputs. The Molvane filter runs in a graph of
// its own (filter -> Sample Grabber -> Null Renderer), once a segment of the plan with
// that segment's pictures, kind and duration; the frames each run delivers are pushed,
// restamped on the show's timeline, by a source of the tool's own into the one output
// graph (source -> Sample Grabber -> AVI Mux -> file sink, or a Null Renderer), which
// runs once from the first frame to the last. Nothing is joined afterwards.
#pragma once

#include <wincodec.h>
#include <windows.h>

#include <string>
#include <vector>

#include "images.h"
#include "options.h"

namespace molvane::render {

struct ShowSummary {
  int frames = 0;
  FrameShape shape;  // the frames' format, as the filter states it
  std::string text;  // "rendered N frames: ..." for the user
};

// Every picture is decoded, and every setting checked by the filter, before any output
// is created. paths empty: the built-in pair. On failure one line in *error.
HRESULT RenderShow(IWICImagingFactory* factory, const RenderOptions& options,
                   const std::vector<std::wstring>& paths, ShowSummary* summary, std::string* error);

}  // namespace molvane::render
