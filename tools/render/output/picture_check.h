// Every picture of a render checked before anything is written: decoded and fitted into
// the frames' format once, so that a bad one stops the run naming it, and, with a video,
// encoded once as the video takes it, so that its size is known from real frames. The
// fitted frames are not kept: memory does not grow with the number of pictures.
#pragma once

#include <wincodec.h>
#include <windows.h>

#include <functional>
#include <string>
#include <vector>

#include "fit.h"
#include "frame.h"
#include "output_request.h"

namespace molvane::render {

struct CheckedPictures {
  int count = 0;                      // the pictures (the built-in pair without paths)
  std::vector<ULONGLONG> frameBytes;  // each one's frame in the video's coding; empty without a video
  ULONGLONG uniformFrameBytes = 0;    // a frame of one colour in it, the fewest any frame takes
};

// The paths in order (the built-in pair when there are none), fitted into outputs.format.
// progress is told the count checked after each. The first that fails stops the check with
// its line in *error.
HRESULT CheckPictures(IWICImagingFactory* factory, const std::vector<std::wstring>& paths, FitMode fit,
                      const OutputRequest& outputs, const std::function<void(int checked)>& progress,
                      CheckedPictures* checked, std::string* error);

// The bytes a frame of outputs.format takes in the video's coding, through its encoder.
HRESULT VideoFrameBytes(IWICImagingFactory* factory, const OutputRequest& outputs, const Frame& frame,
                        ULONGLONG* bytes);
// The same for a frame of one colour (black), the fewest bytes any frame takes.
HRESULT UniformFrameBytes(IWICImagingFactory* factory, const OutputRequest& outputs, ULONGLONG* bytes);

}  // namespace molvane::render
