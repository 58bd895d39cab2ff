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

// What a video will hold, as far as it is known before the run: the frames that are a
// picture exactly (a slideshow's holds, most of a show) by their real encoded bytes, and
// every other frame (a transition's) at the fewest bytes a frame takes.
struct VideoContents {
  int frames = 0;                   // every frame
  int pictureFrames = 0;            // of them, those that are a picture exactly
  ULONGLONG pictureFrameBytes = 0;  // their bytes in the video's coding, all together
  ULONGLONG leastFrameBytes = 0;    // the fewest bytes any other frame takes
};

// The bytes the .avi is certain to take at least.
ULONGLONG CertainAviBytes(const VideoContents& contents);

// False with one line when the .avi is certain to pass largestBytes (kLargestAviBytes, or
// kNoSizeLimit where the mux writes AVI 2.0 files). What is not certain is left to the
// run, whose write past the limit fails it cleanly.
bool FitsInAvi(const OutputRequest& options, const VideoContents& contents, ULONGLONG largestBytes,
               std::string* error);

// "cannot write 'PATH': REASON".
std::string WriteFailure(const std::wstring& path, HRESULT result);

// After a run: the write that failed, named by its path, before what it made fail
// downstream; then the run's own failure (runError). S_OK when nothing failed.
HRESULT RunOutcome(RenderOutputs* outputs, FrameTap* tap, HRESULT runResult, const std::string& runError,
                   std::string* error);

}  // namespace molvane::render
