/*
 * Numbers the samples the grabber passes, checks their length and hands their bytes to the
 * consumer on the calling thread. BufferCB refuses, so the grabber must be set to call SampleCB.
 */
#include "frame_tap.h"

namespace molvane::render {

STDMETHODIMP FrameTap::QueryInterface(REFIID iid, void** object) {
  if (object == nullptr) return E_POINTER;
  if (iid == IID_IUnknown || iid == IID_ISampleGrabberCB) {
    *object = static_cast<ISampleGrabberCB*>(this);
    AddRef();
    return S_OK;
  }
  *object = nullptr;
  return E_NOINTERFACE;
}

STDMETHODIMP_(ULONG) FrameTap::AddRef() { return InterlockedIncrement(&references_); }

STDMETHODIMP_(ULONG) FrameTap::Release() {
  const LONG left = InterlockedDecrement(&references_);
  if (left == 0) delete this;
  return left;
}

STDMETHODIMP FrameTap::SampleCB(double, IMediaSample* sample) {
  // Exchanging 0 for 0 changes nothing and serves as an atomic read. Skipped samples are not
  // counted, and the discontinuity that ends the skipping is itself handled as a frame.
  if (InterlockedCompareExchange(&skipping_, 0, 0)) {
    if (sample == nullptr || sample->IsDiscontinuity() != S_OK) return S_OK;
    InterlockedExchange(&skipping_, 0);
  }
  const int index = static_cast<int>(framesSeen_);
  BYTE* data = nullptr;
  HRESULT result = sample != nullptr ? sample->GetPointer(&data) : E_POINTER;
  if (SUCCEEDED(result) && sample->GetActualDataLength() < static_cast<long>(frameBytes_)) {
    result = VFW_E_BUFFER_UNDERFLOW;
  }
  REFERENCE_TIME mediaStart = 0, mediaEnd = 0;
  // A sample without a media time is still delivered, with 0 as its start.
  if (SUCCEEDED(result) && FAILED(sample->GetMediaTime(&mediaStart, &mediaEnd))) mediaStart = 0;
  if (SUCCEEDED(result) && consumer_) result = consumer_(index, mediaStart, data);
  if (FAILED(result) && SUCCEEDED(firstFailure_)) firstFailure_ = result;
  // A failed frame is counted too, so later indexes stay in step with the stream.
  InterlockedIncrement(&framesSeen_);
  return S_OK;
}

STDMETHODIMP FrameTap::BufferCB(double, BYTE*, long) { return E_NOTIMPL; }

}  // namespace molvane::render
