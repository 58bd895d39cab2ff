// The stream's settings, and its samples as FillBuffer stamps and composes them
// on real samples from Wine's memory allocator.
#include <cmath>
#include <iterator>
#include <limits>
#include <thread>

#include "allocation_failure.h"
#include "stream_fixture.h"

namespace molvane::testing {
namespace {

using TransitionStreamSettings = StreamTest;

// Times count units of 100 ns: the 40 ms interval reads back as 400000, and the default duration
// of 100000 is 10 ms, shorter than one frame.
TEST_F(TransitionStreamSettings, NewStreamHasTheDefaults) {
  const TransitionStream::State state = stream_->ReadState();
  EXPECT_EQ(state.transitionKind, 1);
  EXPECT_EQ(state.defaultFrameIntervalMs, 40);
  EXPECT_EQ(state.frameIntervalMs, 40);
  EXPECT_EQ(state.frameInterval, 400000);
  EXPECT_EQ(state.duration, 100000);
  EXPECT_EQ(state.stopTime, 100000);
  EXPECT_EQ(state.mediaPosition, 0);
  EXPECT_EQ(state.streamTime, 0);
  EXPECT_FALSE(state.hasFromImage);
  EXPECT_FALSE(state.hasToImage);
}

TEST_F(TransitionStreamSettings, SetDurationConvertsOrRefuses) {
  struct Case {
    double seconds;
    HRESULT result;
    REFERENCE_TIME duration;  // afterwards, for both duration and stop time
  };
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double infinity = std::numeric_limits<double>::infinity();
  // 0.00000005 s is half a unit of 100 ns and comes out as 0. 1e12 s would be 1e19 units, above
  // the 64-bit limit of about 9.22e18, so it is refused. The final 1.0 shows that a valid value is
  // still taken after refusals.
  const Case cases[] = {
      {2.5, S_OK, 25000000},        {0.0, S_OK, 0},          {0.00000005, S_OK, 0},
      {-0.5, E_INVALIDARG, 0},      {nan, E_INVALIDARG, 0},  {infinity, E_INVALIDARG, 0},
      {-infinity, E_INVALIDARG, 0}, {1e12, E_INVALIDARG, 0}, {1.0, S_OK, 10000000},
  };
  for (const Case& c : cases) {
    const TransitionStream::State before = stream_->ReadState();
    EXPECT_EQ(stream_->SetDuration(c.seconds), c.result) << c.seconds;
    const TransitionStream::State after = stream_->ReadState();
    const REFERENCE_TIME expected = c.result == S_OK ? c.duration : before.duration;
    EXPECT_EQ(after.duration, expected) << c.seconds;
    EXPECT_EQ(after.stopTime, c.result == S_OK ? c.duration : before.stopTime) << c.seconds;
  }
}

// An accepted value shows at once in the default interval, the current interval and its form in
// 100 ns units, so 100 ms gives 1000000; a refused one leaves all three alone.
TEST_F(TransitionStreamSettings, SetFrameIntervalMsAcceptsOneToTenThousand) {
  struct Case {
    std::int32_t milliseconds;
    HRESULT result;
  };
  const Case cases[] = {{0, E_INVALIDARG}, {10001, E_INVALIDARG}, {-40, E_INVALIDARG},
                        {1, S_OK},         {10000, S_OK},         {100, S_OK}};
  for (const Case& c : cases) {
    const TransitionStream::State before = stream_->ReadState();
    EXPECT_EQ(stream_->SetFrameIntervalMs(c.milliseconds), c.result) << c.milliseconds;
    const TransitionStream::State after = stream_->ReadState();
    const std::int32_t expected = c.result == S_OK ? c.milliseconds : before.defaultFrameIntervalMs;
    EXPECT_EQ(after.defaultFrameIntervalMs, expected);
    EXPECT_EQ(after.frameIntervalMs, expected);
    EXPECT_EQ(after.frameInterval, expected * 10000LL);
  }
}

// The setter stores even -1 without a check; KindsOutsideTheRangeLeaveTheBuffer covers what a fill
// does with such a value.
TEST_F(TransitionStreamSettings, AnyKindIsStored) {
  for (std::int32_t kind : {7, -1, 0, 3}) {
    EXPECT_EQ(stream_->SetTransitionType(kind), S_OK);
    EXPECT_EQ(stream_->ReadState().transitionKind, kind);
  }
}

TEST_F(TransitionStreamSettings, SetImagesCopiesAndNullMeansBlack) {
  const std::vector<BYTE> from = UniformImage(200), to = UniformImage(100);
  ASSERT_EQ(stream_->SetImages(from.data(), to.data()), S_OK);
  ASSERT_EQ(stream_->SetDuration(1.0), S_OK);
  StartRun();
  // Frame 1 of a 1 s dissolve at 40 ms is at 4 percent.
  EXPECT_EQ(Fill().bytes, UniformImage(DissolveByte(200, 100, 4)));

  // Null replaces the earlier image with a black one that still counts as present, unlike a failed
  // allocation, after which the image is reported absent.
  ASSERT_EQ(stream_->SetImages(nullptr, nullptr), S_OK);
  EXPECT_TRUE(stream_->ReadState().hasFromImage);
  for (const TransitionKindInfo& kind : kTransitionKinds) {
    // The fade through white shows white between two black images.
    if (kind.value == FadeThroughWhite) continue;
    stream_->SetTransitionType(kind.value);
    EXPECT_EQ(Fill().bytes, UniformImage(0)) << kind.name;
  }
}

// Valid images go in first so that each failure has something to discard: the image that cannot be
// allocated is dropped, not kept from the earlier call, while the other is still there.
TEST_F(TransitionStreamSettings, FailedImageAllocationLeavesThatImageBlack) {
  const std::vector<BYTE> from = UniformImage(200), to = UniformImage(100);
  ASSERT_EQ(stream_->SetImages(from.data(), to.data()), S_OK);
  stream_->SetTransitionType(Cut);
  stream_->SetDuration(1.0);

  FailNextAllocation(kFromImageSite);
  EXPECT_EQ(stream_->SetImages(from.data(), to.data()), E_OUTOFMEMORY);
  TransitionStream::State state = stream_->ReadState();
  EXPECT_FALSE(state.hasFromImage);
  EXPECT_TRUE(state.hasToImage);
  StartRun();
  EXPECT_EQ(Fill().bytes, UniformImage(0));  // the from-image, absent
  stream_->WriteMediaPosition(6000000);
  EXPECT_EQ(Fill().bytes, to);  // the to-image, a full copy

  FailNextAllocation(kToImageSite);
  EXPECT_EQ(stream_->SetImages(from.data(), to.data()), E_OUTOFMEMORY);
  state = stream_->ReadState();
  EXPECT_TRUE(state.hasFromImage);
  EXPECT_FALSE(state.hasToImage);
}

using TransitionStreamSamples = StreamTest;

TEST_F(TransitionStreamSamples, OneSecondAtFortyMillisecondsGivesTwentySixSamples) {
  ASSERT_EQ(stream_->SetDuration(1.0), S_OK);
  StartRun();
  const std::vector<FilledSample> samples = FillRun();
  // A start equal to the stop time is still delivered: starts run from 0 to 25 * 400000 =
  // 10000000, hence 26 samples and not 25.
  ASSERT_EQ(samples.size(), 26u);
  for (size_t i = 0; i < samples.size(); ++i) {
    const FilledSample& sample = samples[i];
    const REFERENCE_TIME start = static_cast<REFERENCE_TIME>(i) * 400000;
    EXPECT_EQ(sample.start, start);
    EXPECT_EQ(sample.end, start + 400000);
    EXPECT_EQ(sample.mediaStart, start);
    EXPECT_EQ(sample.mediaEnd, start + 400000);
    EXPECT_EQ(sample.length, static_cast<long>(kFrameBytes));
    EXPECT_FALSE(sample.syncPoint);
    EXPECT_FALSE(sample.discontinuity);
    EXPECT_FALSE(sample.preroll);
  }
  // The 27th call ended the stream and left the media position at 0; its stream
  // time advance stays.
  const TransitionStream::State state = stream_->ReadState();
  EXPECT_EQ(state.mediaPosition, 0);
  EXPECT_EQ(state.streamTime, 27 * 400000);
}

TEST_F(TransitionStreamSamples, EndOfStreamFollowsTheStopTime) {
  struct Case {
    const char* name;
    double duration;          // seconds
    REFERENCE_TIME stopTime;  // written after the run starts; -2 keeps the duration's
    size_t delivered;
  };
  // A fill ends the stream once the media position lies beyond the stop time. The default stop of
  // 100000 admits the start at 0 but not 400000, a stop of 800000 admits 0, 400000 and 800000, and
  // a stop of -1 admits none.
  const Case cases[] = {
      {"defaults", 0.01, -2, 1},
      {"zero duration", 0.0, -2, 1},
      {"negative stop", 1.0, -1, 0},
      {"stop on a sample start", 1.0, 800000, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(stream_->SetDuration(c.duration), S_OK);
    StartRun();
    // This has to follow StartRun, which sets the stop time anew and would overwrite the case's
    // value.
    if (c.stopTime != -2) stream_->WriteStopTime(c.stopTime);
    EXPECT_EQ(FillRun().size(), c.delivered);
  }
}

// A frame is composed for its end, not its start. The one frame here runs from 0 to 400000 against
// a duration of 100000, so it already shows the finished transition.
TEST_F(TransitionStreamSamples, ADefaultRunShowsTheEndOfTheTransition) {
  const std::vector<BYTE> from = UniformImage(10), to = UniformImage(250);
  stream_->SetImages(from.data(), to.data());
  StartRun();
  const std::vector<FilledSample> samples = FillRun();
  ASSERT_EQ(samples.size(), 1u);
  EXPECT_EQ(samples[0].bytes, to);  // progress 4 is held at 1
}

TEST_F(TransitionStreamSamples, PercentFollowsTheFramesProgress) {
  // 1 s at 10 ms: frame n is at n percent, except 29, 57 and 58 (double truncation).
  const std::vector<BYTE> from = UniformImage(0), to = UniformImage(100);
  stream_->SetImages(from.data(), to.data());
  stream_->SetDuration(1.0);
  stream_->SetFrameIntervalMs(10);
  StartRun();
  const std::vector<FilledSample> samples = FillRun();
  ASSERT_EQ(samples.size(), 101u);
  for (int n = 1; n <= 100; ++n) {
    // The progress is multiplied by 100 and cut to an integer; in double, 0.29 * 100 is
    // 28.999999999999996 and gives 28. Reordering that arithmetic could change which frames are
    // the exceptions.
    int percent = n == 29 ? 28 : n == 57 ? 56 : n == 58 ? 57 : n;
    EXPECT_EQ(samples[n - 1].bytes[0], percent) << "frame " << n;
  }
}

TEST_F(TransitionStreamSamples, KindsOutsideTheRangeLeaveTheBuffer) {
  for (std::int32_t kind : {kTransitionKindCount, -1}) {
    stream_->SetTransitionType(kind);
    StartRun();
    const FilledSample sample = Fill(0x77);
    EXPECT_EQ(sample.result, S_OK);
    EXPECT_EQ(sample.bytes, UniformImage(0x77)) << kind;
    EXPECT_EQ(sample.mediaEnd, 400000);  // still stamped
  }
}

TEST_F(TransitionStreamSamples, NotifyCatchesUpOnlyBeyondOneFrameInterval) {
  ASSERT_EQ(stream_->SetDuration(1.0), S_OK);
  StartRun();
  Fill();
  struct Case {
    QualityMessageType type;
    REFERENCE_TIME late;
    REFERENCE_TIME moved;
  };
  // A Flood message moves nothing, and lateness has to exceed the interval: 400000 is exactly one
  // frame and is ignored. At 400001 both positions jump by the whole lateness, not by the one unit
  // over the limit.
  const Case cases[] = {{Flood, 5000000, 0}, {Famine, 400000, 0}, {Famine, 400001, 400001}};
  for (const Case& c : cases) {
    const TransitionStream::State before = stream_->ReadState();
    Quality quality = {c.type, 1000, c.late, 0};
    EXPECT_EQ(stream_->Notify(nullptr, quality), S_OK);
    const TransitionStream::State after = stream_->ReadState();
    EXPECT_EQ(after.streamTime, before.streamTime + c.moved);
    EXPECT_EQ(after.mediaPosition, before.mediaPosition + c.moved);
  }
}

TEST_F(TransitionStreamSamples, ASecondRunRestartsMediaAndStreamTimes) {
  ASSERT_EQ(stream_->SetDuration(0.08), S_OK);
  StartRun();
  // A stop time of 800000 admits starts at 0, 400000 and 800000. The duration has to survive this
  // run, since the next one takes its stop time from it.
  EXPECT_EQ(FillRun().size(), 3u);
  stream_->WriteStopTime(-5);  // replaced by the next run's start
  StartRun();
  const std::vector<FilledSample> second = FillRun();
  ASSERT_EQ(second.size(), 3u);
  EXPECT_EQ(second[0].mediaStart, 0);
  EXPECT_EQ(second[0].start, 0);  // not where the first run's samples ended
  EXPECT_EQ(second[2].start, 2 * 400000);
}

TEST_F(TransitionStreamSamples, ANewIntervalSpacesTheNextSampleAtOnce) {
  ASSERT_EQ(stream_->SetDuration(1.0), S_OK);
  StartRun();
  Fill();
  ASSERT_EQ(stream_->SetFrameIntervalMs(100), S_OK);
  // The interval is read at each fill. This sample starts at 400000, where the 40 ms one ended,
  // and lasts 1000000, so the times join without a gap.
  const FilledSample next = Fill();
  EXPECT_EQ(next.start, 400000);
  EXPECT_EQ(next.end, 1400000);
  EXPECT_EQ(next.mediaEnd, 1400000);
}

TEST_F(TransitionStreamSamples, AdvancesSaturateAtTheLargestTime) {
  StartRun();
  // Both writes follow StartRun, which would reset them. Adding 400000 to a position 10 below the
  // limit would overflow the signed time, so the end is clamped instead.
  stream_->WriteMediaPosition(std::numeric_limits<REFERENCE_TIME>::max() - 10);
  stream_->WriteStopTime(std::numeric_limits<REFERENCE_TIME>::max());
  const FilledSample held = Fill();
  EXPECT_EQ(held.mediaEnd, std::numeric_limits<REFERENCE_TIME>::max());
  EXPECT_EQ(Fill().result, S_OK);  // starts at the largest time, not beyond the stop
}

TEST_F(TransitionStreamSamples, ASampleSmallerThanAFrameGetsNoFrame) {
  ComPtr<IMemAllocator> small;
  ASSERT_EQ(CreateInstance(CLSID_MemoryAllocator, IID_IMemAllocator, small), S_OK);
  ALLOCATOR_PROPERTIES request = {1, static_cast<long>(kFrameBytes) - 1, 1, 0}, granted = {};
  ASSERT_EQ(small->SetProperties(&request, &granted), S_OK);
  ASSERT_EQ(small->Commit(), S_OK);
  ComPtr<IMediaSample> sample;
  ASSERT_EQ(small->GetBuffer(&sample, nullptr, nullptr, 0), S_OK);
  StartRun();
  EXPECT_TRUE(FAILED(stream_->FillBuffer(sample.Get())));
  // The buffer is one byte short; the failed fill leaves the position at 0, so no frame is
  // skipped.
  EXPECT_EQ(stream_->ReadState().mediaPosition, 0);
  // The sample is returned before Decommit because the allocator cannot free a buffer that is
  // still held.
  sample.Reset();
  small->Decommit();
}

// Images, kind and interval change from another thread while frames are filled:
// every frame must be a whole composition of one image pair, never a torn mix.
TEST_F(TransitionStreamSamples, FramesStayWholeWhileSettingsChange) {
  stream_->SetDuration(1.0);
  const BYTE pairs[][2] = {{0, 250}, {40, 120}, {255, 3}};
  std::atomic<bool> stop{false};
  std::thread changer([&] {
    for (int i = 0; !stop.load(); ++i) {
      const auto& pair = pairs[i % 3];
      const std::vector<BYTE> from = UniformImage(pair[0]), to = UniformImage(pair[1]);
      stream_->SetImages(from.data(), to.data());
      // The kinds are limited to those that make a uniform frame from uniform images; otherwise
      // two byte values in one frame could be correct and would not prove a torn one.
      stream_->SetTransitionType(kUniformFrameKinds[i % std::size(kUniformFrameKinds)]);
      stream_->SetFrameIntervalMs(10 + i % 30);
    }
  });
  StartRun();
  for (int frame = 0; frame < 400; ++frame) {
    const FilledSample sample = Fill();
    if (sample.result == S_FALSE) StartRun();
    const BYTE first = sample.bytes[0];
    ASSERT_EQ(std::count(sample.bytes.begin(), sample.bytes.end(), first),
              static_cast<std::ptrdiff_t>(kFrameBytes))
        << "torn frame " << frame;
    // Black is allowed from the start, since a fill can come before the first SetImages.
    bool possible = first == 0;
    for (const auto& pair : pairs) {
      possible = possible || first == pair[0] || first == pair[1];
      for (int percent = 0; percent <= 100 && !possible; ++percent) {
        // The frame's percent is not known here, so each is tried, for a dissolve and for both
        // halves of a fade through black. The pair 0 and 250 at 75 percent gives 250 * 50 / 100 =
        // 125 on the last line.
        possible = first == DissolveByte(pair[0], pair[1], percent) ||
                   first == pair[0] * (100 - 2 * std::min(percent, 50)) / 100 ||
                   first == pair[1] * std::max(0, 2 * percent - 100) / 100;
      }
    }
    EXPECT_TRUE(possible) << "frame " << frame << " byte " << int(first);
  }
  // The thread holds references to pairs and stop, so it has to finish before they go out of
  // scope.
  stop = true;
  changer.join();
}

}  // namespace
}  // namespace molvane::testing
