// Pictures in and out of the filter's frame layout: decoding through WIC, fitting into
// 320 x 240, and the conversion between top-down bitmaps and bottom-up frames.
#pragma once

#include <wincodec.h>
#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

#include "molvane.h"
#include "options.h"

namespace molvane::render {

constexpr int kFrameWidth = MOLVANE_FRAME_WIDTH;
constexpr int kFrameHeight = MOLVANE_FRAME_HEIGHT;
constexpr int kFrameStride = kFrameWidth * 3;
constexpr std::size_t kFrameBytes = MOLVANE_FRAME_BYTES;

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

// Pictures larger than this on a side are refused rather than decoded whole.
constexpr unsigned kLargestPictureSide = 16384;

// A frame as the filter takes and gives it: kFrameBytes, bottom row first, blue-green-red.
using Frame = std::vector<std::uint8_t>;

// The size and depth of the frames asked of the filter (--size, --format): rows of
// MOLVANE_FRAME_STRIDE bytes, bottom row first, 3 or 4 bytes a pixel (the fourth 0).
struct FrameShape {
  int width = kFrameWidth;
  int height = kFrameHeight;
  int bitCount = 24;
  int Stride() const { return MOLVANE_FRAME_STRIDE(width, bitCount); }
  std::size_t Bytes() const { return std::size_t(Stride()) * height; }
  bool IsClassic() const { return width == kFrameWidth && height == kFrameHeight && bitCount == 24; }
};
constexpr FrameShape kClassicShape = {};
inline FrameShape ShapeOf(const RenderOptions& options) {
  return {static_cast<int>(options.width), static_cast<int>(options.height), options.bitCount};
}

Frame FrameFromBitmap(const Bitmap& bitmap,
                      const FrameShape& shape = kClassicShape);  // bitmap of the shape's size
Bitmap BitmapFromFrame(const std::uint8_t* frame, const FrameShape& shape = kClassicShape);

// Where a picture of the given size lands in a frame: scaled to scaledWidth x
// scaledHeight, the part from (sourceX, sourceY) of copyWidth x copyHeight is placed
// at (placeX, placeY); the rest of the frame is black.
struct FitGeometry {
  int scaledWidth, scaledHeight;
  int sourceX, sourceY;
  int copyWidth, copyHeight;
  int placeX, placeY;
};
FitGeometry ComputeFit(int pictureWidth, int pictureHeight, FitMode fit,
                       const FrameShape& shape = kClassicShape);

// Decodes the first frame of a picture file and fits it into a frame. On failure
// returns the failing result and one line naming the problem in *error.
HRESULT LoadPicture(IWICImagingFactory* factory, const std::wstring& path, FitMode fit, Frame* frame,
                    std::string* error, const FrameShape& shape = kClassicShape);

// The same from a decoded source (any pixel format), stored in the given EXIF orientation.
HRESULT FitPicture(IWICImagingFactory* factory, IWICBitmapSource* source, FitMode fit, Frame* frame,
                   const FrameShape& shape = kClassicShape, int orientation = 1);

// How many times the size it takes in the frame a picture is decoded at, at most, before
// our own filter reduces it.
constexpr int kOversampling = 4;

// A 320 x 240 frame (the built-in pictures) fitted into another shape.
Frame FitClassicFrame(const Frame& classic, FitMode fit, const FrameShape& shape);

}  // namespace molvane::render
