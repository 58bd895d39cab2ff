// Every allocation the filter makes, failed once in turn: construction through the
// class factory, the images, and the format blocks of negotiation, down to whole
// connections in Wine's graph. Each failure must give its documented result, leave
// the state it describes, leak nothing and crash nothing; once the memory is back,
// the same operation succeeds.
//
// The class factory's own allocation is failed in server/base_server_test.cpp
// (AFactoryThatCannotBeAllocatedIsOutOfMemory); the images' effect on the composed
// frames in transition_stream_test.cpp; CMediaType's own fallbacks in
// media_type_test.cpp.
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <iterator>
#include <vector>

#include "allocation_failure.h"
#include "class_factory.h"
#include "directshow_support.h"
#include "process_memory.h"
#include "stream_fixture.h"

// The module table the base layer's DllGetClassObject serves in this process.
CFactoryTemplate g_Templates[] = {{L"Molvane", &CLSID_Molvane, CreateTransitionFilter, nullptr, nullptr}};
int g_cTemplates = static_cast<int>(std::size(g_Templates));

namespace molvane::testing {
namespace {

// No operation here makes more allocations at one site than this.
constexpr int kMostAllocationsPerSite = 16;
// Passes over the whole table for the memory check, and the growth it tolerates
// (a pass grows the process by well under a kilobyte once settled): one leaked
// image per pass would exceed it thirty times over, one leaked 1128-byte format
// block per failed negotiation (17 a pass) about three times.
constexpr int kMemoryPasses = 80;
constexpr SIZE_T kMemoryGrowthSlack = 512 * 1024;

struct NamedSite {
  AllocationSite site;
  const char* name;
};
const NamedSite kSiteNames[] = {
    {kFilterObjectSite, "filter object"},
    {kStreamTableSite, "stream table"},
    {kStreamSite, "stream"},
    {kPositionObjectSite, "position object"},
    {kFromImageSite, "from-image"},
    {kToImageSite, "to-image"},
    {kFormatBlockSite, "format block"},
    {kClassFactorySite, "class factory"},
    {kStreamRegistrationSite, "stream registration"},
};

const char* SiteName(AllocationSite site) {
  for (const NamedSite& entry : kSiteNames) {
    if (entry.site == site) return entry.name;
  }
  return "unnamed site";
}

// A new filter as the class factory creates it, with one reference held.
struct Filter {
  Filter() {
    HRESULT result = S_OK;
    CUnknown* object = CreateTransitionFilter(nullptr, &result);
    EXPECT_EQ(result, S_OK);
    object->NonDelegatingAddRef();
    filter = static_cast<TransitionFilter*>(object);
    filter->QueryInterface(IID_IBaseFilter, &base);
    filter->QueryInterface(IID_ITransitionControl, &control);
    filter->QueryInterface(IID_ITransitionFormat, &format);
    output = FindPin(base.Get(), PINDIR_OUTPUT);
  }
  ~Filter() {
    output.Reset();
    format.Reset();
    control.Reset();
    base.Reset();
    static_cast<CUnknown*>(filter)->NonDelegatingRelease();
  }
  TransitionStream* Stream() const { return filter->Stream(); }

  TransitionFilter* filter;
  ComPtr<IBaseFilter> base;
  ComPtr<ITransitionControl> control;
  ComPtr<ITransitionFormat> format;
  ComPtr<IPin> output;
};

// A frame format other than the default, with padded rows, and the larger RGB32 one.
struct FrameSize {
  LONG width, height;
  WORD bitCount;
};
constexpr FrameSize kClassicFrame = {320, 240, 24};
constexpr FrameSize kPaddedFrame = {321, 241, 24};
constexpr FrameSize kWideFrame = {1920, 1080, 32};

// The filter in a Wine graph beside a Null Renderer, not yet connected.
struct RendererGraph {
  explicit RendererGraph(FrameSize size = kClassicFrame) {
    EXPECT_EQ(source.format->SetFrameFormat(size.width, size.height, size.bitCount), S_OK);
    EXPECT_EQ(CreateInstance(CLSID_FilterGraph, IID_IGraphBuilder, graph), S_OK);
    EXPECT_EQ(CreateInstance(kClsidNullRenderer, IID_IBaseFilter, renderer), S_OK);
    EXPECT_EQ(graph->AddFilter(source.base.Get(), L"Transition"), S_OK);
    EXPECT_EQ(graph->AddFilter(renderer.Get(), L"Renderer"), S_OK);
    input = FindPin(renderer.Get(), PINDIR_INPUT);
  }
  ~RendererGraph() {
    graph->Disconnect(source.output.Get());
    graph->Disconnect(input.Get());
    graph->RemoveFilter(renderer.Get());
    graph->RemoveFilter(source.base.Get());
  }
  // Neither pin connected, or each connected to the other.
  bool Unconnected() const { return !Peer(source.output.Get()) && !Peer(input.Get()); }
  bool ConnectedToEachOther() const {
    return Peer(source.output.Get()) == input.Get() && Peer(input.Get()) == source.output.Get();
  }
  static IPin* Peer(IPin* pin) {
    ComPtr<IPin> peer;
    pin->ConnectedTo(&peer);
    return peer.Get();  // compared only, never used
  }

