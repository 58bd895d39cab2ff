/*
 * A bitmap is wrapped as a WIC source and passed through an encoder into a file; WritePng is
 * WritePicture with the container fixed. The calls form a chain on one HRESULT, in which the first
 * failure skips the rest and is returned. Their order matters: stream, encoder, frame, size and
 * format, pixels, then the commits. A palette conversion is put in between only if the encoder
 * does not accept 24-bit pixels.
 */
#include "png_writer.h"

#include <wrl/client.h>

using Microsoft::WRL::ComPtr;

namespace molvane::render {

HRESULT WritePng(IWICImagingFactory* factory, const std::wstring& path, const Bitmap& bitmap) {
  return WritePicture(factory, path, GUID_ContainerFormatPng, bitmap);
}

HRESULT WritePicture(IWICImagingFactory* factory, const std::wstring& path, REFGUID container,
                     const Bitmap& bitmap) {
  ComPtr<IWICBitmap> source;
  // WIC copies the pixels into its own bitmap; the const_cast is there because the parameter is
  // not const.
  HRESULT result = factory->CreateBitmapFromMemory(bitmap.width, bitmap.height, GUID_WICPixelFormat24bppBGR,
                                                   bitmap.Stride(), static_cast<UINT>(bitmap.pixels.size()),
                                                   const_cast<BYTE*>(bitmap.pixels.data()), &source);
  ComPtr<IWICStream> stream;
  if (SUCCEEDED(result)) result = factory->CreateStream(&stream);
  if (SUCCEEDED(result)) result = stream->InitializeFromFilename(path.c_str(), GENERIC_WRITE);
  ComPtr<IWICBitmapEncoder> encoder;
  if (SUCCEEDED(result)) result = factory->CreateEncoder(container, nullptr, &encoder);
  if (SUCCEEDED(result)) result = encoder->Initialize(stream.Get(), WICBitmapEncoderNoCache);
  ComPtr<IWICBitmapFrameEncode> frame;
  if (SUCCEEDED(result)) result = encoder->CreateNewFrame(&frame, nullptr);
  if (SUCCEEDED(result)) result = frame->Initialize(nullptr);
  if (SUCCEEDED(result)) result = frame->SetSize(bitmap.width, bitmap.height);
  WICPixelFormatGUID format = GUID_WICPixelFormat24bppBGR;
  // The format goes in as a request and comes back as the one the encoder will really take, so it
  // has to be compared afterwards.
  if (SUCCEEDED(result)) result = frame->SetPixelFormat(&format);
  if (FAILED(result)) return result;
  ComPtr<IWICBitmapSource> pixels = source;
  if (format != GUID_WICPixelFormat24bppBGR) {
    ComPtr<IWICPalette> palette;
    result = factory->CreatePalette(&palette);
    if (SUCCEEDED(result)) result = palette->InitializePredefined(WICBitmapPaletteTypeFixedWebPalette, FALSE);
    // The frame and the converter share one palette, so the indices written mean the same colours
    // in the file. It has to be set before the pixels are written.
    if (SUCCEEDED(result)) result = frame->SetPalette(palette.Get());
    ComPtr<IWICFormatConverter> converter;
    if (SUCCEEDED(result)) result = factory->CreateFormatConverter(&converter);
    if (SUCCEEDED(result)) {
      result = converter->Initialize(source.Get(), format, WICBitmapDitherTypeNone, palette.Get(), 0.0,
                                     WICBitmapPaletteTypeFixedWebPalette);
    }
    if (FAILED(result)) return result;
    pixels = converter;
  }
  // A null rectangle writes the whole source.
  result = frame->WriteSource(pixels.Get(), nullptr);
  if (SUCCEEDED(result)) result = frame->Commit();
  // The frame is committed first; the encoder's commit then completes the file.
  if (SUCCEEDED(result)) result = encoder->Commit();
  return result;
}

}  // namespace molvane::render
