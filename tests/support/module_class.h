// The filter's class served from a module of the build, as a registered server would
// serve it: CoCreateInstance(CLSID_Molvane) finds it without a registry entry.
#pragma once

#include <windows.h>

#include <string>

#include "com_support.h"
#include "molvane.h"

namespace molvane::testing {

// A path of the build tree as Wine sees it (Z: is the Linux root).
inline std::wstring WindowsPath(const char* linuxPath) {
  std::wstring path = L"Z:";
  for (const char* character = linuxPath; *character; ++character) {
    path += *character == '/' ? L'\\' : static_cast<wchar_t>(*character);
  }
  return path;
}

// CLSID_Molvane answered from the module for as long as this lives.
class InProcessRegistration {
 public:
  explicit InProcessRegistration(const std::wstring& modulePath) : module_(LoadLibraryW(modulePath.c_str())) {
    if (module_ == nullptr) return;
    using GetClassObject = HRESULT(STDAPICALLTYPE*)(REFCLSID, REFIID, void**);
    auto getClassObject = reinterpret_cast<GetClassObject>(
        reinterpret_cast<void*>(GetProcAddress(module_, "DllGetClassObject")));
    ComPtr<IClassFactory> factory;
    if (getClassObject == nullptr || FAILED(getClassObject(CLSID_Molvane, IID_IClassFactory, &factory))) {
      return;
    }
    result_ = CoRegisterClassObject(CLSID_Molvane, factory.Get(), CLSCTX_INPROC_SERVER, REGCLS_MULTIPLEUSE,
                                    &cookie_);
  }
  ~InProcessRegistration() {
    if (SUCCEEDED(result_)) CoRevokeClassObject(cookie_);
    // The module stays loaded: the graph may release its last reference late.
  }
  InProcessRegistration(const InProcessRegistration&) = delete;
  InProcessRegistration& operator=(const InProcessRegistration&) = delete;
  HRESULT result() const { return result_; }

 private:
  HMODULE module_;
  HRESULT result_ = E_FAIL;
  DWORD cookie_ = 0;
};

}  // namespace molvane::testing
