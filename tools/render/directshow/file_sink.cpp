/*
 * Moves bytes from a connected upstream pin into the file held by the filter's FileStream. They
 * arrive by two routes: IStream calls pass almost straight through, while pushed samples go
 * through Receive, which takes the start time as a byte offset. Both routes share one file
 * position, so a write by either moves it for the other. The pin's own lock guards only the
 * connection and its media type; the file is guarded inside FileStream. Create builds the pin and
 * then opens the file, and the end of the stream is reported to the graph as an event.
 */
#include "file_sink.h"

#include <new>

#include "com_pieces.h"

namespace molvane::render {
// The input pin. Its references count on the filter.
class FileSinkFilter::InputPin final : public IPin, public IMemInputPin, public IStream {
 public:
  // The filter is held without a reference: the filter owns the pin and deletes it, so a counted
  // pointer back would keep both alive for good.
  explicit InputPin(FileSinkFilter* filter) : filter_(filter) { InitializeCriticalSection(&lock_); }
  ~InputPin() {
    // Drops the peer's reference and the copied type if still connected; it takes the lock, so it
    // must come before the lock is deleted.
    Disconnect();
    DeleteCriticalSection(&lock_);
  }

  // IUnknown
  STDMETHODIMP QueryInterface(REFIID iid, void** object) override {
    if (object == nullptr) return E_POINTER;
    // The three bases have different addresses in the object, so each answer needs its own cast.
    // IUnknown is answered through IPin each time, because COM compares IUnknown pointers to tell
    // whether two objects are the same.
    if (iid == IID_IUnknown || iid == IID_IPin) {
      *object = static_cast<IPin*>(this);
    } else if (iid == IID_IMemInputPin) {
      *object = static_cast<IMemInputPin*>(this);
    } else if (iid == IID_IStream || iid == IID_ISequentialStream) {
      *object = static_cast<IStream*>(this);
    } else {
      *object = nullptr;
      return E_NOINTERFACE;
    }
    AddRef();
    return S_OK;
  }
  STDMETHODIMP_(ULONG) AddRef() override { return filter_->AddRef(); }
  STDMETHODIMP_(ULONG) Release() override { return filter_->Release(); }

  // IPin: an input pin only receives connections.
  STDMETHODIMP Connect(IPin*, const AM_MEDIA_TYPE*) override { return E_UNEXPECTED; }
  // Accepts a peer only while the pin is free and the filter stopped. The type is copied before
  // connected_ is set, so a failed copy leaves the pin unconnected.
  STDMETHODIMP ReceiveConnection(IPin* connector, const AM_MEDIA_TYPE* type) override {
    if (connector == nullptr || type == nullptr) return E_POINTER;
    Locked locked(&lock_);
    if (connected_ != nullptr) return VFW_E_ALREADY_CONNECTED;
    FILTER_STATE state = State_Stopped;
    // GetState takes the filter's lock while the pin's is held. Code that holds the filter's lock
    // must therefore not call the pin's connection methods, or two threads could wait for each
    // other.
    static_cast<IBaseFilter*>(filter_)->GetState(0, &state);
    if (state != State_Stopped) return VFW_E_NOT_STOPPED;
    // QueryAccept refuses with S_FALSE, which is a success code, so the test is against S_OK and
    // not FAILED.
    if (QueryAccept(type) != S_OK) return VFW_E_TYPE_NOT_ACCEPTED;
    HRESULT result = CopyTypeContents(*type, &type_);
    if (FAILED(result)) return result;
    connected_ = connector;
    connected_->AddRef();
    return S_OK;
  }
  STDMETHODIMP Disconnect() override {
    Locked locked(&lock_);
    // A second call finds nothing to release and answers S_FALSE, which lets the destructor call
    // this whether or not the pin is connected.
    if (connected_ == nullptr) return S_FALSE;
    connected_->Release();
    connected_ = nullptr;
    FreeTypeContents(&type_);
    return S_OK;
  }
  // Gives null together with the error when unconnected; otherwise the caller gets a reference of
  // its own to release.
  STDMETHODIMP ConnectedTo(IPin** pin) override {
    if (pin == nullptr) return E_POINTER;
    Locked locked(&lock_);
    *pin = connected_;
    if (connected_ == nullptr) return VFW_E_NOT_CONNECTED;
    connected_->AddRef();
    return S_OK;
  }
  STDMETHODIMP ConnectionMediaType(AM_MEDIA_TYPE* type) override {
    if (type == nullptr) return E_POINTER;
    Locked locked(&lock_);
    if (connected_ == nullptr) {
      // Zeroed so that a caller who frees the type's contents after the failure finds null
      // pointers there.
      ZeroMemory(type, sizeof *type);
      return VFW_E_NOT_CONNECTED;
    }
    return CopyTypeContents(type_, type);
  }
  STDMETHODIMP QueryPinInfo(PIN_INFO* info) override {
    return DescribePin(filter_, PINDIR_INPUT, kFileSinkPinName, info);
  }
  STDMETHODIMP QueryDirection(PIN_DIRECTION* direction) override {
    return PinDirection(PINDIR_INPUT, direction);
  }
  STDMETHODIMP QueryId(LPWSTR* id) override { return PinId(kFileSinkPinName, id); }
  // Bytes of any kind go to the file; what makes sense as a file is a stream type.
  STDMETHODIMP QueryAccept(const AM_MEDIA_TYPE* type) override {
    if (type == nullptr) return E_POINTER;
    return type->majortype == MEDIATYPE_Stream ? S_OK : S_FALSE;
  }
  STDMETHODIMP EnumMediaTypes(IEnumMediaTypes** types) override {
    if (types == nullptr) return E_POINTER;
    *types = new (std::nothrow) MediaTypeEnumerator(nullptr);
    return *types == nullptr ? E_OUTOFMEMORY : S_OK;
  }
  STDMETHODIMP QueryInternalConnections(IPin**, ULONG*) override { return E_NOTIMPL; }
  STDMETHODIMP EndOfStream() override {
    filter_->SignalEndOfStream();
    return S_OK;
  }
  // Flushing has nothing to discard: Receive finishes its write before it returns, so no sample is
  // ever queued here.
  STDMETHODIMP BeginFlush() override { return S_OK; }
  STDMETHODIMP EndFlush() override { return S_OK; }
  STDMETHODIMP NewSegment(REFERENCE_TIME, REFERENCE_TIME, double) override { return S_OK; }

