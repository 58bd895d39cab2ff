/*
 * Decodes a picture file through WIC and fits it into a frame, whose rows are stored bottom row
 * first. LoadPicture opens the file, takes its first image and hands it to FitPicture with the
 * orientation read from the file's head. FitPicture lets ComputeFit decide the sizes and offsets,
 * decodes just the part that will show, turns it upright and resamples it onto a black canvas that
 * FrameFromBitmap flips into the frame. FitClassicFrame sends a ready frame through the same
 * geometry to reach another shape. Failures travel as HRESULTs until LoadPicture has
 * PictureProblem word them.
 */
#include "images.h"

#include <wrl/client.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "orientation.h"
#include "resample.h"
#include "text.h"

using Microsoft::WRL::ComPtr;

namespace molvane::render {
namespace {

// a * b / c rounded to nearest, at least 1.
int ScaleRounded(int a, int b, int c) {
  // Doubling both terms adds half of c before the division without fractions: 10 * 320 / 1000 is
  // (6400 + 1000) / 2000 = 3. With a = 1 the same sum gives 0, which the next line raises to 1 so
  // that no scaled side vanishes. The 2LL makes the product 64 bits wide.
  long long value = (2LL * a * b + c) / (2LL * c);
  return static_cast<int>(std::max(1LL, value));
}

// Whether the file begins as a PNG, JPEG, GIF, BMP or TIFF does.
bool HasPictureSignature(const std::wstring& path) {
  unsigned char head[8] = {};
  HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  DWORD read = 0;
  const BOOL done = ReadFile(file, head, sizeof head, &read, nullptr);
  CloseHandle(file);
  // The longest signatures compare 4 bytes, so a shorter file matches none of them.
  if (!done || read < 4) return false;
  return std::memcmp(head, "\x89PNG", 4) == 0 || (head[0] == 0xFF && head[1] == 0xD8) ||
         std::memcmp(head, "GIF8", 4) == 0 || std::memcmp(head, "BM", 2) == 0 ||
         std::memcmp(head, "II*\0", 4) == 0 || std::memcmp(head, "MM\0*", 4) == 0;
}

std::string PictureProblem(const std::wstring& path, HRESULT result) {
  const std::string name = "picture '" + Utf8(path) + "'";
  switch (result) {
    case HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND):
    case HRESULT_FROM_WIN32(ERROR_PATH_NOT_FOUND):
    // The attributes are asked for before the code is worded, so a folder is called a folder
    // whichever of these three codes came back.
    case HRESULT_FROM_WIN32(ERROR_ACCESS_DENIED): {
      const DWORD attributes = GetFileAttributesW(path.c_str());
      if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
        return name + " is a folder, not a picture";
      if (result == HRESULT_FROM_WIN32(ERROR_ACCESS_DENIED)) return name + " cannot be read: access denied";
      return name + " does not exist";
    }
    // FitPicture also returns this code itself, for a side of 0 as well as for one over the limit,
    // hence the two causes in one message.
    case WINCODEC_ERR_IMAGESIZEOUTOFRANGE:
      return name + " is empty or larger than " + std::to_string(kLargestPictureSide) + " pixels on a side";
    case WINCODEC_ERR_COMPONENTNOTFOUND:
    case WINCODEC_ERR_UNKNOWNIMAGEFORMAT:
      // A decoder refuses a file cut short as one it does not know.
      if (HasPictureSignature(path)) return name + " is damaged or cut short: its decoder cannot read it";
      return name + " is not in a format Windows can decode (PNG, JPEG, BMP, GIF, TIFF)";
    case E_OUTOFMEMORY:
      return name + " is too large to decode in the memory there is";
    case WINCODEC_ERR_BADIMAGE:
    case WINCODEC_ERR_BADHEADER:
    case WINCODEC_ERR_FRAMEMISSING:
    case WINCODEC_ERR_BADSTREAMDATA:
    case WINCODEC_ERR_STREAMREAD:
    case WINCODEC_ERR_STREAMNOTAVAILABLE:
    case HRESULT_FROM_WIN32(ERROR_HANDLE_EOF):
    case E_FAIL:
      return name + " is damaged or cut short: " + DescribeResult(result);
    default:
      return name + " cannot be decoded: " + DescribeResult(result);
  }
}

}  // namespace

