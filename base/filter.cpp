/*
 * Carries a filter through stopped, paused and running by calling Active, Run and Inactive on its
 * connected pins, and keeps its clock, graph, name and pin version. Where both locks are needed,
 * the control lock is taken first and the filter lock inside it. Pins are activated and
 * deactivated with the filter lock free, so streaming threads can still get it. Run goes through
 * Pause when the filter is stopped, and a Pause that fails part way undoes its work with the
 * helper Stop uses.
 */
#include "filter.h"

#include <evcode.h>
#include <vfwmsgs.h>

#include <new>

#include "enum_pins.h"
#include "names.h"
#include "pin.h"

namespace {

// FindPin reads at most this many digits; a longer number names no pin.
constexpr int kMaxPinNumberDigits = 9;

}  // namespace

CBaseFilter::CBaseFilter(LPCTSTR name, LPUNKNOWN outer, CCritSec* lock, REFCLSID clsid)
    : CUnknown(name, outer), m_clsid(clsid), m_pLock(lock) {}

CBaseFilter::~CBaseFilter() {
  delete[] m_pName;
  SafeRelease(m_pClock);
}

HRESULT STDMETHODCALLTYPE CBaseFilter::NonDelegatingQueryInterface(REFIID iid, void** object) {
  if (!object) return E_POINTER;
  *object = nullptr;
  // These three interfaces form one inheritance chain, so a single IBaseFilter pointer serves them
  // all.
  if (iid == IID_IBaseFilter || iid == IID_IMediaFilter || iid == IID_IPersist) {
    return GetInterface(static_cast<IBaseFilter*>(this), object);
  }
  if (iid == IID_IAMovieSetup) return GetInterface(static_cast<IAMovieSetup*>(this), object);
  return CUnknown::NonDelegatingQueryInterface(iid, object);
}

HRESULT STDMETHODCALLTYPE CBaseFilter::GetClassID(CLSID* clsid) {
  if (!clsid) return E_POINTER;
  *clsid = m_clsid;
  return S_OK;
}

// Works on pins 0 to count - 1, so Pause can undo just the pins it started: if pin 2 fails, a
// count of 2 stops pins 0 and 1. The first failure is the one returned.
HRESULT CBaseFilter::DeactivatePins(int count) {
  HRESULT result = S_OK;
  for (int n = 0; n < count; ++n) {
    CBasePin* pin = GetPin(n);
    if (!pin || !pin->IsConnected()) continue;
    const HRESULT stopped = pin->Inactive();
    if (FAILED(stopped) && SUCCEEDED(result)) result = stopped;
  }
  return result;
}

HRESULT STDMETHODCALLTYPE CBaseFilter::Stop() {
  // The control lock may be held by a thread that waits for this very streaming
  // thread: a stop from here takes none, and its pins wait for nothing.
  const BOOL streaming = OnStreamingThread();
  if (!streaming) m_ControlLock.Lock();
  HRESULT result = S_OK;
  if (!IsStopped()) {
    // Still counted as running or paused while the pins stop: no connection may
    // change under a streaming thread that has not ended.
    result = DeactivatePins(GetPinCount());
    // Taken only now: a streaming thread may need the filter lock to finish, and Inactive waits
    // for that thread.
    CAutoLock lock(m_pLock);
    m_State = State_Stopped;
  }
  if (!streaming) m_ControlLock.Unlock();
  return result;
}

