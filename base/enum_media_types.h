// CEnumMediaTypes: enumerates a pin's GetMediaType(0, 1, ...) up to the first
// result other than S_OK. Holds a reference on the pin (that is, on its filter).
#pragma once

#include <strmif.h>
#include <windows.h>

#include "unknown.h"

class CBasePin;

class CEnumMediaTypes : public CUnknown, public IEnumMediaTypes {
 public:
  // toCopy: an enumerator whose position and version this one starts from, or null.
  CEnumMediaTypes(CBasePin* pin, const CEnumMediaTypes* toCopy);
  ~CEnumMediaTypes() override;

  DECLARE_IUNKNOWN
  HRESULT STDMETHODCALLTYPE NonDelegatingQueryInterface(REFIID iid, void** object) override;

  // VFW_E_ENUM_OUT_OF_SYNC once the pin's list has changed; Reset resynchronises.
  HRESULT STDMETHODCALLTYPE Next(ULONG count, AM_MEDIA_TYPE** types, ULONG* fetched) override;
  HRESULT STDMETHODCALLTYPE Skip(ULONG count) override;
  HRESULT STDMETHODCALLTYPE Reset() override;
  HRESULT STDMETHODCALLTYPE Clone(IEnumMediaTypes** clone) override;

 private:
  bool AreWeOutOfSync() const;

  CBasePin* m_pPin;
  int m_Position;
  LONG m_Version;
};
