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
  long long value = (2LL * a * b + c) / (2LL * c);
  return static_cast<int>(std::max(1LL, value));
}

std::string PictureProblem(const std::wstring& path, HRESULT result) {
  const std::string name = "picture '" + Utf8(path) + "'";
  switch (result) {
    case HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND):
    case HRESULT_FROM_WIN32(ERROR_PATH_NOT_FOUND):
    case HRESULT_FROM_WIN32(ERROR_ACCESS_DENIED): {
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

Frame FrameFromBitmap(const Bitmap& bitmap) {
  Frame frame(kFrameBytes);
  for (int y = 0; y < kFrameHeight; ++y) {
    std::memcpy(frame.data() + std::size_t(kFrameHeight - 1 - y) * kFrameStride, bitmap.Row(y), kFrameStride);
  }
  return frame;
}

Bitmap BitmapFromFrame(const std::uint8_t* frame) {
  Bitmap bitmap(kFrameWidth, kFrameHeight);
  for (int y = 0; y < kFrameHeight; ++y) {
    std::memcpy(bitmap.Row(y), frame + std::size_t(kFrameHeight - 1 - y) * kFrameStride, kFrameStride);
  }
  return bitmap;
}

FitGeometry ComputeFit(int width, int height, FitMode fit) {
  FitGeometry geometry = {kFrameWidth, kFrameHeight, 0, 0, kFrameWidth, kFrameHeight, 0, 0};
  if (fit == FitMode::Stretch) return geometry;
  // Compared exactly: is the picture wider than 4:3?
  const bool wider = 1LL * width * kFrameHeight >= 1LL * height * kFrameWidth;
  if (fit == FitMode::Letterbox) {
    if (wider) {
      geometry.scaledHeight = std::min(kFrameHeight, ScaleRounded(height, kFrameWidth, width));
    } else {
      geometry.scaledWidth = std::min(kFrameWidth, ScaleRounded(width, kFrameHeight, height));
    }
    geometry.copyWidth = geometry.scaledWidth;
    geometry.copyHeight = geometry.scaledHeight;
    geometry.placeX = (kFrameWidth - geometry.scaledWidth) / 2;
    geometry.placeY = (kFrameHeight - geometry.scaledHeight) / 2;
  } else {
    if (wider) {
      geometry.scaledWidth = std::max(kFrameWidth, ScaleRounded(width, kFrameHeight, height));
    } else {
      geometry.scaledHeight = std::max(kFrameHeight, ScaleRounded(height, kFrameWidth, width));
    }
    geometry.sourceX = (geometry.scaledWidth - kFrameWidth) / 2;
    geometry.sourceY = (geometry.scaledHeight - kFrameHeight) / 2;
  }
  return geometry;
}

HRESULT FitPicture(IWICImagingFactory* factory, IWICBitmapSource* source, FitMode fit, Frame* frame) {
  // Premultiplied BGRA is a format every decoder converts to; transparency becomes black.
  ComPtr<IWICFormatConverter> converter;
  HRESULT result = factory->CreateFormatConverter(&converter);
  if (SUCCEEDED(result)) {
    result = converter->Initialize(source, GUID_WICPixelFormat32bppPBGRA, WICBitmapDitherTypeNone, nullptr,
                                   0.0, WICBitmapPaletteTypeCustom);
  }
  UINT width = 0, height = 0;
  if (SUCCEEDED(result)) result = converter->GetSize(&width, &height);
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
  const FitGeometry geometry = ComputeFit(static_cast<int>(width), static_cast<int>(height), fit);
  Bitmap scaled(geometry.scaledWidth, geometry.scaledHeight);
  Resample(pixels.data(), static_cast<int>(width), static_cast<int>(height), static_cast<int>(width) * 4,
           scaled.pixels.data(), scaled.width, scaled.height, scaled.Stride());

  Bitmap canvas(kFrameWidth, kFrameHeight);  // black bars where the picture does not reach
  for (int y = 0; y < geometry.copyHeight; ++y) {
    std::memcpy(canvas.Row(geometry.placeY + y) + geometry.placeX * 3,
                scaled.Row(geometry.sourceY + y) + geometry.sourceX * 3, std::size_t(geometry.copyWidth) * 3);
  }
  *frame = FrameFromBitmap(canvas);
  return S_OK;
}

HRESULT LoadPicture(IWICImagingFactory* factory, const std::wstring& path, FitMode fit, Frame* frame,
                    std::string* error) {
  ComPtr<IWICBitmapDecoder> decoder;
  HRESULT result = factory->CreateDecoderFromFilename(path.c_str(), nullptr, GENERIC_READ,
                                                      WICDecodeMetadataCacheOnDemand, &decoder);
  ComPtr<IWICBitmapFrameDecode> first;
  if (SUCCEEDED(result)) result = decoder->GetFrame(0, &first);
  if (SUCCEEDED(result)) result = FitPicture(factory, first.Get(), fit, frame);
  if (FAILED(result)) *error = PictureProblem(path, result);
  return result;
}

}  // namespace molvane::render
