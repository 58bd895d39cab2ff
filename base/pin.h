// CBasePin and CBaseOutputPin: the connection handshake, media-type queries, the
// quality-control link, and for an output pin the allocator and delivery downstream.
// A pin's reference count is its filter's: a pin lives exactly as long as the filter.
#pragma once

#include <strmif.h>
#include <windows.h>

#include "critsec.h"
#include "media_type.h"
#include "unknown.h"

class CBaseFilter;

class CBasePin : public CUnknown, public IPin, public IQualityControl {
 public:
  // lock: the pin lock, held by connection and format operations (for a source
  // stream, the filter's state lock). pinName is copied.
  CBasePin(LPCTSTR objectName, CBaseFilter* filter, CCritSec* lock, HRESULT* result, LPCWSTR pinName,
           PIN_DIRECTION direction);
  ~CBasePin() override;

  DECLARE_IUNKNOWN
  HRESULT STDMETHODCALLTYPE NonDelegatingQueryInterface(REFIID iid, void** object) override;
  ULONG STDMETHODCALLTYPE NonDelegatingAddRef() override;
  ULONG STDMETHODCALLTYPE NonDelegatingRelease() override;

  // IPin
  HRESULT STDMETHODCALLTYPE Connect(IPin* receivePin, const AM_MEDIA_TYPE* type) override;
  HRESULT STDMETHODCALLTYPE ReceiveConnection(IPin* connector, const AM_MEDIA_TYPE* type) override;
  HRESULT STDMETHODCALLTYPE Disconnect() override;
  HRESULT STDMETHODCALLTYPE ConnectedTo(IPin** pin) override;
  HRESULT STDMETHODCALLTYPE ConnectionMediaType(AM_MEDIA_TYPE* type) override;
  HRESULT STDMETHODCALLTYPE QueryPinInfo(PIN_INFO* info) override;
  HRESULT STDMETHODCALLTYPE QueryDirection(PIN_DIRECTION* direction) override;
  HRESULT STDMETHODCALLTYPE QueryId(LPWSTR* id) override;
  HRESULT STDMETHODCALLTYPE QueryAccept(const AM_MEDIA_TYPE* type) override;
  HRESULT STDMETHODCALLTYPE EnumMediaTypes(IEnumMediaTypes** enumerator) override;
  HRESULT STDMETHODCALLTYPE QueryInternalConnections(IPin** pins, ULONG* count) override;
  HRESULT STDMETHODCALLTYPE EndOfStream() override;
  HRESULT STDMETHODCALLTYPE BeginFlush() override = 0;
  HRESULT STDMETHODCALLTYPE EndFlush() override = 0;
  // Accepted and ignored: nothing in this layer reads a segment.
  HRESULT STDMETHODCALLTYPE NewSegment(REFERENCE_TIME start, REFERENCE_TIME stop, double rate) override;

  // IQualityControl: reports go to the sink set through SetSink, if any.
  HRESULT STDMETHODCALLTYPE Notify(IBaseFilter* sender, Quality quality) override;
  HRESULT STDMETHODCALLTYPE SetSink(IQualityControl* sink) override;

  // Media types: CheckMediaType decides; GetMediaType lists (S_OK per position,
  // VFW_S_NO_MORE_ITEMS past the end); SetMediaType stores the agreed type in m_mt.
  virtual HRESULT CheckMediaType(const CMediaType* type) = 0;
  virtual HRESULT GetMediaType(int position, CMediaType* type);
  virtual HRESULT SetMediaType(const CMediaType* type);

  // Connection hooks: CheckConnect vets the peer, CompleteConnect finishes a
  // connection, BreakConnect undoes what either acquired.
  virtual HRESULT CheckConnect(IPin* pin);
  virtual HRESULT BreakConnect();
  virtual HRESULT CompleteConnect(IPin* receivePin);

