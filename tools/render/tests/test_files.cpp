/*
 * Scratch folders on disk and picture round trips through WIC. A folder is wiped by the same
 * recursive delete before it is created and when its object ends, so leftovers of an earlier run
 * do not reach a test. The picture functions make a new WIC factory on each call, which needs COM
 * initialised on the calling thread first.
 */
#include "test_files.h"

#include <wrl/client.h>

#include <algorithm>
#include <vector>

#include "png_writer.h"

using Microsoft::WRL::ComPtr;

namespace molvane::testing {
namespace {

// Works depth first, since RemoveDirectoryW takes only an empty folder. On a folder that does not
// exist the search fails and the removal does nothing.
void DeleteTree(const std::wstring& folder) {
  WIN32_FIND_DATAW found;
  HANDLE search = FindFirstFileW((folder + L"\\*").c_str(), &found);
  if (search != INVALID_HANDLE_VALUE) {
    do {
      const std::wstring name = found.cFileName;
      // Following these two entries would recurse into the folder itself or delete its parent.
      if (name == L"." || name == L"..") continue;
      const std::wstring path = folder + L"\\" + name;
      if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
        DeleteTree(path);
      } else {
        DeleteFileW(path.c_str());
      }
    } while (FindNextFileW(search, &found));
    FindClose(search);
  }
  RemoveDirectoryW(folder.c_str());
}

}  // namespace

TemporaryFolder::TemporaryFolder() {
  wchar_t base[MAX_PATH];
  GetTempPathW(MAX_PATH, base);
  static LONG counter = 0;
  // The process id keeps parallel test programs apart and the counter the folders within one:
  // process 1234 starts with molvane-render-1234-1.
  path_ = std::wstring(base) + L"molvane-render-" + std::to_wstring(GetCurrentProcessId()) + L"-" +
          std::to_wstring(InterlockedIncrement(&counter));
  DeleteTree(path_);
  CreateDirectoryW(path_.c_str(), nullptr);
}

TemporaryFolder::~TemporaryFolder() { DeleteTree(path_); }

std::vector<std::wstring> TemporaryFolder::List() const { return ListOf(path_); }

// Names subfolders too, without entering them; a missing folder gives an empty list.
std::vector<std::wstring> TemporaryFolder::ListOf(const std::wstring& folder) {
  std::vector<std::wstring> names;
  WIN32_FIND_DATAW found;
  HANDLE search = FindFirstFileW((folder + L"\\*").c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return names;
  do {
    const std::wstring name = found.cFileName;
    if (name != L"." && name != L"..") names.push_back(name);
  } while (FindNextFileW(search, &found));
  FindClose(search);
  std::sort(names.begin(), names.end());
  return names;
}

ComPtr<IWICImagingFactory> Wic() {
  ComPtr<IWICImagingFactory> factory;
  CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER, IID_IWICImagingFactory, &factory);
  return factory;
}

bool FileExists(const std::wstring& path) {
  return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

HRESULT EncodePicture(const std::wstring& path, REFGUID container, const render::Bitmap& bitmap) {
  return render::WritePicture(Wic().Get(), path, container, bitmap);
}

HRESULT DecodePicture(const std::wstring& path, render::Bitmap* bitmap) {
  ComPtr<IWICImagingFactory> factory = Wic();
  ComPtr<IWICBitmapDecoder> decoder;
  // Each step runs only if those before it succeeded, so the first failure's code is returned and
  // the caller's bitmap stays as it was.
  HRESULT result = factory->CreateDecoderFromFilename(path.c_str(), nullptr, GENERIC_READ,
                                                      WICDecodeMetadataCacheOnDemand, &decoder);
  ComPtr<IWICBitmapFrameDecode> frame;
  if (SUCCEEDED(result)) result = decoder->GetFrame(0, &frame);
  ComPtr<IWICFormatConverter> converter;
  if (SUCCEEDED(result)) result = factory->CreateFormatConverter(&converter);
  if (SUCCEEDED(result)) {
    // Whatever the file's format, pixels come out at three bytes each.
    result = converter->Initialize(frame.Get(), GUID_WICPixelFormat24bppBGR, WICBitmapDitherTypeNone, nullptr,
                                   0.0, WICBitmapPaletteTypeCustom);
  }
  UINT width = 0, height = 0;
  if (SUCCEEDED(result)) result = converter->GetSize(&width, &height);
  if (FAILED(result)) return result;
  *bitmap = render::Bitmap(static_cast<int>(width), static_cast<int>(height));
  return converter->CopyPixels(nullptr, bitmap->Stride(), static_cast<UINT>(bitmap->pixels.size()),
                               bitmap->pixels.data());
}

}  // namespace molvane::testing
