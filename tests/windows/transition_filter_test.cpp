// The filter object: its interface table, identity and lifetime, aggregation, its
// one pin and the control interface (failed allocations: fault_injection_test.cpp).
#include <cmath>
#include <limits>

#include "stream_fixture.h"

namespace molvane::testing {
namespace {

// Creates a filter as the class factory does and hands out its IUnknown.
ComPtr<IUnknown> NewFilter(LPUNKNOWN outer = nullptr) {
  HRESULT result = S_OK;
  CUnknown* object = CreateTransitionFilter(outer, &result);
  EXPECT_EQ(result, S_OK);
  ComPtr<IUnknown> unknown;
  // The new object has no reference yet; this query takes the first one, which the returned
  // pointer owns. The non-delegating call reaches the filter's own unknown even when there is an
  // outer object.
  object->NonDelegatingQueryInterface(IID_IUnknown, &unknown);
  return unknown;
}

using FilterObject = ComTest;

TEST_F(FilterObject, AnswersItsInterfaceTable) {
  ComPtr<IUnknown> filter = NewFilter();
  const IID* answered[] = {&IID_ITransitionControl, &IID_IMediaPosition, &IID_IBaseFilter, &IID_IMediaFilter,
                           &IID_IPersist,           &IID_IAMovieSetup,   &IID_IUnknown};
  for (const IID* iid : answered) {
    ComPtr<IUnknown> answer;
    EXPECT_EQ(filter->QueryInterface(*iid, &answer), S_OK);
    EXPECT_TRUE(answer);
  }
  for (const IID* iid : {&IID_IMediaSeeking, &IID_IDispatch, &IID_IPin}) {
    // Starts as a non-null value so that the null check below proves the failed query cleared it.
    void* answer = reinterpret_cast<void*>(1);
    EXPECT_EQ(filter->QueryInterface(*iid, &answer), E_NOINTERFACE);
    EXPECT_EQ(answer, nullptr);
  }
  EXPECT_EQ(filter->QueryInterface(IID_IBaseFilter, nullptr), E_POINTER);
}

TEST_F(FilterObject, IMediaPositionSharesTheFiltersIdentityAndLifetime) {
  // The count is compared with this baseline, not with 0, because other objects may be alive
  // already.
  const LONG objectsBefore = CBaseObject::ObjectsActive();
  ComPtr<IUnknown> filter = NewFilter();
  ComPtr<IMediaPosition> position;
  ASSERT_EQ(filter->QueryInterface(IID_IMediaPosition, &position), S_OK);
  ComPtr<IUnknown> viaPosition, viaFilter;
  ComPtr<IBaseFilter> baseFilter;
  ASSERT_EQ(position->QueryInterface(IID_IUnknown, &viaPosition), S_OK);
  ASSERT_EQ(position->QueryInterface(IID_IBaseFilter, &baseFilter), S_OK);
  ASSERT_EQ(baseFilter->QueryInterface(IID_IUnknown, &viaFilter), S_OK);
  // COM identity: asking for IUnknown through any interface of one object must give the same
  // pointer.
  EXPECT_EQ(viaPosition.Get(), viaFilter.Get());
  viaPosition.Reset();
  viaFilter.Reset();
  baseFilter.Reset();
  filter.Reset();

  // Only IMediaPosition holds the filter now; it still works.
  REFTIME duration = 0;
  EXPECT_EQ(position->get_Duration(&duration), S_OK);
  EXPECT_DOUBLE_EQ(duration, 0.01);
  EXPECT_GT(CBaseObject::ObjectsActive(), objectsBefore);
  position.Reset();
  // Back at the baseline, so releasing the last interface destroyed the filter and everything it
  // had created.
  EXPECT_EQ(CBaseObject::ObjectsActive(), objectsBefore);
}

// An outer object of the test's own that aggregates the filter and counts the
// references that reach it.
class Outer : public IUnknown {
 public:
  Outer() {
    HRESULT result = S_OK;
    inner = CreateTransitionFilter(this, &result);
    // Keeps the inner object alive through its own count. A plain AddRef would be passed on to
    // this object and spoil the count under test.
    inner->NonDelegatingAddRef();
  }
  ~Outer() { inner->NonDelegatingRelease(); }
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override {
    // Only the identity is answered here; other interfaces come from the inner object, whose
    // AddRef and Release lead back to this one.
    if (iid == IID_IUnknown) {
      *object = this;
      AddRef();
      return S_OK;
    }
    return inner->NonDelegatingQueryInterface(iid, object);
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++references; }
  // Nothing is deleted at zero, since the test keeps this object on the stack.
  ULONG STDMETHODCALLTYPE Release() override { return --references; }

