/*
 * Turns two picture paths and a fit into a request, and a request into two frame blocks.
 * MakePictureRequest fixes the paths while the caller's current folder still applies, so
 * DecodePictureRequest can run again later, at another frame format, and look for the same files.
 * Both pictures go through one imaging library and the first failure ends the work; an empty path
 * gives a null block and success.
 */
#include "picture_request.h"

#include <cstdlib>
#include <cstring>
#include <new>

#include "imaging_library.h"
#include "picture_file.h"

namespace {

namespace pictures = molvane::pictures;

// The path made full, or empty for none.
HRESULT FullPath(LPCWSTR path, std::wstring* full) {
  full->clear();
  if (!path) return S_OK;
  // The first call counts the closing null and the second does not: for C:\a.png it asks for 9
  // characters, then writes 8. A second result of 9 or more means the full path grew in between,
  // as when the current folder changed, and the buffer was not filled.
  const DWORD needed = GetFullPathNameW(path, 0, nullptr, nullptr);
  if (needed == 0) {
    const DWORD error = GetLastError();
    // Error 0 would convert to S_OK, and a path that failed would then pass for no picture.
    return error == ERROR_SUCCESS ? E_INVALIDARG : HRESULT_FROM_WIN32(error);
  }
  full->resize(needed);
  const DWORD written = GetFullPathNameW(path, needed, &(*full)[0], nullptr);
  if (written == 0 || written >= needed) return E_FAIL;
  full->resize(written);
  return S_OK;
}

// One picture into a std::malloc block of the format's frameBytes; null for no path.
HRESULT DecodeOne(IWICImagingFactory* factory, const std::wstring& path, pictures::FitMode fit,
                  const molvane::FrameFormat& format, BYTE** image) {
  *image = nullptr;
  if (path.empty()) return S_OK;
  const pictures::FrameFormat target = {format.width, format.height, format.bitCount};
  pictures::Frame frame;
  const HRESULT result = pictures::DecodePictureFile(factory, path.c_str(), fit, target, &frame);
  if (FAILED(result)) return result;
  if (frame.size() != format.frameBytes) return E_UNEXPECTED;
  *image = static_cast<BYTE*>(std::malloc(frame.size()));
  if (!*image) return E_OUTOFMEMORY;
  std::memcpy(*image, frame.data(), frame.size());
  return S_OK;
}

}  // namespace

HRESULT MakePictureRequest(LPCWSTR fromPath, LPCWSTR toPath, LONG fit, PictureRequest* request) {
  if (fit != kLetterboxFit && fit != kCropFit && fit != kStretchFit) return E_INVALIDARG;
  try {
    HRESULT result = FullPath(fromPath, &request->from);
    if (SUCCEEDED(result)) result = FullPath(toPath, &request->to);
    request->fit = fit;
    return result;
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
}

HRESULT DecodePictureRequest(const PictureRequest& request, const molvane::FrameFormat& format, BYTE** from,
                             BYTE** to) {
  *from = *to = nullptr;
  if (request.from.empty() && request.to.empty()) return S_OK;
  const pictures::FitMode fit = request.fit == kCropFit      ? pictures::FitMode::Crop
                                : request.fit == kStretchFit ? pictures::FitMode::Stretch
                                                             : pictures::FitMode::Letterbox;
  pictures::ImagingLibrary library;
  HRESULT result = library.Open();
  if (SUCCEEDED(result)) result = DecodeOne(library.Factory(), request.from, fit, format, from);
  if (SUCCEEDED(result)) result = DecodeOne(library.Factory(), request.to, fit, format, to);
  // When the second picture fails, the first is already allocated and is freed here. After an
  // earlier failure both pointers are null, which free accepts.
  if (FAILED(result)) {
    std::free(*from);
    std::free(*to);
    *from = *to = nullptr;
  }
  return result;
}
