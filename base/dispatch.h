// IDispatch support for the automation interfaces of the base classes (IMediaPosition):
// the type information comes from the platform's registered type library, loaded
// through OLE Automation on first use and kept for the owner's life.
#pragma once

#include <oaidl.h>
#include <windows.h>

// Serves one interface: the first interfaceId asked for decides the type information kept.
class CBaseDispatch {
 public:
  CBaseDispatch() = default;
  CBaseDispatch(const CBaseDispatch&) = delete;
  CBaseDispatch& operator=(const CBaseDispatch&) = delete;
  ~CBaseDispatch();

  // Always one type-information object: the interface's own.
  HRESULT GetTypeInfoCount(UINT* count);

  // The type information of interfaceId; index 0 only.
  HRESULT GetTypeInfo(REFIID interfaceId, UINT index, LCID locale, ITypeInfo** typeInfo);

  HRESULT GetIDsOfNames(REFIID interfaceId, LPOLESTR* names, UINT nameCount, LCID locale, DISPID* ids);

  // Calls member on instance, which must point to the interface interfaceId.
  // reserved is IDispatch::Invoke's own interface argument: IID_NULL only.
  HRESULT Invoke(REFIID interfaceId, void* instance, DISPID member, REFIID reserved, LCID locale, WORD flags,
                 DISPPARAMS* parameters, VARIANT* result, EXCEPINFO* exception, UINT* argumentError);

 private:
  // The type information for interfaceId with no reference added: loaded once
  // and published atomically, since callers may arrive on any thread.
  HRESULT TypeInfo(REFIID interfaceId, LCID locale, ITypeInfo** typeInfo);

  ITypeInfo* volatile m_pti = nullptr;
  // OLE Automation, held while m_pti is: set by the call that published m_pti.
  HMODULE m_automation = nullptr;
};