  CUnknown* inner;
  LONG references = 1;
};

TEST_F(FilterObject, AggregatedReferencesReachTheOuterUnknown) {
  Outer outer;
  for (const IID* iid : {&IID_ITransitionControl, &IID_IMediaPosition, &IID_IBaseFilter, &IID_IAMovieSetup}) {
    IUnknown* inner = nullptr;
    ASSERT_EQ(outer.QueryInterface(*iid, reinterpret_cast<void**>(&inner)), S_OK);
    EXPECT_EQ(outer.references, 2);
    inner->AddRef();
    EXPECT_EQ(outer.references, 3);
    IUnknown* identity = nullptr;
    // This query takes the outer count from 3 to 4, and the three releases below bring it back to
    // 1.
    ASSERT_EQ(inner->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&identity)), S_OK);
    EXPECT_EQ(identity, static_cast<IUnknown*>(&outer));
    identity->Release();
    inner->Release();
    inner->Release();
    EXPECT_EQ(outer.references, 1);
  }
  // The inner unknown itself is not the outer one.
  IUnknown* innerUnknown = nullptr;
  ASSERT_EQ(outer.inner->NonDelegatingQueryInterface(IID_IUnknown, reinterpret_cast<void**>(&innerUnknown)), S_OK);
  EXPECT_NE(innerUnknown, static_cast<IUnknown*>(&outer));
  // This reference was counted on the inner object, so it is given back there; the one taken in
  // Outer's constructor remains for its destructor.
  outer.inner->NonDelegatingRelease();
}

TEST_F(FilterObject, HasOnePinFoundByItsId) {
  ComPtr<IUnknown> filter = NewFilter();
  ComPtr<IBaseFilter> baseFilter;
  ASSERT_EQ(filter->QueryInterface(IID_IBaseFilter, &baseFilter), S_OK);
  // A borrowed pointer for calling the C++ methods directly; baseFilter keeps the object alive.
  auto* source = static_cast<TransitionFilter*>(baseFilter.Get());
  EXPECT_EQ(source->GetPinCount(), 1);
  EXPECT_EQ(source->GetPin(1), nullptr);
  EXPECT_EQ(source->GetPin(-1), nullptr);

  ComPtr<IPin> pin;
  // Ids count from 1 while GetPin counts from 0, so id "1" is GetPin(0). The pin's display name is
  // not an id and is refused below.
  ASSERT_EQ(baseFilter->FindPin(L"1", &pin), S_OK);
  EXPECT_EQ(pin.Get(), static_cast<IPin*>(source->GetPin(0)));
  PIN_INFO info = {};
  ASSERT_EQ(pin->QueryPinInfo(&info), S_OK);
  EXPECT_STREQ(info.achName, L"A Transition Stream!");
  EXPECT_EQ(info.dir, PINDIR_OUTPUT);
  // QueryPinInfo hands out a reference to the filter, which would leak if it were not released
  // here.
  if (info.pFilter) info.pFilter->Release();
  for (const wchar_t* id : {L"A Transition Stream!", L"0", L"2"}) {
    IPin* missing = reinterpret_cast<IPin*>(1);
    EXPECT_EQ(baseFilter->FindPin(id, &missing), VFW_E_NOT_FOUND) << id;
  }
  EXPECT_EQ(baseFilter->FindPin(L"1", nullptr), E_POINTER);
}

