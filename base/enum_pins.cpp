/*
 * Hands out a filter's pins by index, adding a reference to each for the caller. The stored pin
 * version is compared with the filter's before Next, Skip or Clone does its work, and a mismatch
 * stops them until Reset takes the new version and starts again at pin 0.
 */
#include "enum_pins.h"

#include <vfwmsgs.h>

#include <new>

#include "filter.h"
#include "pin.h"

CEnumPins::CEnumPins(CBaseFilter* filter, const CEnumPins* toCopy)
    : CUnknown(TEXT("Pin enumerator"), nullptr),
      m_pFilter(filter),
      m_Position(toCopy ? toCopy->m_Position : 0),
      m_Version(toCopy ? toCopy->m_Version : filter->GetPinVersion()) {
  m_pFilter->AddRef();
}

CEnumPins::~CEnumPins() { m_pFilter->Release(); }

HRESULT STDMETHODCALLTYPE CEnumPins::NonDelegatingQueryInterface(REFIID iid, void** object) {
  if (!object) return E_POINTER;
  *object = nullptr;
  if (iid == IID_IEnumPins) return GetInterface(static_cast<IEnumPins*>(this), object);
  return CUnknown::NonDelegatingQueryInterface(iid, object);
}

bool CEnumPins::AreWeOutOfSync() const { return m_pFilter->GetPinVersion() != m_Version; }

HRESULT STDMETHODCALLTYPE CEnumPins::Next(ULONG count, IPin** pins, ULONG* fetched) {
  if (!pins) return E_POINTER;
  if (fetched)
    *fetched = 0;
  else if (count != 1)
    return E_INVALIDARG;
  if (AreWeOutOfSync()) return VFW_E_ENUM_OUT_OF_SYNC;

  ULONG delivered = 0;
  while (delivered < count && m_Position < m_pFilter->GetPinCount()) {
    CBasePin* pin = m_pFilter->GetPin(m_Position++);
    // A null pin is passed over without counting as delivered; the position has already moved, so
    // the loop goes on.
    if (!pin) continue;
    pins[delivered] = pin;
    pin->AddRef();
    ++delivered;
  }
  if (fetched) *fetched = delivered;
  return delivered == count ? S_OK : S_FALSE;
}

HRESULT STDMETHODCALLTYPE CEnumPins::Skip(ULONG count) {
  if (AreWeOutOfSync()) return VFW_E_ENUM_OUT_OF_SYNC;
  const int left = m_pFilter->GetPinCount() - m_Position;
  // A negative remainder has to be caught before the cast, which would turn it into a huge count.
  // With 5 pins and position 2, left is 3: Skip(3) moves to 5 and returns S_OK, while Skip(4) also
  // ends at 5 but returns S_FALSE.
  if (left < 0 || count > static_cast<ULONG>(left)) {
    m_Position = m_pFilter->GetPinCount();
    return S_FALSE;
  }
  m_Position += static_cast<int>(count);
  return S_OK;
}

HRESULT STDMETHODCALLTYPE CEnumPins::Reset() {
  m_Position = 0;
  m_Version = m_pFilter->GetPinVersion();
  return S_OK;
}

HRESULT STDMETHODCALLTYPE CEnumPins::Clone(IEnumPins** clone) {
  if (!clone) return E_POINTER;
  *clone = nullptr;
  if (AreWeOutOfSync()) return VFW_E_ENUM_OUT_OF_SYNC;
  auto* created = new (std::nothrow) CEnumPins(m_pFilter, this);
  if (!created) return E_OUTOFMEMORY;
  return GetInterface(static_cast<IEnumPins*>(created), reinterpret_cast<void**>(clone));
}
