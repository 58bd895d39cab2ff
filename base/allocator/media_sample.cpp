/*
 * Keeps the state that travels with one pool buffer. Attach binds the buffer once; each use then
 * runs from HandOut, which resets that state, to the last Release, which passes the sample back to
 * its allocator. The single setters and the bulk SetProperties write the same m_Properties, so a
 * value set one way is read back the other. The media type lives apart as a deep copy in
 * m_pMediaType, and the media times have fields of their own that the bulk calls leave out.
 */
#include "media_sample.h"

#include <vfwmsgs.h>

#include <cstddef>

#include "memory_allocator.h"

namespace {

// The sample-wide flags of AM_SAMPLE2_PROPERTIES that this sample keeps.
constexpr DWORD kTimeFlags = AM_SAMPLE_TIMEVALID | AM_SAMPLE_STOPVALID;

// A copy of type on the COM task allocator, format block included; null when out
// of memory. The pUnk reference is the copy's own.
AM_MEDIA_TYPE* CopyOnTaskAllocator(const AM_MEDIA_TYPE& type) {
  auto* copy = static_cast<AM_MEDIA_TYPE*>(CoTaskMemAlloc(sizeof(AM_MEDIA_TYPE)));
  if (!copy) return nullptr;
  *copy = type;
  // A format needs both a size and a pointer. Otherwise both are zeroed, so the copy never keeps
  // the source's pointer, which DeleteTaskAllocatorCopy would free.
  if (type.cbFormat && type.pbFormat) {
    copy->pbFormat = static_cast<BYTE*>(CoTaskMemAlloc(type.cbFormat));
    if (!copy->pbFormat) {
      // Only the structure is freed: the copy has no pUnk reference yet, as AddRef waits until
      // nothing more can fail.
      CoTaskMemFree(copy);
      return nullptr;
    }
    CopyMemory(copy->pbFormat, type.pbFormat, type.cbFormat);
  } else {
    copy->cbFormat = 0;
    copy->pbFormat = nullptr;
  }
  if (copy->pUnk) copy->pUnk->AddRef();
  return copy;
}

void DeleteTaskAllocatorCopy(AM_MEDIA_TYPE* type) {
  if (!type) return;
  CoTaskMemFree(type->pbFormat);
  if (type->pUnk) type->pUnk->Release();
  CoTaskMemFree(type);
}

}  // namespace

CMediaSample::~CMediaSample() { ForgetMediaType(); }

void CMediaSample::Attach(CMemoryAllocator* allocator, BYTE* buffer, LONG size) {
  m_pAllocator = allocator;
  m_pBuffer = buffer;
  m_cbBuffer = size;
}

// A plain store to m_cRef is enough, as GetBuffer has just unlinked the sample under the
// allocator's lock and nobody else holds it. m_pMediaType is already null from the last Release,
// in step with the cleared flags.
void CMediaSample::HandOut() {
  m_Properties = {};
  m_Properties.cbData = sizeof(AM_SAMPLE2_PROPERTIES);
  m_Properties.lActual = m_cbBuffer;
  m_bMediaTimeValid = false;
  m_cRef = 1;
}

HRESULT STDMETHODCALLTYPE CMediaSample::QueryInterface(REFIID iid, void** object) {
  if (!object) return E_POINTER;
  if (iid == IID_IUnknown || iid == IID_IMediaSample || iid == IID_IMediaSample2) {
    *object = static_cast<IMediaSample2*>(this);
    AddRef();
    return S_OK;
  }
  *object = nullptr;
  return E_NOINTERFACE;
}

ULONG STDMETHODCALLTYPE CMediaSample::AddRef() { return static_cast<ULONG>(InterlockedIncrement(&m_cRef)); }

ULONG STDMETHODCALLTYPE CMediaSample::Release() {
  // Kept in a local: after the decrement another holder's Release may send the sample back, so
  // m_cRef must not be read again.
  const LONG left = InterlockedDecrement(&m_cRef);
  if (left != 0) return static_cast<ULONG>(left);
  // Back to the free list with nothing of this use left on it.
  ForgetMediaType();
  m_pAllocator->ReturnSample(this);  // perhaps the allocator's last reference: nothing after it
  return 0;
}

HRESULT STDMETHODCALLTYPE CMediaSample::GetPointer(BYTE** buffer) {
  if (!buffer) return E_POINTER;
  *buffer = m_pBuffer;
  return S_OK;
}

LONG STDMETHODCALLTYPE CMediaSample::GetSize() { return m_cbBuffer; }

