// Writes a bitmap as a PNG through WIC's encoder (or in any container WIC encodes).
#pragma once

#include <wincodec.h>
#include <windows.h>

#include <string>

#include "images.h"

namespace molvane::render {

HRESULT WritePng(IWICImagingFactory* factory, const std::wstring& path, const Bitmap& bitmap);

// container: GUID_ContainerFormatPng, ...Jpeg, ...Bmp, ...Gif, ...Tiff. An encoder that
// takes only indexed pixels (GIF) gets them through the fixed web palette.
HRESULT WritePicture(IWICImagingFactory* factory, const std::wstring& path, REFGUID container,
                     const Bitmap& bitmap);

}  // namespace molvane::render
