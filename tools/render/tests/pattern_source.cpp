/*
 * Pausing a connected source commits its allocator and starts one worker thread, which copies each
 * frame into a sample, stamps it, hands it to the peer and closes with end-of-stream. Stopping
 * decommits the allocator and then waits for the worker. Both threads use the pin and the worker
 * reads the frame list, so these must outlive it.
 */
#include "pattern_source.h"

#include "codecs.h"
#include "expected_frame.h"

namespace molvane::testing {

constexpr DWORD kStopTimeoutMilliseconds = 10000;

PatternSource::PatternSource(std::vector<std::vector<std::uint8_t>> frames, REFERENCE_TIME interval)
    : OnePinFilter(GUID_NULL, L"Out"), frames_(std::move(frames)), interval_(interval) {
  VIDEOINFOHEADER format;
  pin_ = new render::PushOutputPin(
      this, L"Out",
      render::VideoMediaType(render::kUncompressed, render::kDefaultFrameFormat, interval, &format), 1,
      kDefaultFrameBytes);
}

PatternSource::~PatternSource() {
  OnStop();
  delete pin_;
}

IPin* PatternSource::Pin() { return pin_; }

DWORD WINAPI PatternSource::Push(void* context) {
  PatternSource* source = static_cast<PatternSource*>(context);
  render::PushOutputPin* pin = source->pin_;
  for (std::size_t index = 0; index < source->frames_.size(); ++index) {
    IMediaSample* sample = nullptr;
    if (FAILED(pin->Allocator()->GetBuffer(&sample, nullptr, nullptr, 0))) return 0;  // stopping
    BYTE* data = nullptr;
    sample->GetPointer(&data);
    // The copy takes kDefaultFrameBytes whatever the vector's size, so each frame must hold at
    // least that many.
    CopyMemory(data, source->frames_[index].data(), kDefaultFrameBytes);
    REFERENCE_TIME start = REFERENCE_TIME(index) * source->interval_, end = start + source->interval_;
    sample->SetTime(&start, &end);
    sample->SetMediaTime(&start, &end);
    sample->SetActualDataLength(kDefaultFrameBytes);
    const HRESULT delivered = pin->PeerInput()->Receive(sample);
    sample->Release();
    // S_FALSE ends the push too, and a push cut short sends no end-of-stream.
    if (delivered != S_OK) return 0;
  }
  pin->Peer()->EndOfStream();
  return 0;
}

// Decommitting wakes a worker waiting for a buffer; one in Receive returns once downstream stops.
HRESULT PatternSource::OnStop() {
  if (worker_ == nullptr) return S_OK;
  pin_->Allocator()->Decommit();
  const bool ended = WaitForSingleObject(worker_, kStopTimeoutMilliseconds) == WAIT_OBJECT_0;
  CloseHandle(worker_);
  worker_ = nullptr;
  return ended ? S_OK : VFW_E_TIMEOUT;
}

HRESULT PatternSource::OnPauseFromStopped() {
  // With no peer there is nobody to push to, so the pause succeeds without a worker and OnStop
  // finds worker_ null.
  if (pin_->Peer() == nullptr) return S_OK;
  HRESULT result = pin_->Allocator()->Commit();
  if (FAILED(result)) return result;
  worker_ = CreateThread(nullptr, 0, Push, this, 0, nullptr);
  return worker_ == nullptr ? HRESULT_FROM_WIN32(GetLastError()) : S_OK;
}

}  // namespace molvane::testing
