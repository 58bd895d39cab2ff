/*
 * Pushes ready-made encoded frames into a DirectShow graph through one output pin, on the thread
 * that calls Deliver. A frame waits until the filter is paused or running, is copied into a sample
 * from the connection's allocator, stamped from its index and handed to the downstream input pin.
 * The paused_ and stoppedDelivering_ events wake a waiting delivery, delivering_ tells it whether
 * to go on, and deliveryLock_ lets one delivery or end of stream through at a time. StopDelivering
 * ends this until the filter is next paused from stopped.
 */
#include "encoded_source.h"

#include "com_pieces.h"

namespace molvane::render {
namespace {

// The time between frames the type states, which stamps each frame.
REFERENCE_TIME FrameInterval(const AM_MEDIA_TYPE& type) {
  // Only a VIDEOINFOHEADER block large enough to hold the structure is read; for any other format
  // the interval is 0, which gives each frame the same start and end.
  if (type.formattype != FORMAT_VideoInfo || type.cbFormat < sizeof(VIDEOINFOHEADER)) return 0;
  return reinterpret_cast<const VIDEOINFOHEADER*>(type.pbFormat)->AvgTimePerFrame;
}

}  // namespace

EncodedFrameSource::EncodedFrameSource(const AM_MEDIA_TYPE& type, long largestFrame, const char* coding)
    : EncodedFrameSource(type, FrameInterval(type), 1, largestFrame, coding) {}

EncodedFrameSource::EncodedFrameSource(const AM_MEDIA_TYPE& type, REFERENCE_TIME interval, long buffers,
                                       long largestFrame, const char* coding)
    : OnePinFilter(kEncodedSourceClassId, kEncodedSourcePinName),
      interval_(interval),
      largestFrame_(largestFrame),
      coding_(coding),
      paused_(CreateEventW(nullptr, TRUE, FALSE, nullptr)),
      stoppedDelivering_(CreateEventW(nullptr, TRUE, FALSE, nullptr)) {
  pin_ = new PushOutputPin(this, kEncodedSourcePinName, type, buffers, largestFrame);
  InitializeCriticalSection(&deliveryLock_);
}

EncodedFrameSource::~EncodedFrameSource() {
  delete pin_;
  CloseHandle(paused_);
  CloseHandle(stoppedDelivering_);
  DeleteCriticalSection(&deliveryLock_);
}

IPin* EncodedFrameSource::Pin() { return pin_; }

HRESULT EncodedFrameSource::Deliver(int index, const std::uint8_t* frame, std::size_t size) {
  if (frame == nullptr) return E_POINTER;
  // The pin was given this same limit for its buffers, so a larger frame is refused before the
  // copy could overrun one.
  if (size > static_cast<std::size_t>(largestFrame_)) return VFW_E_BUFFER_OVERFLOW;
  Locked locked(&deliveryLock_);
  // The constructor cannot report that an event was not created, so the failure surfaces at the
  // first delivery.
  if (paused_ == nullptr || stoppedDelivering_ == nullptr) return E_OUTOFMEMORY;
  const HANDLE ready[] = {paused_, stoppedDelivering_};
  if (WaitForMultipleObjects(2, ready, FALSE, kPauseWaitMilliseconds) == WAIT_TIMEOUT)
    return VFW_E_NOT_PAUSED;
  // S_FALSE tells the caller that delivery was ended on purpose, as distinct from an error.
  if (!delivering_) return S_FALSE;
  PushConnection connection;
  if (!pin_->Peers(&connection)) return VFW_E_NOT_CONNECTED;
  Microsoft::WRL::ComPtr<IMediaSample> sample;
  // Fails at once once the filter stops: stopping decommits the allocator.
  HRESULT result = connection.allocator->GetBuffer(&sample, nullptr, nullptr, 0);
  BYTE* data = nullptr;
  if (SUCCEEDED(result)) result = sample->GetPointer(&data);
  if (SUCCEEDED(result)) {
    CopyMemory(data, frame, size);
    // Times are multiplied from the index, not accumulated, so each frame ends exactly where the
    // next begins: at an interval of 400000, frame 3 runs from 1200000 to 1600000.
    REFERENCE_TIME start = REFERENCE_TIME(index) * interval_, end = start + interval_;
    sample->SetTime(&start, &end);
    sample->SetMediaTime(&start, &end);
    sample->SetSyncPoint(TRUE);
    result = sample->SetActualDataLength(static_cast<long>(size));
  }
  if (SUCCEEDED(result)) result = connection.input->Receive(sample.Get());
  if (FAILED(result) && !delivering_) return S_FALSE;     // freed by StopDelivering
  return result == S_FALSE ? VFW_E_WRONG_STATE : result;  // S_FALSE: downstream takes no more
}

HRESULT EncodedFrameSource::DeliverEndOfStream() {
  // Taking the lock puts the end of stream after any frame still being delivered.
  Locked locked(&deliveryLock_);
  if (!delivering_) return S_FALSE;
  PushConnection connection;
  return pin_->Peers(&connection) ? connection.peer->EndOfStream() : VFW_E_NOT_CONNECTED;
}

void EncodedFrameSource::StopDelivering() {
  // Cleared before the event is set, so that a delivery woken by it finds the flag already false
  // and returns S_FALSE.
  delivering_ = false;
  SetEvent(stoppedDelivering_);
  // The decommit frees a delivery waiting for a buffer (its GetBuffer fails); the lock
  // then waits for one inside the mux's Receive to return.
  PushConnection connection;
  if (pin_->Peers(&connection)) connection.allocator->Decommit();
  Locked locked(&deliveryLock_);
}

HRESULT EncodedFrameSource::OnStop() {
  // Deliveries that come after this wait for the next pause. delivering_ is left alone, so one cut
  // short by the decommit reports its failure unless StopDelivering was called too.
  ResetEvent(paused_);
  PushConnection connection;
  if (pin_->Peers(&connection)) connection.allocator->Decommit();
  return S_OK;
}

HRESULT EncodedFrameSource::OnPauseFromStopped() {
  PushConnection connection;
  // Buffers must be committed before paused_ lets a delivery through, or its GetBuffer would fail.
  // An unconnected pin has none to commit and does not stop the filter from pausing.
  HRESULT result = pin_->Peers(&connection) ? connection.allocator->Commit() : S_OK;
  if (SUCCEEDED(result)) {
    delivering_ = true;
    ResetEvent(stoppedDelivering_);
    SetEvent(paused_);
  }
  return result;
}

}  // namespace molvane::render