  Filter source;
  ComPtr<IGraphBuilder> graph;
  ComPtr<IBaseFilter> renderer;
  ComPtr<IPin> input;
};

CMediaType OfferedType(TransitionStream* stream) {
  CMediaType type;
  EXPECT_EQ(stream->GetMediaType(0, &type), S_OK);
  return type;
}

class FaultInjection : public ComTest {
 protected:
  // One operation with one of its allocations failed: it arms the failure through
  // Arm() once its own set-up is done, reads TakeFault() right after the operation,
  // checks the outcome either way and returns whether the failure happened.
  using Scene = std::function<bool()>;
  struct Case {
    const char* what;
    AllocationSite site;
    Scene scene;
  };

  void SetUp() override {
    ComTest::SetUp();
    ClearAllocationFailures();
    objectsAtStart_ = CBaseObject::ObjectsActive();
  }
  void TearDown() override {
    ClearAllocationFailures();
    EXPECT_EQ(CBaseObject::ObjectsActive(), objectsAtStart_);
  }

  void Arm() { FailAllocationAfter(site_, successes_); }
  // Whether the armed allocation failed; disarms the site either way.
  bool TakeFault() {
    const bool faulted = !AllocationFailurePending(site_);
    ClearAllocationFailures();
    return faulted;
  }

  // Runs the scene once for each allocation it makes at the site, failing that one,
  // until a run in which every allocation succeeded. Returns the faults injected.
  int FailEachAllocationInTurn(const Case& testCase) {
    site_ = testCase.site;
    for (successes_ = 0; successes_ <= kMostAllocationsPerSite; ++successes_) {
      SCOPED_TRACE(::testing::Message() << testCase.what << ", allocation " << successes_ + 1 << " failed");
      const bool faulted = testCase.scene();
      ClearAllocationFailures();
      EXPECT_EQ(CBaseObject::ObjectsActive(), objectsAtStart_) << "an object outlived the attempt";
      if (!faulted) return successes_;
    }
    ADD_FAILURE() << testCase.what << ": more allocations than the test allows for";
    return successes_;
  }

  // One pass over the table; the faults injected. Lists them when asked to.
  int RunTable(bool list = false) {
    int faults = 0;
    for (const Case& testCase : Cases()) {
      const int injected = FailEachAllocationInTurn(testCase);
      EXPECT_GT(injected, 0) << testCase.what << ": nothing was allocated at the site";
      if (list) std::printf("  %-38s %-20s %d\n", testCase.what, SiteName(testCase.site), injected);
      faults += injected;
    }
    return faults;
  }

  std::vector<Case> Cases();

  // What a construction leaves when one of its allocations fails, as the
  // destructor and the class factory then find it.
  struct Construction {
    AllocationSite site;
    bool object, stream, position;
    int pins;
  };
  bool Construct(const Construction& expected);
  bool CreateThroughTheFactory();
  bool SetImages(FrameSize size);
  bool OfferTheType();
  bool EnumerateTheType();
  bool StoreTheConnectionType();
  bool ConnectDirect(const AM_MEDIA_TYPE* (*type)(TransitionStream*), FrameSize size = kClassicFrame);
  bool ConnectThroughTheGraph();
  bool ReportTheConnectionType();

