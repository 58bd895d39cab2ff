// The test-only source inside Wine's filter graph: connected to the Sample Grabber
// and the Null Renderer, run with and without a clock, it delivers exactly what it
// filled and the graph completes; a fill error aborts; and many state changes in
// varied orders never deadlock nor leak an object.
#include <dshow.h>
#include <initguid.h>  // the Sample Grabber's interface identifiers
#include <qedit.h>
#include <windows.h>

#include <cstring>
#include <ostream>
#include <string>
#include <vector>

#include "com_test.h"
#include "grabber_graph.h"
#include "test_source.h"
#include "watchdog.h"

namespace molvane::testing {
namespace {

constexpr int kFrames = 12;
constexpr int kStateCycles = 200;
constexpr DWORD kCyclesLimitMs = 240000;

enum class Clock { System, None };

struct GraphCase {
  Connection connection;
  Clock clock;
};

std::string Describe(const GraphCase& how) {
  return std::string(how.connection == Connection::Direct ? "ConnectDirect" : "Connect") +
         (how.clock == Clock::System ? "SystemClock" : "NoClock");
}

void PrintTo(const GraphCase& how, std::ostream* out) { *out << Describe(how); }

// The sequence number the test source writes at the start of every sample.
LONG Sequence(const GrabbedSample& sample) {
  LONG sequence = -1;
  if (sample.bytes.size() >= sizeof sequence) std::memcpy(&sequence, sample.bytes.data(), sizeof sequence);
  return sequence;
}

// The test source -> Sample Grabber -> Null Renderer in one of Wine's graphs.
class SourceGraph : public GrabberGraph {
 public:
  void Build(const TestStreamSettings& settings, const GraphCase& how) {
    ASSERT_EQ(TestSource::Create(settings, &source), S_OK);
    ASSERT_EQ(GrabberGraph::Build(source, how.connection), S_OK) << FailedStep();
    ASSERT_EQ(SetClock(how.clock), S_OK);
  }
  HRESULT SetClock(Clock clock) {
    return GrabberGraph::SetClock(clock == Clock::System ? SharedSystemClock() : nullptr);
  }

  TestSource* source = nullptr;  // held by the graph
};

class SourceGraphTest : public ComTest, public ::testing::WithParamInterface<GraphCase> {
 protected:
  void SetUp() override {
    ComTest::SetUp();
    ASSERT_NE(SharedSystemClock(), nullptr);
    objectsAtStart_ = CBaseObject::ObjectsActive();
  }
  void TearDown() override {
    graph_.Release();
    EXPECT_EQ(CBaseObject::ObjectsActive(), objectsAtStart_) << "every object is gone once released";
  }

  SourceGraph graph_;

