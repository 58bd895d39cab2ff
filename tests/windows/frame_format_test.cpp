// Frame formats through ITransitionFormat: the values it refuses, the states in
// which a change is refused, the images a change drops, and every kind at every
// size through real connections, each frame equal to the expected composition.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ostream>
#include <set>
#include <vector>

#include "compose.h"
#include "expected_frame.h"
#include "grabber_graph.h"
#include "stream_fixture.h"

namespace molvane::testing {
namespace {

struct Format {
  LONG width, height;
  WORD bitCount;
  LONG stride, frameBytes;  // as GetFrameFormat reports them
};

class FrameFormats : public StreamTest {
 protected:
  void SetUp() override {
    StreamTest::SetUp();
    ASSERT_EQ(filter_->QueryInterface(IID_ITransitionControl, &control), S_OK);
    ASSERT_EQ(filter_->QueryInterface(IID_ITransitionFormat, &format), S_OK);
    ASSERT_EQ(filter_->QueryInterface(IID_IBaseFilter, &source), S_OK);
  }
  void TearDown() override {
    graph.Stop();
    StreamTest::TearDown();
  }

  Format Current() {
    Format current = {};
    EXPECT_EQ(format->GetFrameFormat(&current.width, &current.height, &current.bitCount, &current.stride,
                                     &current.frameBytes),
              S_OK);
    return current;
  }
  static bool Same(const Format& a, const Format& b) {
    return a.width == b.width && a.height == b.height && a.bitCount == b.bitCount && a.stride == b.stride &&
           a.frameBytes == b.frameBytes;
  }