  // IMemInputPin: the upstream pin brings its own allocator.
  STDMETHODIMP GetAllocator(IMemAllocator** allocator) override {
    if (allocator == nullptr) return E_POINTER;
    *allocator = nullptr;
    return VFW_E_NO_ALLOCATOR;
  }
  // The allocator is checked but not kept, as Receive reads each sample in place and holds no
  // buffer after returning.
  STDMETHODIMP NotifyAllocator(IMemAllocator* allocator, BOOL) override {
    return allocator == nullptr ? E_POINTER : S_OK;
  }
  // Byte alignment is all a file needs; the rest is the upstream pin's choice.
  STDMETHODIMP GetAllocatorRequirements(ALLOCATOR_PROPERTIES* properties) override {
    if (properties == nullptr) return E_POINTER;
    ZeroMemory(properties, sizeof *properties);
    properties->cbAlign = 1;
    return S_OK;
  }
  // Writes one sample synchronously. A start time of 4096 with 512 bytes of data fills offsets
  // 4096 to 4607 and leaves the position at 4608.
  STDMETHODIMP Receive(IMediaSample* sample) override {
    if (sample == nullptr) return E_POINTER;
    BYTE* data = nullptr;
    HRESULT result = sample->GetPointer(&data);
    if (FAILED(result)) return result;
    const long length = sample->GetActualDataLength();
    REFERENCE_TIME start = 0, end = 0;
    // SUCCEEDED also admits a sample that has a start but no stop time, since only the start is
    // used. A sample with no time, or a negative one, goes to the current position, right after
    // the last write if nothing has moved it since.
    if (SUCCEEDED(sample->GetTime(&start, &end)) && start >= 0) {
      return filter_->stream_.WriteAt(static_cast<ULONGLONG>(start), data, static_cast<ULONG>(length));
    }
    return filter_->stream_.Write(data, static_cast<ULONG>(length), nullptr);
  }
  // Stops at the first sample that does not return S_OK. If the third of five fails, processed is
  // 2 and the last two are not tried.
  STDMETHODIMP ReceiveMultiple(IMediaSample** samples, long count, long* processed) override {
    if (samples == nullptr || processed == nullptr) return E_POINTER;
    *processed = 0;
    for (long index = 0; index < count; ++index) {
      HRESULT result = Receive(samples[index]);
      if (result != S_OK) return result;
      ++*processed;
    }
    return S_OK;
  }
  STDMETHODIMP ReceiveCanBlock() override { return S_FALSE; }

