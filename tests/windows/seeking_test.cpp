// Seeking as players do it: through Wine's filter graph manager, whose renderers
// pass IMediaSeeking and IMediaPosition calls up to the output pin. Positions read
// back in both time formats, seeks while paused, running and after the end, the
// refused values, and runs that start at 0 whatever was sought while stopped.
#include <cstdint>
#include <limits>

#include "fake_sink.h"
#include "grabber_graph.h"
#include "stream_fixture.h"
#include "watchdog.h"

namespace molvane::testing {
namespace {

constexpr REFERENCE_TIME kSecond = 10000000;
constexpr REFERENCE_TIME kInterval = 400000;  // the default 40 ms
constexpr REFERENCE_TIME kMaximum = std::numeric_limits<REFERENCE_TIME>::max();

enum class Clock { None, System };

class Seeking : public StreamTest, public ::testing::WithParamInterface<Clock> {
 protected:
  void SetUp() override {
    StreamTest::SetUp();
    ASSERT_EQ(filter_->QueryInterface(IID_ITransitionControl, &control), S_OK);
    ASSERT_EQ(filter_->QueryInterface(IID_IBaseFilter, &source), S_OK);
    ASSERT_EQ(control->SetImages(from.data(), to.data()), S_OK);
    ASSERT_EQ(control->SetDuration(2.0), S_OK);
  }
  void TearDown() override {
    graph.Stop();
    StreamTest::TearDown();
  }
  // The graph with the clock of the test's parameter, and its seeking interfaces.
  void Build(Clock clock) {
    ASSERT_EQ(graph.Build(source.Get()), S_OK) << graph.FailedStep();
    if (clock == Clock::None)
      graph.RemoveClock();
    else
      graph.UseSharedClock();
    ASSERT_EQ(graph.graph->QueryInterface(IID_IMediaSeeking, &seeking), S_OK);
    ASSERT_EQ(graph.graph->QueryInterface(IID_IMediaPosition, &position), S_OK);
    ASSERT_EQ(FindPin(source.Get(), PINDIR_OUTPUT)->QueryInterface(IID_IMediaSeeking, &pinSeeking), S_OK);
  }
  // Waits until the grabber has seen at least `count` samples.
  bool WaitForSamples(size_t count, DWORD timeoutMs = kEventWaitMs) {
    const DWORD started = GetTickCount();
    while (graph.recorder.Count() < count) {
      if (GetTickCount() - started > timeoutMs) return false;
      Sleep(2);
    }
    return true;
  }
  HRESULT SeekTo(REFERENCE_TIME start) {
    return seeking->SetPositions(&start, AM_SEEKING_AbsolutePositioning, nullptr, AM_SEEKING_NoPositioning);
  }

