#include "dispatch.h"

#include <control.h>
#include <oleauto.h>

namespace {

// The version of the platform's DirectShow type library that describes IMediaPosition.
constexpr WORD kQuartzTypeLibMajor = 1;
constexpr WORD kQuartzTypeLibMinor = 0;
// Where the type library lives when it is not registered.
constexpr wchar_t kControlTypeLibFile[] = L"control.tlb";

HRESULT LoadQuartzTypeLib(LCID locale, ITypeLib** library) {
  if (SUCCEEDED(
          LoadRegTypeLib(LIBID_QuartzTypeLib, kQuartzTypeLibMajor, kQuartzTypeLibMinor, locale, library))) {
    return S_OK;
  }
  return LoadTypeLib(kControlTypeLibFile, library);
}

}  // namespace

CBaseDispatch::~CBaseDispatch() {
  if (m_pti) m_pti->Release();
}

HRESULT CBaseDispatch::GetTypeInfoCount(UINT* count) {
  if (!count) return E_POINTER;
  *count = 1;
  return S_OK;
}

HRESULT CBaseDispatch::TypeInfo(REFIID interfaceId, LCID locale, ITypeInfo** typeInfo) {
  *typeInfo = m_pti;
  if (*typeInfo) return S_OK;

  ITypeLib* library = nullptr;
  HRESULT result = LoadQuartzTypeLib(locale, &library);
  if (FAILED(result)) return result;
  ITypeInfo* loaded = nullptr;
  result = library->GetTypeInfoOfGuid(interfaceId, &loaded);
  library->Release();
  if (FAILED(result)) return result;

  // Two first calls may race: the first to publish wins, the other lets its copy go.
  ITypeInfo* const published = static_cast<ITypeInfo*>(
      InterlockedCompareExchangePointer(reinterpret_cast<void* volatile*>(&m_pti), loaded, nullptr));
  if (published) {
    loaded->Release();
    *typeInfo = published;
  } else {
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
