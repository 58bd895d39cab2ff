/*
 * Lets a caller push finished video frames into a DirectShow graph through a filter with one
 * output pin. The pin offers a single media type fixed at construction, settles the allocator
 * during Connect and keeps the three downstream interfaces under its own lock. Deliver waits for
 * the filter to be paused, takes a counted copy of that connection, fills a buffer from the
 * allocator and passes it on. Two events and a flag carry the pause and stop state to the
 * delivering thread, while a second lock, held for a whole delivery, lets StopDelivering wait
 * until none is running.
 */
#include "encoded_source.h"

#include <wrl/client.h>

#include <new>

#include "com_pieces.h"

namespace molvane::render {
namespace {

constexpr DWORD kMotionJpeg = MAKEFOURCC('M', 'J', 'P', 'G');
// {47504A4D-0000-0010-8000-00AA00389B71}: the FOURCC subtype of 'MJPG'.
constexpr GUID kMotionJpegSubtype = {
    kMotionJpeg, 0x0000, 0x0010, {0x80, 0x00, 0x00, 0xaa, 0x00, 0x38, 0x9b, 0x71}};

// The downstream side of the connection, held for one call.
struct Connection {
  // These references keep the downstream objects alive after the pin's lock is released, even if
  // Disconnect runs on another thread meanwhile.
  Microsoft::WRL::ComPtr<IPin> peer;
  Microsoft::WRL::ComPtr<IMemInputPin> input;
  Microsoft::WRL::ComPtr<IMemAllocator> allocator;
};

}  // namespace

// Part of its filter rather than a COM object with a life of its own: references are counted on
// the filter, whose destructor deletes the pin.
class EncodedFrameSource::OutputPin final : public IPin {
 public:
  OutputPin(EncodedFrameSource* filter, FrameEncoding encoding, REFERENCE_TIME interval, LONG width,
            LONG height, WORD bitCount, long largestFrame)
      : filter_(filter), largestFrame_(largestFrame) {
    const bool motionJpeg = encoding == FrameEncoding::MotionJpeg;
    InitializeCriticalSection(&lock_);
    format_.AvgTimePerFrame = interval;
    format_.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    format_.bmiHeader.biWidth = width;
    format_.bmiHeader.biHeight = height;
    format_.bmiHeader.biPlanes = 1;
    format_.bmiHeader.biBitCount = motionJpeg ? 24 : bitCount;
    format_.bmiHeader.biCompression = motionJpeg ? kMotionJpeg : BI_RGB;
    format_.bmiHeader.biSizeImage = static_cast<DWORD>(largestFrame);
    type_.majortype = MEDIATYPE_Video;
    type_.subtype = motionJpeg       ? kMotionJpegSubtype
                    : bitCount == 32 ? MEDIASUBTYPE_RGB32
                                     : MEDIASUBTYPE_RGB24;
    type_.bFixedSizeSamples = motionJpeg ? FALSE : TRUE;
    type_.lSampleSize = motionJpeg ? 0 : static_cast<ULONG>(largestFrame);
    type_.bTemporalCompression = FALSE;
    type_.formattype = FORMAT_VideoInfo;
    type_.cbFormat = sizeof format_;
    // The format block lives inside this object, so type_ must not be freed as a task-allocated
    // media type and is valid only as long as the pin.
    type_.pbFormat = reinterpret_cast<BYTE*>(&format_);
  }
  ~OutputPin() {
    Disconnect();
    DeleteCriticalSection(&lock_);
  }

  // What a delivery needs; false when not connected.
  bool Peers(Connection* connection) {
    // The interfaces are copied and counted under the lock, so callers get all three of one
    // connection and can call downstream without holding it.
    Locked locked(&lock_);
    if (peer_ == nullptr) return false;
    *connection = {peer_, peerInput_, allocator_};
    return true;
  }

