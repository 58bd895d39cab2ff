/*
 * Walks a pin's media types by index and hands out copies that the caller must free. No count is
 * kept: each step asks the pin for the type at m_Position, and an answer other than S_OK ends the
 * walk. Next and Skip move that position, Reset returns it to zero and Clone carries it over.
 */
#include "enum_media_types.h"

#include <vfwmsgs.h>

#include <new>

#include "media_type.h"
#include "pin.h"

CEnumMediaTypes::CEnumMediaTypes(CBasePin* pin, const CEnumMediaTypes* toCopy)
    : CUnknown(TEXT("Media type enumerator"), nullptr),
      m_pPin(pin),
      m_Position(toCopy ? toCopy->m_Position : 0) {
  m_pPin->AddRef();
}

CEnumMediaTypes::~CEnumMediaTypes() { m_pPin->Release(); }

HRESULT STDMETHODCALLTYPE CEnumMediaTypes::NonDelegatingQueryInterface(REFIID iid, void** object) {
  if (!object) return E_POINTER;
  *object = nullptr;
  if (iid == IID_IEnumMediaTypes) return GetInterface(static_cast<IEnumMediaTypes*>(this), object);
  return CUnknown::NonDelegatingQueryInterface(iid, object);
}

HRESULT STDMETHODCALLTYPE CEnumMediaTypes::Next(ULONG count, AM_MEDIA_TYPE** types, ULONG* fetched) {
  if (!types) return E_POINTER;
  if (fetched)
    *fetched = 0;
  else if (count != 1)
    return E_INVALIDARG;

  ULONG delivered = 0;
  HRESULT result = S_OK;
  while (delivered < count) {
    CMediaType type;
    const HRESULT listed = m_pPin->GetMediaType(m_Position, &type);
    if (listed != S_OK) {
      if (listed == E_OUTOFMEMORY) result = listed;  // not the end of the list: say why it stopped
      break;
    }
    AM_MEDIA_TYPE* copy = CreateMediaType(&type);
    if (!copy) {
      result = E_OUTOFMEMORY;
      break;
    }
    // Advanced only once the copy exists, so a type that failed to copy is offered again by the
    // next call.
    ++m_Position;
    types[delivered++] = copy;
  }
  if (fetched) *fetched = delivered;
  // An error is returned only when nothing was delivered; otherwise S_FALSE tells the caller it
  // has types to free. With two types listed, Next(3) from the start delivers both and returns
  // S_FALSE.
  if (FAILED(result) && delivered == 0) return result;
  return delivered == count ? S_OK : S_FALSE;
}

HRESULT STDMETHODCALLTYPE CEnumMediaTypes::Skip(ULONG count) {
  for (; count > 0; --count) {
    CMediaType type;
    const HRESULT listed = m_pPin->GetMediaType(m_Position, &type);
    if (listed != S_OK) return listed == E_OUTOFMEMORY ? listed : S_FALSE;
    ++m_Position;
  }
  return S_OK;
}

HRESULT STDMETHODCALLTYPE CEnumMediaTypes::Reset() {
  m_Position = 0;
  return S_OK;
}

HRESULT STDMETHODCALLTYPE CEnumMediaTypes::Clone(IEnumMediaTypes** clone) {
  if (!clone) return E_POINTER;
  *clone = nullptr;
  auto* created = new (std::nothrow) CEnumMediaTypes(m_pPin, this);
  if (!created) return E_OUTOFMEMORY;
  return GetInterface(static_cast<IEnumMediaTypes*>(created), reinterpret_cast<void**>(clone));
}
