// Our filter, pin and stream base classes driven directly: identity and queries,
// the connection handshake against a fake input pin, allocator negotiation, and the
// worker's start, end and stop, including the stops that could deadlock.
#include <dshow.h>
#include <windows.h>

#include <string>

#include "allocation_failure.h"
#include "com_test.h"
#include "directshow_support.h"
#include "fake_sink.h"
#include "test_source.h"
#include "watchdog.h"

namespace molvane::testing {
namespace {

// Takes the first reference on a new filter.
inline void Hold(ComPtr<IBaseFilter>& holder, IBaseFilter* filter) { holder = filter; }

// Polls a condition until it holds or the wait is over.
template <typename Condition>
bool WaitUntil(Condition condition, DWORD timeoutMs = kEventWaitMs) {
  // The unsigned difference stays right when the tick count wraps: from 0xFFFFFFF0 to 0x10 is
  // 0x20, or 32 ms. The condition is tested before the time, so one that already holds passes even
  // with a timeout of 0.
  const DWORD started = GetTickCount();
  while (!condition()) {
    if (GetTickCount() - started >= timeoutMs) return false;
    Sleep(1);
  }
  return true;
}

// Holds one source and one sink, each twice: the ComPtr owns the filter, and the raw pointer
// reaches the test hooks of its class. The raw pointers are valid only while the matching ComPtr
// is set.
class BaseLayerTest : public ComTest {
 protected:
  void SetUp() override {
    ComTest::SetUp();
    // Counted after the base SetUp, so objects made there belong to the baseline.
    objectsAtStart_ = CBaseObject::ObjectsActive();
  }
  void TearDown() override {
    // Must precede the count below, which would otherwise include the filters still held here.
    ReleaseFilters();
    // An injected failure that the test did not use up must not strike in the next one.
    molvane::ClearAllocationFailures();
    EXPECT_EQ(CBaseObject::ObjectsActive(), objectsAtStart_) << "every object is gone once released";
  }

  // ASSERT in a helper returns from the helper only: the calling test goes on, with the failure
  // recorded.
  void MakeSource(const TestStreamSettings& settings = {}) {
    TestSource* created = nullptr;
    ASSERT_EQ(TestSource::Create(settings, &created), S_OK);
    sourceObject_ = created;
    Hold(source_, created);
  }
  void MakeSink(const FakeSinkSettings& settings = {}) {
    sinkObject_ = FakeSinkFilter::Create(settings);
    ASSERT_NE(sinkObject_, nullptr);
    Hold(sink_, sinkObject_);
  }
  // Connected pins hold each other's filters, as in any graph: stop and disconnect
  // before the last release.
  void ReleaseFilters() {
    // Either filter may be missing: some tests make only a source, and some have already called
    // this themselves.
    if (sink_) sink_->Stop();
    if (source_) source_->Stop();
    // Each Disconnect clears its own side only, so both pins are told.
    if (sink_ && source_) {
      Output()->Disconnect();
      Input()->Disconnect();
    }
    sink_.Reset();
    source_.Reset();
  }
  IPin* Output() const { return sourceObject_->OutputPin(); }
  FakeInputPin* Input() const { return sinkObject_->Pin(); }
  TestStream* Stream() const { return sourceObject_->Stream(); }

  // The test types are told apart by width: type n is kTestWidth + n * kTestWidthStep wide. The
  // format block must be a VIDEOINFOHEADER.
  static LONG Width(const AM_MEDIA_TYPE& type) {
    return reinterpret_cast<const VIDEOINFOHEADER*>(type.pbFormat)->bmiHeader.biWidth;
  }
  static void ExpectUnconnected(IPin* pin) {
    ComPtr<IPin> peer;
    EXPECT_EQ(pin->ConnectedTo(&peer), VFW_E_NOT_CONNECTED);
    EXPECT_FALSE(peer);
    // Left uninitialised on purpose of the check: the failing call itself has to clear the format
    // pointer.
    AM_MEDIA_TYPE type;
    EXPECT_EQ(pin->ConnectionMediaType(&type), VFW_E_NOT_CONNECTED);
    EXPECT_EQ(type.pbFormat, nullptr);
  }

  TestSource* sourceObject_ = nullptr;
  FakeSinkFilter* sinkObject_ = nullptr;
  ComPtr<IBaseFilter> source_;
  ComPtr<IBaseFilter> sink_;

