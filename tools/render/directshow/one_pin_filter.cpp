/*
 * Supplies what a DirectShow filter with a single pin needs: reference counting, state, clock,
 * graph membership and pin lookup. A derived class provides the pin through Pin and reacts to
 * state changes in OnStop and OnPauseFromStopped. Those hooks run before the new state is stored
 * and without lock_ held, and a hook that fails leaves the state as it was. Run from stopped
 * passes through Pause, so the pause hook is not missed.
 */
#include "one_pin_filter.h"

#include <new>

#include "com_pieces.h"

namespace molvane::render {

// The pin id is kept as a pointer, so the string must outlive the filter.
OnePinFilter::OnePinFilter(const CLSID& classId, const wchar_t* pinId) : classId_(classId), pinId_(pinId) {
  InitializeCriticalSection(&lock_);
}

OnePinFilter::~OnePinFilter() {
  if (clock_ != nullptr) clock_->Release();
  DeleteCriticalSection(&lock_);
}

STDMETHODIMP OnePinFilter::QueryInterface(REFIID iid, void** object) {
  if (object == nullptr) return E_POINTER;
  if (iid == IID_IUnknown || iid == IID_IPersist || iid == IID_IMediaFilter || iid == IID_IBaseFilter) {
    *object = static_cast<IBaseFilter*>(this);
    AddRef();
    return S_OK;
  }
  *object = nullptr;
  return E_NOINTERFACE;
}

STDMETHODIMP_(ULONG) OnePinFilter::AddRef() { return InterlockedIncrement(&references_); }

STDMETHODIMP_(ULONG) OnePinFilter::Release() {
  // The count is returned from a local, since references_ no longer exists after the delete.
  const LONG left = InterlockedDecrement(&references_);
  if (left == 0) delete this;
  return left;
}

STDMETHODIMP OnePinFilter::GetClassID(CLSID* classId) {
  if (classId == nullptr) return E_POINTER;
  *classId = classId_;
  return S_OK;
}

FILTER_STATE OnePinFilter::State() {
  Locked locked(&lock_);
  return state_;
}

STDMETHODIMP OnePinFilter::Stop() {
  // Called even when the filter is already stopped, so the hook must bear repeating. As lock_ is
  // free, a thread the hook waits for can still ask for the state.
  HRESULT result = OnStop();
  if (FAILED(result)) return result;
  Locked locked(&lock_);
  state_ = State_Stopped;
  return S_OK;
}

STDMETHODIMP OnePinFilter::Pause() {
  // The hook is for leaving the stopped state only; going from running to paused just changes the
  // state.
  if (State() == State_Stopped) {
    HRESULT result = OnPauseFromStopped();
    if (FAILED(result)) return result;
  }
  Locked locked(&lock_);
  state_ = State_Paused;
  return S_OK;
}

STDMETHODIMP OnePinFilter::Run(REFERENCE_TIME) {
  if (State() == State_Stopped) {
    HRESULT result = Pause();
    if (FAILED(result)) return result;
  }
  Locked locked(&lock_);
  state_ = State_Running;
  return S_OK;
}

STDMETHODIMP OnePinFilter::GetState(DWORD, FILTER_STATE* state) {
  if (state == nullptr) return E_POINTER;
  *state = State();
  return S_OK;
}

STDMETHODIMP OnePinFilter::SetSyncSource(IReferenceClock* clock) {
  Locked locked(&lock_);
  // The new clock is referenced before the old one is released, so setting the same clock again
  // cannot destroy it in between.
  if (clock != nullptr) clock->AddRef();
  if (clock_ != nullptr) clock_->Release();
  clock_ = clock;
  return S_OK;
}

STDMETHODIMP OnePinFilter::GetSyncSource(IReferenceClock** clock) {
  if (clock == nullptr) return E_POINTER;
  Locked locked(&lock_);
  *clock = clock_;
  if (clock_ != nullptr) clock_->AddRef();
  return S_OK;
}

STDMETHODIMP OnePinFilter::EnumPins(IEnumPins** pins) {
  if (pins == nullptr) return E_POINTER;
  *pins = new (std::nothrow) SinglePinEnumerator(Pin(), 0);
  return *pins == nullptr ? E_OUTOFMEMORY : S_OK;
}

STDMETHODIMP OnePinFilter::FindPin(LPCWSTR id, IPin** pin) {
  if (id == nullptr || pin == nullptr) return E_POINTER;
  *pin = nullptr;
  if (lstrcmpW(id, pinId_) != 0) return VFW_E_NOT_FOUND;
  *pin = Pin();
  (*pin)->AddRef();
  return S_OK;
}

STDMETHODIMP OnePinFilter::QueryFilterInfo(FILTER_INFO* info) {
  if (info == nullptr) return E_POINTER;
  Locked locked(&lock_);
  // Copies at most MAX_FILTER_NAME - 1 characters and ends them with a null, so a longer name is
  // cut.
  lstrcpynW(info->achName, name_.c_str(), MAX_FILTER_NAME);
  info->pGraph = graph_;
  if (graph_ != nullptr) graph_->AddRef();
  return S_OK;
}

STDMETHODIMP OnePinFilter::JoinFilterGraph(IFilterGraph* graph, LPCWSTR name) {
  Locked locked(&lock_);
  // Not counted: the graph holds its filters, and a reference back would keep both alive. It is
  // therefore not released in the destructor either.
  graph_ = graph;
  name_ = name != nullptr ? name : L"";
  return S_OK;
}

STDMETHODIMP OnePinFilter::QueryVendorInfo(LPWSTR* vendorInfo) {
  if (vendorInfo == nullptr) return E_POINTER;
  *vendorInfo = nullptr;
  return E_NOTIMPL;
}

// Returns a reference the caller must release, or null without a graph or event sink. Holding the
// lock keeps JoinFilterGraph from changing graph_ during the query.
IMediaEventSink* OnePinFilter::EventSink() {
  Locked locked(&lock_);
  IMediaEventSink* events = nullptr;
  if (graph_ != nullptr) graph_->QueryInterface(IID_IMediaEventSink, reinterpret_cast<void**>(&events));
  return events;
}

}  // namespace molvane::render
