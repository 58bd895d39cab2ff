/*
 * A push source filter with one output pin: a worker thread runs the caller's producer, which
 * hands frames to Deliver, and Deliver copies each into a downstream buffer and passes it on.
 * Connecting settles the peer, its input interface and the allocator as one set, which the
 * streaming code then relies on. Leaving the stopped state commits the allocator and starts the
 * thread; stopping decommits it and waits for the thread. The producer's result decides whether
 * the stream ends normally or the graph is told to abort.
 */
#include "show_source.h"

#include <new>

#include "com_pieces.h"

namespace molvane::render {

constexpr long kShowBuffers = 2;

// The output pin. Its references count on the filter; it brings the allocator it is given
// or one of its own, sized for one frame a buffer.
class ShowSource::OutputPin final : public IPin {
 public:
  explicit OutputPin(ShowSource* filter) : filter_(filter) { InitializeCriticalSection(&lock_); }
  ~OutputPin() {
    // Disconnect enters lock_, so the critical section is deleted last. On an unconnected pin it
    // returns S_FALSE and releases nothing.
    Disconnect();
    FreeTypeContents(&type_);
    DeleteCriticalSection(&lock_);
  }
  HRESULT SetType(const AM_MEDIA_TYPE& type) { return CopyTypeContents(type, &type_); }
  long FrameBytes() const { return static_cast<long>(type_.lSampleSize); }
  IPin* Peer() const { return peer_; }
  IMemInputPin* PeerInput() const { return peerInput_; }
  IMemAllocator* Allocator() const { return allocator_; }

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
  // A client that holds just the pin keeps the whole filter alive; the pin itself is deleted by
  // ~ShowSource.
  STDMETHODIMP_(ULONG) AddRef() override { return filter_->AddRef(); }
  STDMETHODIMP_(ULONG) Release() override { return filter_->Release(); }

