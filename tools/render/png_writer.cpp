#include "png_writer.h"

#include <wrl/client.h>

using Microsoft::WRL::ComPtr;

namespace molvane::render {

HRESULT WritePng(IWICImagingFactory* factory, const std::wstring& path, const Bitmap& bitmap) {
  ComPtr<IWICStream> stream;
  HRESULT result = factory->CreateStream(&stream);
  if (SUCCEEDED(result)) result = stream->InitializeFromFilename(path.c_str(), GENERIC_WRITE);
  ComPtr<IWICBitmapEncoder> encoder;
  if (SUCCEEDED(result)) result = factory->CreateEncoder(GUID_ContainerFormatPng, nullptr, &encoder);
  if (SUCCEEDED(result)) result = encoder->Initialize(stream.Get(), WICBitmapEncoderNoCache);
  ComPtr<IWICBitmapFrameEncode> frame;
  if (SUCCEEDED(result)) result = encoder->CreateNewFrame(&frame, nullptr);
  if (SUCCEEDED(result)) result = frame->Initialize(nullptr);
  if (SUCCEEDED(result)) result = frame->SetSize(bitmap.width, bitmap.height);
  WICPixelFormatGUID format = GUID_WICPixelFormat24bppBGR;
  if (SUCCEEDED(result)) result = frame->SetPixelFormat(&format);
  // The PNG encoder takes 24-bit BGR as it is; any other answer would misread our bytes.
  if (SUCCEEDED(result) && format != GUID_WICPixelFormat24bppBGR)
    result = WINCODEC_ERR_UNSUPPORTEDPIXELFORMAT;
  if (SUCCEEDED(result)) {
    result = frame->WritePixels(bitmap.height, bitmap.Stride(), static_cast<UINT>(bitmap.pixels.size()),
                                const_cast<BYTE*>(bitmap.pixels.data()));
  }
  if (SUCCEEDED(result)) result = frame->Commit();
  if (SUCCEEDED(result)) result = encoder->Commit();
  return result;
}

}  // namespace molvane::render
