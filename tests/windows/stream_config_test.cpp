// IAMStreamConfig on the output pin, against ITransitionFormat and Wine's graph:
// the capabilities, the format in force read and set through either interface, the
// refused types, and a format set before or during a connection, then run.
#include <climits>
#include <cstring>

#include "expected_frame.h"
#include "fake_sink.h"
#include "grabber_graph.h"
#include "stream_fixture.h"

namespace molvane::testing {
namespace {

// A task-allocated media type, freed as a client frees it.
struct TypeDeleter {
  // DeleteMediaType frees the format block as well as the structure; freeing the structure alone
  // would leak the block.
  void operator()(AM_MEDIA_TYPE* type) const { DeleteMediaType(type); }
};
using OwnedType = std::unique_ptr<AM_MEDIA_TYPE, TypeDeleter>;

// The reference points into the type's own format block, so it lasts only as long as the type.
// Neither the format type nor the block's size is checked here; callers pass types known to hold a
// VIDEOINFOHEADER.
const VIDEOINFOHEADER& HeaderOf(const AM_MEDIA_TYPE& type) {
  return *reinterpret_cast<const VIDEOINFOHEADER*>(type.pbFormat);
}

// A type as a client writes one: video, the RGB subtype of the depth, a
// VIDEOINFOHEADER with the size, depth and frame time.
CMediaType ClientType(LONG width, LONG height, WORD bitCount, REFERENCE_TIME interval) {
  CMediaType type(&MEDIATYPE_Video);
  // Any depth other than 32 is given the RGB24 subtype, so callers pass only 24 or 32.
  type.SetSubtype(bitCount == 32 ? &MEDIASUBTYPE_RGB32 : &MEDIASUBTYPE_RGB24);
  type.SetFormatType(&FORMAT_VideoInfo);
  auto* header = reinterpret_cast<VIDEOINFOHEADER*>(type.AllocFormatBuffer(sizeof(VIDEOINFOHEADER)));
  std::memset(header, 0, sizeof *header);
  header->AvgTimePerFrame = interval;
  // The fields follow the order of BITMAPINFOHEADER. The image size after BI_RGB stays 0, which is
  // allowed for uncompressed RGB, so the pin has to take the frame size from the width, height and
  // depth.
  header->bmiHeader = {sizeof(BITMAPINFOHEADER), width, height, 1, bitCount, BI_RGB, 0, 0, 0, 0, 0};
  type.SetSampleSize(static_cast<ULONG>(MOLVANE_FRAME_SIZE(width, height, bitCount)));
  return type;
}

// The configuration interface is queried from the stream and the others from the filter, so the
// tests can set a format on one side and read it on the other. The graph is empty until a test
// builds it around the source filter.
class StreamConfig : public StreamTest {
 protected:
  void SetUp() override {
    StreamTest::SetUp();
    ASSERT_EQ(stream_->QueryInterface(IID_IAMStreamConfig, &config), S_OK);
    ASSERT_EQ(filter_->QueryInterface(IID_ITransitionControl, &control), S_OK);
    ASSERT_EQ(filter_->QueryInterface(IID_ITransitionFormat, &format), S_OK);
    ASSERT_EQ(filter_->QueryInterface(IID_IBaseFilter, &source), S_OK);
    pin = FindPin(source.Get(), PINDIR_OUTPUT);
  }
  void TearDown() override {
    // The graph may hold the fixture's filter and its connections, so it lets go of them before
    // the base class takes the stream apart.
    graph.Release();
    StreamTest::TearDown();
  }

