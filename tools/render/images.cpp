/*
 * Turns picture files into frames of the layout the filter uses and turns such frames back into
 * bitmaps. LoadPicture decodes a file and hands its first image to FitPicture, which converts it
 * to four-byte pixels and checks its size; FitClassicFrame brings an existing frame to the same
 * pixel form. Both paths meet in FitPixels, where ComputeFit decides the geometry, Resample
 * scales, and the result is placed on a black canvas and flipped bottom row first.
 */
#include "images.h"

#include <wrl/client.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "resample.h"
#include "text.h"

using Microsoft::WRL::ComPtr;

namespace molvane::render {
namespace {

// a * b / c rounded to nearest, at least 1.
int ScaleRounded(int a, int b, int c) {
  // Adding half of c before dividing rounds to nearest, with everything doubled to stay in
  // integers: 480 * 320 / 854 is 179.86 and gives 180. A very flat picture, 1 * 320 / 4000, would
  // give 0 and is raised to 1.
  long long value = (2LL * a * b + c) / (2LL * c);
  return static_cast<int>(std::max(1LL, value));
}

std::string PictureProblem(const std::wstring& path, HRESULT result) {
  const std::string name = "picture '" + Utf8(path) + "'";
  switch (result) {
    case HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND):
    case HRESULT_FROM_WIN32(ERROR_PATH_NOT_FOUND):
    case HRESULT_FROM_WIN32(ERROR_ACCESS_DENIED): {
      // The folder test comes first because opening a folder can fail with access denied, which
      // would otherwise be reported as a permission problem.
      const DWORD attributes = GetFileAttributesW(path.c_str());
      if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
        return name + " is a folder, not a picture";
      if (result == HRESULT_FROM_WIN32(ERROR_ACCESS_DENIED)) return name + " cannot be read: access denied";
      return name + " does not exist";
    }
    case WINCODEC_ERR_IMAGESIZEOUTOFRANGE:
      return name + " is empty or larger than " + std::to_string(kLargestPictureSide) + " pixels on a side";
    case WINCODEC_ERR_COMPONENTNOTFOUND:
    case WINCODEC_ERR_UNKNOWNIMAGEFORMAT:
      return name + " is not in a format Windows can decode (PNG, JPEG, BMP, GIF, TIFF)";
    default:
      return name + " cannot be decoded: " + DescribeResult(result);
  }
}

}  // namespace

Frame FrameFromBitmap(const Bitmap& bitmap, const FrameShape& shape) {
  Frame frame(shape.Bytes());  // padding and the fourth bytes stay 0
  const int pixelBytes = shape.bitCount / 8;
  for (int y = 0; y < shape.height; ++y) {
    // Row 0 of the bitmap becomes the last row of the frame: with a height of 240, y = 0 lands in
    // row 239. Steps go by Stride(), which may include padding.
    std::uint8_t* row = frame.data() + std::size_t(shape.height - 1 - y) * shape.Stride();
    const std::uint8_t* source = bitmap.Row(y);
    for (int x = 0; x < shape.width; ++x) std::memcpy(row + x * pixelBytes, source + x * 3, 3);
  }
  return frame;
}

// Undoes FrameFromBitmap: rows are flipped back, and row padding and a fourth byte per pixel are
// dropped. The frame must hold shape.Bytes() bytes, since only the pointer is passed.
Bitmap BitmapFromFrame(const std::uint8_t* frame, const FrameShape& shape) {
  Bitmap bitmap(shape.width, shape.height);
  const int pixelBytes = shape.bitCount / 8;
  for (int y = 0; y < shape.height; ++y) {
    const std::uint8_t* row = frame + std::size_t(shape.height - 1 - y) * shape.Stride();
    std::uint8_t* target = bitmap.Row(y);
    for (int x = 0; x < shape.width; ++x) std::memcpy(target + x * 3, row + x * pixelBytes, 3);
  }
  return bitmap;
}

// A 640 x 360 picture in a 320 x 240 frame counts as wider (153600 >= 115200). Letterbox scales it
// to 320 x 180 and places it at row 30; the mode in the last branch scales it to 427 x 240 and
// copies 320 columns from column 53.
FitGeometry ComputeFit(int width, int height, FitMode fit, const FrameShape& shape) {
  const int frameWidth = shape.width, frameHeight = shape.height;
  FitGeometry geometry = {frameWidth, frameHeight, 0, 0, frameWidth, frameHeight, 0, 0};
  if (fit == FitMode::Stretch) return geometry;
  // Compared exactly: is the picture wider than the frame (4:3 by default)?
  const bool wider = 1LL * width * frameHeight >= 1LL * height * frameWidth;
  if (fit == FitMode::Letterbox) {
    if (wider) {
      geometry.scaledHeight = std::min(frameHeight, ScaleRounded(height, frameWidth, width));
    } else {
      geometry.scaledWidth = std::min(frameWidth, ScaleRounded(width, frameHeight, height));
    }
    geometry.copyWidth = geometry.scaledWidth;
    geometry.copyHeight = geometry.scaledHeight;
    geometry.placeX = (frameWidth - geometry.scaledWidth) / 2;
    geometry.placeY = (frameHeight - geometry.scaledHeight) / 2;
  } else {
    if (wider) {
      geometry.scaledWidth = std::max(frameWidth, ScaleRounded(width, frameHeight, height));
    } else {
      geometry.scaledHeight = std::max(frameHeight, ScaleRounded(height, frameWidth, width));
    }
    geometry.sourceX = (geometry.scaledWidth - frameWidth) / 2;
    geometry.sourceY = (geometry.scaledHeight - frameHeight) / 2;
  }
  return geometry;
}

