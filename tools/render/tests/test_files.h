// Files for the renderer's tests: a temporary folder per test, WIC encoding of
// fixtures and decoding of outputs.
#pragma once

#include <wincodec.h>
#include <windows.h>
#include <wrl/client.h>

#include <string>
#include <vector>

#include "frame.h"

namespace molvane::testing {

// A fresh folder under the temporary directory, deleted with everything in it.
class TemporaryFolder {
 public:
  TemporaryFolder();
  ~TemporaryFolder();
  const std::wstring& Path() const { return path_; }
  std::wstring File(const std::wstring& name) const { return path_ + L"\\" + name; }
  // The names of the files in the folder, sorted.
  std::vector<std::wstring> List() const;
  static std::vector<std::wstring> ListOf(const std::wstring& folder);

 private:
  std::wstring path_;
};

Microsoft::WRL::ComPtr<IWICImagingFactory> Wic();
bool FileExists(const std::wstring& path);

// Encodes a bitmap with the container's encoder (PNG, JPEG, BMP, GIF, TIFF).
HRESULT EncodePicture(const std::wstring& path, REFGUID container, const render::Bitmap& bitmap);
// Decodes any picture to 24-bit BGR, top row first.
HRESULT DecodePicture(const std::wstring& path, render::Bitmap* bitmap);

}  // namespace molvane::testing
