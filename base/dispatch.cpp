#include "dispatch.h"

#include <control.h>

namespace {

// The version of the platform's DirectShow type library that describes IMediaPosition.
constexpr WORD kQuartzTypeLibMajor = 1;
constexpr WORD kQuartzTypeLibMinor = 0;
// Where the type library lives when it is not registered.
constexpr wchar_t kControlTypeLibFile[] = L"control.tlb";
// OLE Automation is loaded when type information is first asked for, not with
// the module: most clients never call IDispatch.
constexpr wchar_t kAutomationLibrary[] = L"oleaut32.dll";

using LoadRegTypeLibFunction = HRESULT(STDAPICALLTYPE*)(REFGUID, WORD, WORD, LCID, ITypeLib**);
using LoadTypeLibFunction = HRESULT(STDAPICALLTYPE*)(LPCOLESTR, ITypeLib**);

// The last system error as an HRESULT, never a success code.
HRESULT LastError() {
  const DWORD error = GetLastError();
  return error == ERROR_SUCCESS ? E_FAIL : HRESULT_FROM_WIN32(error);
}

template <typename FunctionPointer>
FunctionPointer Exported(HMODULE module, const char* name) {
  return reinterpret_cast<FunctionPointer>(reinterpret_cast<void*>(GetProcAddress(module, name)));
}

HRESULT LoadQuartzTypeLib(HMODULE automation, LCID locale, ITypeLib** library) {
  const auto loadRegistered = Exported<LoadRegTypeLibFunction>(automation, "LoadRegTypeLib");
  const auto loadFile = Exported<LoadTypeLibFunction>(automation, "LoadTypeLib");
  if (!loadRegistered || !loadFile) return LastError();
  if (SUCCEEDED(
          loadRegistered(LIBID_QuartzTypeLib, kQuartzTypeLibMajor, kQuartzTypeLibMinor, locale, library))) {
    return S_OK;
  }
  return loadFile(kControlTypeLibFile, library);
}

}  // namespace

CBaseDispatch::~CBaseDispatch() {
  // The type information is OLE Automation's: let it go before the library.
  if (m_pti) m_pti->Release();
  if (m_automation) FreeLibrary(m_automation);
}

HRESULT CBaseDispatch::GetTypeInfoCount(UINT* count) {
  if (!count) return E_POINTER;
  *count = 1;
  return S_OK;
}

HRESULT CBaseDispatch::TypeInfo(REFIID interfaceId, LCID locale, ITypeInfo** typeInfo) {
  *typeInfo = m_pti;
  if (*typeInfo) return S_OK;

  const HMODULE automation = LoadLibraryW(kAutomationLibrary);
  if (!automation) return LastError();
  ITypeLib* library = nullptr;
  HRESULT result = LoadQuartzTypeLib(automation, locale, &library);
  ITypeInfo* loaded = nullptr;
  if (SUCCEEDED(result)) {
    result = library->GetTypeInfoOfGuid(interfaceId, &loaded);
    library->Release();
  }
  if (FAILED(result)) {
    FreeLibrary(automation);
    return result;
  }

  // Two first calls may race: the first to publish wins and keeps its reference
  // to the library; the other lets its copy and its reference go.
  ITypeInfo* const published = static_cast<ITypeInfo*>(
      InterlockedCompareExchangePointer(reinterpret_cast<void* volatile*>(&m_pti), loaded, nullptr));
  if (published) {
    loaded->Release();
    FreeLibrary(automation);
    *typeInfo = published;
  } else {
    m_automation = automation;
    *typeInfo = loaded;
  }
  return S_OK;
}

HRESULT CBaseDispatch::GetTypeInfo(REFIID interfaceId, UINT index, LCID locale, ITypeInfo** typeInfo) {
  if (!typeInfo) return E_POINTER;
  *typeInfo = nullptr;
  if (index != 0) return TYPE_E_ELEMENTNOTFOUND;
  const HRESULT result = TypeInfo(interfaceId, locale, typeInfo);
  if (FAILED(result)) return result;
  (*typeInfo)->AddRef();
  return S_OK;
}

HRESULT CBaseDispatch::GetIDsOfNames(REFIID interfaceId, LPOLESTR* names, UINT nameCount, LCID locale,
                                     DISPID* ids) {
  ITypeInfo* typeInfo = nullptr;
  const HRESULT result = TypeInfo(interfaceId, locale, &typeInfo);
  if (FAILED(result)) return result;
  return typeInfo->GetIDsOfNames(names, nameCount, ids);
}

HRESULT CBaseDispatch::Invoke(REFIID interfaceId, void* instance, DISPID member, REFIID reserved, LCID locale,
                              WORD flags, DISPPARAMS* parameters, VARIANT* result, EXCEPINFO* exception,
                              UINT* argumentError) {
  if (reserved != IID_NULL) return DISP_E_UNKNOWNINTERFACE;
  ITypeInfo* typeInfo = nullptr;
  const HRESULT loaded = TypeInfo(interfaceId, locale, &typeInfo);
  if (FAILED(loaded)) return loaded;
  return typeInfo->Invoke(instance, member, flags, parameters, result, exception, argumentError);
}
