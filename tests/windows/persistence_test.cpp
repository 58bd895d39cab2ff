// What generic clients meet on the filter: IAMFilterMiscFlags through Wine's graph,
// IPersistStream round trips through real streams, hostile records as a table
// (each refused, nothing changed, nothing leaked), and every getter answering from
// the streaming thread while a stop or a seek waits for it.
#include <atomic>
#include <cstdint>
#include <cstring>
#include <functional>
#include <limits>

#include "allocation_failure.h"
#include "expected_frame.h"
#include "grabber_graph.h"
#include "persistence_sites.h"
#include "process_memory.h"
#include "stream_fixture.h"
#include "watchdog.h"

namespace molvane::testing {
namespace {

// An IStream over bytes of the test's own: reads hand over at most `chunk` bytes a
// call, fail with `failure` once `failAt` bytes are read or written, and may claim
// more than they were asked for. It counts the references it gives out.
class ScriptedStream : public IStream {
 public:
  explicit ScriptedStream(std::vector<BYTE> bytes = {}) : bytes(std::move(bytes)) {}

  std::vector<BYTE> bytes;
  size_t position = 0;
  size_t chunk = std::numeric_limits<size_t>::max();
  size_t failAt = std::numeric_limits<size_t>::max();
  HRESULT failure = STG_E_READFAULT;
  bool overclaim = false;
  bool shortWrite = false;
  LONG references = 1;

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override {
    if (!object) return E_POINTER;
    *object = nullptr;
    if (iid != IID_IUnknown && iid != IID_IStream && iid != IID_ISequentialStream) return E_NOINTERFACE;
    *object = static_cast<IStream*>(this);
    AddRef();
    return S_OK;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return InterlockedIncrement(&references); }
  ULONG STDMETHODCALLTYPE Release() override { return InterlockedDecrement(&references); }

