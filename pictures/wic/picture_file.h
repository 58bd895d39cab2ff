// Picture files into frames: decoded through WIC, turned upright by their EXIF
// orientation, and fitted into the frames' format, in bounded memory whatever the
// picture's size.
#pragma once

#include <wincodec.h>
#include <windows.h>

#include "picture_fit.h"
#include "picture_frame.h"

namespace molvane::pictures {

// Pictures larger than this on a side are refused rather than decoded whole.
constexpr unsigned kLargestPictureSide = 16384;

// Decodes the first frame of a picture file and fits it into a frame of the format.
// S_OK, or the failing result as it came: HRESULT_FROM_WIN32 of the file's error (for
// example ERROR_FILE_NOT_FOUND), WIC's (WINCODEC_ERR_COMPONENTNOTFOUND for a file no
// decoder reads, WINCODEC_ERR_IMAGESIZEOUTOFRANGE for an empty picture or one larger than
// kLargestPictureSide on a side), E_OUTOFMEMORY. *frame is written only on success.
HRESULT DecodePictureFile(IWICImagingFactory* factory, const wchar_t* path, FitMode fit,
                          const FrameFormat& format, Frame* frame);

// The same from a decoded source (any pixel format), stored in the given EXIF orientation.
HRESULT FitPicture(IWICImagingFactory* factory, IWICBitmapSource* source, FitMode fit, Frame* frame,
                   const FrameFormat& format = kDefaultFrameFormat, int orientation = 1);

}  // namespace molvane::pictures