  // Taking the type by value lets a test pass a temporary, while SetFormat still gets the
  // non-const pointer it asks for.
  HRESULT SetFormatTo(CMediaType type) { return config->SetFormat(&type); }
  // The caller owns the result. A header read from a temporary, as in HeaderOf(*Format()), is good
  // only until the end of that expression.
  OwnedType Format() {
    AM_MEDIA_TYPE* type = nullptr;
    EXPECT_EQ(config->GetFormat(&type), S_OK);
    return OwnedType(type);
  }
  // Size, depth and interval as ITransitionFormat and the stream hold them.
  struct InForce {
    LONG width, height;
    WORD bitCount;
    REFERENCE_TIME interval;
    bool operator==(const InForce& other) const {
      return width == other.width && height == other.height && bitCount == other.bitCount &&
             interval == other.interval;
    }
  };
  // Size and depth come from the interface and the interval from the stream's state, so one
  // comparison before and after a call shows whether any of the four moved.
  InForce Current() {
    InForce current = {};
    LONG stride = 0, bytes = 0;
    EXPECT_EQ(format->GetFrameFormat(&current.width, &current.height, &current.bitCount, &stride, &bytes),
              S_OK);
    current.interval = stream_->ReadState().defaultFrameInterval;
    return current;
  }

  ComPtr<IAMStreamConfig> config;
  ComPtr<ITransitionControl> control;
  ComPtr<ITransitionFormat> format;
  ComPtr<IBaseFilter> source;
  ComPtr<IPin> pin;
  GrabberGraph graph;
};

TEST_F(StreamConfig, StatesTwoCapabilitiesAtTheSizeAndIntervalInForce) {
  // An odd width makes the row padding visible: 641 pixels of 3 bytes are 1923 bytes, padded to
  // 1924, while 641 of 4 bytes are 2564 and need no padding.
  ASSERT_EQ(format->SetFrameFormat(641, 361, 32), S_OK);
  ASSERT_EQ(format->SetFrameIntervalTime(333667), S_OK);
  int count = 0, size = 0;
  ASSERT_EQ(config->GetNumberOfCapabilities(&count, &size), S_OK);
  EXPECT_EQ(count, 2);
  EXPECT_EQ(size, static_cast<int>(sizeof(VIDEO_STREAM_CONFIG_CAPS)));

  const struct {
    const GUID* subtype;
    WORD bitCount;
    LONG frameBytes;
  } expected[] = {{&MEDIASUBTYPE_RGB24, 24, 1924 * 361}, {&MEDIASUBTYPE_RGB32, 32, 2564 * 361}};
  for (int index = 0; index < 2; ++index) {
    SCOPED_TRACE(index);
    AM_MEDIA_TYPE* type = nullptr;
    VIDEO_STREAM_CONFIG_CAPS caps = {};
    ASSERT_EQ(config->GetStreamCaps(index, &type, reinterpret_cast<BYTE*>(&caps)), S_OK);
    // Ownership is taken at once, because a failing ASSERT below leaves the test early and would
    // otherwise leak the type.
    OwnedType owned(type);
    EXPECT_EQ(type->majortype, MEDIATYPE_Video);
    EXPECT_EQ(type->subtype, *expected[index].subtype);
    EXPECT_EQ(type->formattype, FORMAT_VideoInfo);
    EXPECT_TRUE(type->bFixedSizeSamples);
    EXPECT_EQ(type->lSampleSize, static_cast<ULONG>(expected[index].frameBytes));
    // The block returned is a whole VIDEOINFO, larger than the bare VIDEOINFOHEADER that
    // ClientType sends; the pin takes both.
    ASSERT_EQ(type->cbFormat, sizeof(VIDEOINFO));
    const BITMAPINFOHEADER& bitmap = HeaderOf(*type).bmiHeader;
    EXPECT_EQ(bitmap.biWidth, 641);
    EXPECT_EQ(bitmap.biHeight, 361);
    EXPECT_EQ(bitmap.biBitCount, expected[index].bitCount);
    EXPECT_EQ(bitmap.biSizeImage, static_cast<DWORD>(expected[index].frameBytes));
    EXPECT_EQ(HeaderOf(*type).AvgTimePerFrame, 333667);
    // The type each capability names is one the pin accepts once that depth is set.
    EXPECT_EQ(pin->QueryAccept(type), index == 1 ? S_OK : S_FALSE);

    EXPECT_EQ(caps.guid, FORMAT_VideoInfo);
    EXPECT_EQ(caps.InputSize.cx, 641);
    EXPECT_EQ(caps.InputSize.cy, 361);
    EXPECT_EQ(caps.MinOutputSize.cx, 1);
    EXPECT_EQ(caps.MinOutputSize.cy, 1);
    EXPECT_EQ(caps.MaxOutputSize.cx, 8192);
    EXPECT_EQ(caps.MaxOutputSize.cy, 8192);
    EXPECT_EQ(caps.OutputGranularityX, 1);
    EXPECT_EQ(caps.OutputGranularityY, 1);
    // In units of 100 ns the limits are 1 ms and 10 s; the refused types further down step one
    // unit past both.
    EXPECT_EQ(caps.MinFrameInterval, 10000);
    EXPECT_EQ(caps.MaxFrameInterval, 100000000);
    // A 1 x 1 frame (four bytes, rows padded) every 10 s; the largest every 1 ms, past a LONG.
    EXPECT_EQ(caps.MinBitsPerSecond, 3);
    // 8192 x 8192 pixels of 32 bits are 2147483648 bits a frame, and a thousand frames a second
    // make about 2.1e12, so the figure is held at LONG_MAX. At the low end, 32 bits over 10 s are
    // 3.2, cut to 3.
    EXPECT_EQ(caps.MaxBitsPerSecond, LONG_MAX);
  }

  // The pointer starts as a non-null marker that is never followed, to tell a call that writes
  // null from one that writes nothing. An index past the end writes null and returns S_FALSE.
  AM_MEDIA_TYPE* type = reinterpret_cast<AM_MEDIA_TYPE*>(1);
  VIDEO_STREAM_CONFIG_CAPS caps = {};
  BYTE* capsBytes = reinterpret_cast<BYTE*>(&caps);
  EXPECT_EQ(config->GetStreamCaps(2, &type, capsBytes), S_FALSE);
  EXPECT_EQ(type, nullptr);
  EXPECT_EQ(config->GetStreamCaps(-1, &type, capsBytes), E_INVALIDARG);
  EXPECT_EQ(config->GetStreamCaps(0, nullptr, capsBytes), E_POINTER);
  // The marker is set again because the call for index 2 cleared it.
  type = reinterpret_cast<AM_MEDIA_TYPE*>(1);
  EXPECT_EQ(config->GetStreamCaps(0, &type, nullptr), E_POINTER);
  EXPECT_EQ(type, reinterpret_cast<AM_MEDIA_TYPE*>(1)) << "nothing written after a refusal";
  // The structure was zeroed before the failing calls, so a null GUID shows that none of them had
  // begun to fill it.
  EXPECT_EQ(caps.guid, GUID_NULL);
  EXPECT_EQ(config->GetNumberOfCapabilities(nullptr, &size), E_POINTER);
  EXPECT_EQ(config->GetNumberOfCapabilities(&count, nullptr), E_POINTER);
  EXPECT_EQ(config->GetFormat(nullptr), E_POINTER);
}

TEST_F(StreamConfig, ReadsAndSetsTheStateOfTheFormatInterface) {
  // ITransitionFormat, then read through IAMStreamConfig: exactly the offered type.
  ASSERT_EQ(format->SetFrameFormat(1280, 720, 32), S_OK);
  ASSERT_EQ(format->SetFrameIntervalTime(333333), S_OK);
  CMediaType offered;
  ASSERT_EQ(stream_->GetMediaType(0, &offered), S_OK);
  {
    const OwnedType type = Format();
    // CMediaType adds no data to AM_MEDIA_TYPE, so the cast only lends its comparison operator,
    // which covers the GUIDs and the format block.
    EXPECT_TRUE(*static_cast<const CMediaType*>(static_cast<const AM_MEDIA_TYPE*>(type.get())) == offered);
    // The comparison above leaves the sample size out, so it is checked by itself.
    EXPECT_EQ(type->lSampleSize, offered.lSampleSize);
  }

  // IAMStreamConfig, then read through ITransitionFormat.
  const std::vector<BYTE> image = RandomImage(1920 * 4 * 1080, 1);
  // The format is set before the images because their byte count, 1920 * 4 * 1080, has to match
  // the frame in force.
  ASSERT_EQ(SetFormatTo(ClientType(1920, 1080, 32, 400000)), S_OK);
  EXPECT_TRUE(Current() == (InForce{1920, 1080, 32, 400000}));
  ASSERT_EQ(control->SetImages(image.data(), image.data()), S_OK);
  // A frame time of 0 keeps the interval; the same frame keeps the images.
  ASSERT_EQ(SetFormatTo(ClientType(1920, 1080, 32, 0)), S_OK);
  EXPECT_TRUE(Current() == (InForce{1920, 1080, 32, 400000}));
  EXPECT_TRUE(stream_->ReadState().hasFromImage && stream_->ReadState().hasToImage);
  ASSERT_EQ(SetFormatTo(ClientType(1920, 1080, 32, 100000)), S_OK);
  EXPECT_TRUE(Current() == (InForce{1920, 1080, 32, 100000}));
  EXPECT_TRUE(stream_->ReadState().hasFromImage);
  // Null keeps everything.
  EXPECT_EQ(config->SetFormat(nullptr), S_OK);
  EXPECT_TRUE(Current() == (InForce{1920, 1080, 32, 100000}));
  // Another frame drops the images, as SetFrameFormat does.
  ASSERT_EQ(SetFormatTo(ClientType(2, 2, 24, 0)), S_OK);
  // The frame time of 0 keeps the interval of 100000 even though the size and the depth change.
  EXPECT_TRUE(Current() == (InForce{2, 2, 24, 100000}));
  EXPECT_FALSE(stream_->ReadState().hasFromImage);
  EXPECT_FALSE(stream_->ReadState().hasToImage);
  EXPECT_EQ(Format()->lSampleSize, 16u);  // rows of 6 bytes padded to 8
}

// One way in which a client's type is not one the pin can take.
struct Refused {
  const char* name;
  // A plain function pointer is enough because the lambdas in the table capture nothing.
  void (*change)(CMediaType&);
};

BITMAPINFOHEADER& Bitmap(CMediaType& type) {
  return reinterpret_cast<VIDEOINFOHEADER*>(type.pbFormat)->bmiHeader;
}
REFERENCE_TIME& Interval(CMediaType& type) {
  return reinterpret_cast<VIDEOINFOHEADER*>(type.pbFormat)->AvgTimePerFrame;
}

// Each row spoils one property of a type that would otherwise be accepted, so a refusal can have
// no other cause. The numeric rows sit just past a limit: 8193 against 8192, 9999 against 10000,
// 100000001 against 100000000. A frame time of 0 is absent because it is valid and keeps the
// interval.
const Refused kRefused[] = {
    {"audio", [](CMediaType& t) { t.SetType(&MEDIATYPE_Audio); }},
    {"RGB565", [](CMediaType& t) { t.SetSubtype(&MEDIASUBTYPE_RGB565); }},
    {"YUY2", [](CMediaType& t) { t.SetSubtype(&MEDIASUBTYPE_YUY2); }},
    {"VIDEOINFOHEADER2", [](CMediaType& t) { t.SetFormatType(&FORMAT_VideoInfo2); }},
    {"no format block", [](CMediaType& t) { t.ResetFormatBuffer(); }},
    {"short format block", [](CMediaType& t) { t.cbFormat = sizeof(VIDEOINFOHEADER) - 1; }},
    {"bit fields", [](CMediaType& t) { Bitmap(t).biCompression = BI_BITFIELDS; }},
    {"24 bits under RGB32", [](CMediaType& t) { Bitmap(t).biBitCount = 24; }},
    {"top-down", [](CMediaType& t) { Bitmap(t).biHeight = -480; }},
    {"no width", [](CMediaType& t) { Bitmap(t).biWidth = 0; }},
    {"8193 wide", [](CMediaType& t) { Bitmap(t).biWidth = 8193; }},
    {"8193 high", [](CMediaType& t) { Bitmap(t).biHeight = 8193; }},
    {"9999 units a frame", [](CMediaType& t) { Interval(t) = 9999; }},
    {"ten seconds and a unit", [](CMediaType& t) { Interval(t) = 100000001; }},
    {"a negative frame time", [](CMediaType& t) { Interval(t) = -400000; }},
};

TEST_F(StreamConfig, RefusedTypesAndStatesChangeNothing) {
  const std::vector<BYTE> image = UniformImage(77);
  // With images in place, a refused call that dropped them on its way out would show in
  // hasFromImage.
  ASSERT_EQ(control->SetImages(image.data(), image.data()), S_OK);
  const InForce before = Current();
  for (const Refused& refused : kRefused) {
    SCOPED_TRACE(refused.name);
    // The type is built anew for each row, so that one change does not carry over into the next.
    CMediaType type = ClientType(640, 480, 32, 333333);
    refused.change(type);
    EXPECT_EQ(config->SetFormat(&type), VFW_E_INVALIDMEDIATYPE);
    EXPECT_TRUE(Current() == before);
    EXPECT_TRUE(stream_->ReadState().hasFromImage);
  }

  const CMediaType wanted = ClientType(640, 480, 32, 333333);
  ComPtr<IMediaFilter> mediaFilter;
  ASSERT_EQ(filter_->QueryInterface(IID_IMediaFilter, &mediaFilter), S_OK);
  // The pin has no connection yet, so the paused state alone must cause the refusal.
  ASSERT_EQ(mediaFilter->Pause(), S_OK);
  EXPECT_EQ(config->SetFormat(const_cast<CMediaType*>(&wanted)), VFW_E_NOT_STOPPED);
  ASSERT_EQ(mediaFilter->Stop(), S_OK);
  EXPECT_TRUE(Current() == before);

  // Connected to a grabber that takes RGB24 only: RGB32 is refused, and so is every
  // new frame while the filter runs.
  AM_MEDIA_TYPE onlyRgb24 = {};
  onlyRgb24.majortype = MEDIATYPE_Video;
  onlyRgb24.subtype = MEDIASUBTYPE_RGB24;
  // This first connection is made before the grabber is restricted. It is then undone and made
  // again, since the restriction only counts when a connection is agreed.
  ASSERT_EQ(graph.Build(source.Get(), Connection::Direct, Grabber::Included), S_OK) << graph.FailedStep();
  graph.Stop();
  ComPtr<IPin> grabberInput = FindPin(graph.grabberFilter.Get(), PINDIR_INPUT), peer;
  // Disconnect acts on one pin only, so both ends need a call before they can be joined again.
  ASSERT_EQ(graph.graph->Disconnect(pin.Get()), S_OK);
  ASSERT_EQ(graph.graph->Disconnect(grabberInput.Get()), S_OK);
  ASSERT_EQ(graph.grabber->SetMediaType(&onlyRgb24), S_OK);
  ASSERT_EQ(graph.graph->ConnectDirect(pin.Get(), grabberInput.Get(), nullptr), S_OK);
  EXPECT_EQ(config->SetFormat(const_cast<CMediaType*>(&wanted)), VFW_E_ALREADY_CONNECTED);
  // A run of 100 s is sure to be still going when SetFormat is called below.
  ASSERT_EQ(control->SetDuration(100.0), S_OK);
  ASSERT_TRUE(SUCCEEDED(graph.control->Run()));
  // This type has the one subtype the grabber takes, so the running state is what refuses it, not
  // the peer.
  const CMediaType rgb24 = ClientType(640, 480, 24, 0);
  EXPECT_EQ(config->SetFormat(const_cast<CMediaType*>(&rgb24)), VFW_E_NOT_STOPPED);
  graph.Stop();
  EXPECT_TRUE(Current() == before);
  EXPECT_TRUE(stream_->ReadState().hasFromImage);
  AM_MEDIA_TYPE connected = {};
  ASSERT_EQ(pin->ConnectionMediaType(&connected), S_OK);
  // The connection still has the width it was made with, not the 640 that was asked for.
  EXPECT_EQ(HeaderOf(connected).bmiHeader.biWidth, 320);
  // The structure is a local variable, so only its format block is freed; DeleteMediaType would
  // try to free the variable too.
  FreeMediaType(connected);
}

// Every frame of a run against the composition of the test's own expected frames.
void ExpectFrames(const std::vector<GrabbedSample>& samples, size_t count, const std::vector<BYTE>& from,
                  const std::vector<BYTE>& to, REFERENCE_TIME interval, REFERENCE_TIME duration) {
  // An ASSERT here returns from this helper only, which keeps the loop from reporting frame after
  // frame once the count is wrong.
  ASSERT_EQ(samples.size(), count);
  for (size_t i = 0; i < samples.size(); ++i) {
    EXPECT_EQ(samples[i].mediaStart, static_cast<REFERENCE_TIME>(i) * interval);
    // The blend is worked out at the sample's end time, not at its start.
    EXPECT_TRUE(samples[i].bytes == ExpectedFrame(CrossDissolve, from, to, samples[i].mediaEnd, duration))
        << "frame " << i;
  }
}

TEST_F(StreamConfig, AFormatSetBeforeConnectingIsTheConnectionsAndTheFrames) {
  ASSERT_EQ(SetFormatTo(ClientType(642, 362, 24, 333333)), S_OK);
  // 642 pixels of 3 bytes are 1926, padded to a row of 1928 bytes.
  const std::vector<BYTE> from = RandomImage(1928 * 362, 2), to = RandomImage(1928 * 362, 3);
  ASSERT_EQ(control->SetImages(from.data(), to.data()), S_OK);
  ASSERT_EQ(control->SetDuration(0.1), S_OK);
  ASSERT_EQ(graph.Build(source.Get(), Connection::GraphBuilder), S_OK) << graph.FailedStep();
  graph.RemoveClock();
  AM_MEDIA_TYPE connected = {};
  ASSERT_EQ(pin->ConnectionMediaType(&connected), S_OK);
  EXPECT_EQ(connected.subtype, MEDIASUBTYPE_RGB24);
  EXPECT_EQ(HeaderOf(connected).bmiHeader.biWidth, 642);
  EXPECT_EQ(HeaderOf(connected).AvgTimePerFrame, 333333);
  // Connected, GetFormat is the connection's type.
  EXPECT_TRUE(*static_cast<const CMediaType*>(static_cast<AM_MEDIA_TYPE*>(Format().get())) ==
              *static_cast<const CMediaType*>(&connected));
  FreeMediaType(connected);
  ASSERT_EQ(graph.RunToCompletion(), EC_COMPLETE);
  graph.Stop();
  // The frames start at 0, 333333, 666666 and 999999, the last of them one unit before the
  // duration of 1000000.
  ExpectFrames(graph.recorder.Samples(), 4, from, to, 333333, 1000000);
}

TEST_F(StreamConfig, AConnectedPinIsReconnectedThroughTheGraphWhenThePeerAcceptsTheType) {
  ASSERT_EQ(control->SetDuration(0.1), S_OK);
  ASSERT_EQ(graph.Build(source.Get()), S_OK) << graph.FailedStep();
  graph.RemoveClock();
  // The pin is already connected and stopped, so this call has to replace the connection as well
  // as the format.
  ASSERT_EQ(SetFormatTo(ClientType(1920, 1080, 32, 250000)), S_OK);
  EXPECT_TRUE(Current() == (InForce{1920, 1080, 32, 250000}));
  AM_MEDIA_TYPE connected = {};
  ASSERT_EQ(pin->ConnectionMediaType(&connected), S_OK);
  EXPECT_EQ(connected.subtype, MEDIASUBTYPE_RGB32);
  EXPECT_EQ(HeaderOf(connected).bmiHeader.biWidth, 1920);
  EXPECT_EQ(HeaderOf(connected).bmiHeader.biHeight, 1080);
  EXPECT_EQ(HeaderOf(connected).AvgTimePerFrame, 250000);
  EXPECT_TRUE(*static_cast<const CMediaType*>(static_cast<AM_MEDIA_TYPE*>(Format().get())) ==
              *static_cast<const CMediaType*>(&connected));
  FreeMediaType(connected);
  // The interval alone changes without a new connection; GetFormat shows it.
  ASSERT_EQ(format->SetFrameIntervalTime(200000), S_OK);
  EXPECT_EQ(HeaderOf(*Format()).AvgTimePerFrame, 200000);
  // The frame is the one in force, so only the interval changes back. The run below depends on it:
  // 200000 would give six frames instead of five.
  ASSERT_EQ(SetFormatTo(ClientType(1920, 1080, 32, 250000)), S_OK);
  EXPECT_EQ(HeaderOf(*Format()).AvgTimePerFrame, 250000);

  const std::vector<BYTE> from = RandomImage(7680 * 1080, 4), to = RandomImage(7680 * 1080, 5);
  // The images are set after the reconnection, as the new frame would have dropped earlier ones.
  ASSERT_EQ(control->SetImages(from.data(), to.data()), S_OK);
  ASSERT_EQ(graph.RunToCompletion(), EC_COMPLETE);
  graph.Stop();
  // A frame that starts right at the duration still counts: 0, 250000, 500000, 750000 and 1000000
  // make five.
  ExpectFrames(graph.recorder.Samples(), 5, from, to, 250000, 1000000);
}

TEST_F(StreamConfig, AReconnectionThePeerThenRefusesPutsEverythingBack) {
  // The peer's QueryAccept takes any type, its ReceiveConnection only 320 wide.
  FakeSinkSettings settings;
  settings.onlyWidth = 320;
  // The raw pointer is kept to read the fake's own record of offers later; the ComPtr beside it
  // keeps the filter alive.
  FakeSinkFilter* const sinkFilter = FakeSinkFilter::Create(settings);
  ComPtr<IBaseFilter> sink(sinkFilter);
  ASSERT_TRUE(sink);
  ComPtr<IFilterGraph> sinkGraph;
  ASSERT_EQ(CreateInstance(CLSID_FilterGraph, IID_IFilterGraph, sinkGraph), S_OK);
  ASSERT_EQ(sinkGraph->AddFilter(source.Get(), L"Source"), S_OK);
  ASSERT_EQ(sinkGraph->AddFilter(sink.Get(), L"Sink"), S_OK);
  ComPtr<IPin> input = FindPin(sink.Get(), PINDIR_INPUT);
  ASSERT_EQ(sinkGraph->ConnectDirect(pin.Get(), input.Get(), nullptr), S_OK);
  const std::vector<BYTE> from = RandomImage(kFrameBytes, 6), to = RandomImage(kFrameBytes, 7);
  ASSERT_EQ(control->SetImages(from.data(), to.data()), S_OK);
  ASSERT_EQ(control->SetTransitionType(Cut), S_OK);
  const InForce before = Current();

  EXPECT_EQ(SetFormatTo(ClientType(640, 480, 32, 333333)), VFW_E_TYPE_NOT_ACCEPTED);
  // Offered the new type by the graph, and the old one again by the pin.
  EXPECT_EQ(sinkFilter->Pin()->OfferedWidths(), (std::vector<LONG>{320, 640, 320}));
  EXPECT_TRUE(Current() == before);
  EXPECT_EQ(stream_->ReadState().transitionKind, Cut);
  AM_MEDIA_TYPE connected = {};
  ASSERT_EQ(pin->ConnectionMediaType(&connected), S_OK) << "connected again as before";
  EXPECT_EQ(HeaderOf(connected).bmiHeader.biWidth, 320);
  EXPECT_EQ(connected.subtype, MEDIASUBTYPE_RGB24);
  FreeMediaType(connected);
  // The images are the old ones: the cut's last frame is the second.
  ASSERT_EQ(control->SetDuration(0.0), S_OK);
  StartRun();
  EXPECT_EQ(Fill().bytes, to);
  // This graph is local to the test and not covered by TearDown, so both filters are taken out of
  // it here, while the fixture's source is still whole.
  ASSERT_EQ(sinkGraph->RemoveFilter(sink.Get()), S_OK);
  ASSERT_EQ(sinkGraph->RemoveFilter(source.Get()), S_OK);
}

}  // namespace
}  // namespace molvane::testing
