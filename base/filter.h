// CBaseFilter: IBaseFilter (with IMediaFilter and IPersist) and IAMovieSetup for a
// filter whose pins a derived class supplies through GetPinCount and GetPin.
// State changes reach each connected pin. The locks they take, and why, are set out
// in critsec.h: only the changes that start or stop streaming take the control lock,
// and they wait for streaming threads without the filter lock.
#pragma once

#include <strmif.h>
#include <windows.h>

#include "critsec.h"
#include "reftime.h"
#include "unknown.h"

class CBasePin;
struct _AMOVIESETUP_FILTER;  // the module's registration record

class CBaseFilter : public CUnknown, public IBaseFilter, public IAMovieSetup {
 public:
  // lock: the filter lock; it must outlive the filter's use of it (a derived class
  // may pass a member of its own).
  CBaseFilter(LPCTSTR name, LPUNKNOWN outer, CCritSec* lock, REFCLSID clsid);
  ~CBaseFilter() override;

  DECLARE_IUNKNOWN
  // IBaseFilter, IMediaFilter, IPersist, IAMovieSetup, IUnknown.
  HRESULT STDMETHODCALLTYPE NonDelegatingQueryInterface(REFIID iid, void** object) override;

  // IPersist
  HRESULT STDMETHODCALLTYPE GetClassID(CLSID* clsid) override;

  // IMediaFilter
  // Makes each connected pin inactive, which waits for its streaming thread, and then
  // counts the filter stopped. On a streaming thread of the filter (a callback from
  // downstream) the pins let go of their buffers and the threads end once the call
  // that led here returns: nothing waits for them.
  HRESULT STDMETHODCALLTYPE Stop() override;
  // From stopped, the filter counts as paused at once (no connection can change from
  // then on) and each connected pin becomes active; if one fails, those started are
  // stopped again and the failure is returned. From paused or running only the state
  // changes. A pause from stopped on a streaming thread of the filter would wait for
  // itself: VFW_E_WRONG_STATE.
  HRESULT STDMETHODCALLTYPE Pause() override;
  // Stores the start time, pauses first when stopped, then runs each connected pin
  // unless the filter runs already.
  HRESULT STDMETHODCALLTYPE Run(REFERENCE_TIME start) override;
  HRESULT STDMETHODCALLTYPE GetState(DWORD timeoutMs, FILTER_STATE* state) override;
  HRESULT STDMETHODCALLTYPE SetSyncSource(IReferenceClock* clock) override;
  HRESULT STDMETHODCALLTYPE GetSyncSource(IReferenceClock** clock) override;

  // IBaseFilter
  HRESULT STDMETHODCALLTYPE EnumPins(IEnumPins** enumerator) override;
  // Id: the pin's 1-based index in decimal (leading digits; anything after is ignored).
  HRESULT STDMETHODCALLTYPE FindPin(LPCWSTR id, IPin** pin) override;
  HRESULT STDMETHODCALLTYPE QueryFilterInfo(FILTER_INFO* info) override;
  HRESULT STDMETHODCALLTYPE JoinFilterGraph(IFilterGraph* graph, LPCWSTR name) override;
  HRESULT STDMETHODCALLTYPE QueryVendorInfo(LPWSTR* vendorInfo) override;

  // IAMovieSetup: only with setup data; registration otherwise goes through the
  // module's exports.
  HRESULT STDMETHODCALLTYPE Register() override;
  HRESULT STDMETHODCALLTYPE Unregister() override;
  virtual _AMOVIESETUP_FILTER* GetSetupData() { return nullptr; }

  // The current stream time: the clock's time minus the start time given to Run.
  // VFW_E_NO_CLOCK without a clock, leaving the argument as it was.
  virtual HRESULT StreamTime(CRefTime& streamTime);
  HRESULT StreamTime(REFERENCE_TIME& streamTime);

  // Sends an event to the graph's IMediaEventSink; E_NOTIMPL outside a graph.
  // Takes no lock, so a streaming thread may call it while the graph stops us.
  HRESULT NotifyEvent(long code, LONG_PTR param1, LONG_PTR param2);

  // Both take no filter lock: the graph enumerates pins while it holds locks of its
  // own that a streaming thread may be waiting for.
  virtual int GetPinCount() = 0;
  // The n-th pin, not counted; null outside 0 .. GetPinCount() - 1.
  virtual CBasePin* GetPin(int n) = 0;
  // TRUE on a streaming thread of one of the filter's pins.
  virtual BOOL OnStreamingThread() { return FALSE; }
  // Bumped whenever pins come or go, so pin enumerators know they are stale.
  virtual LONG GetPinVersion();
  void IncrementPinVersion();

  BOOL IsActive() const;
  BOOL IsStopped() const { return m_State == State_Stopped; }
  BOOL IsRunning() const { return m_State == State_Running; }

  // The control lock (see critsec.h): held by whatever starts, stops or restarts
  // streaming, across its waits for the streaming threads.
  CCritSec* pControlLock() { return &m_ControlLock; }

 protected:
  volatile FILTER_STATE m_State = State_Stopped;
  IReferenceClock* m_pClock = nullptr;
  CRefTime m_tStart;
  CLSID m_clsid;
  CCritSec* m_pLock;
  WCHAR* m_pName = nullptr;
  // The graph and its event sink are not counted: the graph holds us.
  IFilterGraph* m_pGraph = nullptr;
  IMediaEventSink* m_pSink = nullptr;
  volatile LONG m_PinVersion = 1;

 private:
  // Each connected pin's Inactive, every one of them even after one fails.
  HRESULT DeactivatePins(int count);

  CCritSec m_ControlLock;

  friend class CBasePin;
};