HRESULT STDMETHODCALLTYPE CMediaSample::GetTime(REFERENCE_TIME* start, REFERENCE_TIME* end) {
  if (!start || !end) return E_POINTER;
  if (!(m_Properties.dwSampleFlags & AM_SAMPLE_TIMEVALID)) return VFW_E_SAMPLE_TIME_NOT_SET;
  *start = m_Properties.tStart;
  if (m_Properties.dwSampleFlags & AM_SAMPLE_STOPVALID) {
    *end = m_Properties.tStop;
    return S_OK;
  }
  *end = m_Properties.tStart + 1;
  // A success code, so SUCCEEDED does not tell a real end from this one: a start of 400000 alone
  // gives the end 400001.
  return VFW_S_NO_STOP_TIME;
}

HRESULT STDMETHODCALLTYPE CMediaSample::SetTime(REFERENCE_TIME* start, REFERENCE_TIME* end) {
  // Both flags go first, so an end passed without a start is ignored and an old stop time never
  // outlives a new start.
  m_Properties.dwSampleFlags &= ~kTimeFlags;
  if (!start) return S_OK;
  m_Properties.tStart = *start;
  m_Properties.dwSampleFlags |= AM_SAMPLE_TIMEVALID;
  if (end) {
    m_Properties.tStop = *end;
    m_Properties.dwSampleFlags |= AM_SAMPLE_STOPVALID;
  }
  return S_OK;
}

void CMediaSample::SetFlag(DWORD flag, BOOL on) {
  if (on) {
    m_Properties.dwSampleFlags |= flag;
  } else {
    m_Properties.dwSampleFlags &= ~flag;
  }
}

HRESULT STDMETHODCALLTYPE CMediaSample::IsSyncPoint() {
  return (m_Properties.dwSampleFlags & AM_SAMPLE_SPLICEPOINT) ? S_OK : S_FALSE;
}

HRESULT STDMETHODCALLTYPE CMediaSample::SetSyncPoint(BOOL syncPoint) {
  SetFlag(AM_SAMPLE_SPLICEPOINT, syncPoint);
  return S_OK;
}

HRESULT STDMETHODCALLTYPE CMediaSample::IsPreroll() {
  return (m_Properties.dwSampleFlags & AM_SAMPLE_PREROLL) ? S_OK : S_FALSE;
}

HRESULT STDMETHODCALLTYPE CMediaSample::SetPreroll(BOOL preroll) {
  SetFlag(AM_SAMPLE_PREROLL, preroll);
  return S_OK;
}

LONG STDMETHODCALLTYPE CMediaSample::GetActualDataLength() { return m_Properties.lActual; }

HRESULT STDMETHODCALLTYPE CMediaSample::SetActualDataLength(LONG length) {
  // The whole buffer is a valid length: with 4096 bytes, 0 and 4096 pass, -1 and 4097 are refused
  // and the old length stays.
  if (length < 0 || length > m_cbBuffer) return VFW_E_BUFFER_OVERFLOW;
  m_Properties.lActual = length;
  return S_OK;
}

HRESULT STDMETHODCALLTYPE CMediaSample::GetMediaType(AM_MEDIA_TYPE** type) {
  if (!type) return E_POINTER;
  *type = nullptr;
  if (!m_pMediaType) return S_FALSE;
  *type = CopyOnTaskAllocator(*m_pMediaType);
  return *type ? S_OK : E_OUTOFMEMORY;
}

HRESULT STDMETHODCALLTYPE CMediaSample::SetMediaType(AM_MEDIA_TYPE* type) { return KeepMediaType(type); }

HRESULT CMediaSample::KeepMediaType(const AM_MEDIA_TYPE* type) {
  AM_MEDIA_TYPE* copy = nullptr;
  if (type) {
    // Copied before the old type is freed, so type may even be the one kept now.
    copy = CopyOnTaskAllocator(*type);
    if (!copy) return E_OUTOFMEMORY;  // the type kept so far stays
  }
  ForgetMediaType();
  m_pMediaType = copy;
  SetFlag(AM_SAMPLE_TYPECHANGED, copy != nullptr);
  return S_OK;
}

// Pointer and flag are cleared together, and a second call does nothing more.
void CMediaSample::ForgetMediaType() {
  DeleteTaskAllocatorCopy(m_pMediaType);
  m_pMediaType = nullptr;
  m_Properties.dwSampleFlags &= ~AM_SAMPLE_TYPECHANGED;
}

