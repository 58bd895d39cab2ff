// The Sample Grabber's callback for the tests: keeps a copy of every sample that
// passes, or hands each one to a visitor that checks it in passing and keeps nothing.
#pragma once

#include <dshow.h>
#include <qedit.h>
#include <windows.h>

#include <functional>
#include <mutex>
#include <utility>
#include <vector>

namespace molvane::testing {

struct GrabbedSample {
  REFERENCE_TIME start, end, mediaStart, mediaEnd;
  std::vector<BYTE> bytes;
};

class SampleRecorder : public ISampleGrabberCB {
 public:
  // Called on the streaming thread for every sample, in order.
  using Visitor = std::function<void(IMediaSample* sample)>;

  // From now on every sample goes to `visit` and none is kept. Set it before the
  // graph runs: the streaming thread reads it unlocked.
  void VisitInstead(Visitor visit) { visit_ = std::move(visit); }

  // The copies kept so far, in the order the samples passed.
  std::vector<GrabbedSample> Samples() {
    std::lock_guard<std::mutex> lock(mutex_);
    return samples_;
  }
  size_t Count() {
    std::lock_guard<std::mutex> lock(mutex_);
    return samples_.size();
  }

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override {
    if (!object) return E_POINTER;
    *object =
        (iid == IID_IUnknown || iid == IID_ISampleGrabberCB) ? static_cast<ISampleGrabberCB*>(this) : nullptr;
    return *object ? S_OK : E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return 2; }  // lives as long as its graph
  ULONG STDMETHODCALLTYPE Release() override { return 1; }
  HRESULT STDMETHODCALLTYPE SampleCB(double, IMediaSample* sample) override {
    if (visit_) {
      visit_(sample);
      return S_OK;
    }
    GrabbedSample grabbed = {};
    sample->GetTime(&grabbed.start, &grabbed.end);
    sample->GetMediaTime(&grabbed.mediaStart, &grabbed.mediaEnd);
    BYTE* data = nullptr;
    if (SUCCEEDED(sample->GetPointer(&data)))
      grabbed.bytes.assign(data, data + sample->GetActualDataLength());
    std::lock_guard<std::mutex> lock(mutex_);
    samples_.push_back(std::move(grabbed));
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE BufferCB(double, BYTE*, long) override { return S_OK; }

 private:
  Visitor visit_;
  std::mutex mutex_;
  std::vector<GrabbedSample> samples_;
};

}  // namespace molvane::testing
