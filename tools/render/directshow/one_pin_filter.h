// The IBaseFilter plumbing of a filter with one pin, in plain COM: reference count,
// state, clock, graph and name, the pin's enumeration and lookup. A derived filter
// supplies its pin and what happens on its state changes.
#pragma once

#include <dshow.h>
#include <windows.h>

#include <string>

namespace molvane::render {

class OnePinFilter : public IBaseFilter {
 public:
  // IUnknown
  STDMETHODIMP QueryInterface(REFIID iid, void** object) override;
  STDMETHODIMP_(ULONG) AddRef() override;
  STDMETHODIMP_(ULONG) Release() override;
  // IPersist
  STDMETHODIMP GetClassID(CLSID* classId) override;
  // IMediaFilter
  STDMETHODIMP Stop() override;
  STDMETHODIMP Pause() override;
  STDMETHODIMP Run(REFERENCE_TIME start) override;
  STDMETHODIMP GetState(DWORD timeout, FILTER_STATE* state) override;
  STDMETHODIMP SetSyncSource(IReferenceClock* clock) override;
  STDMETHODIMP GetSyncSource(IReferenceClock** clock) override;
  // IBaseFilter
  STDMETHODIMP EnumPins(IEnumPins** pins) override;
  STDMETHODIMP FindPin(LPCWSTR id, IPin** pin) override;
  STDMETHODIMP QueryFilterInfo(FILTER_INFO* info) override;
  STDMETHODIMP JoinFilterGraph(IFilterGraph* graph, LPCWSTR name) override;
  STDMETHODIMP QueryVendorInfo(LPWSTR* vendorInfo) override;

 protected:
  // Starts with one reference.
  OnePinFilter(const CLSID& classId, const wchar_t* pinId);
  virtual ~OnePinFilter();

  virtual IPin* Pin() = 0;
  // Called without the filter's lock, before the state changes; a failure keeps the state.
  virtual HRESULT OnStop() { return S_OK; }
  virtual HRESULT OnPauseFromStopped() { return S_OK; }

  FILTER_STATE State();
  // The graph's event sink with a reference, or null outside a graph.
  IMediaEventSink* EventSink();

 private:
  LONG references_ = 1;
  const CLSID classId_;
  const wchar_t* pinId_;
  CRITICAL_SECTION lock_;  // state, clock, graph, name
  FILTER_STATE state_ = State_Stopped;
  IReferenceClock* clock_ = nullptr;
  IFilterGraph* graph_ = nullptr;  // not held: the graph holds us
  std::wstring name_;
};

}  // namespace molvane::render
