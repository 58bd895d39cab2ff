/*
 * Answers IMediaPosition for a source: times cross the interface as seconds and are kept as
 * REFERENCE_TIME, with duration, start, stop and rate guarded by one lock that the constructor is
 * given. Script calls enter through the IDispatch methods, which delegate to m_BaseDisp with the
 * IMediaPosition type information. A put stores its value under the lock, releases it, then calls
 * the matching Change hook, whose result becomes the put's result.
 */
#include "position.h"

#include "reference_time.h"

CMediaPosition::CMediaPosition(LPCTSTR name, LPUNKNOWN owner) : CUnknown(name, owner) {}

HRESULT STDMETHODCALLTYPE CMediaPosition::NonDelegatingQueryInterface(REFIID iid, void** object) {
  if (!object) return E_POINTER;
  *object = nullptr;
  if (iid == IID_IMediaPosition) return GetInterface(static_cast<IMediaPosition*>(this), object);
  return CUnknown::NonDelegatingQueryInterface(iid, object);
}

HRESULT STDMETHODCALLTYPE CMediaPosition::GetTypeInfoCount(UINT* count) {
  return m_BaseDisp.GetTypeInfoCount(count);
}

HRESULT STDMETHODCALLTYPE CMediaPosition::GetTypeInfo(UINT index, LCID locale, ITypeInfo** typeInfo) {
  return m_BaseDisp.GetTypeInfo(IID_IMediaPosition, index, locale, typeInfo);
}

// The caller's REFIID is ignored, so names resolve against IMediaPosition whatever is passed.
HRESULT STDMETHODCALLTYPE CMediaPosition::GetIDsOfNames(REFIID, LPOLESTR* names, UINT nameCount, LCID locale,
                                                        DISPID* ids) {
  return m_BaseDisp.GetIDsOfNames(IID_IMediaPosition, names, nameCount, locale, ids);
}

HRESULT STDMETHODCALLTYPE CMediaPosition::Invoke(DISPID member, REFIID reserved, LCID locale, WORD flags,
                                                 DISPPARAMS* parameters, VARIANT* result,
                                                 EXCEPINFO* exception, UINT* argumentError) {
  // The cast picks the IMediaPosition base, whose vtable has to match the interface ID given
  // beside it.
  return m_BaseDisp.Invoke(IID_IMediaPosition, static_cast<IMediaPosition*>(this), member, reserved, locale,
                           flags, parameters, result, exception, argumentError);
}

CSourcePosition::CSourcePosition(LPCTSTR name, LPUNKNOWN owner, HRESULT*, CCritSec* lock)
    : CMediaPosition(name, owner), m_pLock(lock) {}

// The time comes by reference so that it is read after the lock is taken, not when the getter
// makes the call.
HRESULT CSourcePosition::GetTime(const REFERENCE_TIME& cached, REFTIME* seconds) {
  if (!seconds) return E_POINTER;
  CAutoLock lock(m_pLock);
  *seconds = molvane::ReferenceTimeToSeconds(cached);
  return S_OK;
}

HRESULT CSourcePosition::PutTime(REFTIME seconds, REFERENCE_TIME* cached,
                                 HRESULT (CSourcePosition::*notify)()) {
  if (!molvane::SecondsFitReferenceTime(seconds)) return E_INVALIDARG;
  {
    CAutoLock lock(m_pLock);
    *cached = molvane::SecondsToReferenceTime(seconds);
  }
  // Called with the lock released, so a slow hook does not hold up the getters.
  return (this->*notify)();
}

HRESULT STDMETHODCALLTYPE CSourcePosition::get_Duration(REFTIME* length) {
  return GetTime(m_Duration, length);
}

HRESULT STDMETHODCALLTYPE CSourcePosition::put_CurrentPosition(REFTIME time) {
  return PutTime(time, &m_Start, &CSourcePosition::ChangeStart);
}

HRESULT STDMETHODCALLTYPE CSourcePosition::get_CurrentPosition(REFTIME*) { return E_NOTIMPL; }

HRESULT STDMETHODCALLTYPE CSourcePosition::get_StopTime(REFTIME* time) { return GetTime(m_Stop, time); }

HRESULT STDMETHODCALLTYPE CSourcePosition::put_StopTime(REFTIME time) {
  return PutTime(time, &m_Stop, &CSourcePosition::ChangeStop);
}

HRESULT STDMETHODCALLTYPE CSourcePosition::get_PrerollTime(REFTIME* time) {
  if (!time) return E_POINTER;
  return E_NOTIMPL;
}

HRESULT STDMETHODCALLTYPE CSourcePosition::put_PrerollTime(REFTIME) { return E_NOTIMPL; }

// ChangeRate takes no argument, so the new rate has to be in m_Rate before the call.
HRESULT STDMETHODCALLTYPE CSourcePosition::put_Rate(double rate) {
  double previous;
  {
    CAutoLock lock(m_pLock);
    previous = m_Rate;
    m_Rate = rate;
  }
  const HRESULT changed = ChangeRate();
  if (FAILED(changed)) {
    // A refused rate changes nothing; a rate put meanwhile by another caller stays.
    CAutoLock lock(m_pLock);
    // Example: the rate is 1.0 and a put of 2.0 is refused. If m_Rate is still 2.0 it returns to
    // 1.0; if another put has made it 0.5, it stays 0.5.
    if (m_Rate == rate) m_Rate = previous;
  }
  return changed;
}

HRESULT STDMETHODCALLTYPE CSourcePosition::get_Rate(double* rate) {
  if (!rate) return E_POINTER;
  CAutoLock lock(m_pLock);
  *rate = m_Rate;
  return S_OK;
}

HRESULT STDMETHODCALLTYPE CSourcePosition::CanSeekForward(LONG* canSeek) {
  if (!canSeek) return E_POINTER;
  *canSeek = OATRUE;
  return S_OK;
}

HRESULT STDMETHODCALLTYPE CSourcePosition::CanSeekBackward(LONG* canSeek) {
  // The qualified name bypasses virtual dispatch: overriding CanSeekForward in a derived class
  // does not change this answer.
  return CSourcePosition::CanSeekForward(canSeek);
}