TEST_F(FilterObject, IdentifiesItselfAndHasNoSetupData) {
  ComPtr<IUnknown> filter = NewFilter();
  ComPtr<IPersist> persist;
  ASSERT_EQ(filter->QueryInterface(IID_IPersist, &persist), S_OK);
  CLSID clsid = {};
  EXPECT_EQ(persist->GetClassID(&clsid), S_OK);
  EXPECT_EQ(clsid, CLSID_Molvane);
  ComPtr<IAMovieSetup> setup;
  ASSERT_EQ(filter->QueryInterface(IID_IAMovieSetup, &setup), S_OK);
  // S_FALSE still counts as success, so a caller that tests with SUCCEEDED sees no error although
  // there is nothing to register.
  EXPECT_EQ(setup->Register(), S_FALSE);
  EXPECT_EQ(setup->Unregister(), S_FALSE);
}

class ControlInterface : public StreamTest {
 protected:
  void SetUp() override {
    // Must run first, because the queries below use the filter_ that the base fixture provides.
    StreamTest::SetUp();
    ASSERT_EQ(filter_->QueryInterface(IID_ITransitionControl, &control), S_OK);
    ASSERT_EQ(filter_->QueryInterface(IID_IMediaPosition, &position), S_OK);
  }
  ComPtr<ITransitionControl> control;
  ComPtr<IMediaPosition> position;
};

TEST_F(ControlInterface, FrameIntervalIsTruncatedToWholeMilliseconds) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double infinity = std::numeric_limits<double>::infinity();
  struct Case {
    double seconds;
    HRESULT result;
    std::int32_t milliseconds;  // in force afterwards
  };
  // The rows share one filter and depend on their order: each refused value must leave the
  // interval of the last accepted row, 10000, in force. 1.001 is stored slightly below its decimal
  // value, so it comes to just under 1001 ms and truncates to 1000. Truncation comes before the
  // range check: 10.0009 becomes 10000 and passes, 0.0009 becomes 0 and fails. NaN, infinity and
  // 3e9 have no 32-bit millisecond value and must be refused too.
  const Case cases[] = {
      {0.04, S_OK, 40},          {1.001, S_OK, 1000},         {10.0009, S_OK, 10000},
      {0.0009, E_INVALIDARG, 10000}, {10.002, E_INVALIDARG, 10000}, {-0.04, E_INVALIDARG, 10000},
      {nan, E_INVALIDARG, 10000},    {infinity, E_INVALIDARG, 10000}, {3e9, E_INVALIDARG, 10000},
      {-3e9, E_INVALIDARG, 10000},   {0.1, S_OK, 100},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(control->SetFrameInterval(c.seconds), c.result) << c.seconds;
    EXPECT_EQ(stream_->ReadState().defaultFrameIntervalMs, c.milliseconds) << c.seconds;
  }
}

TEST_F(ControlInterface, DurationReachesIMediaPositionAtOnce) {
  struct Case {
    double seconds;
    HRESULT result;
    double reported;
  };
  // Again in order: -1.0 is refused and leaves 2.5 reported, while 0.0 is a valid duration.
  const Case cases[] = {{2.5, S_OK, 2.5}, {-1.0, E_INVALIDARG, 2.5}, {0.0, S_OK, 0.0}, {3.0, S_OK, 3.0}};
  for (const Case& c : cases) {
    EXPECT_EQ(control->SetDuration(c.seconds), c.result);
    // Both start at -1, which no row expects, so a getter that wrote nothing would be caught.
    REFTIME duration = -1, stop = -1;
    ASSERT_EQ(position->get_Duration(&duration), S_OK);
    ASSERT_EQ(position->get_StopTime(&stop), S_OK);
    EXPECT_DOUBLE_EQ(duration, c.reported);
    EXPECT_DOUBLE_EQ(stop, c.reported);
  }
}

TEST_F(ControlInterface, KindsAndImagesReachTheStream) {
  EXPECT_EQ(control->SetTransitionType(7), S_OK);
  EXPECT_EQ(stream_->ReadState().transitionKind, 7);
  // Kinds are stored as given, negative ones included; the setter does not limit the range.
  EXPECT_EQ(control->SetTransitionType(-1), S_OK);
  EXPECT_EQ(stream_->ReadState().transitionKind, -1);
  // Null images are accepted, and the stream still reports a from-image afterwards.
  EXPECT_EQ(control->SetImages(nullptr, nullptr), S_OK);
  EXPECT_TRUE(stream_->ReadState().hasFromImage);
}

}  // namespace
}  // namespace molvane::testing
