// Writes a bitmap as a PNG through WIC's encoder (or in any container WIC encodes). The
// picture is encoded in memory and then written, so a failed write reports the system's
// reason (a full disk, a vanished folder) rather than the encoder's.
#pragma once

#include <wincodec.h>
#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

#include "frame.h"

namespace molvane::render {

// A PNG of the tool's own output, marked as such (png_mark.h).
HRESULT WritePng(IWICImagingFactory* factory, const std::wstring& path, const Bitmap& bitmap);

// container: GUID_ContainerFormatPng, ...Jpeg, ...Bmp, ...Gif, ...Tiff. An encoder that
// takes only indexed pixels (GIF) gets them through the fixed web palette.
HRESULT WritePicture(IWICImagingFactory* factory, const std::wstring& path, REFGUID container,
                     const Bitmap& bitmap);

// The encoded file in memory. quality: 1 to 100 for a JPEG, 0 for the encoder's default.
HRESULT EncodePictureBytes(IWICImagingFactory* factory, REFGUID container, const Bitmap& bitmap, int quality,
                           std::vector<std::uint8_t>* bytes);

// Creates (or truncates) path with exactly these bytes.
HRESULT WriteWholeFile(const std::wstring& path, const std::vector<std::uint8_t>& bytes);

}  // namespace molvane::render
