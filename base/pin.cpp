#include "pin.h"

#include <uuids.h>
#include <vfwmsgs.h>

#include <initializer_list>
#include <new>

#include "enum_media_types.h"
#include "filter.h"
#include "memory_allocator.h"
#include "names.h"

namespace {

// The result a refused candidate gives: plain refusals (E_FAIL, E_INVALIDARG, a
// success code other than S_OK) become VFW_E_TYPE_NOT_ACCEPTED, real errors stay.
HRESULT TypeRefusal(HRESULT checked) {
  if (SUCCEEDED(checked) || checked == E_FAIL || checked == E_INVALIDARG) return VFW_E_TYPE_NOT_ACCEPTED;
  return checked;
}

const CMediaType* AsMediaType(const AM_MEDIA_TYPE* type) { return static_cast<const CMediaType*>(type); }

}  // namespace

CBasePin::CBasePin(LPCTSTR objectName, CBaseFilter* filter, CCritSec* lock, HRESULT* result, LPCWSTR pinName,
                   PIN_DIRECTION direction)
    : CUnknown(objectName, nullptr), m_pLock(lock), m_pFilter(filter), m_dir(direction) {
  if (!pinName) return;
  m_pName = DuplicateName(pinName);
  if (!m_pName) ReportFailure(result, E_OUTOFMEMORY);
}

CBasePin::~CBasePin() {
  if (m_Connected) m_Connected->Release();
  delete[] m_pName;
}

HRESULT STDMETHODCALLTYPE CBasePin::NonDelegatingQueryInterface(REFIID iid, void** object) {
  if (!object) return E_POINTER;
  *object = nullptr;
  if (iid == IID_IPin) return GetInterface(static_cast<IPin*>(this), object);
  if (iid == IID_IQualityControl) return GetInterface(static_cast<IQualityControl*>(this), object);
  return CUnknown::NonDelegatingQueryInterface(iid, object);
}

// A pin lives as long as its filter, so its references are the filter's.
ULONG STDMETHODCALLTYPE CBasePin::NonDelegatingAddRef() { return m_pFilter->AddRef(); }

ULONG STDMETHODCALLTYPE CBasePin::NonDelegatingRelease() { return m_pFilter->Release(); }

HRESULT STDMETHODCALLTYPE CBasePin::Connect(IPin* receivePin, const AM_MEDIA_TYPE* type) {
  if (!receivePin) return E_POINTER;
  CAutoLock lock(m_pLock);
  if (m_Connected) return VFW_E_ALREADY_CONNECTED;
  if (!IsStopped()) return VFW_E_NOT_STOPPED;
  return AgreeMediaType(receivePin, AsMediaType(type));
}

HRESULT CBasePin::AgreeMediaType(IPin* receivePin, const CMediaType* type) {
  if (type && !type->IsPartiallySpecified()) return AttemptConnection(receivePin, type);
  // The downstream pin's types first, then ours. A search that failed for lack of
  // memory says so instead of blaming the types.
  HRESULT failure = VFW_E_NO_ACCEPTABLE_TYPES;
  for (const bool ours : {false, true}) {
    IEnumMediaTypes* types = nullptr;
    const HRESULT listed = ours ? EnumMediaTypes(&types) : receivePin->EnumMediaTypes(&types);
    if (listed == E_OUTOFMEMORY) failure = E_OUTOFMEMORY;
    if (FAILED(listed) || !types) continue;
    const HRESULT tried = TryMediaTypes(receivePin, type, types);
    types->Release();
    if (SUCCEEDED(tried)) return S_OK;
    if (tried == E_OUTOFMEMORY) failure = E_OUTOFMEMORY;
  }
  return failure;
}

HRESULT CBasePin::TryMediaTypes(IPin* receivePin, const CMediaType* partial, IEnumMediaTypes* types) {
  if (FAILED(types->Reset())) return VFW_E_NO_ACCEPTABLE_TYPES;
  HRESULT failure = VFW_E_NO_ACCEPTABLE_TYPES;  // E_OUTOFMEMORY once a step ran out of memory
  for (;;) {
    AM_MEDIA_TYPE* candidate = nullptr;
    ULONG fetched = 0;
    const HRESULT listed = types->Next(1, &candidate, &fetched);
    if (listed != S_OK || fetched != 1 || !candidate) {
      DeleteMediaType(candidate);
      return listed == E_OUTOFMEMORY ? E_OUTOFMEMORY : failure;
    }
    const bool matches = !partial || AsMediaType(candidate)->MatchesPartial(partial);
    const HRESULT attempted = matches ? AttemptConnection(receivePin, AsMediaType(candidate)) : E_FAIL;
    DeleteMediaType(candidate);
    if (SUCCEEDED(attempted)) return S_OK;
    if (attempted == E_OUTOFMEMORY) failure = E_OUTOFMEMORY;
  }
}

