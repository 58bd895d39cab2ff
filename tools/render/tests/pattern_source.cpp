#include "pattern_source.h"

#include <new>

#include "com_pieces.h"

namespace molvane::testing {

using render::CopyTypeContents;
using render::DescribePin;
using render::FreeTypeContents;
using render::PinDirection;
using render::PinId;

constexpr long kFrameBytes = 320 * 240 * 3;
constexpr DWORD kStopTimeoutMilliseconds = 10000;

class PatternSource::OutputPin final : public IPin {
 public:
  OutputPin(PatternSource* filter, REFERENCE_TIME interval) : filter_(filter) {
    format_.AvgTimePerFrame = interval;
    format_.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    format_.bmiHeader.biWidth = 320;
    format_.bmiHeader.biHeight = 240;
    format_.bmiHeader.biPlanes = 1;
    format_.bmiHeader.biBitCount = 24;
    format_.bmiHeader.biCompression = BI_RGB;
    format_.bmiHeader.biSizeImage = kFrameBytes;
    type_.majortype = MEDIATYPE_Video;
    type_.subtype = MEDIASUBTYPE_RGB24;
    type_.bFixedSizeSamples = TRUE;
    type_.lSampleSize = kFrameBytes;
    type_.formattype = FORMAT_VideoInfo;
    type_.cbFormat = sizeof format_;
    type_.pbFormat = reinterpret_cast<BYTE*>(&format_);
  }
  ~OutputPin() { Disconnect(); }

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
  STDMETHODIMP_(ULONG) AddRef() override { return filter_->AddRef(); }
  STDMETHODIMP_(ULONG) Release() override { return filter_->Release(); }

  STDMETHODIMP Connect(IPin* receiver, const AM_MEDIA_TYPE*) override {
    if (receiver == nullptr) return E_POINTER;
    if (peer_ != nullptr) return VFW_E_ALREADY_CONNECTED;
    HRESULT result = receiver->ReceiveConnection(this, &type_);
    if (FAILED(result)) return result;
    IMemInputPin* input = nullptr;
    result = receiver->QueryInterface(IID_IMemInputPin, reinterpret_cast<void**>(&input));
    IMemAllocator* allocator = nullptr;
    if (SUCCEEDED(result) && FAILED(input->GetAllocator(&allocator))) {
      result = CoCreateInstance(CLSID_MemoryAllocator, nullptr, CLSCTX_INPROC_SERVER, IID_IMemAllocator,
                                reinterpret_cast<void**>(&allocator));
    }
    ALLOCATOR_PROPERTIES wanted = {1, kFrameBytes, 1, 0}, granted = {};
    if (SUCCEEDED(result)) result = allocator->SetProperties(&wanted, &granted);
    if (SUCCEEDED(result)) result = input->NotifyAllocator(allocator, FALSE);
    if (FAILED(result)) {
      if (allocator != nullptr) allocator->Release();
      if (input != nullptr) input->Release();
      receiver->Disconnect();
      return result;
    }
    peer_ = receiver;
    peer_->AddRef();
    peerInput_ = input;
    allocator_ = allocator;
    return S_OK;
  }
  STDMETHODIMP ReceiveConnection(IPin*, const AM_MEDIA_TYPE*) override { return E_UNEXPECTED; }
  STDMETHODIMP Disconnect() override {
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
    *pin = peer_;
    if (peer_ == nullptr) return VFW_E_NOT_CONNECTED;
    peer_->AddRef();
    return S_OK;
  }
  STDMETHODIMP ConnectionMediaType(AM_MEDIA_TYPE* type) override {
    if (type == nullptr) return E_POINTER;
    if (peer_ == nullptr) return VFW_E_NOT_CONNECTED;
    return CopyTypeContents(type_, type);
  }
  STDMETHODIMP QueryPinInfo(PIN_INFO* info) override {
    return DescribePin(filter_, PINDIR_OUTPUT, L"Out", info);
  }
  STDMETHODIMP QueryDirection(PIN_DIRECTION* direction) override {
    return PinDirection(PINDIR_OUTPUT, direction);
  }
  STDMETHODIMP QueryId(LPWSTR* id) override { return PinId(L"Out", id); }
  STDMETHODIMP QueryAccept(const AM_MEDIA_TYPE* type) override {
    if (type == nullptr) return E_POINTER;
    return type->majortype == MEDIATYPE_Video && type->subtype == MEDIASUBTYPE_RGB24 ? S_OK : S_FALSE;
  }
  STDMETHODIMP EnumMediaTypes(IEnumMediaTypes** types) override {
    if (types == nullptr) return E_POINTER;
    *types = new (std::nothrow) render::MediaTypeEnumerator(&type_);
    return *types == nullptr ? E_OUTOFMEMORY : S_OK;
  }
  STDMETHODIMP QueryInternalConnections(IPin**, ULONG*) override { return E_NOTIMPL; }
  STDMETHODIMP EndOfStream() override { return E_UNEXPECTED; }
  STDMETHODIMP BeginFlush() override { return E_UNEXPECTED; }
  STDMETHODIMP EndFlush() override { return E_UNEXPECTED; }
  STDMETHODIMP NewSegment(REFERENCE_TIME, REFERENCE_TIME, double) override { return S_OK; }

 private:
  PatternSource* filter_;
  VIDEOINFOHEADER format_ = {};
  AM_MEDIA_TYPE type_ = {};
  IPin* peer_ = nullptr;
  IMemInputPin* peerInput_ = nullptr;
  IMemAllocator* allocator_ = nullptr;
};

PatternSource::PatternSource(std::vector<std::vector<std::uint8_t>> frames, REFERENCE_TIME interval)
    : OnePinFilter(GUID_NULL, L"Out"),
      frames_(std::move(frames)),
      interval_(interval),
      pin_(new OutputPin(this, interval)) {}

PatternSource::~PatternSource() {
  OnStop();
  delete pin_;
}

IPin* PatternSource::Pin() { return pin_; }

DWORD WINAPI PatternSource::Push(void* context) {
  PatternSource* source = static_cast<PatternSource*>(context);
  OutputPin* pin = source->pin_;
  for (std::size_t index = 0; index < source->frames_.size(); ++index) {
    IMediaSample* sample = nullptr;
    if (FAILED(pin->Allocator()->GetBuffer(&sample, nullptr, nullptr, 0))) return 0;  // stopping
    BYTE* data = nullptr;
    sample->GetPointer(&data);
    CopyMemory(data, source->frames_[index].data(), kFrameBytes);
    REFERENCE_TIME start = REFERENCE_TIME(index) * source->interval_, end = start + source->interval_;
    sample->SetTime(&start, &end);
    sample->SetMediaTime(&start, &end);
    sample->SetActualDataLength(kFrameBytes);
    const HRESULT delivered = pin->PeerInput()->Receive(sample);
    sample->Release();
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
  if (pin_->Peer() == nullptr) return S_OK;
  HRESULT result = pin_->Allocator()->Commit();
  if (FAILED(result)) return result;
  worker_ = CreateThread(nullptr, 0, Push, this, 0, nullptr);
  return worker_ == nullptr ? HRESULT_FROM_WIN32(GetLastError()) : S_OK;
}

}  // namespace molvane::testing
