/*
 * Decodes one picture, from a file or from a ready WIC source, into an upright frame of the asked
 * format. DecodePictureFile opens the first frame, reads the orientation separately from the
 * file's raw bytes, and passes both to FitPicture. There the stored size is checked and a plan
 * made, DecodePart pulls only the planned part through a chain of WIC objects, and PlaceDecoded
 * turns the pixels into the frame. Nothing is kept between calls. Failures travel as HRESULTs,
 * except that the vectors throw, which the two public functions turn into E_OUTOFMEMORY.
 */
#include "picture_file.h"

#include <wrl/client.h>

#include <cstdint>
#include <new>
#include <vector>

#include "exif_orientation.h"

using Microsoft::WRL::ComPtr;

namespace molvane::pictures {
namespace {

// The orientation the file states in its first bytes, where JPEG and TIFF keep it.
int FileOrientation(const wchar_t* path) {
  constexpr DWORD kHeadBytes = 128 * 1024;
  HANDLE file = CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  // A file that cannot be opened or read here counts as upright: a missing orientation never fails
  // the decode.
  if (file == INVALID_HANDLE_VALUE) return kUpright;
  std::vector<std::uint8_t> head(kHeadBytes);
  DWORD read = 0;
  const BOOL done = ReadFile(file, head.data(), kHeadBytes, &read, nullptr);
  CloseHandle(file);
  // Only the bytes actually read are passed on, since a file shorter than the buffer leaves zeros
  // behind them.
  return done ? StatedOrientation(head.data(), read) : kUpright;
}

// The planned part of the source, decoded to pixels of 4 bytes (premultiplied BGRA, which
// every decoder converts to: transparency becomes black).
HRESULT DecodePart(IWICImagingFactory* factory, IWICBitmapSource* source, const DecodePlan& plan,
                   std::vector<std::uint8_t>* pixels) {
  // Clipper, scaler and converter only describe a chain, each drawing on the one before; the
  // pixels are produced when CopyPixels pulls them through.
  ComPtr<IWICBitmapClipper> clipper;
  HRESULT result = factory->CreateBitmapClipper(&clipper);
  const WICRect rect = {plan.stored.x, plan.stored.y, plan.stored.width, plan.stored.height};
  if (SUCCEEDED(result)) result = clipper->Initialize(source, &rect);
  ComPtr<IWICBitmapSource> part = clipper;
  if (SUCCEEDED(result) &&
      (plan.decodedWidth != plan.stored.width || plan.decodedHeight != plan.stored.height)) {
    // Wine's scaler picks pixels whatever the mode: the final reduction is our own filter's.
    ComPtr<IWICBitmapScaler> scaler;
    result = factory->CreateBitmapScaler(&scaler);
    if (SUCCEEDED(result)) {
      result = scaler->Initialize(clipper.Get(), plan.decodedWidth, plan.decodedHeight,
                                  WICBitmapInterpolationModeFant);
    }
    part = scaler;
  }
  ComPtr<IWICFormatConverter> converter;
  if (SUCCEEDED(result)) result = factory->CreateFormatConverter(&converter);
  if (SUCCEEDED(result)) {
    result = converter->Initialize(part.Get(), GUID_WICPixelFormat32bppPBGRA, WICBitmapDitherTypeNone,
                                   nullptr, 0.0, WICBitmapPaletteTypeCustom);
  }
  if (SUCCEEDED(result)) {
    // Rows are packed without padding: a 100 x 50 plan has a stride of 400 and takes 20,000 bytes.
    // The resize may throw, which FitPicture catches.
    pixels->resize(std::size_t(plan.decodedWidth) * plan.decodedHeight * 4);
    result = converter->CopyPixels(nullptr, plan.decodedWidth * 4, static_cast<UINT>(pixels->size()),
                                   pixels->data());
  }
  return result;
}

HRESULT FitPictureOrThrow(IWICImagingFactory* factory, IWICBitmapSource* source, FitMode fit, Frame* frame,
                          const FrameFormat& format, int orientation) {
  UINT storedWidth = 0, storedHeight = 0;
  HRESULT result = source->GetSize(&storedWidth, &storedHeight);
  // Checked while still unsigned, so the casts to int below lose nothing. A side of 16384 passes,
  // 16385 does not.
  if (SUCCEEDED(result) && (storedWidth == 0 || storedHeight == 0 || storedWidth > kLargestPictureSide ||
                            storedHeight > kLargestPictureSide)) {
    result = WINCODEC_ERR_IMAGESIZEOUTOFRANGE;
  }
  if (FAILED(result)) return result;
  const DecodePlan plan =
      PlanDecode(static_cast<int>(storedWidth), static_cast<int>(storedHeight), orientation, fit, format);
  std::vector<std::uint8_t> pixels;
  // The frame is assigned only after this succeeds, so a failed decode leaves the caller's frame
  // as it was.
  if (FAILED(result = DecodePart(factory, source, plan, &pixels))) return result;
  *frame = PlaceDecoded(pixels, plan, orientation, format);
  return S_OK;
}

}  // namespace

HRESULT FitPicture(IWICImagingFactory* factory, IWICBitmapSource* source, FitMode fit, Frame* frame,
                   const FrameFormat& format, int orientation) {
  // Every buffer is a standard container: one that cannot be had is memory the process lacks.
  try {
    return FitPictureOrThrow(factory, source, fit, frame, format, orientation);
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
}

HRESULT DecodePictureFile(IWICImagingFactory* factory, const wchar_t* path, FitMode fit,
                          const FrameFormat& format, Frame* frame) {
  ComPtr<IWICBitmapDecoder> decoder;
  HRESULT result = factory->CreateDecoderFromFilename(path, nullptr, GENERIC_READ,
                                                      WICDecodeMetadataCacheOnDemand, &decoder);
  ComPtr<IWICBitmapFrameDecode> first;
  if (SUCCEEDED(result)) result = decoder->GetFrame(0, &first);
  if (FAILED(result)) return result;
  int orientation = kUpright;
  // This allocation happens outside FitPicture's own try, so it needs one here to keep the
  // exception from leaving the function.
  try {
    orientation = FileOrientation(path);
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
  return FitPicture(factory, first.Get(), fit, frame, format, orientation);
}

}  // namespace molvane::pictures