HRESULT STDMETHODCALLTYPE CBaseFilter::Pause() {
  {
    // This path takes no control lock, so a streaming thread can use it to pause a running filter.
    CAutoLock lock(m_pLock);
    if (m_State != State_Stopped) {
      m_State = State_Paused;
      return S_OK;
    }
  }
  if (OnStreamingThread()) return VFW_E_WRONG_STATE;
  CAutoLock control(&m_ControlLock);
  {
    CAutoLock lock(m_pLock);
    // Looked at again, because another thread may have paused the filter while this one waited for
    // the control lock, and the pins must not be started twice.
    const bool wasStopped = m_State == State_Stopped;
    // Not stopped from here on, so no connection changes while the pins start.
    m_State = State_Paused;
    if (!wasStopped) return S_OK;
  }
  const int count = GetPinCount();
  for (int n = 0; n < count; ++n) {
    CBasePin* pin = GetPin(n);
    if (!pin || !pin->IsConnected()) continue;
    const HRESULT activated = pin->Active();
    if (FAILED(activated)) {
      DeactivatePins(n);
      CAutoLock lock(m_pLock);
      m_State = State_Stopped;
      return activated;
    }
  }
  return S_OK;
}

HRESULT STDMETHODCALLTYPE CBaseFilter::Run(REFERENCE_TIME start) {
  bool stopped;
  {
    CAutoLock lock(m_pLock);
    // Stored before the pins start, so stream time is already measured from it when they do. For a
    // filter already running, the new start time is all that changes.
    m_tStart = start;
    stopped = m_State == State_Stopped;
  }
  if (stopped) {
    const HRESULT paused = Pause();
    if (FAILED(paused)) return paused;
  }
  CAutoLock lock(m_pLock);
  if (m_State != State_Running) {
    const int count = GetPinCount();
    for (int n = 0; n < count; ++n) {
      CBasePin* pin = GetPin(n);
      if (!pin || !pin->IsConnected()) continue;
      const HRESULT ran = pin->Run(start);
      // The state is set only after the loop, so a failure here does not mark the filter running.
      if (FAILED(ran)) return ran;
    }
  }
  m_State = State_Running;
  return S_OK;
}

HRESULT STDMETHODCALLTYPE CBaseFilter::GetState(DWORD, FILTER_STATE* state) {
  if (!state) return E_POINTER;
  *state = m_State;
  return S_OK;
}

HRESULT STDMETHODCALLTYPE CBaseFilter::SetSyncSource(IReferenceClock* clock) {
  if (clock) clock->AddRef();
  IReferenceClock* previous;
  {
    CAutoLock lock(m_pLock);
    previous = m_pClock;
    m_pClock = clock;
  }
  // Released with the lock free: a clock's last release may wait for its own thread.
  if (previous) previous->Release();
  return S_OK;
}

HRESULT STDMETHODCALLTYPE CBaseFilter::GetSyncSource(IReferenceClock** clock) {
  if (!clock) return E_POINTER;
  CAutoLock lock(m_pLock);
  *clock = m_pClock;
  if (m_pClock) m_pClock->AddRef();
  return S_OK;
}

HRESULT STDMETHODCALLTYPE CBaseFilter::EnumPins(IEnumPins** enumerator) {
  if (!enumerator) return E_POINTER;
  *enumerator = nullptr;
  auto* created = new (std::nothrow) CEnumPins(this, nullptr);
  if (!created) return E_OUTOFMEMORY;
  return GetInterface(static_cast<IEnumPins*>(created), reinterpret_cast<void**>(enumerator));
}

HRESULT STDMETHODCALLTYPE CBaseFilter::FindPin(LPCWSTR id, IPin** pin) {
  if (!pin) return E_POINTER;
  *pin = nullptr;
  if (!id) return E_POINTER;
  int number = 0;
  int digits = 0;
  for (; id[digits] >= L'0' && id[digits] <= L'9'; ++digits) {
    // Nine digits give at most 999999999, which fits an int; a tenth could overflow it.
    if (digits == kMaxPinNumberDigits) return VFW_E_NOT_FOUND;
    number = number * 10 + (id[digits] - L'0');
  }
  if (digits == 0) return VFW_E_NOT_FOUND;
  // Ids count from 1 and GetPin from 0: "12" asks for GetPin(11), and "0" asks for GetPin(-1),
  // which is null.
  CBasePin* found = GetPin(number - 1);
  if (!found) return VFW_E_NOT_FOUND;
  *pin = found;
  found->AddRef();
  return S_OK;
}