  ComPtr<ITransitionControl> control;
  ComPtr<ITransitionFormat> format;
  ComPtr<IBaseFilter> source;
  GrabberGraph graph;
};

TEST_F(FrameFormats, TheDefaultIsTheClassicFrame) {
  EXPECT_TRUE(Same(Current(), {320, 240, 24, 960, 230400}));
  LONG value = 0;
  WORD bits = 0;
  EXPECT_EQ(format->GetFrameFormat(nullptr, &value, &bits, &value, &value), E_POINTER);
  EXPECT_EQ(format->GetFrameFormat(&value, nullptr, &bits, &value, &value), E_POINTER);
  EXPECT_EQ(format->GetFrameFormat(&value, &value, nullptr, &value, &value), E_POINTER);
  EXPECT_EQ(format->GetFrameFormat(&value, &value, &bits, nullptr, &value), E_POINTER);
  EXPECT_EQ(format->GetFrameFormat(&value, &value, &bits, &value, nullptr), E_POINTER);
  EXPECT_EQ(value, 0) << "a refused call writes nothing";
}

TEST_F(FrameFormats, RefusedFormatsChangeNothingAndAcceptedOnesAreReported) {
  const struct {
    LONG width, height;
    WORD bitCount;
    HRESULT result;
    LONG stride, frameBytes;
  } cases[] = {
      {0, 240, 24, E_INVALIDARG, 0, 0},
      {320, 0, 24, E_INVALIDARG, 0, 0},
      {-320, 240, 24, E_INVALIDARG, 0, 0},
      {320, -240, 24, E_INVALIDARG, 0, 0},
      {8193, 240, 24, E_INVALIDARG, 0, 0},
      {320, 8193, 32, E_INVALIDARG, 0, 0},
      {320, 240, 0, E_INVALIDARG, 0, 0},
      {320, 240, 8, E_INVALIDARG, 0, 0},
      {320, 240, 16, E_INVALIDARG, 0, 0},
      {320, 240, 31, E_INVALIDARG, 0, 0},
      {320, 240, 33, E_INVALIDARG, 0, 0},
      {320, 240, 0xFFFF, E_INVALIDARG, 0, 0},
      {1, 1, 24, S_OK, 4, 4},
      {1, 1, 32, S_OK, 4, 4},
      {321, 241, 24, S_OK, 964, 232324},
      {322, 3, 24, S_OK, 968, 2904},
      {8192, 8192, 32, S_OK, 32768, 1 << 28},
      {8192, 1, 24, S_OK, 24576, 24576},
      {320, 240, 24, S_OK, 960, 230400},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.width << " x " << c.height << " x " << c.bitCount);
    const Format before = Current();
    EXPECT_EQ(format->SetFrameFormat(c.width, c.height, c.bitCount), c.result);
    const Format expected =
        c.result == S_OK ? Format{c.width, c.height, c.bitCount, c.stride, c.frameBytes} : before;
    EXPECT_TRUE(Same(Current(), expected));
  }
}

TEST_F(FrameFormats, AChangeWhileConnectedOrNotStoppedIsRefused) {
  const std::vector<BYTE> from = UniformImage(200), to = UniformImage(20);
  ASSERT_EQ(control->SetImages(from.data(), to.data()), S_OK);
  ComPtr<IMediaFilter> mediaFilter;
  ASSERT_EQ(filter_->QueryInterface(IID_IMediaFilter, &mediaFilter), S_OK);
  const Format classic = Current();
  auto expectRefused = [&](HRESULT expected, const char* when) {
    EXPECT_EQ(format->SetFrameFormat(640, 480, 32), expected) << when;
    EXPECT_TRUE(Same(Current(), classic)) << when;
    const TransitionStream::State state = stream_->ReadState();
    EXPECT_TRUE(state.hasFromImage && state.hasToImage) << when << ": the images are kept";
  };

  // Paused with the pin unconnected, then connected, paused and running.
  ASSERT_EQ(mediaFilter->Pause(), S_OK);
  expectRefused(VFW_E_NOT_STOPPED, "paused alone");
  ASSERT_EQ(mediaFilter->Stop(), S_OK);
  ASSERT_EQ(graph.Build(source.Get()), S_OK) << graph.FailedStep();
  expectRefused(VFW_E_ALREADY_CONNECTED, "connected");
  ASSERT_EQ(control->SetDuration(100.0), S_OK);  // long enough to be caught running
  ASSERT_TRUE(SUCCEEDED(graph.control->Pause()));
  expectRefused(VFW_E_NOT_STOPPED, "paused in the graph");
  ASSERT_TRUE(SUCCEEDED(graph.control->Run()));
  expectRefused(VFW_E_NOT_STOPPED, "running");
  graph.Stop();
  expectRefused(VFW_E_ALREADY_CONNECTED, "stopped, still connected");

  // Once disconnected the change goes through.
  ComPtr<IPin> pin = FindPin(source.Get(), PINDIR_OUTPUT);
  ComPtr<IPin> peer;
  ASSERT_EQ(pin->ConnectedTo(&peer), S_OK);
  ASSERT_EQ(graph.graph->Disconnect(pin.Get()), S_OK);
  ASSERT_EQ(graph.graph->Disconnect(peer.Get()), S_OK);
  EXPECT_EQ(format->SetFrameFormat(640, 480, 32), S_OK);
  EXPECT_TRUE(Same(Current(), {640, 480, 32, 2560, 1228800}));
}

TEST_F(FrameFormats, AChangeDropsTheImagesAndSetImagesReadsTheNewSize) {
  const std::vector<BYTE> white = UniformImage(255);
  ASSERT_EQ(control->SetImages(white.data(), white.data()), S_OK);
  ASSERT_EQ(control->SetTransitionType(Cut), S_OK);
  // The same format again still drops them: a change never keeps images.
  for (const Format& next : {Format{320, 240, 24, 960, 230400}, Format{3, 2, 32, 12, 24}}) {
    SCOPED_TRACE(next.width);
    ASSERT_EQ(format->SetFrameFormat(next.width, next.height, next.bitCount), S_OK);
    const TransitionStream::State state = stream_->ReadState();
    EXPECT_FALSE(state.hasFromImage);
    EXPECT_FALSE(state.hasToImage);
    StartRun();
    const FilledSample black = Fill(0x5A);
    EXPECT_EQ(black.length, next.frameBytes);
    EXPECT_EQ(std::vector<BYTE>(black.bytes.begin(), black.bytes.begin() + next.frameBytes),
              std::vector<BYTE>(next.frameBytes, 0));
    if (static_cast<size_t>(next.frameBytes) < black.bytes.size()) {
      EXPECT_EQ(black.bytes[next.frameBytes], 0x5A) << "nothing written past the frame";
    }
  }
  // Exactly frameBytes are read from each image: the test's pages end right there.
  BYTE* const page = static_cast<BYTE*>(VirtualAlloc(nullptr, 8192, MEM_RESERVE, PAGE_NOACCESS));
  ASSERT_NE(page, nullptr);
  ASSERT_NE(VirtualAlloc(page, 4096, MEM_COMMIT, PAGE_READWRITE), nullptr);
  BYTE* const image = page + 4096 - 24;
  for (int i = 0; i < 24; ++i) image[i] = static_cast<BYTE>(i + 1);
  EXPECT_EQ(control->SetImages(nullptr, image), S_OK);
  StartRun();
  const FilledSample shown = Fill();
  EXPECT_EQ(std::vector<BYTE>(shown.bytes.begin(), shown.bytes.begin() + 24),
            std::vector<BYTE>(image, image + 24));
  VirtualFree(page, 0, MEM_RELEASE);
}

TEST_F(FrameFormats, FrameIntervalTimeTakesOneMillisecondToTenSecondsIn100NsUnits) {
  const struct {
    REFERENCE_TIME interval;
    HRESULT result;
  } cases[] = {{333333, S_OK},       {333667, S_OK},    {10000, S_OK},           {100000000, S_OK},
               {9999, E_INVALIDARG}, {0, E_INVALIDARG}, {-333333, E_INVALIDARG}, {100000001, E_INVALIDARG},
               {10001, S_OK}};
  for (const auto& c : cases) {
    const REFERENCE_TIME before = stream_->ReadState().defaultFrameInterval;
    EXPECT_EQ(format->SetFrameIntervalTime(c.interval), c.result) << c.interval;
    const TransitionStream::State after = stream_->ReadState();
    const REFERENCE_TIME expected = c.result == S_OK ? c.interval : before;
    EXPECT_EQ(after.defaultFrameInterval, expected) << c.interval;
    EXPECT_EQ(after.frameInterval, expected) << c.interval;
  }
  // The whole-millisecond setter still truncates, and replaces the finer value.
  ASSERT_EQ(control->SetFrameInterval(1.0 / 30), S_OK);
  EXPECT_EQ(stream_->ReadState().defaultFrameInterval, 330000);
  ASSERT_EQ(format->SetFrameIntervalTime(333667), S_OK);
  StartRun();
  const FilledSample first = Fill();
  EXPECT_EQ(first.mediaEnd, 333667);
  EXPECT_EQ(first.end - first.start, 333667);
}

TEST_F(FrameFormats, TheSmoothBlendKeepsWhiteWhiteAndShowsEveryStep) {
  const std::vector<BYTE> white = UniformImage(255);
  ASSERT_EQ(control->SetImages(white.data(), white.data()), S_OK);
  ASSERT_EQ(control->SetDuration(1.0), S_OK);
  for (const bool smooth : {false, true}) {
    ASSERT_EQ(format->SetSmoothBlend(smooth), S_OK);
    StartRun();
    const std::vector<FilledSample> frames = FillRun();
    ASSERT_EQ(frames.size(), 26u);
    int notWhite = 0;
    for (const FilledSample& frame : frames) notWhite += frame.bytes != white;
    // Whole percents truncate each term on its own: 254 on most frames.
    EXPECT_EQ(notWhite, smooth ? 0 : 20) << (smooth ? "smooth" : "whole percents");
  }

  // Ten seconds at 25 frames a second: 251 frames, the last two both the second picture.
  const std::vector<BYTE> from = RandomImage(kFrameBytes, 3), to = RandomImage(kFrameBytes, 4);
  ASSERT_EQ(control->SetImages(from.data(), to.data()), S_OK);
  ASSERT_EQ(control->SetDuration(10.0), S_OK);
  for (const bool smooth : {false, true}) {
    ASSERT_EQ(format->SetSmoothBlend(smooth), S_OK);
    StartRun();
    const std::vector<FilledSample> frames = FillRun();
    ASSERT_EQ(frames.size(), 251u);
    std::set<std::vector<BYTE>> distinct;
    for (const FilledSample& frame : frames) distinct.insert(frame.bytes);
    EXPECT_EQ(distinct.size(), smooth ? 250u : 101u) << (smooth ? "smooth" : "whole percents");
    EXPECT_EQ(frames[249].bytes, to);
    EXPECT_EQ(frames[250].bytes, to);
  }
}

TEST_F(FrameFormats, TheLargestFrameRunsWhereTheProcessCanHoldIt) {
  constexpr LONG kSide = 8192;
  constexpr long kBytes = 1L << 28;  // 8192 rows of 32768 bytes
  const bool wide = sizeof(void*) == 8;
  ASSERT_EQ(format->SetFrameFormat(kSide, kSide, 32), S_OK);
  ASSERT_EQ(Current().frameBytes, kBytes);
  // Three frames at once in the filter's reach (the image, the sample, this copy):
  // 768 MiB, which a 32-bit process may or may not find room for.
  BYTE* to = static_cast<BYTE*>(VirtualAlloc(nullptr, kBytes, MEM_COMMIT, PAGE_READWRITE));
  if (!to && !wide)
    GTEST_SKIP() << "this 32-bit process has no room for even the test's own 8192 x 8192 frame";
  ASSERT_NE(to, nullptr);
  for (long i = 0; i < kBytes; ++i) to[i] = static_cast<BYTE>(i * 7 + (i >> 15));
  ASSERT_EQ(control->SetTransitionType(Cut), S_OK);
  ASSERT_EQ(control->SetDuration(0.0), S_OK);  // one frame, the second picture

  const HRESULT stored = control->SetImages(nullptr, to);
  HRESULT ran = E_FAIL;
  // Each sample compared in place: a copy of a 256 MiB frame is more than a 32-bit
  // process may hold.
  volatile LONG equalFrames = 0, otherFrames = 0;
  graph.recorder.VisitInstead([&](IMediaSample* sample) {
    BYTE* data = nullptr;
    sample->GetPointer(&data);
    const bool equal = sample->GetActualDataLength() == kBytes && std::memcmp(data, to, kBytes) == 0;
    InterlockedIncrement(equal ? &equalFrames : &otherFrames);
  });
  if (stored == S_OK) {
    ASSERT_EQ(graph.Build(source.Get()), S_OK) << graph.FailedStep();
    graph.RemoveClock();
    ran = graph.control->Run();
    // Wine's graph answers S_FALSE while its renderer waits for a first frame, and
    // then drops the failure of an upstream filter's Pause: a filter left stopped is
    // asked itself, which repeats the allocation that failed.
    FILTER_STATE state = State_Stopped;
    if (SUCCEEDED(ran) && SUCCEEDED(source->GetState(0, &state)) && state == State_Stopped) {
      const HRESULT paused = source->Pause();
      ran = FAILED(paused) ? paused : E_UNEXPECTED;
    }
  }
  if (wide) {
    EXPECT_EQ(stored, S_OK);
    EXPECT_TRUE(SUCCEEDED(ran)) << std::hex << ran;
  } else if (stored != S_OK || FAILED(ran)) {
    // Out of room: a plain E_OUTOFMEMORY, from the image's copy or the sample's buffer.
    EXPECT_EQ(FAILED(stored) ? stored : ran, E_OUTOFMEMORY);
    std::printf("8192 x 8192 x 32 does not fit this 32-bit process: E_OUTOFMEMORY from %s\n",
                FAILED(stored) ? "SetImages" : "the allocator at Run");
  }
  if (SUCCEEDED(ran)) {
    EXPECT_EQ(graph.WaitForEnd(kEventWaitMs * 6), EC_COMPLETE);
    graph.Stop();
    EXPECT_EQ(equalFrames, 1);
    EXPECT_EQ(otherFrames, 0);
  }
  graph.Stop();
  VirtualFree(to, 0, MEM_RELEASE);
  // Whatever happened, the filter still works once the frame is smaller again.
  if (graph.graph) {
    ComPtr<IPin> pin = FindPin(source.Get(), PINDIR_OUTPUT), peer;
    if (pin->ConnectedTo(&peer) == S_OK) {
      graph.graph->Disconnect(peer.Get());
      graph.graph->Disconnect(pin.Get());
    }
  }
  ASSERT_EQ(format->SetFrameFormat(2, 2, 24), S_OK);
  const BYTE small[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
  EXPECT_EQ(control->SetImages(nullptr, small), S_OK);
}

// A frame of a kind from 256 on as the kernels' reference routine composes it, at the
// progress the filter gives the frame: its media end over the duration.
std::vector<BYTE> ReferenceFrame(LONG kind, const std::vector<BYTE>& from, const std::vector<BYTE>& to,
                                 REFERENCE_TIME mediaEnd, REFERENCE_TIME duration, bool smooth,
                                 const Format& format) {
  static const BlendTable table;
  const FrameFormat frame = MakeFrameFormat(format.width, format.height, format.bitCount);
  std::vector<BYTE> out(frame.frameBytes);
  reference::ComposeRoutineFor(kind, smooth ? BlendPrecision::Smooth : BlendPrecision::WholePercent)(
      table, {from.data(), to.data()}, static_cast<double>(mediaEnd) / static_cast<double>(duration), frame,
      out.data(), 0, frame.height);
  return out;
}

// The graph's samples for one run of every kind at a format.
struct FormatRun {
  Format format;
  bool smooth;
};

void PrintTo(const FormatRun& run, std::ostream* out) {
  *out << run.format.width << " x " << run.format.height << " x " << run.format.bitCount
       << (run.smooth ? ", smooth" : ", whole percents");
}

class FormatTable : public FrameFormats, public ::testing::WithParamInterface<FormatRun> {};

TEST_P(FormatTable, EveryKindArrivesAsComposedHere) {
  const FormatRun run = GetParam();
  const Format& wanted = run.format;
  ASSERT_EQ(format->SetFrameFormat(wanted.width, wanted.height, wanted.bitCount), S_OK);
  ASSERT_TRUE(Same(Current(), wanted));
  // Random bytes everywhere, padding included: padding is composed like the rest.
  const std::vector<BYTE> from = RandomImage(wanted.frameBytes, 1), to = RandomImage(wanted.frameBytes, 2);
  ASSERT_EQ(control->SetImages(from.data(), to.data()), S_OK);
  ASSERT_EQ(format->SetSmoothBlend(run.smooth), S_OK);
  constexpr REFERENCE_TIME kInterval = 333333;  // 30 frames a second, which whole milliseconds cannot give
  constexpr REFERENCE_TIME kDuration = 1000000;
  ASSERT_EQ(format->SetFrameIntervalTime(kInterval), S_OK);
  ASSERT_EQ(control->SetDuration(0.1), S_OK);
  ASSERT_EQ(graph.Build(source.Get()), S_OK) << graph.FailedStep();
  graph.RemoveClock();

  // The connection carries exactly the format in force, and buffers of a frame.
  ComPtr<IPin> pin = FindPin(source.Get(), PINDIR_OUTPUT);
  AM_MEDIA_TYPE connected = {};
  ASSERT_EQ(pin->ConnectionMediaType(&connected), S_OK);
  EXPECT_EQ(connected.subtype, wanted.bitCount == 32 ? MEDIASUBTYPE_RGB32 : MEDIASUBTYPE_RGB24);
  EXPECT_EQ(connected.lSampleSize, static_cast<ULONG>(wanted.frameBytes));
  ASSERT_GE(connected.cbFormat, sizeof(VIDEOINFOHEADER));
  const VIDEOINFOHEADER* header = reinterpret_cast<const VIDEOINFOHEADER*>(connected.pbFormat);
  EXPECT_EQ(header->bmiHeader.biWidth, wanted.width);
  EXPECT_EQ(header->bmiHeader.biHeight, wanted.height);
  EXPECT_EQ(header->bmiHeader.biBitCount, wanted.bitCount);
  EXPECT_EQ(header->bmiHeader.biSizeImage, static_cast<DWORD>(wanted.frameBytes));
  EXPECT_EQ(header->AvgTimePerFrame, kInterval);
  FreeMediaType(connected);

  // The first four kinds against their arithmetic written out here, every kind from
  // 256 on against the kernels' reference routine.
  std::vector<LONG> kinds = {::FadeThroughBlack, ::CrossDissolve, ::Cut, ::Black};
  for (const TransitionKindInfo& kind : kTransitionKinds) {
    if (kind.value >= 256) kinds.push_back(kind.value);
  }
  for (LONG kind : kinds) {
    SCOPED_TRACE(::testing::Message() << "kind " << kind);
    ASSERT_EQ(control->SetTransitionType(kind), S_OK);
    ASSERT_EQ(graph.RunToCompletion(), EC_COMPLETE);
    graph.Stop();
    // This kind's alone, handed over: 35 kinds of 1080p frames kept would not fit a
    // 32-bit process.
    const std::vector<GrabbedSample> samples = graph.recorder.Take();
    // Media starts 0, 1/30 s, 2/30 s and 3/30 s (= 0.0999999 s) are within the 0.1 s.
    ASSERT_EQ(samples.size(), 4u);
    for (size_t i = 0; i < samples.size(); ++i) {
      EXPECT_EQ(samples[i].mediaStart, static_cast<REFERENCE_TIME>(i) * kInterval);
      ASSERT_EQ(samples[i].bytes.size(), static_cast<size_t>(wanted.frameBytes)) << "sample " << i;
      const std::vector<BYTE> expected =
          kind < 256 ? ExpectedFrame(kind, from, to, samples[i].mediaEnd, kDuration, run.smooth)
                     : ReferenceFrame(kind, from, to, samples[i].mediaEnd, kDuration, run.smooth, wanted);
      size_t wrong = 0, first = 0;
      for (size_t b = 0; b < from.size(); ++b) {
        if (samples[i].bytes[b] != expected[b] && wrong++ == 0) first = b;
      }
      EXPECT_EQ(wrong, 0u) << "sample " << i << ", first wrong byte " << first;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Formats, FormatTable,
                         ::testing::Values(FormatRun{{320, 240, 24, 960, 230400}, false},
                                           FormatRun{{320, 240, 24, 960, 230400}, true},
                                           FormatRun{{1, 1, 24, 4, 4}, false},
                                           FormatRun{{1, 1, 32, 4, 4}, true},
                                           FormatRun{{321, 241, 24, 964, 232324}, false},
                                           FormatRun{{321, 241, 24, 964, 232324}, true},
                                           FormatRun{{1280, 720, 24, 3840, 2764800}, true},
                                           FormatRun{{1920, 1080, 32, 7680, 8294400}, false},
                                           FormatRun{{1920, 1080, 32, 7680, 8294400}, true}),
                         [](const ::testing::TestParamInfo<FormatRun>& info) {
                           const Format& f = info.param.format;
                           return std::to_string(f.width) + "x" + std::to_string(f.height) + "x" +
                                  std::to_string(f.bitCount) + (info.param.smooth ? "Smooth" : "Percent");
                         });

}  // namespace
}  // namespace molvane::testing
