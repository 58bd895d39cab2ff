#include "exif_orientation.h"

#include <algorithm>
#include <cstring>

namespace molvane::pictures {

namespace {

constexpr unsigned kOrientationTag = 0x0112;

// The orientation entry of a TIFF structure's first directory.
int TiffOrientation(const std::uint8_t* tiff, std::size_t size) {
  if (size < 8) return kUpright;
  const bool little = tiff[0] == 'I' && tiff[1] == 'I';
  if (!little && !(tiff[0] == 'M' && tiff[1] == 'M')) return kUpright;
  auto read16 = [&](std::size_t at) -> unsigned {
    return little ? tiff[at] | tiff[at + 1] << 8 : tiff[at] << 8 | tiff[at + 1];
  };
  auto read32 = [&](std::size_t at) -> std::size_t {
    return little ? read16(at) | std::size_t(read16(at + 2)) << 16
                  : std::size_t(read16(at)) << 16 | read16(at + 2);
  };
  // Compared by subtraction: a directory offset near the top of a 32-bit size_t would
  // wrap round an addition and pass.
  const std::size_t directory = read32(4);
  if (directory > size || size - directory < 2) return kUpright;
  const unsigned entries = read16(directory);
  for (unsigned entry = 0; entry < entries; ++entry) {
    const std::size_t at = directory + 2 + entry * 12;
    if (at > size || size - at < 12) break;
    if (read16(at) == kOrientationTag && read16(at + 2) == 3) {  // type 3: SHORT
      const unsigned value = read16(at + 8);
      return value >= 1 && value <= 8 ? static_cast<int>(value) : kUpright;
    }
  }
  return kUpright;
}

}  // namespace

int StatedOrientation(const std::uint8_t* bytes, std::size_t size) {
  if (size >= 4 && (bytes[0] == 'I' || bytes[0] == 'M')) return TiffOrientation(bytes, size);
  if (size < 4 || bytes[0] != 0xFF || bytes[1] != 0xD8) return kUpright;
  // The JPEG's marker segments up to the image data, looking for APP1 "Exif\0\0".
  std::size_t at = 2;
  while (at + 4 <= size && bytes[at] == 0xFF) {
    const unsigned marker = bytes[at + 1];
    const std::size_t length = std::size_t(bytes[at + 2]) << 8 | bytes[at + 3];
    if (marker == 0xDA || length < 2) break;  // start of scan: no more headers
    const std::uint8_t* payload = bytes + at + 4;
    const std::size_t available = std::min(length - 2, size - (at + 4));
    if (marker == 0xE1 && available >= 6 && std::memcmp(payload, "Exif\0\0", 6) == 0)
      return TiffOrientation(payload + 6, available - 6);
    at += 2 + length;
  }
  return kUpright;
}

bool SwapsSides(int orientation) { return orientation >= 5 && orientation <= 8; }

PixelRect StoredRect(const PixelRect& upright, int uprightWidth, int uprightHeight, int orientation) {
  const int right = uprightWidth - upright.x - upright.width;    // columns right of the rect
  const int below = uprightHeight - upright.y - upright.height;  // rows below it
  switch (orientation) {
    case 2:  // mirrored left to right
      return {right, upright.y, upright.width, upright.height};
    case 3:  // turned half a circle
      return {right, below, upright.width, upright.height};
    case 4:  // mirrored top to bottom
      return {upright.x, below, upright.width, upright.height};
    case 5:  // mirrored across the diagonal
      return {upright.y, upright.x, upright.height, upright.width};
    case 6:  // stored a quarter turn anticlockwise: shown turned clockwise
      return {upright.y, right, upright.height, upright.width};
    case 7:
      return {below, right, upright.height, upright.width};
    case 8:  // stored a quarter turn clockwise
      return {below, upright.x, upright.height, upright.width};
    default:
      return upright;
  }
}

std::vector<std::uint8_t> Upright(const std::vector<std::uint8_t>& stored, int* width, int* height,
                                  int orientation) {
  if (orientation < 2 || orientation > 8) return stored;
  const int storedWidth = *width, storedHeight = *height;
  const int uprightWidth = SwapsSides(orientation) ? storedHeight : storedWidth;
  const int uprightHeight = SwapsSides(orientation) ? storedWidth : storedHeight;
  std::vector<std::uint8_t> upright(stored.size());
  for (int y = 0; y < uprightHeight; ++y) {
    for (int x = 0; x < uprightWidth; ++x) {
      // The stored pixel StoredRect gives for the one-pixel rect at (x, y).
      const PixelRect from = StoredRect({x, y, 1, 1}, uprightWidth, uprightHeight, orientation);
      std::memcpy(&upright[(std::size_t(y) * uprightWidth + x) * 4],
                  &stored[(std::size_t(from.y) * storedWidth + from.x) * 4], 4);
    }
  }
  *width = uprightWidth;
  *height = uprightHeight;
  return upright;
}

}  // namespace molvane::pictures
