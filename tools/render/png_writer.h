// Writes a bitmap as a PNG through WIC's encoder.
#pragma once

#include <wincodec.h>
#include <windows.h>

#include <string>

#include "images.h"

namespace molvane::render {

HRESULT WritePng(IWICImagingFactory* factory, const std::wstring& path, const Bitmap& bitmap);

}  // namespace molvane::render