 private:
  LONG objectsAtStart_ = 0;
};

TEST_F(BaseLayerTest, FilterAnswersItsInterfacesAndQueries) {
  MakeSource();
  for (const IID* iid :
       {&IID_IUnknown, &IID_IPersist, &IID_IMediaFilter, &IID_IBaseFilter, &IID_IAMovieSetup}) {
    ComPtr<IUnknown> answer;
    EXPECT_EQ(source_->QueryInterface(*iid, &answer), S_OK);
  }
  ComPtr<IUnknown> none;
  EXPECT_EQ(source_->QueryInterface(IID_IMediaSeeking, &none), E_NOINTERFACE);
  EXPECT_FALSE(none);

  CLSID clsid = {};
  EXPECT_EQ(source_->GetClassID(&clsid), S_OK);
  EXPECT_EQ(clsid, kClsidTestSource);
  ComPtr<IAMovieSetup> setup;
  ASSERT_EQ(source_->QueryInterface(IID_IAMovieSetup, &setup), S_OK);
  EXPECT_EQ(setup->Register(), S_FALSE);
  EXPECT_EQ(setup->Unregister(), S_FALSE);
  // A non-null start value shows that the refusal clears the pointer.
  LPWSTR vendor = reinterpret_cast<LPWSTR>(1);
  EXPECT_EQ(source_->QueryVendorInfo(&vendor), E_NOTIMPL);
  EXPECT_EQ(vendor, nullptr);

  FILTER_STATE state = State_Running;
  EXPECT_EQ(source_->GetState(0, &state), S_OK);
  EXPECT_EQ(state, State_Stopped);

  // A null graph means leaving the graph, so the name passed along is not kept and the query below
  // finds it empty.
  EXPECT_EQ(source_->JoinFilterGraph(nullptr, L"ignored"), S_OK);
  FILTER_INFO info;
  ASSERT_EQ(source_->QueryFilterInfo(&info), S_OK);
  EXPECT_EQ(info.pGraph, nullptr);
  EXPECT_STREQ(info.achName, L"");
}

TEST_F(BaseLayerTest, StreamTimeNeedsAClock) {
  MakeSource();
  // A marker value, to show that the failing call does not write its output.
  REFERENCE_TIME time = 1234;
  EXPECT_EQ(sourceObject_->StreamTime(time), VFW_E_NO_CLOCK);
  EXPECT_EQ(time, 1234) << "left as it was";

  ASSERT_EQ(source_->SetSyncSource(SharedSystemClock()), S_OK);
  ComPtr<IReferenceClock> clock;
  ASSERT_EQ(source_->GetSyncSource(&clock), S_OK);
  EXPECT_EQ(clock.Get(), SharedSystemClock());
  REFERENCE_TIME now = 0;
  ASSERT_EQ(SharedSystemClock()->GetTime(&now), S_OK);
  // Start time in the future: the stream time is negative until then.
  ASSERT_EQ(source_->Run(now + 10000000), S_OK);
  EXPECT_EQ(sourceObject_->StreamTime(time), S_OK);
  // Stream time is the clock minus the start time, in units of 100 ns. With the start 10,000,000
  // units (one second) ahead, it begins near -10,000,000 and rises, so this holds if less than a
  // second has passed since the clock was read.
  EXPECT_LT(time, 0);
  // The extra 1 admits exactly -10,000,000, the value when the clock has not advanced since it was
  // read.
  EXPECT_GT(time, -10000000 - 1);
  EXPECT_EQ(source_->Stop(), S_OK);
  EXPECT_EQ(source_->SetSyncSource(nullptr), S_OK);
}

TEST_F(BaseLayerTest, FindPinReadsTheLeadingDigitsOfTheId) {
  MakeSource();
  // With a second stream the valid ids are 1 and 2, for pins 0 and 1.
  ASSERT_EQ(sourceObject_->AddStream({}), S_OK);
  struct Case {
    const wchar_t* id;
    int pin;  // -1: not found
  };
  // Leading digits decide: "1abc" and "01" both read as 1 and give pin 0. "0" lies below the first
  // id and "3" above the last; the long number does not fit 32 bits and must be refused, not
  // wrapped to an index.
  const Case cases[] = {{L"1", 0},  {L"2", 1}, {L"1abc", 0}, {L"01", 0},           {L"0", -1},
                        {L"3", -1}, {L"", -1}, {L"x1", -1},  {L"Test output", -1}, {L"99999999999999", -1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "id \"" << std::wstring(c.id).size() << " chars\" " << c.pin);
    ComPtr<IPin> pin;
    if (c.pin < 0) {
      EXPECT_EQ(source_->FindPin(c.id, &pin), VFW_E_NOT_FOUND);
      EXPECT_FALSE(pin);
    } else {
      ASSERT_EQ(source_->FindPin(c.id, &pin), S_OK);
      // Both sides are compared as IPin, since a pin object's address may differ from that of its
      // interface.
      EXPECT_EQ(pin.Get(), static_cast<IPin*>(sourceObject_->GetPin(c.pin)));
    }
  }
  EXPECT_EQ(source_->FindPin(L"1", nullptr), E_POINTER);

  // QueryId gives the 1-based index back.
  for (int n = 0; n < 2; ++n) {
    LPWSTR id = nullptr;
    ASSERT_EQ(sourceObject_->GetPin(n)->QueryId(&id), S_OK);
    EXPECT_EQ(std::wstring(id), std::to_wstring(n + 1));
    // The caller owns the string that QueryId returns.
    CoTaskMemFree(id);
  }
}

TEST_F(BaseLayerTest, EnumPinsListsEveryStreamAndNoticesChanges) {
  MakeSource();
  ComPtr<IEnumPins> pins;
  ASSERT_EQ(source_->EnumPins(&pins), S_OK);
  IPin* got[2] = {};
  ULONG fetched = 0;
  // Two are asked for and one exists: S_FALSE with a count of 1 reports the short answer.
  EXPECT_EQ(pins->Next(2, got, &fetched), S_FALSE);
  ASSERT_EQ(fetched, 1u);
  EXPECT_EQ(got[0], Output());
  // Next hands out a reference with each pin, and a raw array does not release it.
  got[0]->Release();

  ASSERT_EQ(sourceObject_->AddStream({}), S_OK);
  // The added pin makes the enumerator stale; it refuses to go on until Reset.
  EXPECT_EQ(pins->Next(1, got, nullptr), VFW_E_ENUM_OUT_OF_SYNC);
  ASSERT_EQ(pins->Reset(), S_OK);
  EXPECT_EQ(pins->Skip(1), S_OK);
  ComPtr<IEnumPins> clone;
  // A clone starts at the original's position, here past the first pin, so its next pin is the
  // second.
  ASSERT_EQ(pins->Clone(&clone), S_OK);
  ComPtr<IPin> second;
  ASSERT_EQ(clone->Next(1, &second, nullptr), S_OK);
  EXPECT_EQ(second.Get(), static_cast<IPin*>(sourceObject_->GetPin(1)));
  EXPECT_EQ(sourceObject_->StreamCount(), 2);
}

TEST_F(BaseLayerTest, AddPinWithoutMemoryReportsItAndChangesNothing) {
  MakeSource();
  molvane::FailNextAllocation(molvane::kStreamRegistrationSite);
  EXPECT_EQ(sourceObject_->AddStream({}), E_OUTOFMEMORY);
  EXPECT_EQ(sourceObject_->GetPinCount(), 1);
  EXPECT_EQ(sourceObject_->GetPin(0), static_cast<CBasePin*>(Stream()));

  // Now the failure strikes while the source is being built. No object may come back, and the
  // count in TearDown shows whether the half-built one was destroyed.
  molvane::FailNextAllocation(molvane::kStreamRegistrationSite);
  TestSource* failed = nullptr;
  EXPECT_EQ(TestSource::Create({}, &failed), E_OUTOFMEMORY);
  EXPECT_EQ(failed, nullptr);
}

TEST_F(BaseLayerTest, UnconnectedPinAnswersQueries) {
  MakeSource({.typeCount = 3});
  ExpectUnconnected(Output());
  PIN_DIRECTION direction = PINDIR_INPUT;
  EXPECT_EQ(Output()->QueryDirection(&direction), S_OK);
  EXPECT_EQ(direction, PINDIR_OUTPUT);
  PIN_INFO info;
  ASSERT_EQ(Output()->QueryPinInfo(&info), S_OK);
  EXPECT_EQ(info.pFilter, source_.Get());
  EXPECT_STREQ(info.achName, L"Test output");
  EXPECT_EQ(info.dir, PINDIR_OUTPUT);
  // QueryPinInfo adds a reference to the filter it reports.
  info.pFilter->Release();

  // An output pin receives none of the downstream calls.
  EXPECT_EQ(Output()->EndOfStream(), E_UNEXPECTED);
  EXPECT_EQ(Output()->BeginFlush(), E_UNEXPECTED);
  EXPECT_EQ(Output()->EndFlush(), E_UNEXPECTED);

  ComPtr<IEnumMediaTypes> types;
  ASSERT_EQ(Output()->EnumMediaTypes(&types), S_OK);
  AM_MEDIA_TYPE* listed[4] = {};
  ULONG fetched = 0;
  // Room for four and only three types, so the answer is S_FALSE with a count of 3.
  EXPECT_EQ(types->Next(4, listed, &fetched), S_FALSE);
  ASSERT_EQ(fetched, 3u);
  for (ULONG n = 0; n < fetched; ++n) {
    EXPECT_EQ(Width(*listed[n]), kTestWidth + static_cast<LONG>(n) * kTestWidthStep);
    EXPECT_EQ(Output()->QueryAccept(listed[n]), S_OK);
    // Each listed type is an allocation of its own, with its format block, and belongs to the
    // caller.
    DeleteMediaType(listed[n]);
  }
  EXPECT_EQ(types->Next(1, listed, nullptr), S_FALSE);
  EXPECT_EQ(types->Next(2, listed, nullptr), E_INVALIDARG) << "more than one needs a count";
  EXPECT_EQ(types->Reset(), S_OK);
  // Skipping exactly to the end is still a success; only a step beyond it gives S_FALSE.
  EXPECT_EQ(types->Skip(3), S_OK);
  EXPECT_EQ(types->Skip(1), S_FALSE);

  // The source offers types 0 to 2, so type 5 is none of its own.
  CMediaType refused;
  TestStream::BuildType(5, &refused);
  EXPECT_EQ(Output()->QueryAccept(&refused), S_FALSE);
}

TEST_F(BaseLayerTest, ConnectsToAnInputPinAndSettlesTheAllocator) {
  MakeSource();
  MakeSink();
  // Without a type from the caller, the output pin goes through its own.
  ASSERT_EQ(Output()->Connect(Input(), nullptr), S_OK);
  EXPECT_TRUE(Stream()->UsesOwnAllocator()) << "a sink without an allocator of its own takes ours";

  const ALLOCATOR_PROPERTIES request = Stream()->LastBufferRequest();
  EXPECT_EQ(request.cBuffers, 3) << "the downstream pin's requirements";
  EXPECT_EQ(request.cbAlign, 1) << "alignment 0 becomes 1";

  ComPtr<IPin> peer;
  ASSERT_EQ(Output()->ConnectedTo(&peer), S_OK);
  EXPECT_EQ(peer.Get(), static_cast<IPin*>(Input()));
  AM_MEDIA_TYPE type;
  ASSERT_EQ(Output()->ConnectionMediaType(&type), S_OK);
  CMediaType offered;
  TestStream::BuildType(0, &offered);
  // CMediaType adds no data to AM_MEDIA_TYPE, so the cast only lends its comparison. `type` is
  // still a plain struct, whose format block is freed by hand below.
  EXPECT_TRUE(offered == *static_cast<CMediaType*>(&type));
  FreeMediaType(type);

  EXPECT_EQ(Output()->Connect(Input(), nullptr), VFW_E_ALREADY_CONNECTED);
  // Our output pin refuses a connection from another output pin.
  TestSource* other = nullptr;
  ASSERT_EQ(TestSource::Create({}, &other), S_OK);
  ComPtr<IBaseFilter> otherFilter;
  Hold(otherFilter, other);
  // Both ends are taken apart, so the refusal below is due to the direction and not to an existing
  // connection.
  Input()->Disconnect();
  ASSERT_EQ(Output()->Disconnect(), S_OK);
  EXPECT_EQ(Output()->ReceiveConnection(other->OutputPin(), &offered), VFW_E_INVALID_DIRECTION);
  ExpectUnconnected(Output());
  EXPECT_EQ(Output()->Disconnect(), S_FALSE);
}

TEST_F(BaseLayerTest, FullySpecifiedTypeIsTheOnlyCandidate) {
  MakeSource({.typeCount = 2});
  MakeSink();
  CMediaType second;
  TestStream::BuildType(1, &second);
  ASSERT_EQ(Output()->Connect(Input(), &second), S_OK);
  // Exactly one offer, of type 1: type 0 comes first in the source's list but was not tried.
  EXPECT_EQ(Input()->OfferedWidths(), std::vector<LONG>{kTestWidth + kTestWidthStep});
  Input()->Disconnect();
  Output()->Disconnect();

  CMediaType foreign;
  // Type 4 is complete but not among the source's two, so the error differs from that for a
  // partial type without a match.
  TestStream::BuildType(4, &foreign);
  EXPECT_EQ(Output()->Connect(Input(), &foreign), VFW_E_TYPE_NOT_ACCEPTED);
  ExpectUnconnected(Output());

  // A partial type narrows the candidates: only our video types of that subtype.
  CMediaType partial(&MEDIATYPE_Audio);
  EXPECT_EQ(Output()->Connect(Input(), &partial), VFW_E_NO_ACCEPTABLE_TYPES);
  ExpectUnconnected(Output());
}

TEST_F(BaseLayerTest, RefusingSinkFailsConnectAndLeavesBothPinsUnconnected) {
  MakeSource({.typeCount = 2});
  MakeSink({.acceptTypes = false});
  EXPECT_EQ(Output()->Connect(Input(), nullptr), VFW_E_NO_ACCEPTABLE_TYPES);
  EXPECT_EQ(Input()->OfferedWidths().size(), 2u) << "each of our types was tried";
  ExpectUnconnected(Output());
  ExpectUnconnected(Input());
}

TEST_F(BaseLayerTest, TypeRefusedBySetMediaTypeNeverReachesTheDownstreamPin) {
  MakeSource({.typeCount = 2, .refusedBySetMediaType = 0});
  MakeSink();
  ASSERT_EQ(Output()->Connect(Input(), nullptr), S_OK);
  // Type 0 was refused on our own side, so the sink saw type 1 alone.
  EXPECT_EQ(Input()->OfferedWidths(), std::vector<LONG>{kTestWidth + kTestWidthStep});
  AM_MEDIA_TYPE type;
  ASSERT_EQ(Output()->ConnectionMediaType(&type), S_OK);
  EXPECT_EQ(Width(type), kTestWidth + kTestWidthStep);
  FreeMediaType(type);
}

TEST_F(BaseLayerTest, NoTypeSurvivingSetMediaTypeMeansNoConnection) {
  MakeSource({.typeCount = 2, .refusedBySetMediaType = kEveryType});
  MakeSink();
  EXPECT_EQ(Output()->Connect(Input(), nullptr), VFW_E_NO_ACCEPTABLE_TYPES);
  // Both types were put to our own pin, and since it refused each, the sink was offered nothing.
  EXPECT_EQ(Stream()->SetMediaTypeCalls(), 2);
  EXPECT_TRUE(Input()->OfferedWidths().empty());
  ExpectUnconnected(Output());
  ExpectUnconnected(Input());
}

// Connects source and sink directly and pauses both, as a graph would.
class StreamingTest : public BaseLayerTest {
 protected:
  // Goes around the graph manager: the pins are joined directly, so each test starts and stops the
  // filters itself.
  void Connect(const TestStreamSettings& source, const FakeSinkSettings& sink = {}) {
    MakeSource(source);
    MakeSink(sink);
    ASSERT_EQ(Output()->Connect(Input(), nullptr), S_OK);
  }
};

TEST_F(StreamingTest, EndOfStreamFollowsTheLastFrame) {
  // The stream may end with S_FALSE or with a failure; downstream must see one end of stream
  // either way.
  for (HRESULT end : {S_FALSE, E_UNEXPECTED}) {
    SCOPED_TRACE(::testing::Message() << "end result " << std::hex << end);
    Connect({.frames = 5, .endResult = end});
    // The sink goes first: pausing the source starts its worker, which may deliver at once.
    ASSERT_EQ(sink_->Pause(), S_OK);
    ASSERT_EQ(source_->Pause(), S_OK);
    // The end comes after the last sample, so the counts below are final once it has arrived.
    EXPECT_TRUE(WaitUntil([&] { return Input()->EndOfStreams() == 1; }));
    EXPECT_EQ(Input()->SamplesReceived(), 5);
    EXPECT_EQ(Stream()->Filled().size(), 5u);
    // The worker idles after the end until the stop.
    EXPECT_EQ(source_->Run(0), S_OK);
    // Gives a worker that wrongly resumed after Run the time to deliver a sixth sample.
    Sleep(20);
    EXPECT_EQ(Input()->SamplesReceived(), 5);
    EXPECT_EQ(source_->Stop(), S_OK);
    EXPECT_EQ(Stream()->ThreadDestroys(), 1);
    // The next round builds new filters into the same members, so this round's must be
    // disconnected first.
    ReleaseFilters();
  }
}

TEST_F(StreamingTest, FailedThreadCreateFailsThePause) {
  Connect({.threadCreateResult = E_ABORT});
  EXPECT_EQ(source_->Pause(), E_ABORT);
  FILTER_STATE state = State_Running;
  EXPECT_EQ(source_->GetState(0, &state), S_OK);
  EXPECT_EQ(state, State_Stopped);
  EXPECT_EQ(Stream()->ThreadCreates(), 1);
  // The destroy hook runs even though the create hook failed, so each create is paired with one.
  EXPECT_EQ(Stream()->ThreadDestroys(), 1);
  EXPECT_EQ(Input()->SamplesReceived(), 0);
  // The failure is repeated, not left half-done: a second pause fails the same way.
  EXPECT_EQ(source_->Pause(), E_ABORT);
  EXPECT_EQ(Stream()->ThreadCreates(), 2);
}

// On our allocator, and on the sink's where it insists on its own.
TEST_F(StreamingTest, StopWakesAWorkerWaitingForABuffer) {
  for (const bool sinksAllocator : {false, true}) {
    SCOPED_TRACE(sinksAllocator ? "the sink's allocator" : "our allocator");
    // The sink keeps the only buffer, so the worker's next GetBuffer waits.
    Connect({.frames = kEndlessFrames}, {.holdSamples = true, .insistOnOwnAllocator = sinksAllocator});
    EXPECT_EQ(Stream()->UsesOwnAllocator(), !sinksAllocator);
    ASSERT_EQ(sink_->Pause(), S_OK);
    ASSERT_EQ(source_->Pause(), S_OK);
    // Once the sample has arrived, the sink holds the only buffer.
    ASSERT_TRUE(Input()->sampleArrived.Wait(kEventWaitMs));
    // Lets the worker get from the delivery into its next GetBuffer, so that the stop meets it
    // waiting there.
    Sleep(20);
    {
      Watchdog watchdog(kEventWaitMs, "a stop while the worker waits for a buffer");
      EXPECT_EQ(source_->Stop(), S_OK);
    }
    // No second sample got through: the stop ended the wait without handing out a buffer for
    // delivery.
    EXPECT_EQ(Input()->SamplesReceived(), 1);
    EXPECT_EQ(Stream()->ThreadDestroys(), 1);
    ReleaseFilters();
  }
}

TEST_F(StreamingTest, WorkerRunsAndStopsWhileTheGraphThreadHoldsTheStateLock) {
  Connect({.frames = kEndlessFrames});
  ASSERT_EQ(sink_->Pause(), S_OK);
  Watchdog watchdog(kEventWaitMs, "streaming under the held state lock");
  // The lock can be re-entered by its own thread, so Pause, Run and Stop below still work. A
  // worker that needed it to start, deliver or exit would block, and the watchdog would end the
  // run.
  CAutoLock held(sourceObject_->StateLock());
  ASSERT_EQ(source_->Pause(), S_OK);
  ASSERT_EQ(source_->Run(0), S_OK);
  EXPECT_TRUE(WaitUntil([&] { return Input()->SamplesReceived() >= 50; }));
  // Stop waits for the worker to exit while this thread still holds the lock, the case most prone
  // to deadlock.
  EXPECT_EQ(source_->Stop(), S_OK);
  EXPECT_EQ(Stream()->ThreadDestroys(), 1);
}

}  // namespace
}  // namespace molvane::testing
