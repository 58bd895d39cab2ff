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

#include "render_request.h"
#include "render_session.h"

namespace molvane::render {

// A long show's contact sheet picks at most this many frames, spread evenly.
constexpr int kShowSheetMaximumCells = 48;

// The request's pictures (the built-in pair when it names none), each held, with its kinds
// in turn between them, through the opened session. Every picture is decoded, and every
// setting checked by the filter, before any output is created. On success *report holds
// the summary and the outputs' lines; on failure *error holds one line.
HRESULT RenderSlideshow(IWICImagingFactory* factory, RenderSession* session, const RenderRequest& request,
                        std::string* report, std::string* error);

}  // namespace molvane::render