HRESULT CBasePin::AttemptConnection(IPin* receivePin, const CMediaType* type) {
  HRESULT result = CheckConnect(receivePin);
  if (FAILED(result)) {
    BreakConnect();
    return result;
  }
  const HRESULT checked = CheckMediaType(type);
  if (checked != S_OK) {
    BreakConnect();
    return TypeRefusal(checked);
  }
  m_Connected = receivePin;
  m_Connected->AddRef();
  // A type we cannot store is refused like one we do not accept: the peer never
  // hears of it, so no connection carries a type our frames do not match.
  result = SetMediaType(type);
  if (SUCCEEDED(result)) {
    result = receivePin->ReceiveConnection(this, type);
    if (SUCCEEDED(result)) {
      result = CompleteConnect(receivePin);
      if (SUCCEEDED(result)) return S_OK;
      receivePin->Disconnect();
    }
  }
  ReleaseConnection();
  return result;
}

void CBasePin::ReleaseConnection() {
  BreakConnect();
  SafeRelease(m_Connected);
}

HRESULT STDMETHODCALLTYPE CBasePin::ReceiveConnection(IPin* connector, const AM_MEDIA_TYPE* type) {
  if (!connector || !type) return E_POINTER;
  CAutoLock lock(m_pLock);
  if (m_Connected) return VFW_E_ALREADY_CONNECTED;
  if (!IsStopped()) return VFW_E_NOT_STOPPED;
  HRESULT result = CheckConnect(connector);  // refuses a peer of our own direction
  if (FAILED(result)) {
    BreakConnect();
    return result;
  }
  const HRESULT checked = CheckMediaType(AsMediaType(type));
  if (checked != S_OK) {
    BreakConnect();
    return TypeRefusal(checked);
  }
  m_Connected = connector;
  m_Connected->AddRef();
  result = SetMediaType(AsMediaType(type));
  if (SUCCEEDED(result)) {
    result = CompleteConnect(connector);
    if (SUCCEEDED(result)) return S_OK;
  }
  ReleaseConnection();
  return result;
}

HRESULT STDMETHODCALLTYPE CBasePin::Disconnect() {
  CAutoLock lock(m_pLock);
  if (!IsStopped()) return VFW_E_NOT_STOPPED;
  if (!m_Connected) return S_FALSE;
  ReleaseConnection();
  return S_OK;
}

HRESULT STDMETHODCALLTYPE CBasePin::ConnectedTo(IPin** pin) {
  if (!pin) return E_POINTER;
  CAutoLock lock(m_pLock);
  *pin = m_Connected;
  if (!m_Connected) return VFW_E_NOT_CONNECTED;
  m_Connected->AddRef();
  return S_OK;
}

HRESULT STDMETHODCALLTYPE CBasePin::ConnectionMediaType(AM_MEDIA_TYPE* type) {
  if (!type) return E_POINTER;
  CAutoLock lock(m_pLock);
  if (!m_Connected) {
    *type = AM_MEDIA_TYPE{};
    return VFW_E_NOT_CONNECTED;
  }
  const HRESULT copied = CopyMediaType(type, &m_mt);
  if (FAILED(copied)) {
    FreeMediaType(*type);  // the pUnk reference the copy took: the caller frees nothing after a failure
    *type = AM_MEDIA_TYPE{};
  }
  return copied;
}

HRESULT STDMETHODCALLTYPE CBasePin::QueryPinInfo(PIN_INFO* info) {
  if (!info) return E_POINTER;
  info->pFilter = m_pFilter;
  if (m_pFilter) m_pFilter->AddRef();
  CopyNameInto(info->achName, MAX_PIN_NAME, m_pName);
  info->dir = m_dir;
  return S_OK;
}

HRESULT STDMETHODCALLTYPE CBasePin::QueryDirection(PIN_DIRECTION* direction) {
  if (!direction) return E_POINTER;
  *direction = m_dir;
  return S_OK;
}

