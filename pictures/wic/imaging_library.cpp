#include "imaging_library.h"

namespace molvane::pictures {
namespace {

constexpr wchar_t kImagingLibrary[] = L"windowscodecs.dll";

using GetClassObjectFunction = HRESULT(STDAPICALLTYPE*)(REFCLSID, REFIID, void**);

// The last system error as an HRESULT, never a success code.
HRESULT LastError() {
  const DWORD error = GetLastError();
  return error == ERROR_SUCCESS ? E_FAIL : HRESULT_FROM_WIN32(error);
}

}  // namespace

ImagingLibrary::~ImagingLibrary() {
  // The factory is the library's code: let it go before the library.
  if (factory) factory->Release();
  if (module) FreeLibrary(module);
  if (uninitialize) CoUninitialize();
}

HRESULT ImagingLibrary::Open() {
  if (factory) return S_OK;
  // A thread already in an apartment keeps it (RPC_E_CHANGED_MODE: single-threaded).
  const HRESULT apartment = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
  if (SUCCEEDED(apartment)) uninitialize = true;
  module = LoadLibraryW(kImagingLibrary);
  if (!module) return LastError();
  const auto getClassObject = reinterpret_cast<GetClassObjectFunction>(
      reinterpret_cast<void*>(GetProcAddress(module, "DllGetClassObject")));
  if (!getClassObject) return LastError();
  IClassFactory* classFactory = nullptr;
  HRESULT result =
      getClassObject(CLSID_WICImagingFactory, IID_IClassFactory, reinterpret_cast<void**>(&classFactory));
  if (FAILED(result)) return result;
  result = classFactory->CreateInstance(nullptr, IID_IWICImagingFactory, reinterpret_cast<void**>(&factory));
  classFactory->Release();
  if (FAILED(result)) factory = nullptr;
  return result;
}

}  // namespace molvane::pictures
