// Picture files into frames, decoded by the picture library (picture_file.h, which also
// gives FitPicture and kLargestPictureSide); a refusal names the picture and why.
#pragma once

#include <wincodec.h>
#include <windows.h>

#include <string>
#include <vector>

#include "fit.h"
#include "frame.h"
#include "picture_file.h"

namespace molvane::render {

// Decodes the first frame of a picture file and fits it into a frame. On failure
// returns the failing result and one line naming the problem in *error.
HRESULT LoadPicture(IWICImagingFactory* factory, const std::wstring& path, FitMode fit, Frame* frame,
                    std::string* error, const FrameFormat& format = kDefaultFrameFormat);

// Whether a picture file decodes, checked on a small fit of it; on failure, the line
// LoadPicture would give in *error.
HRESULT CheckPicture(IWICImagingFactory* factory, const std::wstring& path, std::string* error);

// Every picture of paths in order, or the built-in pair when there are none; the first
// that fails stops the loading with its line in *error.
HRESULT LoadPictures(IWICImagingFactory* factory, const std::vector<std::wstring>& paths, FitMode fit,
                     const FrameFormat& format, std::vector<Frame>* pictures, std::string* error);

}  // namespace molvane::render
