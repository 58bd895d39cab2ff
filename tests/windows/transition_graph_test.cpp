// The filter in a real Wine graph: connection, a whole typical run, clocks, and
// position changes reaching a paused stream.
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <thread>

#include "grabber_graph.h"
#include "stream_fixture.h"
#include "watchdog.h"

namespace molvane::testing {
namespace {

// Each sample starts at or after the end of the one before it, and the first at or
// after 0: a renderer shows them in order on schedule, a muxer takes every one.
::testing::AssertionResult StampsNeverGoBack(const std::vector<GrabbedSample>& samples) {
  if (samples.empty()) return ::testing::AssertionFailure() << "no sample";
  if (samples.front().start < 0)
    return ::testing::AssertionFailure() << "the first sample starts at " << samples.front().start;
  for (size_t i = 1; i < samples.size(); ++i) {
    if (samples[i].start < samples[i - 1].end)
      return ::testing::AssertionFailure()
             << "sample " << i << " starts at " << samples[i].start << ", before the end of sample " << i - 1
             << " at " << samples[i - 1].end;
  }
  return ::testing::AssertionSuccess();
}

// The first stamps of a run, for the log.
void PrintStamps(const char* run, const std::vector<GrabbedSample>& samples) {
  std::printf("%s:", run);
  for (size_t i = 0; i < samples.size() && i < 6; ++i)
    std::printf(" %.4f-%.4f", samples[i].start / 1e7, samples[i].end / 1e7);
  std::printf("\n");
}

class TransitionGraph : public StreamTest {
 protected:
  void SetUp() override {
    StreamTest::SetUp();
    ASSERT_EQ(filter_->QueryInterface(IID_ITransitionControl, &control), S_OK);
    ASSERT_EQ(filter_->QueryInterface(IID_IBaseFilter, &source), S_OK);
    ASSERT_EQ(control->SetImages(from.data(), to.data()), S_OK);
  }
  void TearDown() override {
    graph.Stop();
    StreamTest::TearDown();
  }
  const std::vector<BYTE> from = UniformImage(200), to = UniformImage(20);
  ComPtr<ITransitionControl> control;
  ComPtr<IBaseFilter> source;
  GrabberGraph graph;
};

TEST_F(TransitionGraph, ATypicalRunDeliversTwentySixDissolvingFrames) {
  ASSERT_EQ(control->SetDuration(1.0), S_OK);
  ASSERT_EQ(control->SetFrameInterval(0.04), S_OK);
  ASSERT_EQ(graph.Build(source.Get()), S_OK) << graph.FailedStep();
  EXPECT_TRUE(stream_->UsesOwnAllocator())
      << "the Sample Grabber has none of its own to offer: the pin's own";
  ASSERT_EQ(graph.RunToCompletion(), EC_COMPLETE);
  const std::vector<GrabbedSample> samples = graph.recorder.Samples();
  ASSERT_EQ(samples.size(), 26u);
  for (size_t i = 0; i < samples.size(); ++i) {
    EXPECT_EQ(samples[i].mediaStart, static_cast<REFERENCE_TIME>(i) * 400000);
    EXPECT_EQ(samples[i].mediaEnd, static_cast<REFERENCE_TIME>(i + 1) * 400000);
    EXPECT_EQ(samples[i].end - samples[i].start, 400000);
    const int percent = std::min<int>(100, 4 * static_cast<int>(i + 1));
    EXPECT_EQ(samples[i].bytes, UniformImage(DissolveByte(200, 20, percent))) << "sample " << i;
  }
}

// Straight into the Null Renderer, with and without a clock: our allocator, and
// every run to its end.
TEST_F(TransitionGraph, TheNullRendererTakesOurAllocatorAndEveryRunEnds) {
  ASSERT_EQ(control->SetDuration(0.4), S_OK);
  ASSERT_EQ(graph.Build(source.Get(), Connection::Direct, Grabber::LeftOut), S_OK) << graph.FailedStep();
  EXPECT_TRUE(stream_->UsesOwnAllocator());
  ASSERT_EQ(graph.RunToCompletion(), EC_COMPLETE);
  graph.Stop();
  graph.RemoveClock();
  ASSERT_EQ(graph.RunToCompletion(), EC_COMPLETE) << "a second run, without a clock";
}

TEST_F(TransitionGraph, WithoutAClockEveryRunStampsFromZero) {
  ASSERT_EQ(control->SetDuration(0.08), S_OK);
  ASSERT_EQ(graph.Build(source.Get()), S_OK) << graph.FailedStep();
  graph.RemoveClock();
  ASSERT_EQ(graph.RunToCompletion(), EC_COMPLETE);
  graph.Stop();
  ASSERT_EQ(graph.RunToCompletion(), EC_COMPLETE);
  const std::vector<GrabbedSample> samples = graph.recorder.Samples();
  ASSERT_EQ(samples.size(), 6u);
  EXPECT_EQ(samples[3].mediaStart, 0);  // media times restart
  EXPECT_EQ(samples[3].start, 0);       // and so do stream times
  EXPECT_EQ(samples[5].start, 2 * 400000);
}

// With Wine's system clock, the graph starts its clock about 0.2 s after Run: a run,
// a run paused and resumed, and a replay after a stop all stamp from 0 onwards without
// a step back, and every frame of the transition is still delivered.
TEST_F(TransitionGraph, WithAClockStampsStartAtZeroAndNeverGoBack) {
  ASSERT_EQ(control->SetDuration(1.0), S_OK);
  ASSERT_EQ(graph.Build(source.Get()), S_OK) << graph.FailedStep();
  const auto expectWholeRun = [&](const char* run) {
    SCOPED_TRACE(run);
    const std::vector<GrabbedSample> samples = graph.recorder.Take();
    PrintStamps(run, samples);
    EXPECT_TRUE(StampsNeverGoBack(samples));
    ASSERT_EQ(samples.size(), 26u);
    for (size_t i = 0; i < samples.size(); ++i)
      EXPECT_EQ(samples[i].mediaStart, static_cast<REFERENCE_TIME>(i) * 400000) << "sample " << i;
  };

  ASSERT_EQ(graph.RunToCompletion(), EC_COMPLETE);
  expectWholeRun("a run");

  graph.Stop();
  ASSERT_TRUE(SUCCEEDED(graph.control->Run()));
  const DWORD deadline = GetTickCount() + kEventWaitMs;
  while (graph.recorder.Count() < 8 && GetTickCount() < deadline) Sleep(5);
  ASSERT_TRUE(SUCCEEDED(graph.control->Pause()));
  Sleep(500);
  ASSERT_EQ(graph.RunToCompletion(), EC_COMPLETE);
  expectWholeRun("a run paused and resumed");

  graph.Stop();
  ASSERT_EQ(graph.RunToCompletion(), EC_COMPLETE);
  expectWholeRun("a replay");
}

// Two client threads replace 1080p images while a graph without a clock composes
// frames as fast as it can, so that replacements keep landing while a frame is
// composed from the pair they replace. Every frame must still show one pair that
// was set, as a whole: never the from-image of one call with the to-image of
// another, never a frame changed part way, never images freed under it. (That a
// replacement waits for no frame is measured in bench/graph_throughput.)
TEST_F(TransitionGraph, FramesStayWholeWhileTwoThreadsReplaceTheImages) {
  constexpr int kReplacementsPerThread = 40;
  constexpr DWORD kDeadlineMs = 120000;
  constexpr REFERENCE_TIME kDuration = 10000000;  // 1 s at 10 ms: a percent a frame
  const BYTE pairs[][2] = {{10, 240}, {240, 10}, {120, 120}};

  ASSERT_EQ(stream_->SetFrameFormat(1920, 1080, 24), S_OK);
  const size_t frameBytes = stream_->Format().frameBytes;
  std::vector<std::vector<BYTE>> images;
  for (const auto& pair : pairs)
    for (BYTE value : pair) images.emplace_back(frameBytes, value);
  ASSERT_EQ(control->SetImages(images[0].data(), images[1].data()), S_OK);
  ASSERT_EQ(control->SetDuration(1.0), S_OK);
  ASSERT_EQ(control->SetFrameInterval(0.01), S_OK);

  // Every 4096th byte and the last: a frame changed part way differs between slices.
  std::atomic<long> frames{0}, wrong{0};
  graph.recorder.VisitInstead([&](IMediaSample* sample) {
    BYTE* data = nullptr;
    sample->GetPointer(&data);
    REFERENCE_TIME mediaStart = 0, mediaEnd = 0;
    sample->GetMediaTime(&mediaStart, &mediaEnd);
    const double progress = std::min(1.0, static_cast<double>(mediaEnd) / kDuration);
    const int percent = static_cast<int>(progress * 100.0);
    const BYTE first = data[0];
    bool whole = sample->GetActualDataLength() == static_cast<long>(frameBytes) &&
                 std::any_of(std::begin(pairs), std::end(pairs), [&](const BYTE* pair) {
                   return first == DissolveByte(pair[0], pair[1], percent);
                 });
    for (size_t i = 4096; whole && i < frameBytes; i += 4096) whole = data[i] == first;
    whole = whole && data[frameBytes - 1] == first;
    frames++;
    if (!whole) wrong++;
  });
  ASSERT_EQ(graph.Build(source.Get()), S_OK) << graph.FailedStep();
  graph.RemoveClock();

  Watchdog watchdog(kDeadlineMs, "two threads replacing 1080p images while the graph runs");
  std::atomic<int> replacersLeft{2};
  const auto replace = [&](int thread) {
    for (int i = 0; i < kReplacementsPerThread; ++i) {
      const size_t pair = static_cast<size_t>(i + thread) % 3;
      EXPECT_EQ(control->SetImages(images[2 * pair].data(), images[2 * pair + 1].data()), S_OK);
    }
    replacersLeft--;
  };
  std::thread first(replace, 0), second(replace, 1);
  int runs = 0;
  for (; replacersLeft > 0; ++runs) {
    EXPECT_EQ(graph.RunToCompletion(), EC_COMPLETE);
    graph.Stop();
  }
  first.join();
  second.join();

  std::printf("%d runs, %ld frames\n", runs, frames.load());
  EXPECT_GT(frames.load(), 0);
  EXPECT_EQ(wrong.load(), 0);
}

TEST_F(TransitionGraph, TheConnectionCarriesTheOfferedType) {
  ASSERT_EQ(graph.Build(source.Get()), S_OK) << graph.FailedStep();
  ComPtr<IPin> pin = FindPin(source.Get(), PINDIR_OUTPUT);
  AM_MEDIA_TYPE connected = {};
  ASSERT_EQ(pin->ConnectionMediaType(&connected), S_OK);
  CMediaType offered;
  ASSERT_EQ(stream_->GetMediaType(0, &offered), S_OK);
  EXPECT_TRUE(offered == CMediaType(connected));
  FreeMediaType(connected);

  graph.graph->Disconnect(pin.Get());
  EXPECT_EQ(pin->ConnectionMediaType(&connected), VFW_E_NOT_CONNECTED);
}

TEST_F(TransitionGraph, AStartPutWhilePausedIsTheNextSamplesMediaStart) {
  ASSERT_EQ(control->SetDuration(2.0), S_OK);
  ASSERT_EQ(graph.Build(source.Get()), S_OK) << graph.FailedStep();
  graph.RemoveClock();
  ComPtr<IMediaPosition> position;
  ASSERT_EQ(filter_->QueryInterface(IID_IMediaPosition, &position), S_OK);
  // Paused, the worker fills one sample and then waits on the renderer's allocator.
  ASSERT_TRUE(SUCCEEDED(graph.control->Pause()));
  const DWORD deadline = GetTickCount() + 5000;
  while (graph.recorder.Count() == 0 && GetTickCount() < deadline) Sleep(5);
  ASSERT_EQ(position->put_CurrentPosition(0.5), S_OK);
  ASSERT_EQ(graph.RunToCompletion(), EC_COMPLETE);
  const std::vector<GrabbedSample> samples = graph.recorder.Samples();
  const auto moved = std::find_if(samples.begin(), samples.end(),
                                  [](const GrabbedSample& s) { return s.mediaStart == 5000000; });
  ASSERT_NE(moved, samples.end());
  // Every sample after the put continues from it: none goes back below 0.5 s.
  for (auto s = moved; s != samples.end(); ++s) EXPECT_GE(s->mediaStart, 5000000);
  // From 0.5 s in steps of 40 ms, the last start not beyond the 2 s stop is 1.98 s.
  EXPECT_EQ(samples.back().mediaStart, 19800000);
}

}  // namespace
}  // namespace molvane::testing
