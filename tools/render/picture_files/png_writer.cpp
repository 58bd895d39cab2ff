/*
 * Turns a bitmap into an encoded file through WIC and puts the result on disk. WritePng and
 * WritePicture both go through EncodePictureBytes and then WriteWholeFile, so a failed encoding
 * leaves the file at the path untouched. Each WIC step runs only while the ones before it
 * succeeded, and the first failure is what the caller gets.
 */
#include "png_writer.h"

#include <wrl/client.h>

#include "png_mark.h"

using Microsoft::WRL::ComPtr;

namespace molvane::render {
namespace {

// WIC takes ImageQuality as a float from 0 to 1, so 85 becomes 0.85. With quality 0, or an encoder
// that gives no options, nothing is written and the encoder's default holds.
HRESULT SetQuality(IPropertyBag2* options, int quality) {
  if (quality == 0 || options == nullptr) return S_OK;
  PROPBAG2 option = {};
  option.pstrName = const_cast<LPOLESTR>(L"ImageQuality");
  VARIANT value;
  VariantInit(&value);
  value.vt = VT_R4;
  value.fltVal = static_cast<float>(quality) / 100.0f;
  return options->Write(1, &option, &value);
}

}  // namespace

HRESULT WritePng(IWICImagingFactory* factory, const std::wstring& path, const Bitmap& bitmap) {
  std::vector<std::uint8_t> bytes;
  HRESULT result = EncodePictureBytes(factory, GUID_ContainerFormatPng, bitmap, 0, &bytes);
  // A stream that MarkPng does not accept is refused before anything reaches the disk.
  if (SUCCEEDED(result) && !MarkPng(&bytes)) result = WINCODEC_ERR_BADHEADER;
  return SUCCEEDED(result) ? WriteWholeFile(path, bytes) : result;
}

// Adds no mark, even for the PNG container, so IsMarkedPng does not recognise these files as the
// tool's output.
HRESULT WritePicture(IWICImagingFactory* factory, const std::wstring& path, REFGUID container,
                     const Bitmap& bitmap) {
  std::vector<std::uint8_t> bytes;
  HRESULT result = EncodePictureBytes(factory, container, bitmap, 0, &bytes);
  return SUCCEEDED(result) ? WriteWholeFile(path, bytes) : result;
}

HRESULT EncodePictureBytes(IWICImagingFactory* factory, REFGUID container, const Bitmap& bitmap, int quality,
                           std::vector<std::uint8_t>* bytes) {
  ComPtr<IWICBitmap> source;
  HRESULT result = factory->CreateBitmapFromMemory(bitmap.width, bitmap.height, GUID_WICPixelFormat24bppBGR,
                                                   bitmap.Stride(), static_cast<UINT>(bitmap.pixels.size()),
                                                   const_cast<BYTE*>(bitmap.pixels.data()), &source);
  ComPtr<IStream> stream;
  // With no memory handed in and TRUE, the stream allocates its own growing block and frees it on
  // the last release.
  if (SUCCEEDED(result)) result = CreateStreamOnHGlobal(nullptr, TRUE, &stream);
  ComPtr<IWICBitmapEncoder> encoder;
  if (SUCCEEDED(result)) result = factory->CreateEncoder(container, nullptr, &encoder);
  if (SUCCEEDED(result)) result = encoder->Initialize(stream.Get(), WICBitmapEncoderNoCache);
  ComPtr<IWICBitmapFrameEncode> frame;
  ComPtr<IPropertyBag2> options;
  if (SUCCEEDED(result)) result = encoder->CreateNewFrame(&frame, &options);
  // The options count only if set before the frame's Initialize, which reads them.
  if (SUCCEEDED(result)) result = SetQuality(options.Get(), quality);
  if (SUCCEEDED(result)) result = frame->Initialize(options.Get());
  if (SUCCEEDED(result)) result = frame->SetSize(bitmap.width, bitmap.height);
  WICPixelFormatGUID format = GUID_WICPixelFormat24bppBGR;
  // SetPixelFormat writes back the format the encoder will really take, which may differ from the
  // one asked for; the test below depends on that.
  if (SUCCEEDED(result)) result = frame->SetPixelFormat(&format);
  if (FAILED(result)) return result;
  ComPtr<IWICBitmapSource> pixels = source;
  if (format != GUID_WICPixelFormat24bppBGR) {
    ComPtr<IWICPalette> palette;
    result = factory->CreatePalette(&palette);
    if (SUCCEEDED(result)) result = palette->InitializePredefined(WICBitmapPaletteTypeFixedWebPalette, FALSE);
    // The frame and the converter share one palette, so the indices the converter produces mean
    // the same colours in the file.
    if (SUCCEEDED(result)) result = frame->SetPalette(palette.Get());
    ComPtr<IWICFormatConverter> converter;
    if (SUCCEEDED(result)) result = factory->CreateFormatConverter(&converter);
    if (SUCCEEDED(result)) {
      result = converter->Initialize(source.Get(), format, WICBitmapDitherTypeNone, palette.Get(), 0.0,
                                     WICBitmapPaletteTypeFixedWebPalette);
    }
    if (FAILED(result)) return result;
    // This reference keeps the converter alive past the end of the block.
    pixels = converter;
  }
  result = frame->WriteSource(pixels.Get(), nullptr);
  // The frame is committed before the encoder; only after both does the stream hold a finished
  // file whose size can be asked.
  if (SUCCEEDED(result)) result = frame->Commit();
  if (SUCCEEDED(result)) result = encoder->Commit();
  STATSTG stat = {};
  if (SUCCEEDED(result)) result = stream->Stat(&stat, STATFLAG_NONAME);
  LARGE_INTEGER start = {};
  // Encoding leaves the stream's position past the start, so it is rewound before the read.
  if (SUCCEEDED(result)) result = stream->Seek(start, STREAM_SEEK_SET, nullptr);
  if (FAILED(result)) return result;
  bytes->resize(static_cast<std::size_t>(stat.cbSize.QuadPart));
  ULONG read = 0;
  result = stream->Read(bytes->data(), static_cast<ULONG>(bytes->size()), &read);
  return SUCCEEDED(result) && read != bytes->size() ? E_UNEXPECTED : result;
}

HRESULT WriteWholeFile(const std::wstring& path, const std::vector<std::uint8_t>& bytes) {
  HANDLE file =
      CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return HRESULT_FROM_WIN32(GetLastError());
  DWORD written = 0;
  HRESULT result = S_OK;
  if (!WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr)) {
    // WriteFile can succeed with fewer bytes than asked; that is reported as a full disk.
    result = HRESULT_FROM_WIN32(GetLastError());
  } else if (written != bytes.size()) {
    result = HRESULT_FROM_WIN32(ERROR_DISK_FULL);
  }
  // A failure to close counts too, but does not replace an earlier error.
  if (!CloseHandle(file) && SUCCEEDED(result)) result = HRESULT_FROM_WIN32(GetLastError());
  return result;
}

}  // namespace molvane::render
