// IMediaPosition for source filters: CMediaPosition puts the interface and its
// IDispatch support on a CUnknown; CSourcePosition answers it from a cache of
// duration, start, stop and rate and announces every change to the derived class.
#pragma once

#include <dshow.h>  // IMediaPosition, OATRUE
#include <windows.h>

#include "critsec.h"
#include "dispatch.h"
#include "unknown.h"

class CMediaPosition : public IMediaPosition, public CUnknown {
 public:
  // owner: the controlling unknown, which every IUnknown call on IMediaPosition reaches.
  CMediaPosition(LPCTSTR name, LPUNKNOWN owner);

  DECLARE_IUNKNOWN

  // Answers IID_IMediaPosition, taking the reference through it (so on the owner).
  HRESULT STDMETHODCALLTYPE NonDelegatingQueryInterface(REFIID iid, void** object) override;

  HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override;
  HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT index, LCID locale, ITypeInfo** typeInfo) override;
  HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID reserved, LPOLESTR* names, UINT nameCount, LCID locale,
                                          DISPID* ids) override;
  HRESULT STDMETHODCALLTYPE Invoke(DISPID member, REFIID reserved, LCID locale, WORD flags,
                                   DISPPARAMS* parameters, VARIANT* result, EXCEPINFO* exception,
                                   UINT* argumentError) override;

 private:
  CBaseDispatch m_BaseDisp;
};

// The derived class supplies ChangeStart, ChangeStop and ChangeRate, which carry the
// cached value (read again under the lock) to wherever it takes effect.
class CSourcePosition : public CMediaPosition {
 public:
  // lock: guards the cached values; not owned, and never held across a notification.
  CSourcePosition(LPCTSTR name, LPUNKNOWN owner, HRESULT* result, CCritSec* lock);

  HRESULT STDMETHODCALLTYPE get_Duration(REFTIME* length) override;
  // Refuses a time that is not a number, infinite or beyond the 64-bit range of
  // 100 ns units with E_INVALIDARG; otherwise the result of ChangeStart.
  HRESULT STDMETHODCALLTYPE put_CurrentPosition(REFTIME time) override;
  HRESULT STDMETHODCALLTYPE get_CurrentPosition(REFTIME* time) override;  // E_NOTIMPL
  HRESULT STDMETHODCALLTYPE get_StopTime(REFTIME* time) override;
  // Refuses as put_CurrentPosition does; otherwise the result of ChangeStop.
  HRESULT STDMETHODCALLTYPE put_StopTime(REFTIME time) override;
  HRESULT STDMETHODCALLTYPE get_PrerollTime(REFTIME* time) override;  // E_NOTIMPL
  HRESULT STDMETHODCALLTYPE put_PrerollTime(REFTIME time) override;   // E_NOTIMPL
  // Stores the rate, then answers ChangeRate's result; when ChangeRate fails the
  // previous rate is restored.
  HRESULT STDMETHODCALLTYPE put_Rate(double rate) override;
  HRESULT STDMETHODCALLTYPE get_Rate(double* rate) override;
  HRESULT STDMETHODCALLTYPE CanSeekForward(LONG* canSeek) override;
  HRESULT STDMETHODCALLTYPE CanSeekBackward(LONG* canSeek) override;

 protected:
  // Called with the lock free, after the new value is in the cache.
  virtual HRESULT ChangeStart() = 0;
  virtual HRESULT ChangeStop() = 0;
  virtual HRESULT ChangeRate() = 0;

  static constexpr double kDefaultRate = 1.0;

  CCritSec* m_pLock;
  REFERENCE_TIME m_Duration = 0;
  REFERENCE_TIME m_Start = 0;
  REFERENCE_TIME m_Stop = 0;
  double m_Rate = kDefaultRate;

 private:
  // The two steps of a put: store under the lock, then notify with the lock free.
  HRESULT PutTime(REFTIME seconds, REFERENCE_TIME* cached, HRESULT (CSourcePosition::*notify)());
  HRESULT GetTime(const REFERENCE_TIME& cached, REFTIME* seconds);
};
