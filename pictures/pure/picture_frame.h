// Pictures in memory, in two layouts: the frame, as the filter takes and gives it (bottom
// row first, rows padded to four bytes, 3 bytes a pixel or 4), and the bitmap a picture is
// drawn, scaled and encoded in (top row first, 3 bytes a pixel). Plain C++: no Windows
// header.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace molvane::pictures {

// 24-bit pixels, blue-green-red, top row first, rows of width * 3 bytes.
struct Bitmap {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> pixels;

  Bitmap() = default;
  Bitmap(int width, int height) : width(width), height(height), pixels(std::size_t(width) * height * 3) {}
  int Stride() const { return width * 3; }
  std::uint8_t* Row(int y) { return pixels.data() + std::size_t(y) * Stride(); }
  const std::uint8_t* Row(int y) const { return pixels.data() + std::size_t(y) * Stride(); }
};

constexpr int kDefaultFrameWidth = 320;
constexpr int kDefaultFrameHeight = 240;
constexpr int kDefaultFrameBitCount = 24;

// The size and depth of the frames asked of the filter, as its SetFrameFormat takes them: rows of Stride()
// bytes, bottom row first, 24 bits a pixel (blue, green, red) or 32 (the fourth byte 0).
struct FrameFormat {
  int width = kDefaultFrameWidth;
  int height = kDefaultFrameHeight;
  int bitCount = kDefaultFrameBitCount;
  constexpr int Stride() const { return (width * bitCount + 31) / 32 * 4; }
  constexpr std::size_t FrameBytes() const { return std::size_t(Stride()) * height; }
  constexpr bool IsDefault() const {
    return width == kDefaultFrameWidth && height == kDefaultFrameHeight && bitCount == kDefaultFrameBitCount;
  }
};
// The filter's format until told otherwise: 320 x 240 RGB24.
constexpr FrameFormat kDefaultFrameFormat = {};
// Its sides and sizes, for what is drawn at the default size (the built-in pictures, the
// contact sheet's cells).
constexpr int kFrameWidth = kDefaultFrameFormat.width;
constexpr int kFrameHeight = kDefaultFrameFormat.height;
constexpr int kFrameStride = kDefaultFrameFormat.Stride();
constexpr std::size_t kFrameBytes = kDefaultFrameFormat.FrameBytes();

// A frame's bytes: FrameBytes() of its format.
using Frame = std::vector<std::uint8_t>;

// Between the two layouts; the bitmap is of the format's size.
Frame FrameFromBitmap(const Bitmap& bitmap, const FrameFormat& format = kDefaultFrameFormat);
Bitmap BitmapFromFrame(const std::uint8_t* frame, const FrameFormat& format = kDefaultFrameFormat);

}  // namespace molvane::pictures
