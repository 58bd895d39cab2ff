// The filter's two pixel formats by bit count: the one place that names them and gives
// their media subtype.
#pragma once

#include <dshow.h>
#include <windows.h>

#include <string>

namespace molvane::render {

struct PixelFormat {
  int bitCount;
  const char* name;     // "RGB24", as summaries and messages name the frames
  const char* option;   // "rgb24", as --format takes it
  const GUID* subtype;  // its media subtype
};

constexpr PixelFormat kPixelFormats[] = {
    {24, "RGB24", "rgb24", &MEDIASUBTYPE_RGB24},
    {32, "RGB32", "rgb32", &MEDIASUBTYPE_RGB32},
};

// RGB32 for 32 bits, RGB24 for any other count: the filter composes in those two only.
const PixelFormat& PixelFormatOf(int bitCount);
// The format --format names, or null.
const PixelFormat* PixelFormatNamed(const std::wstring& option);

}  // namespace molvane::render