  STDMETHODIMP Connect(IPin* receiver, const AM_MEDIA_TYPE* wanted) override {
    if (receiver == nullptr) return E_POINTER;
    Locked locked(&lock_);
    if (peer_ != nullptr) return VFW_E_ALREADY_CONNECTED;
    if (filter_->State() != State_Stopped) return VFW_E_NOT_STOPPED;
    // A null type, or one with a GUID_NULL major type, leaves the choice to this pin, which offers
    // type_ in either case.
    if (wanted != nullptr && wanted->majortype != GUID_NULL && QueryAccept(wanted) != S_OK)
      return VFW_E_TYPE_NOT_ACCEPTED;
    HRESULT result = receiver->ReceiveConnection(this, &type_);
    if (FAILED(result)) return result;
    IMemInputPin* input = nullptr;
    IMemAllocator* allocator = nullptr;
    result = receiver->QueryInterface(IID_IMemInputPin, reinterpret_cast<void**>(&input));
    // The receiver's own allocator is preferred; the standard memory allocator is created when it
    // offers none.
    if (SUCCEEDED(result) && FAILED(input->GetAllocator(&allocator))) {
      result = CoCreateInstance(CLSID_MemoryAllocator, nullptr, CLSCTX_INPROC_SERVER, IID_IMemAllocator,
                                reinterpret_cast<void**>(&allocator));
    }
    // For a 640 by 480 frame of 4 bytes a pixel this asks for two buffers of 1228800 bytes, with
    // alignment 1 and no prefix.
    ALLOCATOR_PROPERTIES properties = {kShowBuffers, FrameBytes(), 1, 0}, granted = {};
    if (SUCCEEDED(result)) result = allocator->SetProperties(&properties, &granted);
    // An allocator may grant other values than those asked for. A larger buffer will do, a smaller
    // one could not hold a frame.
    if (SUCCEEDED(result) && granted.cbBuffer < FrameBytes()) result = VFW_E_SIZENOTSET;
    if (SUCCEEDED(result)) result = input->NotifyAllocator(allocator, FALSE);
    // The receiver has already accepted the connection, so it must be told to disconnect as well
    // as having the references dropped.
    if (FAILED(result)) {
      if (allocator != nullptr) allocator->Release();
      if (input != nullptr) input->Release();
      receiver->Disconnect();
      return result;
    }
    // The members are set once every step has succeeded, so a failed attempt leaves the pin
    // unconnected. The input and allocator references pass to the members; the peer needs one of
    // its own.
    peer_ = receiver;
    peer_->AddRef();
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
    return DescribePin(filter_, PINDIR_OUTPUT, kShowSourcePinName, info);
  }
  STDMETHODIMP QueryDirection(PIN_DIRECTION* direction) override {
    return PinDirection(PINDIR_OUTPUT, direction);
  }
  STDMETHODIMP QueryId(LPWSTR* id) override { return PinId(kShowSourcePinName, id); }
  // The one type the frames have.
  STDMETHODIMP QueryAccept(const AM_MEDIA_TYPE* type) override {
    if (type == nullptr) return E_POINTER;
    // S_FALSE is a success code, so callers must compare with S_OK, as Connect does, and not use
    // SUCCEEDED.
    return type->majortype == type_.majortype && type->subtype == type_.subtype &&
                   type->formattype == type_.formattype
               ? S_OK
               : S_FALSE;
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
  ShowSource* filter_;
  CRITICAL_SECTION lock_;  // connection
  AM_MEDIA_TYPE type_ = {};
  IPin* peer_ = nullptr;
  IMemInputPin* peerInput_ = nullptr;
  IMemAllocator* allocator_ = nullptr;
};

ShowSource::ShowSource(Producer producer)
    : OnePinFilter(kShowSourceClassId, kShowSourcePinName), producer_(std::move(producer)) {}

ShowSource::~ShowSource() {
  // The worker uses pin_, so it is dealt with before the pin is deleted.
  OnStop();
  delete pin_;
}

HRESULT ShowSource::Create(const AM_MEDIA_TYPE& type, Producer producer, ShowSource** source) {
  if (source == nullptr) return E_POINTER;
  *source = nullptr;
  if (type.lSampleSize == 0) return VFW_E_SIZENOTSET;
  ShowSource* created = new (std::nothrow) ShowSource(std::move(producer));
  if (created == nullptr) return E_OUTOFMEMORY;
  created->pin_ = new (std::nothrow) OutputPin(created);
  const HRESULT result = created->pin_ == nullptr ? E_OUTOFMEMORY : created->pin_->SetType(type);
  // Releasing the new filter runs its destructor, which copes with a null pin_ and with no worker
  // started.
  if (FAILED(result)) {
    created->Release();
    return result;
  }
  *source = created;
  return S_OK;
}

IPin* ShowSource::Pin() { return pin_; }

HRESULT ShowSource::Deliver(const std::uint8_t* frame, REFERENCE_TIME start, REFERENCE_TIME end) {
  IMediaSample* sample = nullptr;
  // This blocks while both buffers are in use downstream, which holds the producer to the pace of
  // the graph.
  HRESULT result = pin_->Allocator()->GetBuffer(&sample, nullptr, nullptr, 0);
  if (FAILED(result)) return result;  // decommitted: the graph stops
  BYTE* data = nullptr;
  result = sample->GetPointer(&data);
  if (SUCCEEDED(result) && sample->GetSize() < pin_->FrameBytes()) result = VFW_E_BUFFER_OVERFLOW;
  if (SUCCEEDED(result)) {
    CopyMemory(data, frame, pin_->FrameBytes());
    sample->SetTime(&start, &end);
    sample->SetMediaTime(&start, &end);
    sample->SetActualDataLength(pin_->FrameBytes());
    sample->SetSyncPoint(TRUE);  // every uncompressed frame stands on its own
    result = pin_->PeerInput()->Receive(sample);
    // S_FALSE passes SUCCEEDED, so without this change the producer would go on making frames that
    // nobody takes.
    if (result == S_FALSE) result = VFW_E_WRONG_STATE;  // downstream takes no more
  }
  sample->Release();
  return result;
}

// The worker holds a reference on the filter, so a stop that gives up waiting leaves it valid.
DWORD WINAPI ShowSource::Produce(void* context) {
  ShowSource* source = static_cast<ShowSource*>(context);
  const HRESULT initialised = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
  const HRESULT result = source->producer_(source);
  // The end of the stream is sent on the thread that delivered the frames, so it follows the last
  // of them.
  if (SUCCEEDED(result)) {
    source->pin_->Peer()->EndOfStream();
  } else if (IMediaEventSink* events = source->EventSink()) {
    events->Notify(EC_ERRORABORT, result, 0);
    events->Release();
  }
  if (SUCCEEDED(initialised)) CoUninitialize();
  // This may be the last reference and destroy the source, so nothing may touch it afterwards.
  source->Release();
  return 0;
}

// Decommitting fails the producer's next Deliver, which ends it at its next frame.
HRESULT ShowSource::OnStop() {
  if (worker_ == nullptr) return S_OK;
  // A thread waiting for its own handle would sit out the whole timeout, so here the handle is
  // just closed.
  if (GetThreadId(worker_) == GetCurrentThreadId()) {  // the worker's own last reference
    CloseHandle(worker_);
    worker_ = nullptr;
    return S_OK;
  }
  // The decommit comes before the wait, since it also wakes a worker blocked in GetBuffer.
  if (pin_->Allocator() != nullptr) pin_->Allocator()->Decommit();
  const bool ended = WaitForSingleObject(worker_, kShowStopTimeoutMilliseconds) == WAIT_OBJECT_0;
  CloseHandle(worker_);
  worker_ = nullptr;
  return ended ? S_OK : VFW_E_TIMEOUT;
}

HRESULT ShowSource::OnPauseFromStopped() {
  if (pin_->Peer() == nullptr) return VFW_E_NOT_CONNECTED;
  // The allocator is committed before the thread starts, because GetBuffer fails on a decommitted
  // one.
  HRESULT result = pin_->Allocator()->Commit();
  if (FAILED(result)) return result;
  // The worker's reference is taken before the thread exists, since the thread could finish and
  // release it before CreateThread returns here. If no thread starts, it is given back below.
  AddRef();
  worker_ = CreateThread(nullptr, 0, Produce, this, 0, nullptr);
  if (worker_ == nullptr) {
    // The error code is read first, as the calls after it may overwrite it.
    result = HRESULT_FROM_WIN32(GetLastError());
    pin_->Allocator()->Decommit();
    Release();
  }
  return result;
}

}  // namespace molvane::render
