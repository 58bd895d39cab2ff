// A picture's EXIF orientation (1 to 8): how its stored pixels turn into the upright
// picture. Plain C++.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace molvane::pictures {

constexpr int kUpright = 1;

// The orientation a JPEG (its EXIF block) or a TIFF (its first directory) states, read from
// the file's first bytes; upright when it states none or the bytes are not understood.
int StatedOrientation(const std::uint8_t* bytes, std::size_t size);

// Orientations 5 to 8 turn the picture a quarter: its upright width is its stored height.
bool SwapsSides(int orientation);

struct PixelRect {
  int x, y, width, height;
};

// The stored pixels that show as upright within an upright picture of uprightWidth x
// uprightHeight.
PixelRect StoredRect(const PixelRect& upright, int uprightWidth, int uprightHeight, int orientation);

// Stored pixels of 4 bytes, rows of width * 4 bytes, to the upright picture (same layout);
// *width and *height become the upright sides.
std::vector<std::uint8_t> Upright(const std::vector<std::uint8_t>& stored, int* width, int* height,
                                  int orientation);

}  // namespace molvane::pictures