HRESULT STDMETHODCALLTYPE CMediaSample::IsDiscontinuity() {
  return (m_Properties.dwSampleFlags & AM_SAMPLE_DATADISCONTINUITY) ? S_OK : S_FALSE;
}

HRESULT STDMETHODCALLTYPE CMediaSample::SetDiscontinuity(BOOL discontinuity) {
  SetFlag(AM_SAMPLE_DATADISCONTINUITY, discontinuity);
  return S_OK;
}

HRESULT STDMETHODCALLTYPE CMediaSample::GetMediaTime(LONGLONG* start, LONGLONG* end) {
  if (!start || !end) return E_POINTER;
  if (!m_bMediaTimeValid) return VFW_E_MEDIA_TIME_NOT_SET;
  *start = m_MediaStart;
  *end = m_MediaEnd;
  return S_OK;
}

HRESULT STDMETHODCALLTYPE CMediaSample::SetMediaTime(LONGLONG* start, LONGLONG* end) {
  if (!start) {
    m_bMediaTimeValid = false;
    return S_OK;
  }
  // Unlike SetTime, a start needs an end here; without one the earlier pair stays as it was.
  if (!end) return E_POINTER;
  m_MediaStart = *start;
  m_MediaEnd = *end;
  m_bMediaTimeValid = true;
  return S_OK;
}

HRESULT STDMETHODCALLTYPE CMediaSample::GetProperties(DWORD size, BYTE* properties) {
  if (!properties) return E_POINTER;
  if (size > sizeof(AM_SAMPLE2_PROPERTIES)) return E_INVALIDARG;
  // The pointers and the buffer size are filled in on this local only; in m_Properties they stay
  // zero. A short size cuts the answer off: 16 yields the fields up to lActual, with cbData 16.
  AM_SAMPLE2_PROPERTIES answer = m_Properties;
  answer.cbData = size;
  answer.pMediaType = m_pMediaType;
  answer.pbBuffer = m_pBuffer;
  answer.cbBuffer = m_cbBuffer;
  CopyMemory(properties, &answer, size);
  return S_OK;
}

HRESULT STDMETHODCALLTYPE CMediaSample::SetProperties(DWORD size, const BYTE* properties) {
  if (!properties) return E_POINTER;
  // Everything up to the buffer is set; the buffer itself may only be restated.
  constexpr DWORD kSettable = offsetof(AM_SAMPLE2_PROPERTIES, pbBuffer);
  // With 32-bit pointers the accepted sizes run from 40 to 48 bytes. Fields past size stay zero in
  // wanted, and a null pbBuffer means the caller says nothing about the buffer.
  if (size < kSettable || size > sizeof(AM_SAMPLE2_PROPERTIES)) return E_INVALIDARG;
  AM_SAMPLE2_PROPERTIES wanted = {};
  CopyMemory(&wanted, properties, size);
  if (wanted.cbData != size) return E_INVALIDARG;
  if (size > offsetof(AM_SAMPLE2_PROPERTIES, pbBuffer) && wanted.pbBuffer && wanted.pbBuffer != m_pBuffer)
    return E_INVALIDARG;
  if (size == sizeof(AM_SAMPLE2_PROPERTIES) && wanted.pbBuffer && wanted.cbBuffer != m_cbBuffer)
    return E_INVALIDARG;
  if (wanted.lActual < 0 || wanted.lActual > m_cbBuffer) return VFW_E_BUFFER_OVERFLOW;
  const bool typeChanged = (wanted.dwSampleFlags & AM_SAMPLE_TYPECHANGED) != 0;
  if (typeChanged && !wanted.pMediaType) return E_POINTER;
  // Handing back the pointer that GetProperties gave keeps the type without a new copy. Without
  // the flag any kept type is dropped, whatever pMediaType says. This is the last step that can
  // fail and it comes before the stores below, so a refused call changes nothing.
  if (!typeChanged || wanted.pMediaType != m_pMediaType) {
    const HRESULT kept = KeepMediaType(typeChanged ? wanted.pMediaType : nullptr);
    if (FAILED(kept)) return kept;
  }
  m_Properties.dwTypeSpecificFlags = wanted.dwTypeSpecificFlags;
  // Replaces every flag, so one the caller leaves out is cleared. AM_SAMPLE_TYPECHANGED already
  // agrees with m_pMediaType through the step above.
  m_Properties.dwSampleFlags = wanted.dwSampleFlags;
  m_Properties.lActual = wanted.lActual;
  m_Properties.tStart = wanted.tStart;
  m_Properties.tStop = wanted.tStop;
  m_Properties.dwStreamId = wanted.dwStreamId;
  return S_OK;
}