  const std::vector<BYTE> from = UniformImage(200), to = UniformImage(20);
  ComPtr<ITransitionControl> control;
  ComPtr<IBaseFilter> source;
  GrabberGraph graph;
  ComPtr<IMediaSeeking> seeking, pinSeeking;
  ComPtr<IMediaPosition> position;
};

// The first sample at or after `index` that starts a new segment.
size_t FirstDiscontinuity(const std::vector<GrabbedSample>& samples, size_t index = 0) {
  while (index < samples.size() && !samples[index].discontinuity) ++index;
  return index;
}

// The frames after a seek to `start`: discontinuous first, stream times from 0, media
// times and content following on, the last one at the 2 s stop. With a clock, Wine's
// graph pauses around a seek of a running graph and runs it again at a stream time of
// about -0.2 s (it starts its clock 0.2 s after Run), which never moves the stream
// back: the first frame starts at 0 whether it is filled before that Run or after.
void ExpectRestartAt(const std::vector<GrabbedSample>& samples, size_t first, REFERENCE_TIME start) {
  ASSERT_LT(first, samples.size());
  ASSERT_EQ(samples.size() - first, static_cast<size_t>((2 * kSecond - start) / kInterval + 1));
  for (size_t i = first; i < samples.size(); ++i) {
    const REFERENCE_TIME media = start + static_cast<REFERENCE_TIME>(i - first) * kInterval;
    EXPECT_EQ(samples[i].mediaStart, media) << "sample " << i;
    EXPECT_EQ(samples[i].discontinuity, i == first) << "sample " << i;
    // The percent of (media + interval) / duration, which double rounding may put one lower.
    const int percent =
        static_cast<int>(std::min<REFERENCE_TIME>(100, (media + kInterval) * 100 / (2 * kSecond)));
    const BYTE shown = samples[i].bytes[0];
    EXPECT_TRUE(shown == DissolveByte(200, 20, percent) || shown == DissolveByte(200, 20, percent - 1))
        << "sample " << i << " shows " << int(shown);
  }
  EXPECT_EQ(samples[first].start, 0);
}

TEST_P(Seeking, TheGraphReportsDurationStopAndPositionsInBothFormats) {
  Build(GetParam());
  LONGLONG duration = 0, stop = 0, current = -1, earliest = -1, latest = 0;
  EXPECT_EQ(seeking->GetDuration(&duration), S_OK);
  EXPECT_EQ(duration, 2 * kSecond);
  EXPECT_EQ(seeking->GetStopPosition(&stop), S_OK);
  EXPECT_EQ(stop, 2 * kSecond);
  DWORD capabilities = 0;
  EXPECT_EQ(seeking->GetCapabilities(&capabilities), S_OK);
  EXPECT_EQ(capabilities, 0x3Fu);  // absolute, forwards, backwards, current, stop, duration
  REFTIME seconds = 0;
  EXPECT_EQ(position->get_Duration(&seconds), S_OK);
  EXPECT_EQ(seconds, 2.0);
  EXPECT_EQ(position->get_StopTime(&seconds), S_OK);
  EXPECT_EQ(seconds, 2.0);

  // The stop moved through the graph's IMediaPosition is read back by the pin and by
  // the filter's own position object.
  EXPECT_EQ(position->put_StopTime(1.5), S_OK);
  EXPECT_EQ(pinSeeking->GetPositions(&current, &stop), S_OK);
  EXPECT_EQ(current, 0);
  EXPECT_EQ(stop, 15000000);
  ComPtr<IMediaPosition> filterPosition;
  ASSERT_EQ(filter_->QueryInterface(IID_IMediaPosition, &filterPosition), S_OK);
  EXPECT_EQ(filterPosition->get_StopTime(&seconds), S_OK);
  EXPECT_EQ(seconds, 1.5);
  // And the other way round: a stop put on the position object reaches the graph.
  EXPECT_EQ(filterPosition->put_StopTime(2.0), S_OK);
  EXPECT_EQ(seeking->GetStopPosition(&stop), S_OK);
  EXPECT_EQ(stop, 2 * kSecond);

  // In frames (Wine's graph speaks media time only, so on the pin): 51 frames of
  // 40 ms make a 2 s run (media starts 0 to 2.0 s).
  GUID format = GUID_NULL;
  EXPECT_EQ(pinSeeking->QueryPreferredFormat(&format), S_OK);
  EXPECT_EQ(format, TIME_FORMAT_MEDIA_TIME);
  EXPECT_EQ(pinSeeking->IsFormatSupported(&TIME_FORMAT_FRAME), S_OK);
  EXPECT_EQ(pinSeeking->IsFormatSupported(&TIME_FORMAT_BYTE), S_FALSE);
  ASSERT_EQ(pinSeeking->SetTimeFormat(&TIME_FORMAT_FRAME), S_OK);
  EXPECT_EQ(pinSeeking->IsUsingTimeFormat(&TIME_FORMAT_FRAME), S_OK);
  EXPECT_EQ(pinSeeking->GetDuration(&duration), S_OK);
  EXPECT_EQ(duration, 51);
  EXPECT_EQ(pinSeeking->GetStopPosition(&stop), S_OK);
  EXPECT_EQ(stop, 51);
  EXPECT_EQ(pinSeeking->GetAvailable(&earliest, &latest), S_OK);
  EXPECT_EQ(earliest, 0);
  EXPECT_EQ(latest, 51);
  LONGLONG converted = 0;
  EXPECT_EQ(pinSeeking->ConvertTimeFormat(&converted, &TIME_FORMAT_MEDIA_TIME, 25, nullptr), S_OK);
  EXPECT_EQ(converted, 25 * kInterval);
  EXPECT_EQ(pinSeeking->ConvertTimeFormat(&converted, nullptr, 25 * kInterval + 1, &TIME_FORMAT_MEDIA_TIME),
            S_OK);
  EXPECT_EQ(converted, 25);
  // Frames 10 to 19, set in frames, are media times 0.4 s to 0.76 s.
  LONGLONG firstFrame = 10, endFrame = 20;
  EXPECT_EQ(pinSeeking->SetPositions(&firstFrame, AM_SEEKING_AbsolutePositioning | AM_SEEKING_ReturnTime,
                                     &endFrame, AM_SEEKING_AbsolutePositioning | AM_SEEKING_ReturnTime),
            S_OK);
  EXPECT_EQ(firstFrame, 10 * kInterval);  // written back in 100 ns units
  EXPECT_EQ(endFrame, 19 * kInterval);
  EXPECT_EQ(pinSeeking->GetPositions(&current, &stop), S_OK);
  EXPECT_EQ(current, 10);
  EXPECT_EQ(stop, 20);
  ASSERT_EQ(pinSeeking->SetTimeFormat(&TIME_FORMAT_MEDIA_TIME), S_OK);
  EXPECT_EQ(seeking->GetPositions(&current, &stop), S_OK);
  EXPECT_EQ(stop, 19 * kInterval);
  EXPECT_EQ(pinSeeking->GetPositions(&current, &stop), S_OK);
  EXPECT_EQ(current, 10 * kInterval);
  EXPECT_EQ(stop, 19 * kInterval);
}

TEST_P(Seeking, ASeekWhilePausedRestartsTheRunAtTheNewStart) {
  Build(GetParam());
  ASSERT_TRUE(SUCCEEDED(graph.control->Pause()));
  ASSERT_TRUE(WaitForSamples(1));  // the renderer holds the first frame
  ASSERT_EQ(SeekTo(kSecond), S_OK);
  ASSERT_TRUE(WaitForSamples(2));
  ASSERT_TRUE(SUCCEEDED(graph.control->Run()));
  ASSERT_TRUE(WaitForGraphEvent(graph.events.Get(), {EC_COMPLETE}, kEventWaitMs));
  const std::vector<GrabbedSample> samples = graph.recorder.Take();
  // Of the old run only what the paused renderer had taken (Wine's takes one more
  // frame with a clock).
  const size_t first = FirstDiscontinuity(samples);
  EXPECT_LE(first, 2u);
  for (size_t i = 0; i < first; ++i)
    EXPECT_EQ(samples[i].mediaStart, static_cast<REFERENCE_TIME>(i) * kInterval);
  ExpectRestartAt(samples, first, kSecond);
}

TEST_P(Seeking, ASeekAfterTheEndPlaysAgainAndCompletesAgain) {
  Build(GetParam());
  ASSERT_EQ(position->put_CurrentPosition(1.6), S_OK);  // stopped: the run still starts at 0
  ASSERT_EQ(graph.RunToCompletion(), EC_COMPLETE);
  EXPECT_EQ(graph.recorder.Take().size(), 51u);
  ASSERT_EQ(SeekTo(16000000), S_OK);
  ASSERT_TRUE(WaitForGraphEvent(graph.events.Get(), {EC_COMPLETE}, kEventWaitMs));
  const std::vector<GrabbedSample> samples = graph.recorder.Take();
  ExpectRestartAt(samples, 0, 16000000);
}

INSTANTIATE_TEST_SUITE_P(WithAndWithoutAClock, Seeking, ::testing::Values(Clock::None, Clock::System),
                         [](const ::testing::TestParamInfo<Clock>& info) {
                           return info.param == Clock::None ? std::string("NoClock")
                                                            : std::string("SystemClock");
                         });

using SeekingStopped = Seeking;

// Unclocked, a run is over in milliseconds: a seek into a running stream needs the clock.
TEST_F(SeekingStopped, ASeekToTheMiddleOfARunningDissolveShowsTheMiddleNext) {
  Build(Clock::System);
  ASSERT_TRUE(SUCCEEDED(graph.control->Run()));
  ASSERT_TRUE(WaitForSamples(6));
  ASSERT_EQ(SeekTo(kSecond), S_OK);
  ASSERT_TRUE(WaitForGraphEvent(graph.events.Get(), {EC_COMPLETE}, kEventWaitMs));
  const std::vector<GrabbedSample> samples = graph.recorder.Take();
  const size_t first = FirstDiscontinuity(samples);
  ASSERT_GE(first, 6u);
  EXPECT_LT(samples[first - 1].mediaStart, kSecond);  // the old run had not got that far
  ExpectRestartAt(samples, first, kSecond);
}

TEST_F(SeekingStopped, AStoppedSeekIsReadBackButEveryRunStartsAtZero) {
  Build(Clock::None);
  LONGLONG start = 12000000, stop = 15000000, current = 0, readStop = 0;
  ASSERT_EQ(
      seeking->SetPositions(&start, AM_SEEKING_AbsolutePositioning, &stop, AM_SEEKING_AbsolutePositioning),
      S_OK);
  EXPECT_EQ(pinSeeking->GetPositions(&current, &readStop), S_OK);
  EXPECT_EQ(current, 12000000);
  EXPECT_EQ(readStop, 15000000);
  ASSERT_EQ(graph.RunToCompletion(), EC_COMPLETE);
  const std::vector<GrabbedSample> samples = graph.recorder.Take();
  ASSERT_EQ(samples.size(), 51u);
  EXPECT_EQ(samples.front().mediaStart, 0);
  EXPECT_FALSE(samples.front().discontinuity);
  EXPECT_EQ(samples.back().mediaStart, 2 * kSecond);

  // The graph's own seek at Stop moves the start only: a stop put on the filter's
  // position object while stopped still reads back as put.
  graph.Stop();
  ComPtr<IMediaPosition> filterPosition;
  ASSERT_EQ(filter_->QueryInterface(IID_IMediaPosition, &filterPosition), S_OK);
  ASSERT_EQ(filterPosition->put_StopTime(1.0), S_OK);
  ASSERT_EQ(graph.RunToCompletion(), EC_COMPLETE);
  graph.Stop();
  REFTIME seconds = 0;
  EXPECT_EQ(filterPosition->get_StopTime(&seconds), S_OK);
  EXPECT_EQ(seconds, 1.0);
  EXPECT_EQ(graph.recorder.Take().back().mediaStart, 2 * kSecond);  // the run still went to the duration
}

// A replay of the same graph with a clock: its stamps start at 0 again, so the
// renderer shows the transition on schedule instead of holding the first frame for
// the length of the previous run. Wine's graph seeks its renderers to its current
// position at every Stop (an absolute seek while stopped); the replay still starts at 0.
TEST_F(SeekingStopped, AReplayAfterAStopStartsAtZeroOnSchedule) {
  Build(Clock::System);
  ASSERT_EQ(graph.RunToCompletion(), EC_COMPLETE);
  graph.Stop();
  graph.recorder.Take();
  ASSERT_TRUE(SUCCEEDED(graph.control->Run()));
  Sleep(1000);
  const std::vector<GrabbedSample> second = graph.recorder.Take();
  ASSERT_FALSE(second.empty());
  EXPECT_EQ(second.front().start, 0);
  EXPECT_EQ(second.front().mediaStart, 0);
  // A second in, the renderer has reached the frames of about a second (Wine's graph
  // starts its clock 0.2 s after Run).
  EXPECT_GE(second.back().mediaStart, 6000000);
  EXPECT_LE(second.back().mediaStart, 14000000);
  for (const GrabbedSample& sample : second) EXPECT_LT(sample.start, 2 * kSecond);

  // Stopped mid-run, the next run starts at 0 as well.
  graph.Stop();
  graph.recorder.Take();
  ASSERT_EQ(graph.RunToCompletion(), EC_COMPLETE);
  const std::vector<GrabbedSample> third = graph.recorder.Take();
  ASSERT_EQ(third.size(), 51u);
  EXPECT_EQ(third.front().mediaStart, 0);
  EXPECT_EQ(third.front().start, 0);
}

TEST_F(SeekingStopped, RefusedValuesChangeNothing) {
  Build(Clock::None);
  LONGLONG start = 4000000, stop = 12000000;
  ASSERT_EQ(
      pinSeeking->SetPositions(&start, AM_SEEKING_AbsolutePositioning, &stop, AM_SEEKING_AbsolutePositioning),
      S_OK);
  struct Case {
    const char* what;
    LONGLONG start;
    DWORD startFlags;
    LONGLONG stop;
    DWORD stopFlags;
  };
  const Case cases[] = {
      {"a start below 0", -1, AM_SEEKING_AbsolutePositioning, 0, AM_SEEKING_NoPositioning},
      {"a start moved below 0", -4000001, AM_SEEKING_RelativePositioning, 0, AM_SEEKING_NoPositioning},
      {"a stop below the start", 0, AM_SEEKING_NoPositioning, 3999999, AM_SEEKING_AbsolutePositioning},
      {"a start beyond the stop", 12000001, AM_SEEKING_AbsolutePositioning, 0, AM_SEEKING_NoPositioning},
      {"a relative start past 64 bits", kMaximum, AM_SEEKING_RelativePositioning, 0,
       AM_SEEKING_NoPositioning},
      {"a relative stop past 64 bits", 0, AM_SEEKING_NoPositioning, kMaximum, AM_SEEKING_RelativePositioning},
      {"an incremental stop past 64 bits", kMaximum - 1, AM_SEEKING_AbsolutePositioning, 2,
       AM_SEEKING_IncrementalPositioning},
      {"an incremental start", 1, AM_SEEKING_IncrementalPositioning, 0, AM_SEEKING_NoPositioning},
  };
  for (const Case& c : cases) {
    LONGLONG caseStart = c.start, caseStop = c.stop;
    EXPECT_EQ(pinSeeking->SetPositions(&caseStart, c.startFlags, &caseStop, c.stopFlags), E_INVALIDARG)
        << c.what;
    LONGLONG current = 0, readStop = 0;
    EXPECT_EQ(pinSeeking->GetPositions(&current, &readStop), S_OK);
    EXPECT_EQ(current, 4000000) << c.what;
    EXPECT_EQ(readStop, 12000000) << c.what;
  }
  // In frames, a frame number whose media time leaves 64 bits.
  ASSERT_EQ(pinSeeking->SetTimeFormat(&TIME_FORMAT_FRAME), S_OK);
  LONGLONG hugeFrame = kMaximum / 100;
  EXPECT_EQ(
      pinSeeking->SetPositions(&hugeFrame, AM_SEEKING_AbsolutePositioning, nullptr, AM_SEEKING_NoPositioning),
      E_INVALIDARG);
  LONGLONG converted = 0;
  EXPECT_EQ(pinSeeking->ConvertTimeFormat(&converted, &TIME_FORMAT_MEDIA_TIME, hugeFrame, &TIME_FORMAT_FRAME),
            E_INVALIDARG);
  ASSERT_EQ(pinSeeking->SetTimeFormat(&TIME_FORMAT_MEDIA_TIME), S_OK);

  EXPECT_EQ(
      pinSeeking->SetPositions(nullptr, AM_SEEKING_AbsolutePositioning, nullptr, AM_SEEKING_NoPositioning),
      E_POINTER);
  EXPECT_EQ(pinSeeking->SetTimeFormat(&TIME_FORMAT_BYTE), E_INVALIDARG);
  EXPECT_EQ(pinSeeking->ConvertTimeFormat(&converted, &TIME_FORMAT_SAMPLE, 1, nullptr), E_INVALIDARG);
  EXPECT_EQ(pinSeeking->GetPositions(nullptr, nullptr), E_POINTER);
  EXPECT_EQ(pinSeeking->SetRate(2.0), E_NOTIMPL);
  EXPECT_EQ(pinSeeking->SetRate(1.0), S_OK);
  double rate = 0;
  EXPECT_EQ(pinSeeking->GetRate(&rate), S_OK);
  EXPECT_EQ(rate, 1.0);
  DWORD asked = AM_SEEKING_CanSeekAbsolute | AM_SEEKING_CanPlayBackwards;
  EXPECT_EQ(pinSeeking->CheckCapabilities(&asked), S_FALSE);
  EXPECT_EQ(asked, static_cast<DWORD>(AM_SEEKING_CanSeekAbsolute));
  asked = AM_SEEKING_CanDoSegments;
  EXPECT_EQ(pinSeeking->CheckCapabilities(&asked), E_FAIL);
  LONGLONG preroll = -1;
  EXPECT_EQ(pinSeeking->GetPreroll(&preroll), S_OK);
  EXPECT_EQ(preroll, 0);

  // The time format changes only while stopped.
  ASSERT_TRUE(SUCCEEDED(graph.control->Pause()));
  EXPECT_EQ(pinSeeking->SetTimeFormat(&TIME_FORMAT_FRAME), VFW_E_WRONG_STATE);
  EXPECT_EQ(pinSeeking->IsUsingTimeFormat(&TIME_FORMAT_MEDIA_TIME), S_OK);
}

TEST_F(SeekingStopped, ThePinsSeekingCountsOnTheFilter) {
  Build(Clock::None);
  ComPtr<IPin> pin;
  ASSERT_EQ(pinSeeking->QueryInterface(IID_IPin, &pin), S_OK);
  EXPECT_EQ(pin.Get(), FindPin(source.Get(), PINDIR_OUTPUT).Get());
  const ULONG before = source->AddRef();
  source->Release();
  pinSeeking->AddRef();
  EXPECT_EQ(source->AddRef(), before + 1);
  source->Release();
  pinSeeking->Release();
}

// Downstream sees the flush, then the new segment, then the first new sample marked
// as a discontinuity; a worker waiting for the one buffer the sink holds is freed.
TEST_F(SeekingStopped, ARecordingSinkSeesFlushSegmentAndDiscontinuity) {
  FakeSinkSettings settings;
  settings.holdSamples = true;  // one buffer, kept: the worker waits in GetBuffer
  FakeSinkFilter* sinkObject = FakeSinkFilter::Create(settings);
  ASSERT_NE(sinkObject, nullptr);
  ComPtr<IBaseFilter> sink;
  ASSERT_EQ(sinkObject->NonDelegatingQueryInterface(IID_IBaseFilter, &sink), S_OK);
  ComPtr<IPin> output = FindPin(source.Get(), PINDIR_OUTPUT);
  ASSERT_EQ(output->Connect(sinkObject->Pin(), nullptr), S_OK);
  ASSERT_EQ(output->QueryInterface(IID_IMediaSeeking, &pinSeeking), S_OK);
  ASSERT_EQ(sink->Pause(), S_OK);
  ASSERT_EQ(source->Pause(), S_OK);
  ASSERT_EQ(WaitForSingleObject(sinkObject->Pin()->sampleArrived, kEventWaitMs), WAIT_OBJECT_0);
  Sleep(20);  // the worker now waits for the held buffer

  LONGLONG start = 5000000, stop = 6000000;
  {
    Watchdog watchdog(kEventWaitMs, "a seek while the worker waits for a buffer");
    ASSERT_EQ(pinSeeking->SetPositions(&start, AM_SEEKING_AbsolutePositioning, &stop,
                                       AM_SEEKING_AbsolutePositioning),
              S_OK);
  }
  const DWORD started = GetTickCount();
  while (sinkObject->Pin()->EndOfStreams() == 0 && GetTickCount() - started < kEventWaitMs) {
    sinkObject->Pin()->ReleaseHeldSamples();
    Sleep(2);
  }
  ASSERT_EQ(sinkObject->Pin()->EndOfStreams(), 1);
  using Arrival = FakeInputPin::Arrival;
  const std::vector<Arrival> arrivals = sinkObject->Pin()->Arrivals();
  ASSERT_GE(arrivals.size(), 8u);
  EXPECT_EQ(arrivals[0].kind, Arrival::Sample);
  EXPECT_EQ(arrivals[0].start, 0);
  // The flush, the segment, three samples (5.0, 5.4, 5.8 s) and the end.
  const size_t flush = arrivals.size() - 7;
  EXPECT_EQ(arrivals[flush].kind, Arrival::BeginFlush);
  EXPECT_EQ(arrivals[flush + 1].kind, Arrival::EndFlush);
  EXPECT_EQ(arrivals[flush + 2].kind, Arrival::NewSegment);
  EXPECT_EQ(arrivals[flush + 2].start, 5000000);
  EXPECT_EQ(arrivals[flush + 2].stop, 6000000);
  EXPECT_EQ(arrivals[flush + 2].rate, 1.0);
  for (int n = 0; n < 3; ++n) {
    const Arrival& sample = arrivals[flush + 3 + n];
    EXPECT_EQ(sample.kind, Arrival::Sample);
    EXPECT_EQ(sample.start, 5000000 + n * kInterval);
    EXPECT_EQ(sample.discontinuity, n == 0);
  }
  EXPECT_EQ(arrivals.back().kind, Arrival::EndOfStream);

  source->Stop();
  sink->Stop();
  output->Disconnect();
  sinkObject->Pin()->Disconnect();
}

// A sink that keeps its one buffer across the flush (as a paused renderer now and
// then does): the worker waits for that buffer in the allocator, where no command
// reaches it. The seek still returns, and once the sink lets go of the buffer the
// stream plays on from the new start.
TEST_F(SeekingStopped, ASeekFreesAWorkerWaitingForABufferKeptAcrossTheFlush) {
  // On our allocator, and on the sink's where it insists on its own.
  for (const bool sinksAllocator : {false, true}) {
    SCOPED_TRACE(sinksAllocator ? "the sink's allocator" : "our allocator");
    FakeSinkSettings settings;
    settings.holdSamples = true;
    settings.keepAcrossFlush = true;
    settings.insistOnOwnAllocator = sinksAllocator;
    FakeSinkFilter* sinkObject = FakeSinkFilter::Create(settings);
    ASSERT_NE(sinkObject, nullptr);
    ComPtr<IBaseFilter> sink;
    ASSERT_EQ(sinkObject->NonDelegatingQueryInterface(IID_IBaseFilter, &sink), S_OK);
    ComPtr<IPin> output = FindPin(source.Get(), PINDIR_OUTPUT);
    ASSERT_EQ(output->Connect(sinkObject->Pin(), nullptr), S_OK);
    ASSERT_EQ(output->QueryInterface(IID_IMediaSeeking, &pinSeeking), S_OK);
    ASSERT_EQ(sink->Pause(), S_OK);
    ASSERT_EQ(source->Pause(), S_OK);
    ASSERT_EQ(WaitForSingleObject(sinkObject->Pin()->sampleArrived, kEventWaitMs), WAIT_OBJECT_0);
    Sleep(20);  // the worker now waits for the held buffer

    for (int seek = 0; seek < 2; ++seek) {
      LONGLONG start = 5000000 + seek * 1000000, stop = 8000000;
      Watchdog watchdog(kEventWaitMs,
                        "the test's thread, seeking while the worker waits for a buffer the sink keeps");
      ASSERT_EQ(pinSeeking->SetPositions(&start, AM_SEEKING_AbsolutePositioning, &stop,
                                         AM_SEEKING_AbsolutePositioning),
                S_OK);
    }
    EXPECT_EQ(sinkObject->Pin()->SamplesReceived(), 1) << "nothing new until the buffer comes back";
    const DWORD started = GetTickCount();
    while (sinkObject->Pin()->EndOfStreams() == 0 && GetTickCount() - started < kEventWaitMs) {
      sinkObject->Pin()->ReleaseHeldSamples();
      Sleep(2);
    }
    ASSERT_EQ(sinkObject->Pin()->EndOfStreams(), 1);
    using Arrival = FakeInputPin::Arrival;
    const std::vector<Arrival> arrivals = sinkObject->Pin()->Arrivals();
    // The paused frame, two flushes with their segments, then 0.6 s to 0.8 s in 40 ms
    // steps (six samples) and the end.
    ASSERT_EQ(arrivals.size(), 1u + 6u + 6u + 1u);
    EXPECT_EQ(arrivals[0].kind, Arrival::Sample);
    EXPECT_EQ(arrivals[6].kind, Arrival::NewSegment);
    EXPECT_EQ(arrivals[6].start, 6000000);
    for (int n = 0; n < 6; ++n) {
      const Arrival& sample = arrivals[7 + n];
      EXPECT_EQ(sample.kind, Arrival::Sample);
      EXPECT_EQ(sample.start, 6000000 + n * kInterval);
      EXPECT_EQ(sample.discontinuity, n == 0);
    }
    EXPECT_EQ(arrivals.back().kind, Arrival::EndOfStream);

    source->Stop();
    sink->Stop();
    output->Disconnect();
    sinkObject->Pin()->Disconnect();
  }
}

}  // namespace
}  // namespace molvane::testing
