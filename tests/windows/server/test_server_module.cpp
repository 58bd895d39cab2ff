// A test-only COM server built on the base layer's server support exactly as the
// product module is, serving one trivial class, so the class factory, the
// entry points and self-registration can be proven through a real DLL.
// clang-format off
#include <windows.h>
#include <dshow.h>

#include <initguid.h>
#include "test_server_ids.h"

#include <iterator>
#include <new>

#include "class_factory.h"
#include "registration.h"
// clang-format on

namespace {

// Answers IPersist, so the tests have an interface that the object gives out
// alone but must refuse when aggregated.
class TestObject : public CUnknown, public IPersist {
 public:
  explicit TestObject(LPUNKNOWN outer) : CUnknown(TEXT("Test object"), outer) {}
  DECLARE_IUNKNOWN

  HRESULT STDMETHODCALLTYPE NonDelegatingQueryInterface(REFIID iid, void** object) override {
    if (iid == IID_IPersist) {
      if (!object) return E_POINTER;
      return GetInterface(static_cast<IPersist*>(this), object);
    }
    return CUnknown::NonDelegatingQueryInterface(iid, object);
  }

  HRESULT STDMETHODCALLTYPE GetClassID(CLSID* clsid) override {
    if (!clsid) return E_POINTER;
    *clsid = CLSID_MolvaneTestServer;
    return S_OK;
  }
};

CUnknown* WINAPI CreateTestObject(LPUNKNOWN outer, HRESULT* result) {
  CUnknown* object = new (std::nothrow) TestObject(outer);
  if (!object) *result = E_OUTOFMEMORY;
  return object;
}

const AMOVIESETUP_MEDIATYPE sudPinTypes = {&MEDIATYPE_Video, &GUID_NULL};

WCHAR outputPinName[] = L"Output";

const AMOVIESETUP_PIN sudOutputPin = {
    outputPinName, FALSE, TRUE, FALSE, FALSE, &GUID_NULL, nullptr, 1, &sudPinTypes,
};

const AMOVIESETUP_FILTER sudTestFilter = {
    &CLSID_MolvaneTestServer, L"Molvane Test Server", MERIT_DO_NOT_USE, 1, &sudOutputPin,
};

}  // namespace

CFactoryTemplate g_Templates[] = {
    {L"Molvane Test Server", &CLSID_MolvaneTestServer, CreateTestObject, nullptr, &sudTestFilter},
};
int g_cTemplates = static_cast<int>(std::size(g_Templates));

STDAPI DllRegisterServer() { return AMovieDllRegisterServer2(TRUE); }

STDAPI DllUnregisterServer() { return AMovieDllRegisterServer2(FALSE); }

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID reserved) {
  return DllEntryPoint(instance, reason, reserved);
}
