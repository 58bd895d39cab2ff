#include "orientation.h"

#include <cstring>

namespace molvane::render {

bool SwapsSides(int orientation) { return orientation >= 5 && orientation <= 8; }

PixelRect StoredRect(const PixelRect& upright, int uprightWidth, int uprightHeight, int orientation) {
  const int right = uprightWidth - upright.x - upright.width;   // columns right of the rect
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

}  // namespace molvane::render
