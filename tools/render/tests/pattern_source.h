// A test-only push source in plain COM: one output pin offering the Molvane filter's
// media type (320 x 240 RGB24, bottom-up), pushing a fixed list of frames stamped
// like the filter's (stream and media times n * interval to (n + 1) * interval), then
// end-of-stream. It stands in for the filter while the renderer's graph is tested.
#pragma once

#include <dshow.h>
#include <windows.h>

#include <cstdint>
#include <vector>

namespace molvane::testing {

class PatternSource final : public IBaseFilter {
 public:
  // Starts with one reference.
  PatternSource(std::vector<std::vector<std::uint8_t>> frames, REFERENCE_TIME interval);

  STDMETHODIMP QueryInterface(REFIID iid, void** object) override;
  STDMETHODIMP_(ULONG) AddRef() override;
  STDMETHODIMP_(ULONG) Release() override;
  STDMETHODIMP GetClassID(CLSID* classId) override;
  STDMETHODIMP Stop() override;
  STDMETHODIMP Pause() override;
  STDMETHODIMP Run(REFERENCE_TIME start) override;
  STDMETHODIMP GetState(DWORD timeout, FILTER_STATE* state) override;
  STDMETHODIMP SetSyncSource(IReferenceClock* clock) override;
  STDMETHODIMP GetSyncSource(IReferenceClock** clock) override;
  STDMETHODIMP EnumPins(IEnumPins** pins) override;
  STDMETHODIMP FindPin(LPCWSTR id, IPin** pin) override;
  STDMETHODIMP QueryFilterInfo(FILTER_INFO* info) override;
  STDMETHODIMP JoinFilterGraph(IFilterGraph* graph, LPCWSTR name) override;
  STDMETHODIMP QueryVendorInfo(LPWSTR* vendorInfo) override;

 private:
  class OutputPin;
  ~PatternSource();
  static DWORD WINAPI Push(void* source);

  LONG references_ = 1;
  CRITICAL_SECTION lock_;
  FILTER_STATE state_ = State_Stopped;
  IFilterGraph* graph_ = nullptr;
  WCHAR name_[MAX_FILTER_NAME] = {};
  std::vector<std::vector<std::uint8_t>> frames_;
  REFERENCE_TIME interval_;
  HANDLE worker_ = nullptr;
  OutputPin* pin_;
};

}  // namespace molvane::testing