HRESULT STDMETHODCALLTYPE CBaseFilter::QueryFilterInfo(FILTER_INFO* info) {
  if (!info) return E_POINTER;
  CAutoLock lock(m_pLock);
  CopyNameInto(info->achName, MAX_FILTER_NAME, m_pName);
  info->pGraph = m_pGraph;
  if (m_pGraph) m_pGraph->AddRef();
  return S_OK;
}

HRESULT STDMETHODCALLTYPE CBaseFilter::JoinFilterGraph(IFilterGraph* graph, LPCWSTR name) {
  CAutoLock lock(m_pLock);
  // The name is copied before anything changes, so running out of memory leaves the old name,
  // graph and sink in place. With a null graph the copy stays null and all three are cleared.
  WCHAR* copy = nullptr;
  if (graph && name) {
    copy = DuplicateName(name);
    if (!copy) return E_OUTOFMEMORY;
  }
  delete[] m_pName;
  m_pName = copy;
  m_pGraph = graph;
  m_pSink = nullptr;
  if (graph) {
    // Kept uncounted, like the graph itself: the graph holds us, not we it.
    IMediaEventSink* sink = nullptr;
    if (SUCCEEDED(graph->QueryInterface(IID_IMediaEventSink, reinterpret_cast<void**>(&sink))) && sink) {
      m_pSink = sink;
      sink->Release();
    }
  }
  return S_OK;
}

HRESULT STDMETHODCALLTYPE CBaseFilter::QueryVendorInfo(LPWSTR* vendorInfo) {
  if (vendorInfo) *vendorInfo = nullptr;
  return E_NOTIMPL;
}

HRESULT STDMETHODCALLTYPE CBaseFilter::Register() {
  // Without setup data there is nothing to register here.
  if (!GetSetupData()) return S_FALSE;
  return E_NOTIMPL;
}

HRESULT STDMETHODCALLTYPE CBaseFilter::Unregister() {
  if (!GetSetupData()) return S_FALSE;
  return E_NOTIMPL;
}

HRESULT CBaseFilter::StreamTime(CRefTime& streamTime) {
  CAutoLock lock(m_pLock);
  if (!m_pClock) return VFW_E_NO_CLOCK;
  REFERENCE_TIME now = 0;
  const HRESULT read = m_pClock->GetTime(&now);
  if (FAILED(read)) return read;
  // In 100-nanosecond units: a clock at 50000000 and a start at 20000000 give 30000000, three
  // seconds into the stream.
  streamTime = now - m_tStart;
  return S_OK;
}

HRESULT CBaseFilter::StreamTime(REFERENCE_TIME& streamTime) {
  // Goes through a temporary so the virtual overload does the work and a failure leaves the
  // caller's value alone.
  CRefTime time(streamTime);
  const HRESULT result = StreamTime(time);
  if (SUCCEEDED(result)) streamTime = time;
  return result;
}

HRESULT CBaseFilter::NotifyEvent(long code, LONG_PTR param1, LONG_PTR param2) {
  IMediaEventSink* sink = m_pSink;  // read once: it changes only while we are stopped
  if (!sink) return E_NOTIMPL;
  // A completion names the filter that completed.
  if (code == EC_COMPLETE) param2 = reinterpret_cast<LONG_PTR>(static_cast<IBaseFilter*>(this));
  return sink->Notify(code, param1, param2);
}

// Swapping 0 for 0 never changes the value, which makes this an atomic read.
LONG CBaseFilter::GetPinVersion() { return InterlockedCompareExchange(&m_PinVersion, 0, 0); }

void CBaseFilter::IncrementPinVersion() { InterlockedIncrement(&m_PinVersion); }

BOOL CBaseFilter::IsActive() const { return m_State != State_Stopped; }
