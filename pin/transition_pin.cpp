#include "transition_pin.h"

#include <algorithm>

#include "video_format.h"

HRESULT STDMETHODCALLTYPE TransitionPin::NonDelegatingQueryInterface(REFIID iid, void** object) {
  if (!object) return E_POINTER;
  *object = nullptr;
  if (iid == IID_IMediaSeeking) return GetInterface(static_cast<IMediaSeeking*>(&seeking), object);
  if (iid == IID_IAMStreamConfig) return GetInterface(static_cast<IAMStreamConfig*>(&streamConfig), object);
  return TransitionStream::NonDelegatingQueryInterface(iid, object);
}

HRESULT TransitionPin::GetMediaType(int position, CMediaType* type) {
  CAutoLock lock(m_pFilter->pStateLock());
  if (position < 0) return E_INVALIDARG;
  if (position > 0) return VFW_S_NO_MORE_ITEMS;

  return molvane::FillOfferedType(type, Format(), ReadState().defaultFrameInterval);
}

HRESULT TransitionPin::CheckMediaType(const CMediaType* type) {
  CAutoLock lock(m_pFilter->pStateLock());
  return molvane::CheckProposedType(*type, Format());
}

HRESULT TransitionPin::SetMediaType(const CMediaType* type) {
  CAutoLock lock(m_pFilter->pStateLock());
  const HRESULT stored = CSourceStream::SetMediaType(type);
  if (FAILED(stored)) return stored;
  // The stored copy is what the connection will use, so that is what is checked.
  // (A block that could not be copied has already failed the store.)
  const VIDEOINFOHEADER* format = molvane::VideoInfoHeaderOf(m_mt);
  if (!format || format->bmiHeader.biBitCount != Format().bitCount) return E_INVALIDARG;
  streamConfig.RecordConnectionType(m_mt);
  return S_OK;
}

HRESULT TransitionPin::DecideBufferSize(IMemAllocator* allocator, ALLOCATOR_PROPERTIES* request) {
  CAutoLock lock(m_pFilter->pStateLock());
  const VIDEOINFOHEADER* format = molvane::VideoInfoHeaderOf(m_mt);
  if (!format) return E_OUTOFMEMORY;  // the connection type's block could not be copied
  // At least one whole frame per buffer, whatever biSizeImage says (0 is legal for
  // BI_RGB): the stream must never be handed a buffer it cannot fill.
  request->cBuffers = 1;
  request->cbBuffer = std::max<LONG>(static_cast<LONG>(format->bmiHeader.biSizeImage),
                                     static_cast<LONG>(Format().frameBytes));
  ALLOCATOR_PROPERTIES granted = {};
  const HRESULT result = allocator->SetProperties(request, &granted);
  if (FAILED(result)) return result;
  if (granted.cbBuffer < request->cbBuffer) return E_FAIL;
  return S_OK;
}
