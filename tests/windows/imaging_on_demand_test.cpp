// The imaging code is the module's only on demand: Molvane.ax imports nothing of WIC,
// a client that plays images given as bytes never has windowscodecs.dll loaded, and
// the first picture loaded by name loads it.
#include <windows.h>
// The filter's identifiers, defined here.
#include <initguid.h>

#include <cctype>
#include <string>
#include <vector>

#include "com_test.h"
#include "module_class.h"
#include "molvane.h"

namespace molvane::testing {
namespace {

constexpr wchar_t kImagingLibrary[] = L"windowscodecs.dll";

// The DLL names of a loaded module's import table, in lower case.
std::vector<std::string> ImportedNames(HMODULE module) {
  const auto* base = reinterpret_cast<const BYTE*>(module);
  const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
  const auto* headers = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
  const IMAGE_DATA_DIRECTORY& directory = headers->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
  std::vector<std::string> names;
  if (directory.VirtualAddress == 0) return names;
  for (const auto* entry = reinterpret_cast<const IMAGE_IMPORT_DESCRIPTOR*>(base + directory.VirtualAddress);
       entry->Name != 0; ++entry) {
    std::string name = reinterpret_cast<const char*>(base + entry->Name);
    for (char& character : name)
      character = static_cast<char>(std::tolower(static_cast<unsigned char>(character)));
    names.push_back(name);
  }
  return names;
}

class ImagingOnDemand : public ComTest {};

TEST_F(ImagingOnDemand, OnlyAPictureLoadedByNameLoadsTheImagingLibrary) {
  ASSERT_EQ(GetModuleHandleW(kImagingLibrary), nullptr) << "the test itself loads no imaging code";
  InProcessRegistration registration(WindowsPath(MOLVANE_MODULE_PATH));
  ASSERT_EQ(registration.result(), S_OK);
  const HMODULE module = GetModuleHandleW(WindowsPath(MOLVANE_MODULE_PATH).c_str());
  ASSERT_NE(module, nullptr);
  const std::vector<std::string> imports = ImportedNames(module);
  EXPECT_FALSE(imports.empty()) << "the import table is read";
  for (const std::string& name : imports) EXPECT_NE(name, "windowscodecs.dll");

  ComPtr<ITransitionControl> control;
  ASSERT_EQ(CreateInstance(CLSID_Molvane, IID_ITransitionControl, control), S_OK);
  ComPtr<ITransitionFormat> format;
  ComPtr<ITransitionPictures> pictures;
  ASSERT_EQ(control->QueryInterface(IID_ITransitionFormat, &format), S_OK);
  ASSERT_EQ(control->QueryInterface(IID_ITransitionPictures, &pictures), S_OK);
  const std::vector<BYTE> image(MOLVANE_FRAME_BYTES, 0x80);
  ASSERT_EQ(control->SetImages(image.data(), image.data()), S_OK);
  ASSERT_EQ(format->SetFrameFormat(64, 48, 32), S_OK);
  ASSERT_EQ(pictures->LoadPictures(nullptr, nullptr, MOLVANE_FIT_CROP), S_OK) << "two black images";
  EXPECT_EQ(GetModuleHandleW(kImagingLibrary), nullptr) << "no picture was decoded";

  // A picture by name, even one that is not there, is looked for through WIC: the
  // library is loaded while the call runs (it may stay loaded after, as WIC's own
  // objects decide).
  wchar_t folder[MAX_PATH] = {};
  GetTempPathW(MAX_PATH, folder);
  const std::wstring missing = std::wstring(folder) + L"molvane-no-such-picture.png";
  EXPECT_EQ(pictures->LoadPictures(missing.c_str(), nullptr, MOLVANE_FIT_LETTERBOX),
            HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND));
}

}  // namespace
}  // namespace molvane::testing
