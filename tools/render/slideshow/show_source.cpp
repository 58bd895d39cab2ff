/*
 * Runs a producer on a worker thread and pushes its frames through a PushOutputPin into buffers of
 * the connection's allocator. Pausing from stopped commits that allocator and starts the worker;
 * stopping decommits it, which makes the producer's next delivery fail, and waits for a limited
 * time. The worker ends the stream on success and reports an abort on failure.
 */
#include "show_source.h"

#include <new>

namespace molvane::render {

constexpr long kShowBuffers = 2;

ShowSource::ShowSource(Producer producer)
    : OnePinFilter(kShowSourceClassId, kShowSourcePinName), producer_(std::move(producer)) {}

ShowSource::~ShowSource() {
  OnStop();
  delete pin_;
}

HRESULT ShowSource::Create(const AM_MEDIA_TYPE& type, Producer producer, ShowSource** source) {
  if (source == nullptr) return E_POINTER;
  *source = nullptr;
  if (type.lSampleSize == 0) return VFW_E_SIZENOTSET;
  ShowSource* created = new (std::nothrow) ShowSource(std::move(producer));
  if (created == nullptr) return E_OUTOFMEMORY;
  created->frameBytes_ = static_cast<long>(type.lSampleSize);
  created->pin_ =
      new (std::nothrow) PushOutputPin(created, kShowSourcePinName, type, kShowBuffers, created->frameBytes_);
  if (created->pin_ == nullptr) {
    created->Release();
    return E_OUTOFMEMORY;
  }
  *source = created;
  return S_OK;
}

IPin* ShowSource::Pin() { return pin_; }

HRESULT ShowSource::Deliver(const std::uint8_t* frame, REFERENCE_TIME start, REFERENCE_TIME end) {
  IMediaSample* sample = nullptr;
  HRESULT result = pin_->Allocator()->GetBuffer(&sample, nullptr, nullptr, 0);
  if (FAILED(result)) return result;  // decommitted: the graph stops
  BYTE* data = nullptr;
  result = sample->GetPointer(&data);
  // The granted buffer is checked before the copy, which writes frameBytes_ bytes whatever its
  // size.
  if (SUCCEEDED(result) && sample->GetSize() < frameBytes_) result = VFW_E_BUFFER_OVERFLOW;
  if (SUCCEEDED(result)) {
    CopyMemory(data, frame, frameBytes_);
    // At an interval of 400000 units of 100 ns, frame 3 runs from 1200000 to 1600000, that is from
    // 0.12 s to 0.16 s.
    sample->SetTime(&start, &end);
    sample->SetMediaTime(&start, &end);
    sample->SetActualDataLength(frameBytes_);
    sample->SetSyncPoint(TRUE);  // every uncompressed frame stands on its own
    result = pin_->PeerInput()->Receive(sample);
    if (result == S_FALSE) result = VFW_E_WRONG_STATE;  // downstream takes no more
  }
  // Each sample goes back here, on failure too; one left unreleased would keep its buffer out of
  // the allocator's small pool.
  sample->Release();
  return result;
}

// The worker holds a reference on the filter, so a stop that gives up waiting leaves it valid.
DWORD WINAPI ShowSource::Produce(void* context) {
  ShowSource* source = static_cast<ShowSource*>(context);
  // S_FALSE, for a thread already initialised, also needs its CoUninitialize, hence the SUCCEEDED
  // test below.
  const HRESULT initialised = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
  const HRESULT result = source->producer_(source);
  if (SUCCEEDED(result)) {
    source->pin_->Peer()->EndOfStream();
  } else if (IMediaEventSink* events = source->EventSink()) {
    events->Notify(EC_ERRORABORT, result, 0);
    events->Release();
  }
  if (SUCCEEDED(initialised)) CoUninitialize();
  source->Release();
  return 0;
}

// Decommitting fails the producer's next Deliver, which ends it at its next frame.
HRESULT ShowSource::OnStop() {
  if (worker_ == nullptr) return S_OK;
  if (GetThreadId(worker_) == GetCurrentThreadId()) {  // the worker's own last reference
    CloseHandle(worker_);
    worker_ = nullptr;
    return S_OK;
  }
  if (pin_->Allocator() != nullptr) pin_->Allocator()->Decommit();
  // After a timeout the thread runs on with its own reference; closing the handle does not end it.
  const bool ended = WaitForSingleObject(worker_, kShowStopTimeoutMilliseconds) == WAIT_OBJECT_0;
  CloseHandle(worker_);
  worker_ = nullptr;
  return ended ? S_OK : VFW_E_TIMEOUT;
}

HRESULT ShowSource::OnPauseFromStopped() {
  if (pin_->Peer() == nullptr) return VFW_E_NOT_CONNECTED;
  HRESULT result = pin_->Allocator()->Commit();
  if (FAILED(result)) return result;
  // This reference belongs to the worker, which releases it as its last act.
  AddRef();
  worker_ = CreateThread(nullptr, 0, Produce, this, 0, nullptr);
  if (worker_ == nullptr) {
    result = HRESULT_FROM_WIN32(GetLastError());
    pin_->Allocator()->Decommit();
    Release();
  }
  return result;
}

}  // namespace molvane::render
