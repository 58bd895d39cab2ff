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

Frame FrameFromBitmap(const Bitmap& bitmap);  // bitmap must be 320 x 240
Bitmap BitmapFromFrame(const std::uint8_t* frame);

// Where a picture of the given size lands in a frame: scaled to scaledWidth x
// scaledHeight, the part from (sourceX, sourceY) of copyWidth x copyHeight is placed
// at (placeX, placeY); the rest of the frame is black.
struct FitGeometry {
  int scaledWidth, scaledHeight;
  int sourceX, sourceY;
  int copyWidth, copyHeight;
  int placeX, placeY;
};
FitGeometry ComputeFit(int pictureWidth, int pictureHeight, FitMode fit);

// Decodes the first frame of a picture file and fits it into a frame. On failure
// returns the failing result and one line naming the problem in *error.
HRESULT LoadPicture(IWICImagingFactory* factory, const std::wstring& path, FitMode fit, Frame* frame,
                    std::string* error);

// The same from a decoded source (any pixel format), stored in the given EXIF orientation.
HRESULT FitPicture(IWICImagingFactory* factory, IWICBitmapSource* source, FitMode fit, Frame* frame,
                   int orientation = 1);

// How many times the size it takes in the frame a picture is decoded at, at most, before
// our own filter reduces it.
constexpr int kOversampling = 4;

}  // namespace molvane::render