 private:
  LONG objectsAtStart_ = 0;
};

TEST_P(SourceGraphTest, DeliversExactlyTheFilledSamplesAndCompletes) {
  graph_.Build({.frames = kFrames}, GetParam());
  Watchdog watchdog(kEventWaitMs * 2, "a run to completion");
  // Two runs: the second one, after a stop, must complete as well.
  for (int run = 0; run < 2; ++run) {
    SCOPED_TRACE(::testing::Message() << "run " << run);
    ASSERT_TRUE(SUCCEEDED(graph_.control->Run()));  // S_FALSE while the renderer still waits
    EXPECT_EQ(WaitForGraphEvent(graph_.events.Get(), {EC_COMPLETE}, kEventWaitMs), EC_COMPLETE);
    ASSERT_EQ(graph_.control->Stop(), S_OK);

    const std::vector<FilledSample> filled = graph_.source->Stream()->Filled();
    const std::vector<GrabbedSample> seen = graph_.recorder.Samples();
    ASSERT_EQ(filled.size(), static_cast<size_t>(kFrames));
    ASSERT_EQ(seen.size(), static_cast<size_t>(kFrames * (run + 1)));
    for (int n = 0; n < kFrames; ++n) {
      const GrabbedSample& delivered = seen[run * kFrames + n];
      EXPECT_EQ(Sequence(delivered), filled[n].sequence) << n;
      EXPECT_EQ(delivered.start, n * kTestFrameDuration) << n;
      EXPECT_EQ(delivered.start, filled[n].start) << n;
      EXPECT_EQ(delivered.end, filled[n].stop) << n;
    }
  }
}

TEST_P(SourceGraphTest, AFillErrorAbortsTheGraph) {
  graph_.Build({.frames = 3, .endResult = E_UNEXPECTED}, GetParam());
  Watchdog watchdog(kEventWaitMs * 2, "a run ending in an error");
  ASSERT_TRUE(SUCCEEDED(graph_.control->Run()));
  LONG_PTR error = 0;
  ASSERT_EQ(WaitForGraphEvent(graph_.events.Get(), {EC_ERRORABORT}, kEventWaitMs, &error), EC_ERRORABORT);
  EXPECT_EQ(static_cast<HRESULT>(error), E_UNEXPECTED);
  EXPECT_EQ(graph_.recorder.Samples().size(), 3u);
  EXPECT_EQ(graph_.control->Stop(), S_OK);
}

INSTANTIATE_TEST_SUITE_P(ConnectionsAndClocks, SourceGraphTest,
                         ::testing::Values(GraphCase{Connection::GraphBuilder, Clock::System},
                                           GraphCase{Connection::GraphBuilder, Clock::None},
                                           GraphCase{Connection::Direct, Clock::System},
                                           GraphCase{Connection::Direct, Clock::None}),
                         [](const ::testing::TestParamInfo<GraphCase>& info) {
                           return Describe(info.param);
                         });

using SourceStateTest = SourceGraphTest;

TEST_F(SourceStateTest, ManyStateChangesInVariedOrdersNeverDeadlock) {
  graph_.Build({.frames = kEndlessFrames}, {Connection::Direct, Clock::System});
  Watchdog watchdog(kCyclesLimitMs, "the pause/run/stop cycles");
  IMediaControl* control = graph_.control.Get();
  for (int cycle = 0; cycle < kStateCycles; ++cycle) {
    SCOPED_TRACE(::testing::Message() << "cycle " << cycle);
    // Half the cycles without a clock: the worker then never waits for the renderer.
    if (cycle == kStateCycles / 2) {
      ASSERT_EQ(graph_.SetClock(Clock::None), S_OK);
    }
    switch (cycle % 4) {
      case 0:  // stop from running
        EXPECT_TRUE(SUCCEEDED(control->Pause()));
        EXPECT_TRUE(SUCCEEDED(control->Run()));
        break;
      case 1:  // stop from paused
        EXPECT_TRUE(SUCCEEDED(control->Pause()));
        break;
      case 2:  // run from stopped
        EXPECT_TRUE(SUCCEEDED(control->Run()));
        break;
      case 3:  // back to paused from running, then stop
        EXPECT_TRUE(SUCCEEDED(control->Run()));
        Sleep(1);
        EXPECT_TRUE(SUCCEEDED(control->Pause()));
        break;
    }
    if (cycle % 8 >= 4) Sleep(2);  // let some cycles produce before the stop
    ASSERT_EQ(control->Stop(), S_OK);
  }
  TestStream* stream = graph_.source->Stream();
  EXPECT_EQ(stream->ThreadCreates(), kStateCycles) << "one worker per pause from stopped";
  EXPECT_EQ(stream->ThreadDestroys(), kStateCycles);
  EXPECT_GT(graph_.recorder.Samples().size(), 0u);
}

TEST_F(SourceStateTest, SinkRefusingEveryTypeLeavesBothPinsUnconnected) {
  ComPtr<IGraphBuilder> graph;
  ASSERT_EQ(CreateInstance(CLSID_FilterGraph, IID_IGraphBuilder, graph), S_OK);
  TestSource* source = nullptr;
  ASSERT_EQ(TestSource::Create({}, &source), S_OK);
  ASSERT_EQ(graph->AddFilter(source, L"Test source"), S_OK);
  FILTER_INFO info;
  ASSERT_EQ(source->QueryFilterInfo(&info), S_OK);
  EXPECT_STREQ(info.achName, L"Test source");
  EXPECT_NE(info.pGraph, nullptr) << "the graph it joined";
  if (info.pGraph) info.pGraph->Release();
  // The grabber refuses every type but audio.
  ComPtr<IBaseFilter> grabberFilter;
  ASSERT_EQ(CreateInstance(kClsidSampleGrabber, IID_IBaseFilter, grabberFilter), S_OK);
  ASSERT_EQ(graph->AddFilter(grabberFilter.Get(), L"Grabber"), S_OK);
  ComPtr<ISampleGrabber> grabber;
  ASSERT_EQ(grabberFilter->QueryInterface(IID_ISampleGrabber, &grabber), S_OK);
  CMediaType audio(&MEDIATYPE_Audio);
  audio.SetFormatType(&FORMAT_WaveFormatEx);
  ASSERT_EQ(grabber->SetMediaType(&audio), S_OK);
  ComPtr<IPin> grabberIn;
  ASSERT_TRUE((grabberIn = FindPin(grabberFilter.Get(), PINDIR_INPUT)));

  EXPECT_TRUE(FAILED(graph->ConnectDirect(source->OutputPin(), grabberIn.Get(), nullptr)));
  EXPECT_TRUE(FAILED(graph->Connect(source->OutputPin(), grabberIn.Get())));
  for (IPin* pin : {source->OutputPin(), grabberIn.Get()}) {
    ComPtr<IPin> peer;
    EXPECT_EQ(pin->ConnectedTo(&peer), VFW_E_NOT_CONNECTED);
  }
}

}  // namespace
}  // namespace molvane::testing
