/*
 * Joins a source filter to one downstream input pin and keeps what the two agree on. Connect
 * offers the pin's single media type, settles an allocator and only then stores the peer, its
 * input interface and the allocator, so the three are set together or not at all. Disconnect
 * releases them together. Both work under lock_, as do the queries that read the connection, and a
 * null peer_ means unconnected.
 */
#include "push_output_pin.h"

#include <new>

#include "com_pieces.h"
#include "memory_allocator.h"

namespace molvane::render {

PushOutputPin::PushOutputPin(IBaseFilter* filter, const wchar_t* name, const AM_MEDIA_TYPE& type,
                             long buffers, long bufferBytes)
    : filter_(filter),
      name_(name),
      buffers_(buffers),
      bufferBytes_(bufferBytes),
      format_(type.pbFormat, type.pbFormat + (type.pbFormat == nullptr ? 0 : type.cbFormat)),
      type_(type) {
  // The plain copy in type_ still points at the caller's format block, so it is redirected to the
  // pin's own bytes.
  type_.pbFormat = format_.empty() ? nullptr : format_.data();
  type_.cbFormat = static_cast<ULONG>(format_.size());
  type_.pUnk = nullptr;
  InitializeCriticalSection(&lock_);
}

PushOutputPin::~PushOutputPin() {
  // Must come before the lock is deleted, since Disconnect enters it.
  Disconnect();
  DeleteCriticalSection(&lock_);
}

// The ComPtr fields take their own references, so a delivery can go on using them after the lock
// is released, even if Disconnect runs meanwhile.
bool PushOutputPin::Peers(PushConnection* connection) {
  Locked locked(&lock_);
  if (peer_ == nullptr) return false;
  *connection = {peer_, peerInput_, allocator_};
  return true;
}

STDMETHODIMP PushOutputPin::QueryInterface(REFIID iid, void** object) {
  if (object == nullptr) return E_POINTER;
  if (iid == IID_IUnknown || iid == IID_IPin) {
    *object = static_cast<IPin*>(this);
    AddRef();
    return S_OK;
  }
  *object = nullptr;
  return E_NOINTERFACE;
}

STDMETHODIMP_(ULONG) PushOutputPin::AddRef() { return filter_->AddRef(); }
STDMETHODIMP_(ULONG) PushOutputPin::Release() { return filter_->Release(); }

// A wanted type with no major type is a wildcard: the pin offers its own.
STDMETHODIMP PushOutputPin::Connect(IPin* receiver, const AM_MEDIA_TYPE* wanted) {
  if (receiver == nullptr) return E_POINTER;
  Locked locked(&lock_);
  if (peer_ != nullptr) return VFW_E_ALREADY_CONNECTED;
  FILTER_STATE state = State_Stopped;
  if (SUCCEEDED(filter_->GetState(0, &state)) && state != State_Stopped) return VFW_E_NOT_STOPPED;
  // Only the major type can be a wildcard: a video type with a GUID_NULL subtype is compared
  // exactly and refused.
  if (wanted != nullptr && wanted->majortype != GUID_NULL && QueryAccept(wanted) != S_OK)
    return VFW_E_TYPE_NOT_ACCEPTED;
  // Once this succeeds the receiver counts itself connected, so each later failure has to
  // disconnect it again.
  HRESULT result = receiver->ReceiveConnection(this, &type_);
  if (FAILED(result)) return result;
  IMemInputPin* input = nullptr;
  IMemAllocator* allocator = nullptr;
  result = receiver->QueryInterface(IID_IMemInputPin, reinterpret_cast<void**>(&input));
  // Our allocator first: its frames cost no system call on their way round. A pin
  // that insists on its own (a video renderer's) refuses ours and gets its own.
  bool own = true;
  if (SUCCEEDED(result)) {
    result = CMemoryAllocator::Create(&allocator);
    if (SUCCEEDED(result)) result = OfferAllocator(input, allocator);
    if (FAILED(result)) {
      if (allocator != nullptr) allocator->Release();
      allocator = nullptr;
      own = false;
      result = input->GetAllocator(&allocator);
      if (SUCCEEDED(result)) result = OfferAllocator(input, allocator);
    }
  }
  // Either pointer may be null here: input when the receiver has no IMemInputPin, allocator when
  // GetAllocator failed.
  if (FAILED(result)) {
    if (allocator != nullptr) allocator->Release();
    if (input != nullptr) input->Release();
    receiver->Disconnect();
    return result;
  }
  (peer_ = receiver)->AddRef();
  // These references pass to the members as they are; only the receiver, borrowed from the caller,
  // needed an AddRef.
  peerInput_ = input;
  allocator_ = allocator;
  ownAllocator_ = own;
  return S_OK;
}

HRESULT PushOutputPin::OfferAllocator(IMemInputPin* input, IMemAllocator* allocator) {
  ALLOCATOR_PROPERTIES properties = {buffers_, bufferBytes_, 1, 0}, granted = {};
  HRESULT result = allocator->SetProperties(&properties, &granted);
  // SetProperties can succeed with less than was asked: 460800 bytes granted for 921600 wanted
  // fails here, before the input hears of the allocator.
  if (SUCCEEDED(result) && granted.cbBuffer < bufferBytes_) result = VFW_E_SIZENOTSET;
  if (SUCCEEDED(result)) result = input->NotifyAllocator(allocator, FALSE);
  return result;
}

STDMETHODIMP PushOutputPin::Disconnect() {
  Locked locked(&lock_);
  // Makes a repeated call harmless, which the destructor relies on.
  if (peer_ == nullptr) return S_FALSE;
  allocator_->Release();
  peerInput_->Release();
  peer_->Release();
  peer_ = nullptr;
  peerInput_ = nullptr;
  allocator_ = nullptr;
  ownAllocator_ = false;
  return S_OK;
}

STDMETHODIMP PushOutputPin::ConnectedTo(IPin** pin) {
  if (pin == nullptr) return E_POINTER;
  Locked locked(&lock_);
  *pin = peer_;
  // FindFreePin recognises a free pin by exactly this code.
  if (peer_ == nullptr) return VFW_E_NOT_CONNECTED;
  peer_->AddRef();
  return S_OK;
}

STDMETHODIMP PushOutputPin::ConnectionMediaType(AM_MEDIA_TYPE* type) {
  if (type == nullptr) return E_POINTER;
  Locked locked(&lock_);
  if (peer_ == nullptr) {
    ZeroMemory(type, sizeof *type);
    return VFW_E_NOT_CONNECTED;
  }
  return CopyTypeContents(type_, type);
}

STDMETHODIMP PushOutputPin::QueryPinInfo(PIN_INFO* info) {
  return DescribePin(filter_, PINDIR_OUTPUT, name_, info);
}
STDMETHODIMP PushOutputPin::QueryDirection(PIN_DIRECTION* direction) {
  return PinDirection(PINDIR_OUTPUT, direction);
}
STDMETHODIMP PushOutputPin::QueryId(LPWSTR* id) { return PinId(name_, id); }

// The one type the pin offers.
STDMETHODIMP PushOutputPin::QueryAccept(const AM_MEDIA_TYPE* type) {
  if (type == nullptr) return E_POINTER;
  // The format block is not compared, so another frame size passes; Connect still offers type_
  // itself. A mismatch is S_FALSE, a success code, hence Connect's test against S_OK.
  return type->majortype == type_.majortype && type->subtype == type_.subtype &&
                 type->formattype == type_.formattype
             ? S_OK
             : S_FALSE;
}

STDMETHODIMP PushOutputPin::EnumMediaTypes(IEnumMediaTypes** types) {
  if (types == nullptr) return E_POINTER;
  *types = new (std::nothrow) MediaTypeEnumerator(&type_);
  return *types == nullptr ? E_OUTOFMEMORY : S_OK;
}

}  // namespace molvane::render
