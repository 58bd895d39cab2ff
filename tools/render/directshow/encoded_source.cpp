#include "encoded_source.h"

#include "com_pieces.h"

namespace molvane::render {
namespace {

constexpr DWORD kMotionJpeg = MAKEFOURCC('M', 'J', 'P', 'G');
// {47504A4D-0000-0010-8000-00AA00389B71}: the FOURCC subtype of 'MJPG'.
constexpr GUID kMotionJpegSubtype = {
    kMotionJpeg, 0x0000, 0x0010, {0x80, 0x00, 0x00, 0xaa, 0x00, 0x38, 0x9b, 0x71}};

}  // namespace

AM_MEDIA_TYPE EncodedFrameType(FrameEncoding encoding, REFERENCE_TIME interval, LONG width, LONG height,
                               WORD bitCount, long largestFrame, VIDEOINFOHEADER* format) {
  const bool motionJpeg = encoding == FrameEncoding::MotionJpeg;
  *format = {};
  format->AvgTimePerFrame = interval;
  format->bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  format->bmiHeader.biWidth = width;
  format->bmiHeader.biHeight = height;
  format->bmiHeader.biPlanes = 1;
  format->bmiHeader.biBitCount = motionJpeg ? 24 : bitCount;
  format->bmiHeader.biCompression = motionJpeg ? kMotionJpeg : BI_RGB;
  format->bmiHeader.biSizeImage = static_cast<DWORD>(largestFrame);
  AM_MEDIA_TYPE type = {};
  type.majortype = MEDIATYPE_Video;
  type.subtype = motionJpeg ? kMotionJpegSubtype : bitCount == 32 ? MEDIASUBTYPE_RGB32 : MEDIASUBTYPE_RGB24;
  type.bFixedSizeSamples = motionJpeg ? FALSE : TRUE;
  type.lSampleSize = motionJpeg ? 0 : static_cast<ULONG>(largestFrame);
  type.bTemporalCompression = FALSE;
  type.formattype = FORMAT_VideoInfo;
  type.cbFormat = sizeof *format;
  type.pbFormat = reinterpret_cast<BYTE*>(format);
  return type;
}

EncodedFrameSource::EncodedFrameSource(FrameEncoding encoding, REFERENCE_TIME interval, LONG width,
                                       LONG height, WORD bitCount, long largestFrame)
    : OnePinFilter(kEncodedSourceClassId, kEncodedSourcePinName),
      interval_(interval),
      largestFrame_(largestFrame),
      paused_(CreateEventW(nullptr, TRUE, FALSE, nullptr)),
      stoppedDelivering_(CreateEventW(nullptr, TRUE, FALSE, nullptr)) {
  VIDEOINFOHEADER format;
  pin_ = new PushOutputPin(
      this, kEncodedSourcePinName,
      EncodedFrameType(encoding, interval, width, height, bitCount, largestFrame, &format), 1, largestFrame);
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
  if (size > static_cast<std::size_t>(largestFrame_)) return VFW_E_BUFFER_OVERFLOW;
  Locked locked(&deliveryLock_);
  if (paused_ == nullptr || stoppedDelivering_ == nullptr) return E_OUTOFMEMORY;
  const HANDLE ready[] = {paused_, stoppedDelivering_};
  if (WaitForMultipleObjects(2, ready, FALSE, kPauseWaitMilliseconds) == WAIT_TIMEOUT)
    return VFW_E_NOT_PAUSED;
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
  Locked locked(&deliveryLock_);
  if (!delivering_) return S_FALSE;
  PushConnection connection;
  return pin_->Peers(&connection) ? connection.peer->EndOfStream() : VFW_E_NOT_CONNECTED;
}

void EncodedFrameSource::StopDelivering() {
  delivering_ = false;
  SetEvent(stoppedDelivering_);
  // The decommit frees a delivery waiting for a buffer (its GetBuffer fails); the lock
  // then waits for one inside the mux's Receive to return.
  PushConnection connection;
  if (pin_->Peers(&connection)) connection.allocator->Decommit();
  Locked locked(&deliveryLock_);
}

HRESULT EncodedFrameSource::OnStop() {
  ResetEvent(paused_);
  PushConnection connection;
  if (pin_->Peers(&connection)) connection.allocator->Decommit();
  return S_OK;
}

HRESULT EncodedFrameSource::OnPauseFromStopped() {
  PushConnection connection;
  HRESULT result = pin_->Peers(&connection) ? connection.allocator->Commit() : S_OK;
  if (SUCCEEDED(result)) {
    delivering_ = true;
    ResetEvent(stoppedDelivering_);
    SetEvent(paused_);
  }
  return result;
}

}  // namespace molvane::render
