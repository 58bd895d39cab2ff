/*
 * Converts between bitmaps and frames by copying the three colour bytes of each pixel while
 * reversing the row order and changing the pixel spacing.
 */
#include "picture_frame.h"

#include <cstring>

namespace molvane::pictures {

Frame FrameFromBitmap(const Bitmap& bitmap, const FrameFormat& format) {
  Frame frame(format.FrameBytes());  // padding and the fourth bytes stay 0
  const int pixelBytes = format.bitCount / 8;
  for (int y = 0; y < format.height; ++y) {
    // Bitmap row 0 lands in the frame's last row. The stride includes padding: five 24-bit pixels
    // take 15 bytes in a row of 16.
    std::uint8_t* row = frame.data() + std::size_t(format.height - 1 - y) * format.Stride();
    const std::uint8_t* source = bitmap.Row(y);
    for (int x = 0; x < format.width; ++x) std::memcpy(row + x * pixelBytes, source + x * 3, 3);
  }
  return frame;
}

Bitmap BitmapFromFrame(const std::uint8_t* frame, const FrameFormat& format) {
  Bitmap bitmap(format.width, format.height);
  const int pixelBytes = format.bitCount / 8;
  for (int y = 0; y < format.height; ++y) {
    const std::uint8_t* row = frame + std::size_t(format.height - 1 - y) * format.Stride();
    std::uint8_t* target = bitmap.Row(y);
    // A 32-bit frame's fourth byte is skipped, so it does not survive a round trip.
    for (int x = 0; x < format.width; ++x) std::memcpy(target + x * 3, row + x * pixelBytes, 3);
  }
  return bitmap;
}

}  // namespace molvane::pictures