  STDMETHODIMP QueryInterface(REFIID iid, void** object) override {
    if (object == nullptr) return E_POINTER;
    if (iid == IID_IUnknown || iid == IID_IPin) {
      *object = static_cast<IPin*>(this);
      AddRef();
      return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
  }
  STDMETHODIMP_(ULONG) AddRef() override { return filter_->AddRef(); }
  STDMETHODIMP_(ULONG) Release() override { return filter_->Release(); }

  STDMETHODIMP Connect(IPin* receiver, const AM_MEDIA_TYPE* type) override {
    if (receiver == nullptr) return E_POINTER;
    // QueryAccept answers a mismatch with S_FALSE, which is a success code, so the test is against
    // S_OK.
    if (type != nullptr && QueryAccept(type) != S_OK) return VFW_E_TYPE_NOT_ACCEPTED;
    Locked locked(&lock_);
    if (peer_ != nullptr) return VFW_E_ALREADY_CONNECTED;
    HRESULT result = receiver->ReceiveConnection(this, &type_);
    if (FAILED(result)) return result;
    IMemInputPin* input = nullptr;
    result = receiver->QueryInterface(IID_IMemInputPin, reinterpret_cast<void**>(&input));
    IMemAllocator* allocator = nullptr;
    // A receiver that gives no allocator of its own gets the standard memory allocator. A failed
    // query skips this step, since there is no input to ask.
    if (SUCCEEDED(result) && FAILED(input->GetAllocator(&allocator))) {
      result = CoCreateInstance(CLSID_MemoryAllocator, nullptr, CLSCTX_INPROC_SERVER, IID_IMemAllocator,
                                reinterpret_cast<void**>(&allocator));
    }
    // One buffer suffices because Deliver holds one sample at a time; the next GetBuffer waits
    // until downstream has released it.
    ALLOCATOR_PROPERTIES wanted = {1, largestFrame_, 1, 0}, granted = {};
    if (SUCCEEDED(result)) result = allocator->SetProperties(&wanted, &granted);
    // SetProperties may succeed with smaller buffers than asked; Deliver checks frames only
    // against largestFrame_, so a smaller buffer would be overrun.
    if (SUCCEEDED(result) && granted.cbBuffer < largestFrame_) result = VFW_E_SIZENOTSET;
    if (SUCCEEDED(result)) result = input->NotifyAllocator(allocator, FALSE);
    // The receiver already considers itself connected, so besides dropping the references it has
    // to be told to disconnect.
    if (FAILED(result)) {
      if (allocator != nullptr) allocator->Release();
      if (input != nullptr) input->Release();
      receiver->Disconnect();
      return result;
    }
    (peer_ = receiver)->AddRef();
    peerInput_ = input;
    allocator_ = allocator;
    return S_OK;
  }
  STDMETHODIMP ReceiveConnection(IPin*, const AM_MEDIA_TYPE*) override { return E_UNEXPECTED; }
  STDMETHODIMP Disconnect() override {
    Locked locked(&lock_);
    if (peer_ == nullptr) return S_FALSE;
    allocator_->Release();
    peerInput_->Release();
    peer_->Release();
    peer_ = nullptr;
    peerInput_ = nullptr;
    allocator_ = nullptr;
    return S_OK;
  }
  STDMETHODIMP ConnectedTo(IPin** pin) override {
    if (pin == nullptr) return E_POINTER;
    Locked locked(&lock_);
    *pin = peer_;
    if (peer_ == nullptr) return VFW_E_NOT_CONNECTED;
    peer_->AddRef();
    return S_OK;
  }
  STDMETHODIMP ConnectionMediaType(AM_MEDIA_TYPE* type) override {
    if (type == nullptr) return E_POINTER;
    Locked locked(&lock_);
    if (peer_ == nullptr) {
      ZeroMemory(type, sizeof *type);
      return VFW_E_NOT_CONNECTED;
    }
    return CopyTypeContents(type_, type);
  }
  STDMETHODIMP QueryPinInfo(PIN_INFO* info) override {
    return DescribePin(filter_, PINDIR_OUTPUT, kEncodedSourcePinName, info);
  }
  STDMETHODIMP QueryDirection(PIN_DIRECTION* direction) override {
    return PinDirection(PINDIR_OUTPUT, direction);
  }
  STDMETHODIMP QueryId(LPWSTR* id) override { return PinId(kEncodedSourcePinName, id); }
  STDMETHODIMP QueryAccept(const AM_MEDIA_TYPE* type) override {
    if (type == nullptr) return E_POINTER;
    return type->majortype == type_.majortype && type->subtype == type_.subtype ? S_OK : S_FALSE;
  }
  STDMETHODIMP EnumMediaTypes(IEnumMediaTypes** types) override {
    if (types == nullptr) return E_POINTER;
    *types = new (std::nothrow) MediaTypeEnumerator(&type_);
    return *types == nullptr ? E_OUTOFMEMORY : S_OK;
  }
  STDMETHODIMP QueryInternalConnections(IPin**, ULONG*) override { return E_NOTIMPL; }
  STDMETHODIMP EndOfStream() override { return E_UNEXPECTED; }
  STDMETHODIMP BeginFlush() override { return E_UNEXPECTED; }
  STDMETHODIMP EndFlush() override { return E_UNEXPECTED; }
  STDMETHODIMP NewSegment(REFERENCE_TIME, REFERENCE_TIME, double) override { return S_OK; }

 private:
  EncodedFrameSource* filter_;
  const long largestFrame_;
  CRITICAL_SECTION lock_;  // the connection
  VIDEOINFOHEADER format_ = {};
  AM_MEDIA_TYPE type_ = {};
  IPin* peer_ = nullptr;
  IMemInputPin* peerInput_ = nullptr;
  IMemAllocator* allocator_ = nullptr;
};

// Both events are manual-reset and start unset, so a first Deliver waits for a pause or a stop.
EncodedFrameSource::EncodedFrameSource(FrameEncoding encoding, REFERENCE_TIME interval, LONG width,
                                       LONG height, WORD bitCount, long largestFrame)
    : OnePinFilter(kEncodedSourceClassId, kEncodedSourcePinName),
      interval_(interval),
      largestFrame_(largestFrame),
      pin_(new OutputPin(this, encoding, interval, width, height, bitCount, largestFrame)),
      paused_(CreateEventW(nullptr, TRUE, FALSE, nullptr)),
      stoppedDelivering_(CreateEventW(nullptr, TRUE, FALSE, nullptr)) {
  InitializeCriticalSection(&deliveryLock_);
}

EncodedFrameSource::~EncodedFrameSource() {
  delete pin_;
  CloseHandle(paused_);
  CloseHandle(stoppedDelivering_);
  DeleteCriticalSection(&deliveryLock_);
}

IPin* EncodedFrameSource::Pin() { return pin_; }

// Returns S_FALSE when StopDelivering ended delivery, and a failure code for other reasons a frame
// did not get through.
HRESULT EncodedFrameSource::Deliver(int index, const std::uint8_t* frame, std::size_t size) {
  if (frame == nullptr) return E_POINTER;
  if (size > static_cast<std::size_t>(largestFrame_)) return VFW_E_BUFFER_OVERFLOW;
  // Held even while waiting below; StopDelivering sets its event before asking for this lock, so
  // the wait ends early rather than at the timeout.
  Locked locked(&deliveryLock_);
  if (paused_ == nullptr || stoppedDelivering_ == nullptr) return E_OUTOFMEMORY;
  const HANDLE ready[] = {paused_, stoppedDelivering_};
  if (WaitForMultipleObjects(2, ready, FALSE, kPauseWaitMilliseconds) == WAIT_TIMEOUT)
    return VFW_E_NOT_PAUSED;
  if (!delivering_) return S_FALSE;
  Connection connection;
  if (!pin_->Peers(&connection)) return VFW_E_NOT_CONNECTED;
  Microsoft::WRL::ComPtr<IMediaSample> sample;
  // Fails at once once the filter stops: stopping decommits the allocator.
  HRESULT result = connection.allocator->GetBuffer(&sample, nullptr, nullptr, 0);
  BYTE* data = nullptr;
  if (SUCCEEDED(result)) result = sample->GetPointer(&data);
  if (SUCCEEDED(result)) {
    CopyMemory(data, frame, size);
    // At 40 ms a frame, interval_ is 400000, so index 3 runs from 1200000 to 1600000.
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

// Shares the delivery lock, so the end of stream cannot overtake a frame still being delivered.
HRESULT EncodedFrameSource::DeliverEndOfStream() {
  Locked locked(&deliveryLock_);
  if (!delivering_) return S_FALSE;
  Connection connection;
  return pin_->Peers(&connection) ? connection.peer->EndOfStream() : VFW_E_NOT_CONNECTED;
}

// The flag is cleared first, so a delivery that fails because of the steps below reports a stop
// rather than an error.
void EncodedFrameSource::StopDelivering() {
  delivering_ = false;
  SetEvent(stoppedDelivering_);
  // The decommit frees a delivery waiting for a buffer (its GetBuffer fails); the lock
  // then waits for one inside the mux's Receive to return.
  Connection connection;
  if (pin_->Peers(&connection)) connection.allocator->Decommit();
  Locked locked(&deliveryLock_);
}

// Does not touch delivering_: unless StopDelivering was called, a later Deliver waits for the next
// pause, up to its time limit.
HRESULT EncodedFrameSource::OnStop() {
  ResetEvent(paused_);
  Connection connection;
  if (pin_->Peers(&connection)) connection.allocator->Decommit();
  return S_OK;
}

HRESULT EncodedFrameSource::OnPauseFromStopped() {
  Connection connection;
  HRESULT result = pin_->Peers(&connection) ? connection.allocator->Commit() : S_OK;
  if (SUCCEEDED(result)) {
    // paused_ is set last: a waiting Deliver goes on at once and needs the allocator committed and
    // the flag set by then.
    delivering_ = true;
    ResetEvent(stoppedDelivering_);
    SetEvent(paused_);
  }
  return result;
}

}  // namespace molvane::render
