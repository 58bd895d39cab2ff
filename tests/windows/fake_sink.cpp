/*
 * Plays the receiving end of a connection, answering by fixed settings and recording what the
 * sender does. ReceiveConnection notes the offered width before it accepts or refuses, and the
 * allocator calls then settle whose buffers are used. While streaming, Receive, the flush calls,
 * NewSegment and EndOfStream append to one list in order of arrival. recordLock_ guards the lists,
 * which test and streaming threads share, while the flush flag and counters use interlocked
 * writes. Held samples go back on a flush, on Inactive, on request or at destruction.
 */
#include "fake_sink.h"

#include <new>

namespace molvane::testing {

inline constexpr CLSID kClsidFakeSink = {
    0x3E5C7A11, 0x5B2D, 0x4C11, {0x9A, 0x61, 0x2F, 0x0D, 0x41, 0x7B, 0x63, 0x88}};

FakeInputPin::FakeInputPin(FakeSinkFilter* filter, CCritSec* lock, HRESULT* result,
                           const FakeSinkSettings& settings)
    : CBasePin(TEXT("Fake input"), filter, lock, result, L"In", PINDIR_INPUT), settings_(settings) {}

FakeInputPin::~FakeInputPin() {
  // Samples go back before the pin drops its reference to the allocator they may have come from.
  ReleaseHeldSamples();
  SafeRelease(ownAllocator_);
}

HRESULT STDMETHODCALLTYPE FakeInputPin::NonDelegatingQueryInterface(REFIID iid, void** object) {
  if (!object) return E_POINTER;
  // CBasePin does not answer for IMemInputPin, and without it a sender could not deliver samples.
  if (iid == IID_IMemInputPin) return GetInterface(static_cast<IMemInputPin*>(this), object);
  return CBasePin::NonDelegatingQueryInterface(iid, object);
}

HRESULT STDMETHODCALLTYPE FakeInputPin::ReceiveConnection(IPin* connector, const AM_MEDIA_TYPE* type) {
  LONG width = 0;
  if (type && type->cbFormat >= sizeof(VIDEOINFOHEADER) && type->pbFormat) {
    // The width is noted before the check below, so refused offers are listed too: with onlyWidth
    // 320, an offer of 640 is recorded and then turned down. The lock ends with this block and is
    // not held during the base call.
    CAutoLock lock(&recordLock_);
    width = reinterpret_cast<const VIDEOINFOHEADER*>(type->pbFormat)->bmiHeader.biWidth;
    offeredWidths_.push_back(width);
  }
  if (settings_.onlyWidth != 0 && width != settings_.onlyWidth) return VFW_E_TYPE_NOT_ACCEPTED;
  return CBasePin::ReceiveConnection(connector, type);
}

HRESULT FakeInputPin::CheckMediaType(const CMediaType*) { return settings_.acceptTypes ? S_OK : E_FAIL; }

HRESULT STDMETHODCALLTYPE FakeInputPin::BeginFlush() {
  Record({Arrival::BeginFlush, 0, 0, 0, false});
  // The flag goes up before the release, so a Receive that starts afterwards cannot refill the
  // emptied list.
  InterlockedExchange(&flushing_, 1);
  if (!settings_.keepAcrossFlush) ReleaseHeldSamples();
  return S_OK;
}

HRESULT STDMETHODCALLTYPE FakeInputPin::EndFlush() {
  InterlockedExchange(&flushing_, 0);
  Record({Arrival::EndFlush, 0, 0, 0, false});
  return S_OK;
}

HRESULT STDMETHODCALLTYPE FakeInputPin::NewSegment(REFERENCE_TIME start, REFERENCE_TIME stop, double rate) {
  Record({Arrival::NewSegment, start, stop, rate, false});
  return CBasePin::NewSegment(start, stop, rate);
}

void FakeInputPin::Record(const Arrival& arrival) {
  CAutoLock lock(&recordLock_);
  arrivals_.push_back(arrival);
}

std::vector<FakeInputPin::Arrival> FakeInputPin::Arrivals() {
  CAutoLock lock(&recordLock_);
  return arrivals_;
}

HRESULT STDMETHODCALLTYPE FakeInputPin::EndOfStream() {
  Record({Arrival::EndOfStream, 0, 0, 0, false});
  InterlockedIncrement(&endOfStreams_);
  return S_OK;
}

HRESULT FakeInputPin::Inactive() {
  ReleaseHeldSamples();
  return S_OK;
}

HRESULT STDMETHODCALLTYPE FakeInputPin::GetAllocator(IMemAllocator** allocator) {
  if (!allocator) return E_POINTER;
  *allocator = nullptr;
  if (!settings_.insistOnOwnAllocator) return VFW_E_NO_ALLOCATOR;
  // Made once and then reused, because NotifyAllocator recognises it by its pointer.
  if (!ownAllocator_) {
    const HRESULT created = CoCreateInstance(CLSID_MemoryAllocator, nullptr, CLSCTX_INPROC_SERVER,
                                             IID_IMemAllocator, reinterpret_cast<void**>(&ownAllocator_));
    if (FAILED(created)) return created;
  }
  (*allocator = ownAllocator_)->AddRef();
  return S_OK;
}

HRESULT STDMETHODCALLTYPE FakeInputPin::NotifyAllocator(IMemAllocator* allocator, BOOL) {
  if (!allocator) return E_POINTER;
  return settings_.insistOnOwnAllocator && allocator != ownAllocator_ ? E_FAIL : S_OK;
}

HRESULT STDMETHODCALLTYPE FakeInputPin::GetAllocatorRequirements(ALLOCATOR_PROPERTIES* properties) {
  if (!properties) return E_POINTER;
  *properties = settings_.requirements;
  return S_OK;
}

HRESULT STDMETHODCALLTYPE FakeInputPin::Receive(IMediaSample* sample) {
  if (!sample) return E_POINTER;
  // Exchanging 0 for 0 changes nothing and serves as an atomic read. S_FALSE tells the sender to
  // stop; the sample is neither recorded nor counted.
  if (InterlockedCompareExchange(&flushing_, 0, 0)) return S_FALSE;
  REFERENCE_TIME mediaStart = 0, mediaEnd = 0;
  sample->GetMediaTime(&mediaStart, &mediaEnd);
  Record({Arrival::Sample, mediaStart, mediaEnd, 0, sample->IsDiscontinuity() == S_OK});
  if (settings_.holdSamples) {
    CAutoLock lock(&recordLock_);
    // The extra reference keeps the buffer from returning to its allocator, so a sender with a
    // single buffer waits for the next one.
    sample->AddRef();
    held_.push_back(sample);
  }
  InterlockedIncrement(&samplesReceived_);
  // Set last, so a woken test finds the sample already recorded and counted.
  sampleArrived.Set();
  return S_OK;
}

HRESULT STDMETHODCALLTYPE FakeInputPin::ReceiveMultiple(IMediaSample** samples, long count, long* processed) {
  long done = 0;
  // Stops at the first sample not taken: if a flush begins before the third of three, processed is
  // 2 and the result S_FALSE.
  for (; done < count && Receive(samples[done]) == S_OK; ++done) {
  }
  if (processed) *processed = done;
  return done == count ? S_OK : S_FALSE;
}

std::vector<LONG> FakeInputPin::OfferedWidths() {
  CAutoLock lock(&recordLock_);
  return offeredWidths_;
}

void FakeInputPin::ReleaseHeldSamples() {
  std::vector<IMediaSample*> held;
  {
    CAutoLock lock(&recordLock_);
    // Swapping under the lock and releasing outside it keeps allocator code from running with
    // recordLock_ held, and no sample is released twice.
    held.swap(held_);
  }
  for (IMediaSample* sample : held) sample->Release();
}

FakeSinkFilter::FakeSinkFilter(const FakeSinkSettings& settings, HRESULT* result)
    : CBaseFilter(TEXT("Fake sink"), nullptr, &lock_, kClsidFakeSink) {
  pin_ = new (std::nothrow) FakeInputPin(this, &lock_, result, settings);
  if (!pin_) ReportFailure(result, E_OUTOFMEMORY);
}

FakeSinkFilter::~FakeSinkFilter() { delete pin_; }

FakeSinkFilter* FakeSinkFilter::Create(const FakeSinkSettings& settings) {
  HRESULT result = S_OK;
  // The reference count starts at zero, so a failed sink is deleted directly and a caller must
  // AddRef the one it gets.
  auto* sink = new (std::nothrow) FakeSinkFilter(settings, &result);
  if (sink && FAILED(result)) {
    delete sink;
    return nullptr;
  }
  return sink;
}

}  // namespace molvane::testing