namespace {

// The orientation the file states in its first bytes, where JPEG and TIFF keep it.
int FileOrientation(const std::wstring& path) {
  constexpr DWORD kHeadBytes = 128 * 1024;
  HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return kUpright;
  std::vector<std::uint8_t> head(kHeadBytes);
  DWORD read = 0;
  const BOOL done = ReadFile(file, head.data(), kHeadBytes, &read, nullptr);
  CloseHandle(file);
  // Only the bytes really read are passed on, as a file may be shorter than the buffer. A file
  // that cannot be opened or read counts as upright, so the orientation alone never makes a
  // picture fail.
  return done ? StatedOrientation(head.data(), read) : kUpright;
}

}  // namespace

Frame FrameFromBitmap(const Bitmap& bitmap, const FrameShape& shape) {
  Frame frame(shape.Bytes());  // padding and the fourth bytes stay 0
  const int pixelBytes = shape.bitCount / 8;
  for (int y = 0; y < shape.height; ++y) {
    // Row 0 of the bitmap is the top one and lands in the frame's last row: at height 240, y = 0
    // goes to row 239. Stride() is used rather than width times pixel size because frame rows may
    // carry padding.
    std::uint8_t* row = frame.data() + std::size_t(shape.height - 1 - y) * shape.Stride();
    const std::uint8_t* source = bitmap.Row(y);
    for (int x = 0; x < shape.width; ++x) std::memcpy(row + x * pixelBytes, source + x * 3, 3);
  }
  return frame;
}

// Undoes FrameFromBitmap: flips the rows back and drops padding and fourth bytes. The pointer
// carries no length, so the caller must pass a frame that really has this shape.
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