namespace {

// Pixels of 4 bytes (blue, green, red, unused), top row first, fitted into the shape.
Frame FitPixels(const std::uint8_t* pixels, int width, int height, FitMode fit, const FrameShape& shape) {
  const FitGeometry geometry = ComputeFit(width, height, fit, shape);
  Bitmap scaled(geometry.scaledWidth, geometry.scaledHeight);
  Resample(pixels, width, height, width * 4, scaled.pixels.data(), scaled.width, scaled.height,
           scaled.Stride());

  Bitmap canvas(shape.width, shape.height);  // black bars where the picture does not reach
  for (int y = 0; y < geometry.copyHeight; ++y) {
    // ComputeFit keeps source plus copy size within the scaled picture and position plus copy size
    // within the frame, so these rows stay inside both bitmaps.
    std::memcpy(canvas.Row(geometry.placeY + y) + geometry.placeX * 3,
                scaled.Row(geometry.sourceY + y) + geometry.sourceX * 3, std::size_t(geometry.copyWidth) * 3);
  }
  return FrameFromBitmap(canvas, shape);
}

}  // namespace

Frame FitClassicFrame(const Frame& classic, FitMode fit, const FrameShape& shape) {
  // A classic shape needs no fitting, so the frame is returned byte for byte.
  if (shape.IsClassic()) return classic;
  const Bitmap bitmap = BitmapFromFrame(classic.data());
  std::vector<std::uint8_t> pixels(std::size_t(bitmap.width) * bitmap.height * 4);
  for (std::size_t i = 0; i < std::size_t(bitmap.width) * bitmap.height; ++i) {
    std::memcpy(&pixels[i * 4], &bitmap.pixels[i * 3], 3);
  }
  return FitPixels(pixels.data(), bitmap.width, bitmap.height, fit, shape);
}

// *frame is written only when the steps before it succeeded; on failure it keeps its contents.
HRESULT FitPicture(IWICImagingFactory* factory, IWICBitmapSource* source, FitMode fit, Frame* frame,
                   const FrameShape& shape) {
  // Premultiplied BGRA is a format every decoder converts to; transparency becomes black.
  ComPtr<IWICFormatConverter> converter;
  HRESULT result = factory->CreateFormatConverter(&converter);
  if (SUCCEEDED(result)) {
    result = converter->Initialize(source, GUID_WICPixelFormat32bppPBGRA, WICBitmapDitherTypeNone, nullptr,
                                   0.0, WICBitmapPaletteTypeCustom);
  }
  UINT width = 0, height = 0;
  if (SUCCEEDED(result)) result = converter->GetSize(&width, &height);
  // Checked before the pixels are allocated. At the limit, 16384 x 16384 x 4 is 1 GiB, so the byte
  // count still fits the UINT that CopyPixels takes.
  if (SUCCEEDED(result) &&
      (width == 0 || height == 0 || width > kLargestPictureSide || height > kLargestPictureSide)) {
    result = WINCODEC_ERR_IMAGESIZEOUTOFRANGE;
  }
  std::vector<std::uint8_t> pixels;
  if (SUCCEEDED(result)) {
    pixels.resize(std::size_t(width) * height * 4);
    result = converter->CopyPixels(nullptr, width * 4, static_cast<UINT>(pixels.size()), pixels.data());
  }
  if (FAILED(result)) return result;

  // WIC's own scaler is not used: Wine's picks pixels whatever the mode asked.
  *frame = FitPixels(pixels.data(), static_cast<int>(width), static_cast<int>(height), fit, shape);
  return S_OK;
}

HRESULT LoadPicture(IWICImagingFactory* factory, const std::wstring& path, FitMode fit, Frame* frame,
                    std::string* error, const FrameShape& shape) {
  ComPtr<IWICBitmapDecoder> decoder;
  HRESULT result = factory->CreateDecoderFromFilename(path.c_str(), nullptr, GENERIC_READ,
                                                      WICDecodeMetadataCacheOnDemand, &decoder);
  ComPtr<IWICBitmapFrameDecode> first;
  // Of an animated GIF or a multi-page TIFF only the first image is used.
  if (SUCCEEDED(result)) result = decoder->GetFrame(0, &first);
  if (SUCCEEDED(result)) result = FitPicture(factory, first.Get(), fit, frame, shape);
  if (FAILED(result)) *error = PictureProblem(path, result);
  return result;
}

}  // namespace molvane::render