  // ISequentialStream and IStream over the file.
  STDMETHODIMP Read(void* data, ULONG size, ULONG* read) override {
    if (data == nullptr) return STG_E_INVALIDPOINTER;
    return filter_->stream_.Read(data, size, read);
  }
  STDMETHODIMP Write(const void* data, ULONG size, ULONG* written) override {
    if (data == nullptr) return STG_E_INVALIDPOINTER;
    return filter_->stream_.Write(data, size, written);
  }
  STDMETHODIMP Seek(LARGE_INTEGER move, DWORD origin, ULARGE_INTEGER* position) override {
    // The position goes through a local because IStream lets the caller pass null for it; on
    // failure the caller's value is left alone.
    ULONGLONG reached = 0;
    HRESULT result = filter_->stream_.Seek(move.QuadPart, origin, &reached);
    if (SUCCEEDED(result) && position != nullptr) position->QuadPart = reached;
    return result;
  }
  STDMETHODIMP SetSize(ULARGE_INTEGER size) override { return filter_->stream_.SetSize(size.QuadPart); }
  STDMETHODIMP CopyTo(IStream*, ULARGE_INTEGER, ULARGE_INTEGER*, ULARGE_INTEGER*) override {
    return E_NOTIMPL;
  }
  STDMETHODIMP Commit(DWORD) override { return S_OK; }
  STDMETHODIMP Revert() override { return E_NOTIMPL; }
  STDMETHODIMP LockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override { return STG_E_INVALIDFUNCTION; }
  STDMETHODIMP UnlockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override { return STG_E_INVALIDFUNCTION; }
  // Fills in only the type and the current size. The name stays null whatever the flag asks, so
  // the caller has no string to free.
  STDMETHODIMP Stat(STATSTG* stat, DWORD) override {
    if (stat == nullptr) return STG_E_INVALIDPOINTER;
    ZeroMemory(stat, sizeof *stat);
    stat->type = STGTY_STREAM;
    ULONGLONG size = 0;
    HRESULT result = filter_->stream_.Size(&size);
    stat->cbSize.QuadPart = size;
    return result;
  }
  STDMETHODIMP Clone(IStream** clone) override {
    if (clone == nullptr) return STG_E_INVALIDPOINTER;
    *clone = nullptr;
    return E_NOTIMPL;
  }

 private:
  FileSinkFilter* filter_;
  CRITICAL_SECTION lock_;  // connection
  IPin* connected_ = nullptr;
  // Holds a copied type only while connected_ is set; Disconnect frees it.
  AM_MEDIA_TYPE type_ = {};
};

FileSinkFilter::FileSinkFilter() : OnePinFilter(kFileSinkClassId, kFileSinkPinName) {}

// The pin goes first; stream_ is destroyed after this body and closes the file if it is still
// open.
FileSinkFilter::~FileSinkFilter() { delete pin_; }

HRESULT FileSinkFilter::Create(const std::wstring& path, FileSinkFilter** filter, ULONGLONG sizeLimit) {
  if (filter == nullptr) return E_POINTER;
  *filter = nullptr;
  FileSinkFilter* created = new (std::nothrow) FileSinkFilter();
  if (created == nullptr) return E_OUTOFMEMORY;
  created->pin_ = new (std::nothrow) InputPin(created);
  // The file is opened only once the pin exists, so running out of memory here does not create or
  // truncate anything at path.
  HRESULT result = created->pin_ == nullptr ? E_OUTOFMEMORY : created->stream_.Open(path, sizeLimit);
  if (FAILED(result)) {
    // Drops the only reference, which deletes the filter along with its pin, if there is one, and
    // its stream.
    created->Release();
    return result;
  }
  *filter = created;
  return S_OK;
}

IPin* FileSinkFilter::Pin() { return static_cast<IPin*>(pin_); }

// A sink is where the stream ends: the graph counts our EC_COMPLETE towards its own.
void FileSinkFilter::SignalEndOfStream() {
  // EventSink hands over a counted reference, released below, or null when the filter is in no
  // graph and there is nobody to tell.
  IMediaEventSink* events = EventSink();
  if (events == nullptr) return;
  events->Notify(EC_COMPLETE, S_OK, reinterpret_cast<LONG_PTR>(static_cast<IBaseFilter*>(this)));
  events->Release();
}

}  // namespace molvane::render
