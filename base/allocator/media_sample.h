// CMediaSample: one buffer of a CMemoryAllocator as an IMediaSample2. The allocator
// owns its samples; a sample's last Release hands it back to the allocator, which
// lives until its last sample is back. The setters and getters take no lock: a
// sample has one user at a time, the one it was handed to.
#pragma once

#include <strmif.h>
#include <windows.h>

class CMemoryAllocator;

class CMediaSample final : public IMediaSample2 {
 public:
  CMediaSample() = default;
  ~CMediaSample();
  CMediaSample(const CMediaSample&) = delete;
  CMediaSample& operator=(const CMediaSample&) = delete;

  // Called by the allocator only: the buffer this sample stands for, once, after
  // construction, and the start of each hand-out (one reference, no properties, the
  // whole buffer as data).
  void Attach(CMemoryAllocator* allocator, BYTE* buffer, LONG size);
  void HandOut();
  // The next free sample while this one is on the allocator's free list.
  CMediaSample* m_pNextFree = nullptr;

  // IUnknown
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override;
  ULONG STDMETHODCALLTYPE AddRef() override;
  ULONG STDMETHODCALLTYPE Release() override;

  // IMediaSample
  HRESULT STDMETHODCALLTYPE GetPointer(BYTE** buffer) override;
  LONG STDMETHODCALLTYPE GetSize() override;
  // VFW_E_SAMPLE_TIME_NOT_SET without a start; VFW_S_NO_STOP_TIME with a start only
  // (the end is then the start plus one).
  HRESULT STDMETHODCALLTYPE GetTime(REFERENCE_TIME* start, REFERENCE_TIME* end) override;
  // A null start clears both times; a null end keeps the start only.
  HRESULT STDMETHODCALLTYPE SetTime(REFERENCE_TIME* start, REFERENCE_TIME* end) override;
  HRESULT STDMETHODCALLTYPE IsSyncPoint() override;
  HRESULT STDMETHODCALLTYPE SetSyncPoint(BOOL syncPoint) override;
  HRESULT STDMETHODCALLTYPE IsPreroll() override;
  HRESULT STDMETHODCALLTYPE SetPreroll(BOOL preroll) override;
  LONG STDMETHODCALLTYPE GetActualDataLength() override;
  // VFW_E_BUFFER_OVERFLOW for a length below 0 or past the buffer.
  HRESULT STDMETHODCALLTYPE SetActualDataLength(LONG length) override;
  // S_FALSE and null when the type has not changed; otherwise a copy the caller
  // frees (the COM task allocator, as DeleteMediaType expects).
  HRESULT STDMETHODCALLTYPE GetMediaType(AM_MEDIA_TYPE** type) override;
  // A copy is kept; null clears it.
  HRESULT STDMETHODCALLTYPE SetMediaType(AM_MEDIA_TYPE* type) override;
  HRESULT STDMETHODCALLTYPE IsDiscontinuity() override;
  HRESULT STDMETHODCALLTYPE SetDiscontinuity(BOOL discontinuity) override;
  // VFW_E_MEDIA_TIME_NOT_SET until set; a null start clears them.
  HRESULT STDMETHODCALLTYPE GetMediaTime(LONGLONG* start, LONGLONG* end) override;
  HRESULT STDMETHODCALLTYPE SetMediaTime(LONGLONG* start, LONGLONG* end) override;

  // IMediaSample2: the first `size` bytes of AM_SAMPLE2_PROPERTIES. The media type
  // there is the sample's own, valid while the sample is held. SetProperties cannot
  // move the buffer (E_INVALIDARG).
  HRESULT STDMETHODCALLTYPE GetProperties(DWORD size, BYTE* properties) override;
  HRESULT STDMETHODCALLTYPE SetProperties(DWORD size, const BYTE* properties) override;

 private:
  void SetFlag(DWORD flag, BOOL on);
  // Replaces the kept media type by a copy of type (none for null).
  HRESULT KeepMediaType(const AM_MEDIA_TYPE* type);
  void ForgetMediaType();

  CMemoryAllocator* m_pAllocator = nullptr;
  BYTE* m_pBuffer = nullptr;
  LONG m_cbBuffer = 0;
  volatile LONG m_cRef = 0;
  // Flags, times, data length, stream and type-specific flags; the media type's
  // copy is m_pMediaType, present exactly when AM_SAMPLE_TYPECHANGED is set.
  AM_SAMPLE2_PROPERTIES m_Properties = {};
  AM_MEDIA_TYPE* m_pMediaType = nullptr;
  LONGLONG m_MediaStart = 0, m_MediaEnd = 0;
  bool m_bMediaTimeValid = false;
};
