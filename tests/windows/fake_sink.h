// A small input-pin filter of the tests' own, for the cases a real renderer cannot
// produce: it can refuse every media type, records the types its ReceiveConnection
// was offered, states its allocator requirements, and can keep the samples it gets
// (so the sender's single buffer stays taken).
#pragma once

#include <dshow.h>
#include <windows.h>

#include <vector>

#include "streams.h"

namespace molvane::testing {

struct FakeSinkSettings {
  bool acceptTypes = true;
  bool holdSamples = false;
  bool keepAcrossFlush = false;  // held samples survive a flush, as a paused renderer's may
  ALLOCATOR_PROPERTIES requirements = {3, 0, 0, 0};  // cbAlign 0: the sender must raise it to 1
  // Non-zero: ReceiveConnection takes only video of this width, while QueryAccept
  // still takes every type, as a peer whose allocator cannot hold a larger frame.
  LONG onlyWidth = 0;
  // Offers an allocator of Wine's and refuses every other in NotifyAllocator, as a
  // renderer that insists on its own would.
  bool insistOnOwnAllocator = false;
};

class FakeSinkFilter;

class FakeInputPin : public CBasePin, public IMemInputPin {
 public:
  FakeInputPin(FakeSinkFilter* filter, CCritSec* lock, HRESULT* result, const FakeSinkSettings& settings);
  ~FakeInputPin() override;

  DECLARE_IUNKNOWN
  HRESULT STDMETHODCALLTYPE NonDelegatingQueryInterface(REFIID iid, void** object) override;

  HRESULT STDMETHODCALLTYPE ReceiveConnection(IPin* connector, const AM_MEDIA_TYPE* type) override;
  HRESULT CheckMediaType(const CMediaType* type) override;
  HRESULT STDMETHODCALLTYPE EndOfStream() override;
  // A flush lets go of held samples (unless keepAcrossFlush) and refuses those that
  // come until it ends, as every input pin does; flushes, segments and accepted
  // samples are recorded in the order they come.
  HRESULT STDMETHODCALLTYPE BeginFlush() override;
  HRESULT STDMETHODCALLTYPE EndFlush() override;
  HRESULT STDMETHODCALLTYPE NewSegment(REFERENCE_TIME start, REFERENCE_TIME stop, double rate) override;
  HRESULT Inactive() override;

  // IMemInputPin: no allocator of its own, so the sender brings one (unless
  // insistOnOwnAllocator).
  HRESULT STDMETHODCALLTYPE GetAllocator(IMemAllocator** allocator) override;
  HRESULT STDMETHODCALLTYPE NotifyAllocator(IMemAllocator* allocator, BOOL readOnly) override;
  HRESULT STDMETHODCALLTYPE GetAllocatorRequirements(ALLOCATOR_PROPERTIES* properties) override;
  HRESULT STDMETHODCALLTYPE Receive(IMediaSample* sample) override;
  HRESULT STDMETHODCALLTYPE ReceiveMultiple(IMediaSample** samples, long count, long* processed) override;
  HRESULT STDMETHODCALLTYPE ReceiveCanBlock() override { return S_FALSE; }

  // Widths of the video types ReceiveConnection was offered, in order.
  std::vector<LONG> OfferedWidths();
  LONG SamplesReceived() const { return samplesReceived_; }
  LONG EndOfStreams() const { return endOfStreams_; }
  struct Arrival {
    enum Kind { Sample, BeginFlush, EndFlush, NewSegment, EndOfStream } kind;
    REFERENCE_TIME start, stop;  // a segment's, or a sample's media times
    double rate;
    bool discontinuity;
  };
  std::vector<Arrival> Arrivals();
  CAMEvent sampleArrived{TRUE};
  void ReleaseHeldSamples();

 private:
  const FakeSinkSettings settings_;
  IMemAllocator* ownAllocator_ = nullptr;  // made on the first GetAllocator when it insists on it
  CCritSec recordLock_;
  std::vector<LONG> offeredWidths_;
  std::vector<IMediaSample*> held_;
  std::vector<Arrival> arrivals_;
  void Record(const Arrival& arrival);
  volatile LONG samplesReceived_ = 0;
  volatile LONG endOfStreams_ = 0;
  volatile LONG flushing_ = 0;
};

class FakeSinkFilter : public CBaseFilter {
 public:
  // A new sink; no reference taken.
  static FakeSinkFilter* Create(const FakeSinkSettings& settings);
  ~FakeSinkFilter() override;

  int GetPinCount() override { return 1; }
  CBasePin* GetPin(int n) override { return n == 0 ? pin_ : nullptr; }
  FakeInputPin* Pin() const { return pin_; }

 private:
  explicit FakeSinkFilter(const FakeSinkSettings& settings, HRESULT* result);

  CCritSec lock_;
  FakeInputPin* pin_ = nullptr;
};

}  // namespace molvane::testing
