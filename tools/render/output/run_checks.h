// What a render checks before it starts and reports after it ends, the same for one
// transition and for a slideshow: a video too large for an AVI file refused up front,
// and the failure that ended a run named by its first cause.
#pragma once

#include <wincodec.h>
#include <windows.h>

#include <string>
#include <vector>

#include "frame.h"
#include "frame_tap.h"
#include "output_request.h"
#include "outputs.h"

namespace molvane::render {

// False with one line when the .avi of this many frames of these pictures would pass
// the AVI limit.
bool FitsInAvi(IWICImagingFactory* factory, const OutputRequest& options, const std::vector<Frame>& pictures,
               int frames, std::string* error);

// "cannot write 'PATH': REASON".
std::string WriteFailure(const std::wstring& path, HRESULT result);

// After a run: the write that failed, named by its path, before what it made fail
// downstream; then the run's own failure (runError). S_OK when nothing failed.
HRESULT RunOutcome(RenderOutputs* outputs, FrameTap* tap, HRESULT runResult, const std::string& runError,
                   std::string* error);

}  // namespace molvane::render
