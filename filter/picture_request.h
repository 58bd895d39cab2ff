// Two pictures named by path, and how they are fitted: what ITransitionPictures loads,
// and loads again at a new frame format. Decoded outside every lock of the filter.
#pragma once

#include <windows.h>

#include <string>

#include "frame_format.h"
#include "molvane.h"

// Full paths; an empty one is no picture (a black image).
struct PictureRequest {
  std::wstring from;
  std::wstring to;
  LONG fit = 0;
};

// The fits LoadPictures takes: letterbox, crop and stretch.
constexpr LONG kLetterboxFit = MOLVANE_FIT_LETTERBOX;
constexpr LONG kCropFit = MOLVANE_FIT_CROP;
constexpr LONG kStretchFit = MOLVANE_FIT_STRETCH;

// The request for the paths as given (null: none), made full against the current folder.
// E_INVALIDARG for a fit outside the three; the system's error for a path it cannot
// make full; E_OUTOFMEMORY.
HRESULT MakePictureRequest(LPCWSTR fromPath, LPCWSTR toPath, LONG fit, PictureRequest* request);

// Both pictures decoded and fitted into the format, as two std::malloc blocks of its
// frameBytes (null for no picture), which the caller owns on success. On failure nothing
// is allocated and the first failing picture's error is answered.
HRESULT DecodePictureRequest(const PictureRequest& request, const molvane::FrameFormat& format, BYTE** from,
                             BYTE** to);