  AllocationSite site_ = kFilterObjectSite;
  int successes_ = 0;
  LONG objectsAtStart_ = 0;
};

bool FaultInjection::Construct(const Construction& expected) {
  Arm();
  HRESULT result = S_OK;
  CUnknown* object = CreateTransitionFilter(nullptr, &result);
  const bool faulted = TakeFault();
  EXPECT_EQ(result, faulted ? E_OUTOFMEMORY : S_OK);
  EXPECT_EQ(object != nullptr, !faulted || expected.object);
  if (!object) return faulted;
  object->NonDelegatingAddRef();
  auto* filter = static_cast<TransitionFilter*>(object);
  EXPECT_EQ(filter->GetPinCount(), faulted ? expected.pins : 1);
  EXPECT_EQ(filter->Stream() != nullptr, !faulted || expected.stream);
  ComPtr<IMediaPosition> position;
  EXPECT_EQ(filter->QueryInterface(IID_IMediaPosition, &position) == S_OK, !faulted || expected.position);
  position.Reset();
  object->NonDelegatingRelease();  // the last reference: as the class factory discards it
  return faulted;
}

bool FaultInjection::CreateThroughTheFactory() {
  ComPtr<IClassFactory> factory;
  EXPECT_EQ(DllGetClassObject(CLSID_Molvane, IID_IClassFactory, &factory), S_OK);
  Arm();
  void* object = reinterpret_cast<void*>(static_cast<INT_PTR>(-1));
  const HRESULT result = factory->CreateInstance(nullptr, IID_IBaseFilter, &object);
  const bool faulted = TakeFault();
  EXPECT_EQ(result, faulted ? E_OUTOFMEMORY : S_OK);
  EXPECT_EQ(object == nullptr, faulted) << "a failed creation hands out no object";
  if (object) static_cast<IBaseFilter*>(object)->Release();
  factory.Reset();
  EXPECT_EQ(DllCanUnloadNow(), S_OK) << "the module could not unload";
  return faulted;
}

bool FaultInjection::SetImages(FrameSize size) {
  Filter source;
  EXPECT_EQ(source.format->SetFrameFormat(size.width, size.height, size.bitCount), S_OK);
  const size_t bytes = source.Stream()->Format().frameBytes;
  const std::vector<BYTE> from(bytes, 30), to(bytes, 220);
  Arm();
  const HRESULT result = source.control->SetImages(from.data(), to.data());
  const bool faulted = TakeFault();
  EXPECT_EQ(result, faulted ? E_OUTOFMEMORY : S_OK);
  // Only the image whose allocation failed is absent; the other is copied as usual.
  const TransitionStream::State state = source.Stream()->ReadState();
  EXPECT_EQ(state.hasFromImage, !faulted || site_ != kFromImageSite);
  EXPECT_EQ(state.hasToImage, !faulted || site_ != kToImageSite);
  EXPECT_EQ(source.control->SetImages(from.data(), to.data()), S_OK) << "memory is back";
  return faulted;
}

bool FaultInjection::OfferTheType() {
  Filter source;
  CMediaType type;
  type.SetType(&MEDIATYPE_Audio);
  Arm();
  const HRESULT result = source.Stream()->GetMediaType(0, &type);
  const bool faulted = TakeFault();
  EXPECT_EQ(result, faulted ? E_OUTOFMEMORY : S_OK);
  // Without a block the caller's type keeps its other fields.
  EXPECT_EQ(*type.Type(), faulted ? MEDIATYPE_Audio : MEDIATYPE_Video);
  EXPECT_EQ(type.FormatLength(), faulted ? 0u : sizeof(VIDEOINFO));
  return faulted;
}

bool FaultInjection::EnumerateTheType() {
  Filter source;
  ComPtr<IEnumMediaTypes> types;
  EXPECT_EQ(source.output->EnumMediaTypes(&types), S_OK);
  AM_MEDIA_TYPE* type = nullptr;
  ULONG fetched = 7;
  Arm();
  const HRESULT result = types->Next(1, &type, &fetched);
  const bool faulted = TakeFault();
  // Running out of memory is not the end of the list: the next call finds the type.
  EXPECT_EQ(result, faulted ? E_OUTOFMEMORY : S_OK);
  EXPECT_EQ(fetched, faulted ? 0u : 1u);
  if (faulted) {
    EXPECT_EQ(types->Next(1, &type, &fetched), S_OK);
    EXPECT_EQ(fetched, 1u);
  }
  DeleteMediaType(type);
  return faulted;
}

bool FaultInjection::StoreTheConnectionType() {
  Filter source;
  const CMediaType offered = OfferedType(source.Stream());
  ComPtr<IMemAllocator> allocator;
  EXPECT_EQ(CreateInstance(CLSID_MemoryAllocator, IID_IMemAllocator, allocator), S_OK);
  Arm();
  const HRESULT result = source.Stream()->SetMediaType(&offered);
  const bool faulted = TakeFault();
  EXPECT_EQ(result, faulted ? E_OUTOFMEMORY : S_OK);
  // A stored type without its block sizes no buffers rather than read a null block.
  ALLOCATOR_PROPERTIES request = {4, 0, 1, 0}, granted = {};
  EXPECT_EQ(source.Stream()->DecideBufferSize(allocator.Get(), &request), faulted ? E_OUTOFMEMORY : S_OK);
  EXPECT_EQ(allocator->GetProperties(&granted), S_OK);
  EXPECT_EQ(granted.cbBuffer, faulted ? 0 : static_cast<long>(kFrameBytes));
  return faulted;
}

const AM_MEDIA_TYPE* NoType(TransitionStream*) { return nullptr; }

const AM_MEDIA_TYPE* VideoOnly(TransitionStream*) {
  static const CMediaType partial(&MEDIATYPE_Video);
  return &partial;
}

const AM_MEDIA_TYPE* TheOfferedType(TransitionStream* stream) {
  static CMediaType offered;
  offered = OfferedType(stream);
  return &offered;
}

bool FaultInjection::ConnectDirect(const AM_MEDIA_TYPE* (*type)(TransitionStream*), FrameSize size) {
  RendererGraph graph(size);
  const AM_MEDIA_TYPE* proposal = type(graph.source.Stream());
  Arm();
  const HRESULT result = graph.graph->ConnectDirect(graph.source.output.Get(), graph.input.Get(), proposal);
  const bool faulted = TakeFault();
  EXPECT_EQ(result, faulted ? E_OUTOFMEMORY : S_OK);
  EXPECT_TRUE(faulted ? graph.Unconnected() : graph.ConnectedToEachOther());
  if (faulted) {
    EXPECT_EQ(graph.graph->ConnectDirect(graph.source.output.Get(), graph.input.Get(), proposal), S_OK)
        << "the next attempt connects";
    EXPECT_TRUE(graph.ConnectedToEachOther());
  }
  return faulted;
}

bool FaultInjection::ConnectThroughTheGraph() {
  RendererGraph graph;
  Arm();
  const HRESULT result = graph.graph->Connect(graph.source.output.Get(), graph.input.Get());
  const bool faulted = TakeFault();
  // The graph may try other routes after ours fails; it reports its own failure.
  EXPECT_EQ(FAILED(result), faulted) << std::hex << result;
  EXPECT_TRUE(faulted ? graph.Unconnected() : graph.ConnectedToEachOther());
  if (faulted) {
    EXPECT_EQ(graph.graph->Connect(graph.source.output.Get(), graph.input.Get()), S_OK)
        << "the next attempt connects";
    EXPECT_TRUE(graph.ConnectedToEachOther());
  }
  return faulted;
}

// A media type's pUnk that counts the references taken on it.
class CountedUnknown : public IUnknown {
 public:
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override {
    *object = iid == IID_IUnknown ? this : nullptr;
    if (!*object) return E_NOINTERFACE;
    AddRef();
    return S_OK;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return InterlockedIncrement(&count); }
  ULONG STDMETHODCALLTYPE Release() override { return InterlockedDecrement(&count); }
  volatile LONG count = 1;
};

bool FaultInjection::ReportTheConnectionType() {
  CountedUnknown unknown;
  RendererGraph graph;
  CMediaType proposal = OfferedType(graph.source.Stream());
  proposal.pUnk = &unknown;
  unknown.AddRef();  // the proposal's own reference
  EXPECT_EQ(graph.graph->ConnectDirect(graph.source.output.Get(), graph.input.Get(), &proposal), S_OK);
  const LONG referencesBefore = unknown.count;
  AM_MEDIA_TYPE type;
  std::memset(&type, 0xCD, sizeof type);
  Arm();
  const HRESULT result = graph.source.output->ConnectionMediaType(&type);
  const bool faulted = TakeFault();
  EXPECT_EQ(result, faulted ? E_OUTOFMEMORY : S_OK);
  if (faulted) {
    // Nothing is left for the caller to free after a failure, no reference either.
    EXPECT_EQ(type.pbFormat, nullptr);
    EXPECT_EQ(type.cbFormat, 0u);
    EXPECT_EQ(type.pUnk, nullptr);
  } else {
    EXPECT_EQ(type.cbFormat, sizeof(VIDEOINFO));
    FreeMediaType(type);
  }
  EXPECT_EQ(unknown.count, referencesBefore);
  EXPECT_TRUE(graph.ConnectedToEachOther()) << "the connection itself is untouched";
  return faulted;
}

std::vector<FaultInjection::Case> FaultInjection::Cases() {
  // Each construction site, and what the half-built filter then holds (the
  // position object is still created after a failed stream registration).
  const Construction constructions[] = {
      {kFilterObjectSite, false, false, false, 0}, {kStreamTableSite, true, false, false, 0},
      {kStreamSite, true, false, false, 0},        {kStreamRegistrationSite, true, true, true, 0},
      {kPositionObjectSite, true, true, false, 1},
  };
  std::vector<Case> cases;
  for (const Construction& construction : constructions) {
    cases.push_back({"constructing the filter", construction.site, [=] { return Construct(construction); }});
    cases.push_back({"creating through the class factory", construction.site,
                     [this] { return CreateThroughTheFactory(); }});
  }
  const Case more[] = {
      {"setting the images", kFromImageSite, [this] { return SetImages(kClassicFrame); }},
      {"setting the images", kToImageSite, [this] { return SetImages(kClassicFrame); }},
      {"setting images of padded rows", kFromImageSite, [this] { return SetImages(kPaddedFrame); }},
      {"setting images of padded rows", kToImageSite, [this] { return SetImages(kPaddedFrame); }},
      {"setting 1080p RGB32 images", kFromImageSite, [this] { return SetImages(kWideFrame); }},
      {"setting 1080p RGB32 images", kToImageSite, [this] { return SetImages(kWideFrame); }},
      {"offering the media type", kFormatBlockSite, [this] { return OfferTheType(); }},
      {"enumerating the media type", kFormatBlockSite, [this] { return EnumerateTheType(); }},
      {"storing the connection type", kFormatBlockSite, [this] { return StoreTheConnectionType(); }},
      {"ConnectDirect with no type", kFormatBlockSite, [this] { return ConnectDirect(NoType); }},
      {"ConnectDirect with a partial type", kFormatBlockSite, [this] { return ConnectDirect(VideoOnly); }},
      {"ConnectDirect with the offered type", kFormatBlockSite,
       [this] { return ConnectDirect(TheOfferedType); }},
      {"ConnectDirect at 1080p RGB32", kFormatBlockSite,
       [this] { return ConnectDirect(NoType, kWideFrame); }},
      {"ConnectDirect at padded rows", kFormatBlockSite,
       [this] { return ConnectDirect(TheOfferedType, kPaddedFrame); }},
      {"IGraphBuilder::Connect", kFormatBlockSite, [this] { return ConnectThroughTheGraph(); }},
      {"reporting the connection type", kFormatBlockSite, [this] { return ReportTheConnectionType(); }},
  };
  cases.insert(cases.end(), std::begin(more), std::end(more));
  return cases;
}

TEST_F(FaultInjection, EachAllocationFailedInTurnGivesItsResultAndLeaksNothing) {
  std::printf("fault injection: operation, site, allocations failed in turn\n");
  const int faults = RunTable(true);
  std::printf("fault injection: %d allocations failed in turn\n", faults);
}

TEST_F(FaultInjection, RepeatedFaultsDoNotGrowTheProcess) {
  RunTable();  // the first pass settles the heap and Wine's own caches
  const SIZE_T settled = ProcessMemory();
  int faults = 0;
  for (int pass = 0; pass < kMemoryPasses && !HasFailure(); ++pass) faults += RunTable();
  const SIZE_T now = ProcessMemory();
  const SIZE_T grown = now > settled ? now - settled : 0;
  std::printf("fault injection: %d faults in %d passes, process memory grew by %lu bytes\n", faults,
              kMemoryPasses, static_cast<unsigned long>(grown));
  EXPECT_LT(grown, kMemoryGrowthSlack);
}

}  // namespace
}  // namespace molvane::testing