FitGeometry ComputeFit(int width, int height, FitMode fit, const FrameShape& shape) {
  const int frameWidth = shape.width, frameHeight = shape.height;
  // Starts as a plain stretch: scaled and copied sizes equal the frame and all offsets are 0. Each
  // other mode then changes just what differs, so offsets it does not use stay 0 for the code that
  // copies.
  FitGeometry geometry = {frameWidth, frameHeight, 0, 0, frameWidth, frameHeight, 0, 0};
  if (fit == FitMode::Stretch) return geometry;
  // Compared exactly: is the picture wider than the frame (4:3 by default)?
  const bool wider = 1LL * width * frameHeight >= 1LL * height * frameWidth;
  if (fit == FitMode::Letterbox) {
    if (wider) {
      // A 1600x900 picture in a 320x240 frame is the wider one (384000 against 288000), so it
      // keeps the width 320 and gets the height 900 * 320 / 1600 = 180. placeY then becomes 30, a
      // bar above and one below. The min keeps rounding from passing the frame's edge.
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
      // Here the side that overflows grows: 1600x900 in 320x240 scales to 427x240, and sourceX =
      // (427 - 320) / 2 = 53 columns are cut at the left. The max ensures that the scaled picture
      // covers the frame, so the offsets below cannot be negative.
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

// The upright picture's part that shows in the frame, in its own pixels: the whole
// picture, or for a crop the middle that the frame cuts out, taken before any enlarging.
PixelRect VisibleRect(int width, int height, const FitGeometry& geometry) {
  // These are source pixels for each scaled pixel. For 1600x900 cropped to 320x240, across is 1600
  // / 427, about 3.747; columns 53 to 373 map to 198.6 and 1397.7, so the part runs from 198 to
  // 1398. Rounding outward keeps pixels that show only in part.
  const double across = double(width) / geometry.scaledWidth, down = double(height) / geometry.scaledHeight;
  const int left = static_cast<int>(std::floor(geometry.sourceX * across));
  const int top = static_cast<int>(std::floor(geometry.sourceY * down));
  const int right = static_cast<int>(std::ceil((geometry.sourceX + geometry.copyWidth) * across));
  const int bottom = static_cast<int>(std::ceil((geometry.sourceY + geometry.copyHeight) * down));
  PixelRect rect = {std::min(left, width - 1), std::min(top, height - 1), 0, 0};
  // Floating-point error can push the rounded-up edge one pixel past the picture. The clamp cuts
  // that off and keeps at least one pixel, so the rectangle is never empty or outside.
  rect.width = std::clamp(right - rect.x, 1, width - rect.x);
  rect.height = std::clamp(bottom - rect.y, 1, height - rect.y);
  return rect;
}

// Pixels of 4 bytes (blue, green, red, unused), top row first, fitted into the shape.
Frame FitPixels(const std::uint8_t* pixels, int width, int height, FitMode fit, const FrameShape& shape) {
  // Scales the whole picture first and then copies the part that shows, which needs memory for the
  // full scaled size.
  const FitGeometry geometry = ComputeFit(width, height, fit, shape);
  Bitmap scaled(geometry.scaledWidth, geometry.scaledHeight);
  Resample(pixels, width, height, width * 4, scaled.pixels.data(), scaled.width, scaled.height,
           scaled.Stride());

  Bitmap canvas(shape.width, shape.height);  // black bars where the picture does not reach
  for (int y = 0; y < geometry.copyHeight; ++y) {
    // One copy serves every mode: a letterbox moves the target by placeX and placeY, a crop moves
    // the source by sourceX and sourceY, and the pair not in use is 0.
    std::memcpy(canvas.Row(geometry.placeY + y) + geometry.placeX * 3,
                scaled.Row(geometry.sourceY + y) + geometry.sourceX * 3, std::size_t(geometry.copyWidth) * 3);
  }
  return FrameFromBitmap(canvas, shape);
}

}  // namespace

Frame FitClassicFrame(const Frame& classic, FitMode fit, const FrameShape& shape) {
  if (shape.IsClassic()) return classic;
  const Bitmap bitmap = BitmapFromFrame(classic.data());
  // FitPixels takes 4 bytes a pixel and the bitmap holds 3, so each pixel is widened; the fourth
  // byte stays 0.
  std::vector<std::uint8_t> pixels(std::size_t(bitmap.width) * bitmap.height * 4);
  for (std::size_t i = 0; i < std::size_t(bitmap.width) * bitmap.height; ++i) {
    std::memcpy(&pixels[i * 4], &bitmap.pixels[i * 3], 3);
  }
  return FitPixels(pixels.data(), bitmap.width, bitmap.height, fit, shape);
}

HRESULT FitPicture(IWICImagingFactory* factory, IWICBitmapSource* source, FitMode fit, Frame* frame,
                   const FrameShape& shape, int orientation) {
  UINT storedWidth = 0, storedHeight = 0;
  HRESULT result = source->GetSize(&storedWidth, &storedHeight);
  // Sides of 0 must stop here, since ComputeFit and VisibleRect divide by the picture's sides or
  // by sizes derived from them.
  if (SUCCEEDED(result) && (storedWidth == 0 || storedHeight == 0 || storedWidth > kLargestPictureSide ||
                            storedHeight > kLargestPictureSide)) {
    result = WINCODEC_ERR_IMAGESIZEOUTOFRANGE;
  }
  if (FAILED(result)) return result;
  const bool swaps = SwapsSides(orientation);
  // The fit is worked out for the picture as it will be seen. One stored as 4000x3000 and turned
  // by a quarter is fitted as 3000x4000.
  const int width = static_cast<int>(swaps ? storedHeight : storedWidth);
  const int height = static_cast<int>(swaps ? storedWidth : storedHeight);
  const FitGeometry geometry = ComputeFit(width, height, fit, shape);
  const PixelRect visible = VisibleRect(width, height, geometry);
  // The clipper cuts from the stored pixels, which are not turned yet, so the visible part is
  // translated back into stored coordinates.
  const PixelRect stored = StoredRect(visible, width, height, orientation);

  // Only the visible part is decoded, and that at most kOversampling times the size it
  // takes in the frame: memory stays bounded whatever the picture's size.
  const int copyAcross = swaps ? geometry.copyHeight : geometry.copyWidth;
  const int copyDown = swaps ? geometry.copyWidth : geometry.copyHeight;
  // Taking the smaller value means that this step never enlarges: a small picture is decoded at
  // its own size and Resample does the enlarging.
  const int decodedWidth = std::min(stored.width, copyAcross * kOversampling);
  const int decodedHeight = std::min(stored.height, copyDown * kOversampling);
  ComPtr<IWICBitmapClipper> clipper;
  result = factory->CreateBitmapClipper(&clipper);
  const WICRect rect = {stored.x, stored.y, stored.width, stored.height};
  if (SUCCEEDED(result)) result = clipper->Initialize(source, &rect);
  ComPtr<IWICBitmapSource> part = clipper;
  if (SUCCEEDED(result) && (decodedWidth != stored.width || decodedHeight != stored.height)) {
    // Wine's scaler picks pixels whatever the mode: the final reduction is our own filter's.
    ComPtr<IWICBitmapScaler> scaler;
    // If this fails, part becomes null below, but result then holds the failure and every later
    // use of part is skipped.
    result = factory->CreateBitmapScaler(&scaler);
    if (SUCCEEDED(result)) {
      result = scaler->Initialize(clipper.Get(), decodedWidth, decodedHeight, WICBitmapInterpolationModeFant);
    }
    part = scaler;
  }
  // Premultiplied BGRA is a format every decoder converts to; transparency becomes black.
  ComPtr<IWICFormatConverter> converter;
  if (SUCCEEDED(result)) result = factory->CreateFormatConverter(&converter);
  if (SUCCEEDED(result)) {
    result = converter->Initialize(part.Get(), GUID_WICPixelFormat32bppPBGRA, WICBitmapDitherTypeNone,
                                   nullptr, 0.0, WICBitmapPaletteTypeCustom);
  }
  std::vector<std::uint8_t> pixels;
  if (SUCCEEDED(result)) {
    // The rows are packed without padding, and the stride given to CopyPixels and later to
    // Resample relies on that.
    pixels.resize(std::size_t(decodedWidth) * decodedHeight * 4);
    result =
        converter->CopyPixels(nullptr, decodedWidth * 4, static_cast<UINT>(pixels.size()), pixels.data());
  }
  if (FAILED(result)) return result;

  // Upright gets the decoded size and updates it through the pointers, so the code below must use
  // these two and not decodedWidth and decodedHeight.
  int uprightWidth = decodedWidth, uprightHeight = decodedHeight;
  pixels = Upright(pixels, &uprightWidth, &uprightHeight, orientation);
  Bitmap canvas(shape.width, shape.height);  // black bars where the picture does not reach
  // The crop was already cut out by the clipper, so the source offsets are not needed again. The
  // result goes straight to its place on the canvas, whose stride leaves the bars beside it
  // untouched.
  Resample(pixels.data(), uprightWidth, uprightHeight, uprightWidth * 4,
           canvas.Row(geometry.placeY) + geometry.placeX * 3, geometry.copyWidth, geometry.copyHeight,
           canvas.Stride());
  *frame = FrameFromBitmap(canvas, shape);
  return S_OK;
}

HRESULT LoadPicture(IWICImagingFactory* factory, const std::wstring& path, FitMode fit, Frame* frame,
                    std::string* error, const FrameShape& shape) {
  ComPtr<IWICBitmapDecoder> decoder;
  HRESULT result = factory->CreateDecoderFromFilename(path.c_str(), nullptr, GENERIC_READ,
                                                      WICDecodeMetadataCacheOnDemand, &decoder);
  ComPtr<IWICBitmapFrameDecode> first;
  if (SUCCEEDED(result)) result = decoder->GetFrame(0, &first);
  // The orientation is read by opening the file again, and only once its first image has been
  // found. Both *frame and *error are written in one case each: the frame on success, the error on
  // failure.
  if (SUCCEEDED(result)) result = FitPicture(factory, first.Get(), fit, frame, shape, FileOrientation(path));
  if (FAILED(result)) *error = PictureProblem(path, result);
  return result;
}

}  // namespace molvane::render