HRESULT STDMETHODCALLTYPE CBasePin::QueryId(LPWSTR* id) {
  if (!id) return E_POINTER;
  *id = nullptr;
  int index = -1;
  const int count = m_pFilter->GetPinCount();
  for (int n = 0; n < count && index < 0; ++n) {
    if (m_pFilter->GetPin(n) == this) index = n;
  }
  if (index < 0) return VFW_E_NOT_FOUND;
  // The 1-based index in decimal, which FindPin reads back.
  WCHAR digits[16];
  int length = 0;
  for (unsigned value = static_cast<unsigned>(index) + 1; value; value /= 10) {
    digits[length++] = static_cast<WCHAR>(L'0' + value % 10);
  }
  *id = static_cast<LPWSTR>(CoTaskMemAlloc((length + 1) * sizeof(WCHAR)));
  if (!*id) return E_OUTOFMEMORY;
  for (int n = 0; n < length; ++n) (*id)[n] = digits[length - 1 - n];
  (*id)[length] = L'\0';
  return S_OK;
}

HRESULT STDMETHODCALLTYPE CBasePin::QueryAccept(const AM_MEDIA_TYPE* type) {
  if (!type) return E_POINTER;
  return CheckMediaType(AsMediaType(type)) == S_OK ? S_OK : S_FALSE;
}

HRESULT STDMETHODCALLTYPE CBasePin::EnumMediaTypes(IEnumMediaTypes** enumerator) {
  if (!enumerator) return E_POINTER;
  *enumerator = nullptr;
  auto* created = new (std::nothrow) CEnumMediaTypes(this, nullptr);
  if (!created) return E_OUTOFMEMORY;
  return GetInterface(static_cast<IEnumMediaTypes*>(created), reinterpret_cast<void**>(enumerator));
}

HRESULT STDMETHODCALLTYPE CBasePin::QueryInternalConnections(IPin**, ULONG*) { return E_NOTIMPL; }

HRESULT STDMETHODCALLTYPE CBasePin::EndOfStream() { return S_OK; }

HRESULT STDMETHODCALLTYPE CBasePin::NewSegment(REFERENCE_TIME, REFERENCE_TIME, double) { return S_OK; }

HRESULT STDMETHODCALLTYPE CBasePin::Notify(IBaseFilter*, Quality quality) {
  IQualityControl* sink = m_pQSink;  // read once: the streaming thread may call us
  if (!sink) return E_NOTIMPL;
  return sink->Notify(m_pFilter, quality);
}

HRESULT STDMETHODCALLTYPE CBasePin::SetSink(IQualityControl* sink) {
  CAutoLock lock(m_pLock);
  m_pQSink = sink;
  return S_OK;
}

HRESULT CBasePin::GetMediaType(int, CMediaType*) { return E_UNEXPECTED; }

HRESULT CBasePin::SetMediaType(const CMediaType* type) { return m_mt.Set(*type); }

HRESULT CBasePin::CheckConnect(IPin* pin) {
  PIN_DIRECTION direction;
  const HRESULT queried = pin->QueryDirection(&direction);
  if (FAILED(queried)) return queried;
  return direction == m_dir ? VFW_E_INVALID_DIRECTION : S_OK;
}

HRESULT CBasePin::BreakConnect() { return S_OK; }

HRESULT CBasePin::CompleteConnect(IPin*) { return S_OK; }

HRESULT CBasePin::Active() { return S_OK; }

HRESULT CBasePin::Inactive() { return S_OK; }

HRESULT CBasePin::Run(REFERENCE_TIME) { return S_OK; }

BOOL CBasePin::IsStopped() const { return m_pFilter->IsStopped(); }

CBaseOutputPin::CBaseOutputPin(LPCTSTR objectName, CBaseFilter* filter, CCritSec* lock, HRESULT* result,
                               LPCWSTR pinName)
    : CBasePin(objectName, filter, lock, result, pinName, PINDIR_OUTPUT) {}

CBaseOutputPin::~CBaseOutputPin() {
  SafeRelease(m_pAllocator);
  SafeRelease(m_pInputPin);
}

HRESULT CBaseOutputPin::CheckConnect(IPin* pin) {
  const HRESULT direction = CBasePin::CheckConnect(pin);
  if (FAILED(direction)) return direction;
  SafeRelease(m_pInputPin);
  return pin->QueryInterface(IID_IMemInputPin, reinterpret_cast<void**>(&m_pInputPin));
}

HRESULT CBaseOutputPin::BreakConnect() {
  SafeRelease(m_pAllocator);
  m_bOwnAllocator = false;
  SafeRelease(m_pInputPin);
  return S_OK;
}

// Runs at the end of both ways of connecting: our own Connect, and a
// ReceiveConnection from an input pin that connects to us. Either way this pin
// is the end that delivers samples, and it cannot run without an allocator
// (Active fails with VFW_E_NO_ALLOCATOR), so both settle one here, through the
// IMemInputPin that CheckConnect required of the peer.
HRESULT CBaseOutputPin::CompleteConnect(IPin*) { return DecideAllocator(m_pInputPin, &m_pAllocator); }