  HRESULT STDMETHODCALLTYPE Read(void* into, ULONG count, ULONG* read) override {
    size_t available = std::min<size_t>({count, bytes.size() - position, chunk});
    if (position + available > failAt) available = failAt - position;
    std::memcpy(into, bytes.data() + position, available);
    position += available;
    if (read) *read = static_cast<ULONG>(overclaim && available ? count + 1 : available);
    if (available < count && position == failAt) return failure;
    return available < count ? S_FALSE : S_OK;
  }
  HRESULT STDMETHODCALLTYPE Write(const void* from, ULONG count, ULONG* written) override {
    if (position + count > failAt) return failure;
    const ULONG taken = shortWrite ? count - 1 : count;
    bytes.insert(bytes.end(), static_cast<const BYTE*>(from), static_cast<const BYTE*>(from) + taken);
    position += taken;
    if (written) *written = taken;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE Seek(LARGE_INTEGER, DWORD, ULARGE_INTEGER*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE SetSize(ULARGE_INTEGER) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE CopyTo(IStream*, ULARGE_INTEGER, ULARGE_INTEGER*, ULARGE_INTEGER*) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE Commit(DWORD) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE Revert() override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE LockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE UnlockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE Stat(STATSTG*, DWORD) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE Clone(IStream**) override { return E_NOTIMPL; }
};

class Persistence : public StreamTest {
 protected:
  void SetUp() override {
    StreamTest::SetUp();
    ASSERT_EQ(filter_->QueryInterface(IID_IPersistStream, &persist), S_OK);
    ASSERT_EQ(filter_->QueryInterface(IID_ITransitionControl, &control), S_OK);
    ASSERT_EQ(filter_->QueryInterface(IID_ITransitionFormat, &format), S_OK);
    ASSERT_EQ(filter_->QueryInterface(IID_ITransitionStyle, &style), S_OK);
    ASSERT_EQ(filter_->QueryInterface(IID_IBaseFilter, &source), S_OK);
  }
  void TearDown() override {
    graph.Release();
    ClearAllocationFailures();
    StreamTest::TearDown();
  }

  // The record a filter writes now; the test fails when it cannot.
  static std::vector<BYTE> RecordOf(IPersistStream* persisted) {
    ScriptedStream stream;
    EXPECT_EQ(persisted->Save(&stream, FALSE), S_OK);
    return stream.bytes;
  }
  // A filter of its own, as the class factory makes one.
  struct OtherFilter {
    OtherFilter() {
      HRESULT result = S_OK;
      CUnknown* object = CreateTransitionFilter(nullptr, &result);
      object->NonDelegatingQueryInterface(IID_IUnknown, &unknown);
      filter = static_cast<TransitionFilter*>(object);
      unknown->QueryInterface(IID_IPersistStream, &persist);
    }
    ComPtr<IUnknown> unknown;
    TransitionFilter* filter = nullptr;
    ComPtr<IPersistStream> persist;
  };

  ComPtr<IPersistStream> persist;
  ComPtr<ITransitionControl> control;
  ComPtr<ITransitionFormat> format;
  ComPtr<ITransitionStyle> style;
  ComPtr<IBaseFilter> source;
  GrabberGraph graph;
};

TEST_F(Persistence, IsASourceToTheGraphAndNeverALiveOne) {
  ASSERT_EQ(control->SetDuration(0.1), S_OK);
  ASSERT_EQ(graph.Build(source.Get()), S_OK) << graph.FailedStep();
  graph.RemoveClock();
  // Found as the graph lists its filters, as a graph editor finds it.
  ComPtr<IEnumFilters> filters;
  ASSERT_EQ(graph.graph->EnumFilters(&filters), S_OK);
  ComPtr<IBaseFilter> listed;
  int sources = 0;
  while (filters->Next(1, &listed, nullptr) == S_OK) {
    CLSID clsid = {};
    listed->GetClassID(&clsid);
    ComPtr<IAMFilterMiscFlags> flags;
    if (clsid != CLSID_Molvane) continue;
    ASSERT_EQ(listed->QueryInterface(IID_IAMFilterMiscFlags, &flags), S_OK);
    EXPECT_EQ(flags->GetMiscFlags(), static_cast<ULONG>(AM_FILTER_MISC_FLAGS_IS_SOURCE));
    void* push = reinterpret_cast<void*>(1);
    EXPECT_EQ(listed->QueryInterface(IID_IAMPushSource, &push), E_NOINTERFACE);
    EXPECT_EQ(push, nullptr);
    ++sources;
  }
  EXPECT_EQ(sources, 1);
  // The graph completes on its renderer's end of stream, once.
  ASSERT_EQ(graph.RunToCompletion(), EC_COMPLETE);
  EXPECT_EQ(graph.recorder.Count(), 3u);
  EXPECT_EQ(graph.WaitForEnd(300), 0) << "a second completion";
}

TEST_F(Persistence, ARecordOfEverySettingAt1080pLoadsIntoANewFilterThatPlaysIt) {
  CLSID clsid = {};
  ASSERT_EQ(persist->GetClassID(&clsid), S_OK);
  EXPECT_EQ(clsid, CLSID_Molvane);
  EXPECT_EQ(persist->IsDirty(), S_FALSE) << "a new filter";
  ULARGE_INTEGER size = {};
  ASSERT_EQ(persist->GetSizeMax(&size), S_OK);
  EXPECT_EQ(size.QuadPart, 60u) << "no images yet";

  constexpr long kBytes = 1920 * 4 * 1080;
  const std::vector<BYTE> from = RandomImage(kBytes, 1), to = RandomImage(kBytes, 2);
  ASSERT_EQ(format->SetFrameFormat(1920, 1080, 32), S_OK);
  ASSERT_EQ(control->SetImages(from.data(), to.data()), S_OK);
  ASSERT_EQ(control->SetTransitionType(FadeThroughBlack), S_OK);
  ASSERT_EQ(control->SetDuration(0.1), S_OK);
  ASSERT_EQ(format->SetFrameIntervalTime(333667), S_OK);
  ASSERT_EQ(format->SetSmoothBlend(TRUE), S_OK);
  EXPECT_EQ(persist->IsDirty(), S_OK);
  ASSERT_EQ(persist->GetSizeMax(&size), S_OK);
  EXPECT_EQ(size.QuadPart, 60u + 2 * kBytes);

  ComPtr<IStream> stream;
  ASSERT_EQ(CreateStreamOnHGlobal(nullptr, TRUE, &stream), S_OK);
  ASSERT_EQ(persist->Save(stream.Get(), TRUE), S_OK);
  EXPECT_EQ(persist->IsDirty(), S_FALSE);
  STATSTG stat = {};
  ASSERT_EQ(stream->Stat(&stat, STATFLAG_NONAME), S_OK);
  EXPECT_EQ(stat.cbSize.QuadPart, size.QuadPart);

  OtherFilter loaded;
  ASSERT_EQ(stream->Seek({}, STREAM_SEEK_SET, nullptr), S_OK);
  ASSERT_EQ(loaded.persist->Load(stream.Get()), S_OK);
  EXPECT_EQ(loaded.persist->IsDirty(), S_FALSE) << "just loaded";
  ULARGE_INTEGER end = {};
  ASSERT_EQ(stream->Seek({}, STREAM_SEEK_CUR, &end), S_OK);
  EXPECT_EQ(end.QuadPart, size.QuadPart) << "the record read to its end, no further";
  EXPECT_EQ(RecordOf(loaded.persist.Get()), RecordOf(persist.Get()));
  const TransitionStream::State state = loaded.filter->Stream()->ReadState();
  EXPECT_EQ(state.transitionKind, FadeThroughBlack);
  EXPECT_EQ(state.duration, 1000000);
  EXPECT_EQ(state.stopTime, 1000000);
  EXPECT_EQ(state.defaultFrameInterval, 333667);
  EXPECT_TRUE(state.smoothBlend);
  ComPtr<IMediaPosition> position;
  ASSERT_EQ(loaded.unknown->QueryInterface(IID_IMediaPosition, &position), S_OK);
  REFTIME duration = 0;
  ASSERT_EQ(position->get_Duration(&duration), S_OK);
  EXPECT_DOUBLE_EQ(duration, 0.1);

  ComPtr<IBaseFilter> loadedSource;
  ASSERT_EQ(loaded.unknown->QueryInterface(IID_IBaseFilter, &loadedSource), S_OK);
  ASSERT_EQ(graph.Build(loadedSource.Get()), S_OK) << graph.FailedStep();
  graph.RemoveClock();
  ASSERT_EQ(graph.RunToCompletion(), EC_COMPLETE);
  graph.Stop();
  const std::vector<GrabbedSample> samples = graph.recorder.Samples();
  ASSERT_EQ(samples.size(), 3u);  // media starts 0, 1/30 s and 2/30 s
  for (const GrabbedSample& sample : samples) {
    EXPECT_TRUE(sample.bytes == ExpectedFrame(FadeThroughBlack, from, to, sample.mediaEnd, 1000000, true))
        << sample.mediaStart;
  }
}

TEST_F(Persistence, AbsentImagesStayAbsentAndEveryChangeMakesTheFilterDirty) {
  const std::vector<BYTE> image = UniformImage(9);
  ASSERT_EQ(control->SetImages(nullptr, image.data()), S_OK);  // a black first image is still an image
  ScriptedStream first;
  ASSERT_EQ(persist->Save(&first, TRUE), S_OK);
  ComPtr<IAMStreamConfig> config;
  VIDEO_STREAM_CONFIG_CAPS caps = {};
  ASSERT_EQ(stream_->QueryInterface(IID_IAMStreamConfig, &config), S_OK);
  const struct {
    const char* name;
    std::function<HRESULT()> change;
  } changes[] = {
      {"images", [&] { return control->SetImages(image.data(), nullptr); }},
      {"kind", [&] { return control->SetTransitionType(7); }},
      {"duration", [&] { return control->SetDuration(3.0); }},
      {"interval", [&] { return control->SetFrameInterval(0.1); }},
      {"interval in 100 ns", [&] { return format->SetFrameIntervalTime(333333); }},
      {"smooth blend", [&] { return format->SetSmoothBlend(TRUE); }},
      {"easing", [&] { return style->SetEasing(MOLVANE_EASING_OUT); }},
      {"edge softness", [&] { return style->SetEdgeSoftness(1); }},
      {"frame format", [&] { return format->SetFrameFormat(4, 4, 32); }},
      {"stream format",
       [&] {
         AM_MEDIA_TYPE* type = nullptr;
         config->GetStreamCaps(0, &type, reinterpret_cast<BYTE*>(&caps));
         const HRESULT result = config->SetFormat(type);
         DeleteMediaType(type);
         return result;
       }},
  };
  for (const auto& change : changes) {
    SCOPED_TRACE(change.name);
    ASSERT_EQ(persist->IsDirty(), S_FALSE);
    ASSERT_EQ(change.change(), S_OK);
    EXPECT_EQ(persist->IsDirty(), S_OK);
    ScriptedStream kept, cleared;
    EXPECT_EQ(persist->Save(&kept, FALSE), S_OK);
    EXPECT_EQ(persist->IsDirty(), S_OK) << "saved without clearing";
    ASSERT_EQ(persist->Save(&cleared, TRUE), S_OK);
  }
  // Set back as it was saved, the filter is clean again: it would write that record.
  ASSERT_EQ(control->SetDuration(2.0), S_OK);
  EXPECT_EQ(persist->IsDirty(), S_OK);
  ASSERT_EQ(control->SetDuration(3.0), S_OK);
  EXPECT_EQ(persist->IsDirty(), S_FALSE);

  // No images at all: a record without image bytes, loaded as no images.
  ASSERT_EQ(format->SetFrameFormat(4, 4, 32), S_OK);
  ScriptedStream saved;
  ASSERT_EQ(persist->Save(&saved, TRUE), S_OK);
  ASSERT_EQ(saved.bytes.size(), 60u);
  saved.position = 0;
  OtherFilter loaded;
  ASSERT_EQ(loaded.persist->Load(&saved), S_OK);
  EXPECT_FALSE(loaded.filter->Stream()->ReadState().hasFromImage);
  EXPECT_FALSE(loaded.filter->Stream()->ReadState().hasToImage);
  EXPECT_EQ(saved.references, 1) << "no reference kept on the stream";
}

// Four bytes little-endian at an offset of a record.
void Put32(std::vector<BYTE>& record, size_t at, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) record[at + i] = static_cast<BYTE>(value >> (8 * i));
}
void Put64(std::vector<BYTE>& record, size_t at, std::uint64_t value) {
  for (int i = 0; i < 8; ++i) record[at + i] = static_cast<BYTE>(value >> (8 * i));
}

// A hostile record made from a valid one, and what Load must answer.
struct Hostile {
  std::string name;
  std::vector<BYTE> record;
  HRESULT expected;
  std::function<void(ScriptedStream&)> script = nullptr;
};

// A valid record of a 5 x 3 RGB24 frame (rows of 16 bytes, 48 a frame) with both
// images, and the ways a file or a stream may spoil it.
std::vector<Hostile> HostileRecords(const std::vector<BYTE>& valid) {
  std::vector<Hostile> cases;
  for (size_t length = 0; length < valid.size(); ++length) {
    cases.push_back({"cut at byte " + std::to_string(length),
                     std::vector<BYTE>(valid.begin(), valid.begin() + length), VFW_E_FILE_TOO_SHORT});
  }
  const auto changed = [&](std::string name, HRESULT expected,
                           std::function<void(std::vector<BYTE>&)> change) {
    std::vector<BYTE> record = valid;
    change(record);
    cases.push_back({std::move(name), std::move(record), expected});
  };
  for (size_t at = 0; at < 4; ++at) {
    changed("magic byte " + std::to_string(at), VFW_E_INVALID_FILE_FORMAT, [at](auto& r) { r[at] ^= 0x20; });
  }
  for (std::uint32_t version : {0u, 3u, 0x102u, 0xFFFFFFFFu}) {
    changed("version " + std::to_string(version), VFW_E_INVALID_FILE_VERSION,
            [version](auto& r) { Put32(r, 4, version); });
  }
  const struct {
    const char* name;
    size_t at;
    std::uint64_t value;
    bool wide;
  } values[] = {
      {"negative duration", 12, static_cast<std::uint64_t>(-1), true},
      {"most negative duration", 12, 0x8000000000000000ull, true},
      {"interval 9999", 20, 9999, true},
      {"interval 100000001", 20, 100000001, true},
      {"negative interval", 20, static_cast<std::uint64_t>(-400000), true},
      {"no width", 28, 0, false},
      {"negative width", 28, 0xFFFFFFFF, false},
      {"8193 wide", 28, 8193, false},
      {"widest int", 28, 0x7FFFFFFF, false},
      {"no height", 32, 0, false},
      {"top-down height", 32, static_cast<std::uint32_t>(-3), false},
      {"8193 high", 32, 8193, false},
      {"16 bits", 36, 16, false},
      {"no bits", 36, 0, false},
      {"smooth 2", 40, 2, false},
      {"easing -1", 44, 0xFFFFFFFF, false},
      {"easing 4", 44, 4, false},
      {"edge softness -1", 48, 0xFFFFFFFF, false},
      {"edge softness 1001", 48, 1001, false},
      {"first image a byte short", 52, 47, false},
      {"first image a byte long", 52, 49, false},
      {"first image the RGB32 frame's size", 52, 60, false},
      {"second image of 1 byte", 56, 1, false},
      {"first image of 4 GiB", 52, 0xFFFFFFFF, false},
      {"second image of 2 GiB", 56, 0x80000000, false},
  };
  for (const auto& value : values) {
    changed(value.name, E_INVALIDARG, [&value](auto& r) {
      if (value.wide)
        Put64(r, value.at, value.value);
      else
        Put32(r, value.at, static_cast<std::uint32_t>(value.value));
    });
  }
  // Another format whose images the record then lacks: no longer 48 bytes each.
  changed("RGB32 format, RGB24 images", E_INVALIDARG, [](auto& r) { Put32(r, 36, 32); });
  // The largest frames of a record that holds none of their bytes: the first
  // image's allocation is made, its read fails, and it is given back.
  changed("4096 x 4096 x 32 images missing", VFW_E_FILE_TOO_SHORT, [](auto& r) {
    Put32(r, 28, 4096);
    Put32(r, 32, 4096);
    Put32(r, 36, 32);
    Put32(r, 52, 4096 * 4096 * 4);
    Put32(r, 56, 4096 * 4096 * 4);
  });
  for (size_t at : {0u, 5u, 8u, 30u, 52u, 60u, 100u, 147u}) {
    cases.push_back({"a read failing at byte " + std::to_string(at), valid, STG_E_READFAULT,
                     [at](ScriptedStream& s) { s.failAt = at; }});
  }
  cases.push_back({"a stream claiming more than it was asked for", valid, E_UNEXPECTED,
                   [](ScriptedStream& s) { s.overclaim = true; }});
  return cases;
}

TEST_F(Persistence, HostileRecordsAreRefusedWithNothingChangedAndNothingLeaked) {
  // The record, from a filter of its own.
  std::vector<BYTE> valid;
  {
    OtherFilter writer;
    ComPtr<ITransitionControl> writerControl;
    ComPtr<ITransitionFormat> writerFormat;
    ASSERT_EQ(writer.unknown->QueryInterface(IID_ITransitionControl, &writerControl), S_OK);
    ASSERT_EQ(writer.unknown->QueryInterface(IID_ITransitionFormat, &writerFormat), S_OK);
    ASSERT_EQ(writerFormat->SetFrameFormat(5, 3, 24), S_OK);
    const std::vector<BYTE> from = RandomImage(48, 3), to = RandomImage(48, 4);
    ASSERT_EQ(writerControl->SetImages(from.data(), to.data()), S_OK);
    ASSERT_EQ(writerControl->SetTransitionType(Cut), S_OK);
    ASSERT_EQ(writerFormat->SetSmoothBlend(TRUE), S_OK);
    valid = RecordOf(writer.persist.Get());
  }
  ASSERT_EQ(valid.size(), 60u + 2 * 48);
  // The filter loaded into has settings and images of its own, which must survive.
  const std::vector<BYTE> own = RandomImage(7 * 4 * 5, 5);
  ASSERT_EQ(format->SetFrameFormat(7, 5, 32), S_OK);
  ASSERT_EQ(control->SetImages(own.data(), nullptr), S_OK);
  ASSERT_EQ(control->SetDuration(1.5), S_OK);
  ScriptedStream saved;
  ASSERT_EQ(persist->Save(&saved, TRUE), S_OK);
  ASSERT_EQ(control->SetTransitionType(Black), S_OK);  // and is dirty
  const std::vector<BYTE> before = RecordOf(persist.Get());

  const std::vector<Hostile> cases = HostileRecords(valid);
  const LONG objectsBefore = CBaseObject::ObjectsActive();
  SIZE_T memoryAfterFirstRound = 0;
  for (int round = 0; round < 20; ++round) {
    if (round == 1) memoryAfterFirstRound = ProcessMemory();
    for (const Hostile& hostile : cases) {
      SCOPED_TRACE(hostile.name);
      ScriptedStream stream(hostile.record);
      if (hostile.script) hostile.script(stream);
      ASSERT_EQ(persist->Load(&stream), hostile.expected);
      ASSERT_EQ(stream.references, 1);
      ASSERT_EQ(RecordOf(persist.Get()), before);
      ASSERT_EQ(persist->IsDirty(), S_OK);
    }
  }
  EXPECT_EQ(CBaseObject::ObjectsActive(), objectsBefore);
  // A 64 MiB image kept by each of 19 rounds would be far past this.
  EXPECT_LT(ProcessMemory(), memoryAfterFirstRound + 8 * 1024 * 1024);

  // The same record whole, a byte a call: loaded.
  ScriptedStream dribble(valid);
  dribble.chunk = 1;
  ASSERT_EQ(persist->Load(&dribble), S_OK);
  EXPECT_EQ(RecordOf(persist.Get()), valid);
  EXPECT_EQ(persist->IsDirty(), S_FALSE);
}

// The style travels at offsets 44 and 48 of a version 2 record. A version 1 record,
// the same without those eight bytes, still loads, with linear easing and hard edges.
TEST_F(Persistence, TheStyleTravelsWithTheRecordAndAVersionOneRecordLoadsWithoutOne) {
  ASSERT_EQ(format->SetFrameFormat(5, 3, 24), S_OK);
  const std::vector<BYTE> from = RandomImage(48, 6), to = RandomImage(48, 7);
  ASSERT_EQ(control->SetImages(from.data(), to.data()), S_OK);
  ASSERT_EQ(control->SetTransitionType(Cut), S_OK);
  ASSERT_EQ(style->SetEasing(MOLVANE_EASING_OUT), S_OK);
  ASSERT_EQ(style->SetEdgeSoftness(640), S_OK);
  const std::vector<BYTE> record = RecordOf(persist.Get());
  ASSERT_EQ(record.size(), 60u + 2 * 48);
  const auto get32 = [&record](size_t at) {
    return std::uint32_t{record[at]} | record[at + 1] << 8 | record[at + 2] << 16 |
           static_cast<std::uint32_t>(record[at + 3]) << 24;
  };
  EXPECT_EQ(get32(4), 2u) << "version";
  EXPECT_EQ(get32(44), std::uint32_t{MOLVANE_EASING_OUT});
  EXPECT_EQ(get32(48), 640u);
  EXPECT_EQ(get32(52), 48u);
  EXPECT_EQ(get32(56), 48u);

  OtherFilter loaded;
  ComPtr<ITransitionStyle> loadedStyle;
  ASSERT_EQ(loaded.unknown->QueryInterface(IID_ITransitionStyle, &loadedStyle), S_OK);
  ScriptedStream stream(record);
  ASSERT_EQ(loaded.persist->Load(&stream), S_OK);
  LONG curve = -1, thousandths = -1;
  ASSERT_EQ(loadedStyle->GetStyle(&curve, &thousandths), S_OK);
  EXPECT_EQ(curve, MOLVANE_EASING_OUT);
  EXPECT_EQ(thousandths, 640);
  EXPECT_EQ(RecordOf(loaded.persist.Get()), record);

  // The same settings as version 1 wrote them, loaded over a filter with a style.
  std::vector<BYTE> version1 = record;
  Put32(version1, 4, 1);
  version1.erase(version1.begin() + 44, version1.begin() + 52);
  ASSERT_EQ(loadedStyle->SetEasing(MOLVANE_EASING_IN_OUT), S_OK);
  ASSERT_EQ(loadedStyle->SetEdgeSoftness(MOLVANE_MAXIMUM_EDGE_SOFTNESS), S_OK);
  ScriptedStream old(version1);
  ASSERT_EQ(loaded.persist->Load(&old), S_OK);
  EXPECT_EQ(old.position, version1.size()) << "read to its end, no further";
  ASSERT_EQ(loadedStyle->GetStyle(&curve, &thousandths), S_OK);
  EXPECT_EQ(curve, MOLVANE_EASING_LINEAR);
  EXPECT_EQ(thousandths, 0);
  std::vector<BYTE> rewritten = record;  // written again as version 2, without a style
  Put32(rewritten, 44, 0);
  Put32(rewritten, 48, 0);
  EXPECT_EQ(RecordOf(loaded.persist.Get()), rewritten);
  EXPECT_EQ(loaded.persist->IsDirty(), S_FALSE) << "just loaded";
  // Cut inside its body, a version 1 record is short like any other.
  ScriptedStream cut(std::vector<BYTE>(version1.begin(), version1.begin() + 51));
  EXPECT_EQ(loaded.persist->Load(&cut), VFW_E_FILE_TOO_SHORT);
}

TEST_F(Persistence, LoadIsAStateChangeAndOutOfMemoryChangesNothing) {
  const std::vector<BYTE> image = UniformImage(31);
  ASSERT_EQ(control->SetImages(image.data(), image.data()), S_OK);
  const std::vector<BYTE> valid = RecordOf(persist.Get());
  ASSERT_EQ(control->SetTransitionType(Black), S_OK);
  const std::vector<BYTE> before = RecordOf(persist.Get());
  const auto refused = [&](HRESULT expected, const char* when) {
    ScriptedStream stream(valid);
    EXPECT_EQ(persist->Load(&stream), expected) << when;
    EXPECT_EQ(RecordOf(persist.Get()), before) << when;
  };

  FailNextAllocation(kLoadedImageSite);
  refused(E_OUTOFMEMORY, "the first image");
  FailAllocationAfter(kLoadedImageSite, 1);
  refused(E_OUTOFMEMORY, "the second image");
  ClearAllocationFailures();

  ComPtr<IMediaFilter> mediaFilter;
  ASSERT_EQ(filter_->QueryInterface(IID_IMediaFilter, &mediaFilter), S_OK);
  ASSERT_EQ(mediaFilter->Pause(), S_OK);
  {
    ScriptedStream stream(valid);
    EXPECT_EQ(persist->Load(&stream), VFW_E_NOT_STOPPED);
    EXPECT_EQ(stream.position, 0u) << "refused before reading";
  }
  ASSERT_EQ(mediaFilter->Stop(), S_OK);
  ASSERT_EQ(graph.Build(source.Get()), S_OK) << graph.FailedStep();
  refused(VFW_E_ALREADY_CONNECTED, "connected");
  EXPECT_EQ(persist->Load(nullptr), E_POINTER);

  // Save: out of memory, a failing stream and a short write leave the filter dirty.
  ScriptedStream nothing;
  FailNextAllocation(kSavedRecordSite);
  EXPECT_EQ(persist->Save(&nothing, TRUE), E_OUTOFMEMORY);
  EXPECT_TRUE(nothing.bytes.empty());
  ScriptedStream failing;
  failing.failAt = 10;
  failing.failure = STG_E_MEDIUMFULL;
  EXPECT_EQ(persist->Save(&failing, TRUE), STG_E_MEDIUMFULL);
  ScriptedStream shortWrite;
  shortWrite.shortWrite = true;
  EXPECT_EQ(persist->Save(&shortWrite, TRUE), STG_E_MEDIUMFULL);
  EXPECT_EQ(persist->Save(nullptr, TRUE), E_POINTER);
  EXPECT_EQ(persist->GetSizeMax(nullptr), E_POINTER);
  EXPECT_EQ(persist->IsDirty(), S_OK);
}

// Every getter of the generic interfaces from a grabber's callback, on the worker's
// thread, while another thread stops the filter (or seeks its pin) and, holding the
// state lock, waits for that worker; the state changes answer instead of waiting.
TEST_F(Persistence, TheStreamingThreadGetsAnswersWhileAStopOrASeekWaitsForIt) {
  ComPtr<IAMStreamConfig> config;
  ComPtr<IAMFilterMiscFlags> flags;
  ComPtr<IMediaSeeking> seeking;
  ASSERT_EQ(stream_->QueryInterface(IID_IAMStreamConfig, &config), S_OK);
  ASSERT_EQ(stream_->QueryInterface(IID_IMediaSeeking, &seeking), S_OK);
  ASSERT_EQ(filter_->QueryInterface(IID_IAMFilterMiscFlags, &flags), S_OK);
  const std::vector<BYTE> image = UniformImage(60);
  ASSERT_EQ(control->SetImages(image.data(), image.data()), S_OK);
  ASSERT_EQ(control->SetDuration(1000.0), S_OK);
  const std::vector<BYTE> record = RecordOf(persist.Get());

  volatile LONG answered = 0;
  std::atomic<const char*> wrongAnswer{nullptr};  // the first call that answered wrongly
  const auto callEverything = [&] {
    const auto expect = [&](bool right, const char* call) {
      const char* none = nullptr;
      if (!right) wrongAnswer.compare_exchange_strong(none, call);
    };
    AM_MEDIA_TYPE* type = nullptr;
    expect(config->GetFormat(&type) == S_OK, "GetFormat");
    DeleteMediaType(type);
    VIDEO_STREAM_CONFIG_CAPS caps = {};
    expect(config->GetStreamCaps(1, &type, reinterpret_cast<BYTE*>(&caps)) == S_OK, "GetStreamCaps");
    CMediaType rgb32(*type);
    DeleteMediaType(type);
    int count = 0, size = 0;
    expect(config->GetNumberOfCapabilities(&count, &size) == S_OK, "GetNumberOfCapabilities");
    expect(flags->GetMiscFlags() == AM_FILTER_MISC_FLAGS_IS_SOURCE, "GetMiscFlags");
    ULARGE_INTEGER bytes = {};
    expect(persist->GetSizeMax(&bytes) == S_OK && bytes.QuadPart == record.size(), "GetSizeMax");
    expect(persist->IsDirty() == S_FALSE, "IsDirty");
    ScriptedStream saved;
    expect(persist->Save(&saved, FALSE) == S_OK && saved.bytes == record, "Save");
    expect(config->SetFormat(&rgb32) == VFW_E_WRONG_STATE, "SetFormat");
    ScriptedStream loading(record);
    expect(persist->Load(&loading) == VFW_E_WRONG_STATE, "Load");
  };
  CAMEvent wanted(TRUE), inCallback(TRUE), stateChangeStarted(TRUE);
  volatile LONG samples = 0;
  graph.recorder.VisitInstead([&](IMediaSample*) {
    // Once the graph's Run, which Wine completes on a thread of its own, has reached
    // every filter (the renderer has taken a second sample, the filter runs): it then
    // calls none of them any more.
    FILTER_STATE state = State_Stopped;
    if (InterlockedIncrement(&samples) < 3 || source->GetState(0, &state) != S_OK || state != State_Running ||
        !wanted.Check()) {
      return;
    }
    wanted.Reset();
    inCallback.Set();
    stateChangeStarted.Wait(3 * kEventWaitMs);
    Sleep(200);  // the stop or seek has taken the state lock and waits for this thread
    callEverything();
    InterlockedIncrement(&answered);
  });
  ScriptedStream clean;
  ASSERT_EQ(persist->Save(&clean, TRUE), S_OK);
  ASSERT_EQ(graph.Build(source.Get()), S_OK) << graph.FailedStep();
  graph.RemoveClock();

  Watchdog watchdog(8 * kEventWaitMs, "the streaming thread's calls during a stop and a seek");
  for (const bool stop : {false, true}) {
    SCOPED_TRACE(stop ? "stop" : "seek");
    InterlockedExchange(&samples, 0);
    ASSERT_TRUE(SUCCEEDED(graph.control->Run()));
    wanted.Set();
    ASSERT_TRUE(inCallback.Wait(3 * kEventWaitMs)) << "no third sample of a running graph";
    stateChangeStarted.Set();
    if (stop) {
      EXPECT_EQ(source->Stop(), S_OK);
    } else {
      LONGLONG start = 0;
      EXPECT_EQ(
          seeking->SetPositions(&start, AM_SEEKING_AbsolutePositioning, nullptr, AM_SEEKING_NoPositioning),
          S_OK);
    }
    inCallback.Reset();
    stateChangeStarted.Reset();
    graph.Stop();
  }
  EXPECT_EQ(answered, 2);
  EXPECT_EQ(wrongAnswer.load(), nullptr) << wrongAnswer.load();
}

}  // namespace
}  // namespace molvane::testing
