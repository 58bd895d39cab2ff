/*
 * Obtains the filter object by COM registration or, if that fails for whatever reason, by loading
 * the module beside the program and asking its class factory directly. Both ways end with the same
 * interface in *filter, and *how records which one worked.
 */
#include "filter_loader.h"

#include "molvane.h"
#include "text.h"

namespace molvane::render {

std::wstring ProgramFolder() {
  wchar_t path[MAX_PATH];
  const DWORD length = GetModuleFileNameW(nullptr, path, MAX_PATH);
  // Built from the returned length, so a failed call, which returns 0, gives an empty folder.
  std::wstring folder(path, length);
  const size_t slash = folder.find_last_of(L"\\/");
  // The slash is kept so that a file name can be appended directly.
  return slash == std::wstring::npos ? std::wstring() : folder.substr(0, slash + 1);
}

// On success the caller owns one reference to the filter and must release it.
HRESULT CreateMolvaneFilter(IBaseFilter** filter, std::string* how, std::string* error) {
  *filter = nullptr;
  HRESULT result = CoCreateInstance(CLSID_Molvane, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter,
                                    reinterpret_cast<void**>(filter));
  if (SUCCEEDED(result)) {
    *how = "registered";
    return result;
  }

  const std::wstring modulePath = ProgramFolder() + kModuleFileName;
  // Kept loaded for the life of the process: the filter's code lives in it.
  HMODULE module = LoadLibraryW(modulePath.c_str());
  if (module == nullptr) {
    *error = "the Molvane filter is not registered and " + DisplayPath(modulePath) +
             " cannot be loaded: " + DescribeResult(HRESULT_FROM_WIN32(GetLastError()));
    return REGDB_E_CLASSNOTREG;
  }
  using GetClassObject = HRESULT(STDAPICALLTYPE*)(REFCLSID, REFIID, void**);
  auto getClassObject =
      reinterpret_cast<GetClassObject>(reinterpret_cast<void*>(GetProcAddress(module, "DllGetClassObject")));
  if (getClassObject == nullptr) {
    *error = DisplayPath(modulePath) + " has no DllGetClassObject export";
    return E_NOINTERFACE;
  }
  IClassFactory* factory = nullptr;
  result = getClassObject(CLSID_Molvane, IID_IClassFactory, reinterpret_cast<void**>(&factory));
  // A failure to get the factory and a failure of CreateInstance both fall through to the one
  // check below. The factory is released in either outcome of CreateInstance, as the created
  // filter does not depend on this reference.
  if (SUCCEEDED(result)) {
    result = factory->CreateInstance(nullptr, IID_IBaseFilter, reinterpret_cast<void**>(filter));
    factory->Release();
  }
  if (FAILED(result)) {
    *error =
        "cannot create the Molvane filter from " + DisplayPath(modulePath) + ": " + DescribeResult(result);
    return result;
  }
  *how = DisplayPath(modulePath);
  return S_OK;
}

}  // namespace molvane::render
