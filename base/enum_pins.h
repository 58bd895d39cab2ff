// CEnumPins: enumerates a filter's GetPin(0) up to GetPinCount. Holds a reference
// on the filter.
#pragma once

#include <strmif.h>
#include <windows.h>

#include "unknown.h"

class CBaseFilter;

class CEnumPins : public CUnknown, public IEnumPins {
 public:
  // toCopy: an enumerator whose position and version this one starts from, or null.
  CEnumPins(CBaseFilter* filter, const CEnumPins* toCopy);
  ~CEnumPins() override;

  DECLARE_IUNKNOWN
  HRESULT STDMETHODCALLTYPE NonDelegatingQueryInterface(REFIID iid, void** object) override;

  // VFW_E_ENUM_OUT_OF_SYNC once pins have come or gone; Reset resynchronises.
  HRESULT STDMETHODCALLTYPE Next(ULONG count, IPin** pins, ULONG* fetched) override;
  HRESULT STDMETHODCALLTYPE Skip(ULONG count) override;
  HRESULT STDMETHODCALLTYPE Reset() override;
  HRESULT STDMETHODCALLTYPE Clone(IEnumPins** clone) override;

 private:
  bool AreWeOutOfSync() const;

  CBaseFilter* m_pFilter;
  int m_Position;
  LONG m_Version;
};