HRESULT CBaseOutputPin::DecideAllocator(IMemInputPin* pin, IMemAllocator** allocator) {
  *allocator = nullptr;
  ALLOCATOR_PROPERTIES request = {};
  pin->GetAllocatorRequirements(&request);  // a pin without requirements leaves it zero
  if (request.cbAlign == 0) request.cbAlign = 1;

  // The downstream pin's allocator first, as the platform's pins choose; the pin's
  // own (InitAllocator) when the peer has none or the first cannot be settled.
  HRESULT result = pin->GetAllocator(allocator);
  if (SUCCEEDED(result)) result = SettleAllocator(pin, *allocator, &request);
  if (SUCCEEDED(result)) return S_OK;
  SafeRelease(*allocator);

  m_bOwnAllocator = true;
  result = InitAllocator(allocator);
  if (SUCCEEDED(result)) result = SettleAllocator(pin, *allocator, &request);
  if (SUCCEEDED(result)) return S_OK;
  SafeRelease(*allocator);
  m_bOwnAllocator = false;
  return result;
}

HRESULT CBaseOutputPin::SettleAllocator(IMemInputPin* pin, IMemAllocator* allocator,
                                        ALLOCATOR_PROPERTIES* request) {
  const HRESULT sized = DecideBufferSize(allocator, request);
  if (FAILED(sized)) return sized;
  return pin->NotifyAllocator(allocator, FALSE);
}

namespace {

// Our memory allocator, counted among the module's live objects: its samples may
// outlive the filter, and the module must stay loaded until the last is back.
class CountedMemoryAllocator final : public CMemoryAllocator, public CBaseObject {
 public:
  CountedMemoryAllocator() : CBaseObject(L"Memory allocator") {}
};

}  // namespace

HRESULT CBaseOutputPin::InitAllocator(IMemAllocator** allocator) {
  *allocator = new (std::nothrow) CountedMemoryAllocator();
  return *allocator ? S_OK : E_OUTOFMEMORY;
}

HRESULT CBaseOutputPin::Active() {
  if (!m_pAllocator) return VFW_E_NO_ALLOCATOR;
  return m_pAllocator->Commit();
}

HRESULT CBaseOutputPin::Inactive() {
  if (!m_pAllocator) return VFW_E_NO_ALLOCATOR;
  return m_pAllocator->Decommit();
}

HRESULT CBaseOutputPin::GetDeliveryBuffer(IMediaSample** sample, REFERENCE_TIME* start, REFERENCE_TIME* stop,
                                          DWORD flags) {
  if (!m_pAllocator) return E_NOINTERFACE;
  return m_pAllocator->GetBuffer(sample, start, stop, flags);
}

namespace {

// Calls a peer through a reference of the call's own: a callback downstream may stop
// the graph and let our connection go, the peer's last reference with it, while the
// call is still inside the peer.
template <typename Peer, typename Call>
HRESULT CallHeld(Peer* peer, Call call) {
  if (!peer) return VFW_E_NOT_CONNECTED;
  peer->AddRef();
  const HRESULT result = call(peer);
  peer->Release();
  return result;
}

}  // namespace

HRESULT CBaseOutputPin::Deliver(IMediaSample* sample) {
  return CallHeld(m_pInputPin, [sample](IMemInputPin* input) { return input->Receive(sample); });
}

HRESULT CBaseOutputPin::DeliverEndOfStream() {
  return CallHeld(m_Connected, [](IPin* peer) { return peer->EndOfStream(); });
}

HRESULT CBaseOutputPin::DeliverBeginFlush() {
  return CallHeld(m_Connected, [](IPin* peer) { return peer->BeginFlush(); });
}

HRESULT CBaseOutputPin::DeliverEndFlush() {
  return CallHeld(m_Connected, [](IPin* peer) { return peer->EndFlush(); });
}

HRESULT CBaseOutputPin::DeliverNewSegment(REFERENCE_TIME start, REFERENCE_TIME stop, double rate) {
  return CallHeld(m_Connected, [=](IPin* peer) { return peer->NewSegment(start, stop, rate); });
}

HRESULT STDMETHODCALLTYPE CBaseOutputPin::EndOfStream() { return E_UNEXPECTED; }

HRESULT STDMETHODCALLTYPE CBaseOutputPin::BeginFlush() { return E_UNEXPECTED; }

HRESULT STDMETHODCALLTYPE CBaseOutputPin::EndFlush() { return E_UNEXPECTED; }
