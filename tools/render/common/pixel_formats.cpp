/*
 * Scans kPixelFormats row by row; an unknown bit count falls back to the first row, while an
 * unknown option, matched case-sensitively, gives null.
 */
#include "pixel_formats.h"

#include "text.h"

namespace molvane::render {

const PixelFormat& PixelFormatOf(int bitCount) {
  for (const PixelFormat& format : kPixelFormats) {
    if (format.bitCount == bitCount) return format;
  }
  return kPixelFormats[0];
}

const PixelFormat* PixelFormatNamed(const std::wstring& option) {
  for (const PixelFormat& format : kPixelFormats) {
    if (option == Wide(format.option)) return &format;
  }
  return nullptr;
}

}  // namespace molvane::render
