// The output pin of the tool's own push sources, in plain COM: it offers one media type,
// connects to a peer's IMemInputPin with the filter's own memory allocator (or the
// peer's, when the peer refuses that one) sized as its source asks, and answers the
// pin's queries. Its references count
// on its filter. The source keeps its delivery: it takes the peer and the allocator from
// here, and commits and decommits the allocator on its state changes.
#pragma once

#include <dshow.h>
#include <windows.h>
#include <wrl/client.h>

#include <vector>

namespace molvane::render {

// The downstream side of the connection, held for one call.
struct PushConnection {
  Microsoft::WRL::ComPtr<IPin> peer;
  Microsoft::WRL::ComPtr<IMemInputPin> input;
  Microsoft::WRL::ComPtr<IMemAllocator> allocator;
};

class PushOutputPin final : public IPin {
 public:
  // The pin of filter with id and name name (not copied), offering a copy of type (its
  // pUnk is not kept), asking the allocator for buffers of at least bufferBytes each.
  PushOutputPin(IBaseFilter* filter, const wchar_t* name, const AM_MEDIA_TYPE& type, long buffers,
                long bufferBytes);
  ~PushOutputPin();

  // What a delivery needs, under the connection's lock; false when not connected.
  bool Peers(PushConnection* connection);
  // Whether the connection runs on our own allocator rather than the peer's.
  bool UsesOwnAllocator() const { return ownAllocator_; }
  // Without the lock, for a source that delivers only while the graph runs (and so
  // cannot be disconnected); null when not connected.
  IPin* Peer() const { return peer_; }
  IMemInputPin* PeerInput() const { return peerInput_; }
  IMemAllocator* Allocator() const { return allocator_; }

  // IUnknown
  STDMETHODIMP QueryInterface(REFIID iid, void** object) override;
  STDMETHODIMP_(ULONG) AddRef() override;
  STDMETHODIMP_(ULONG) Release() override;
  // IPin
  STDMETHODIMP Connect(IPin* receiver, const AM_MEDIA_TYPE* wanted) override;
  STDMETHODIMP ReceiveConnection(IPin*, const AM_MEDIA_TYPE*) override { return E_UNEXPECTED; }
  STDMETHODIMP Disconnect() override;
  STDMETHODIMP ConnectedTo(IPin** pin) override;
  STDMETHODIMP ConnectionMediaType(AM_MEDIA_TYPE* type) override;
  STDMETHODIMP QueryPinInfo(PIN_INFO* info) override;
  STDMETHODIMP QueryDirection(PIN_DIRECTION* direction) override;
  STDMETHODIMP QueryId(LPWSTR* id) override;
  STDMETHODIMP QueryAccept(const AM_MEDIA_TYPE* type) override;
  STDMETHODIMP EnumMediaTypes(IEnumMediaTypes** types) override;
  STDMETHODIMP QueryInternalConnections(IPin**, ULONG*) override { return E_NOTIMPL; }
  STDMETHODIMP EndOfStream() override { return E_UNEXPECTED; }
  STDMETHODIMP BeginFlush() override { return E_UNEXPECTED; }
  STDMETHODIMP EndFlush() override { return E_UNEXPECTED; }
  STDMETHODIMP NewSegment(REFERENCE_TIME, REFERENCE_TIME, double) override { return S_OK; }

 private:
  // Sizes allocator as the source asks and announces it to input.
  HRESULT OfferAllocator(IMemInputPin* input, IMemAllocator* allocator);

  IBaseFilter* filter_;  // not held: the filter owns the pin
  const wchar_t* name_;
  const long buffers_;
  const long bufferBytes_;
  std::vector<BYTE> format_;
  AM_MEDIA_TYPE type_;     // its format block is format_
  CRITICAL_SECTION lock_;  // the connection
  IPin* peer_ = nullptr;
  IMemInputPin* peerInput_ = nullptr;
  IMemAllocator* allocator_ = nullptr;
  bool ownAllocator_ = false;
};

}  // namespace molvane::render