  // State changes from the filter: Active on leaving stopped, Inactive on stopping,
  // Run on entering running with the filter's start time.
  virtual HRESULT Active();
  virtual HRESULT Inactive();
  virtual HRESULT Run(REFERENCE_TIME start);

  BOOL IsConnected() const { return m_Connected != nullptr; }
  BOOL IsStopped() const;
  const CMediaType& CurrentMediaType() const { return m_mt; }

 protected:
  // One candidate through the handshake; on failure everything is undone.
  virtual HRESULT AttemptConnection(IPin* receivePin, const CMediaType* type);
  // Every candidate the enumerator yields that matches the partial type, in order.
  HRESULT TryMediaTypes(IPin* receivePin, const CMediaType* partial, IEnumMediaTypes* types);
  HRESULT AgreeMediaType(IPin* receivePin, const CMediaType* type);
  void ReleaseConnection();

  CCritSec* m_pLock;
  CBaseFilter* m_pFilter;
  WCHAR* m_pName = nullptr;
  IPin* m_Connected = nullptr;
  PIN_DIRECTION m_dir;
  CMediaType m_mt;
  IQualityControl* m_pQSink = nullptr;  // not counted: the sink outlives the connection
};

class CBaseOutputPin : public CBasePin {
 public:
  CBaseOutputPin(LPCTSTR objectName, CBaseFilter* filter, CCritSec* lock, HRESULT* result, LPCWSTR pinName);
  ~CBaseOutputPin() override;

  // Downstream must be an input pin with IMemInputPin.
  HRESULT CheckConnect(IPin* pin) override;
  HRESULT BreakConnect() override;
  // Settles the allocator.
  HRESULT CompleteConnect(IPin* receivePin) override;

  // The downstream pin's allocator first, else our own (InitAllocator); each is sized
  // by DecideBufferSize and announced with NotifyAllocator.
  virtual HRESULT DecideAllocator(IMemInputPin* pin, IMemAllocator** allocator);
  virtual HRESULT DecideBufferSize(IMemAllocator* allocator, ALLOCATOR_PROPERTIES* request) = 0;
  virtual HRESULT InitAllocator(IMemAllocator** allocator);
  // Whether the connection runs on the allocator InitAllocator made rather than the
  // downstream pin's.
  bool UsesOwnAllocator() const { return m_bOwnAllocator; }

  // Commit on leaving stopped, decommit on stopping: decommitting also wakes a
  // thread that waits for a buffer.
  HRESULT Active() override;
  HRESULT Inactive() override;

  // Streaming; these take no lock, so the worker never waits for the pin lock. Each
  // call downstream holds a reference on the peer of its own while it lasts.
  virtual HRESULT GetDeliveryBuffer(IMediaSample** sample, REFERENCE_TIME* start, REFERENCE_TIME* stop,
                                    DWORD flags);
  virtual HRESULT Deliver(IMediaSample* sample);
  virtual HRESULT DeliverEndOfStream();
  // Passed on to the connected input pin (VFW_E_NOT_CONNECTED without one): a seek
  // flushes downstream and announces the segment that follows.
  virtual HRESULT DeliverBeginFlush();
  virtual HRESULT DeliverEndFlush();
  virtual HRESULT DeliverNewSegment(REFERENCE_TIME start, REFERENCE_TIME stop, double rate);

  // Upstream-only calls: an output pin receives none of these.
  HRESULT STDMETHODCALLTYPE EndOfStream() override;
  HRESULT STDMETHODCALLTYPE BeginFlush() override;
  HRESULT STDMETHODCALLTYPE EndFlush() override;

 protected:
  // DecideBufferSize, then NotifyAllocator (writable buffers).
  HRESULT SettleAllocator(IMemInputPin* pin, IMemAllocator* allocator, ALLOCATOR_PROPERTIES* request);

  IMemAllocator* m_pAllocator = nullptr;
  IMemInputPin* m_pInputPin = nullptr;
  bool m_bOwnAllocator = false;
};
