// CEnumMediaTypes: enumerates a pin's GetMediaType(0, 1, ...) up to the first
// result other than S_OK. Holds a reference on the pin (that is, on its filter).
// A pin's list of types is fixed for its life, so an enumerator never goes out of
// sync with it.
#pragma once

#include <strmif.h>
#include <windows.h>

#include "unknown.h"

class CBasePin;

class CEnumMediaTypes : public CUnknown, public IEnumMediaTypes {
 public:
  // toCopy: an enumerator whose position this one starts from, or null.
  CEnumMediaTypes(CBasePin* pin, const CEnumMediaTypes* toCopy);
  ~CEnumMediaTypes() override;

  DECLARE_IUNKNOWN
  HRESULT STDMETHODCALLTYPE NonDelegatingQueryInterface(REFIID iid, void** object) override;

  HRESULT STDMETHODCALLTYPE Next(ULONG count, AM_MEDIA_TYPE** types, ULONG* fetched) override;
  HRESULT STDMETHODCALLTYPE Skip(ULONG count) override;
  HRESULT STDMETHODCALLTYPE Reset() override;
  HRESULT STDMETHODCALLTYPE Clone(IEnumMediaTypes** clone) override;

 private:
  CBasePin* m_pPin;
  int m_Position;
};
