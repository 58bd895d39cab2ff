// Picture files into frames: decoded through WIC, turned upright by their EXIF
// orientation, and fitted into the frames' format; a refusal names the picture and why.
#pragma once

#include <wincodec.h>
#include <windows.h>

#include <string>
#include <vector>

#include "fit.h"
#include "frame.h"

namespace molvane::render {

// Pictures larger than this on a side are refused rather than decoded whole.
constexpr unsigned kLargestPictureSide = 16384;

// Decodes the first frame of a picture file and fits it into a frame. On failure
// returns the failing result and one line naming the problem in *error.
HRESULT LoadPicture(IWICImagingFactory* factory, const std::wstring& path, FitMode fit, Frame* frame,
                    std::string* error, const FrameFormat& format = kDefaultFrameFormat);

// The same from a decoded source (any pixel format), stored in the given EXIF orientation.
HRESULT FitPicture(IWICImagingFactory* factory, IWICBitmapSource* source, FitMode fit, Frame* frame,
                   const FrameFormat& format = kDefaultFrameFormat, int orientation = 1);

// Whether a picture file decodes, checked on a small fit of it; on failure, the line
// LoadPicture would give in *error.
HRESULT CheckPicture(IWICImagingFactory* factory, const std::wstring& path, std::string* error);

// Every picture of paths in order, or the built-in pair when there are none; the first
// that fails stops the loading with its line in *error.
HRESULT LoadPictures(IWICImagingFactory* factory, const std::vector<std::wstring>& paths, FitMode fit,
                     const FrameFormat& format, std::vector<Frame>* pictures, std::string* error);

}  // namespace molvane::render
