// A transition between two pictures: the filter's own frames, or the part of them from
// --start to --stop, into the outputs.
#pragma once

#include <wincodec.h>
#include <windows.h>

#include <string>

#include "render_request.h"
#include "render_session.h"

namespace molvane::render {

// The request's two pictures (or the built-in pair) with its first kind, through the
// opened session. On success *report holds the summary and the outputs' lines; on
// failure *error holds one line.
HRESULT RenderTransition(IWICImagingFactory* factory, RenderSession* session, const RenderRequest& request,
                         std::string* report, std::string* error);

}  // namespace molvane::render
