// The position bases: CSourcePosition's cache, its two-step puts and refusals,
// CMediaPosition's identity under an owner, and IDispatch through the platform's
// registered type library.
#include <control.h>
#include <oleauto.h>
#include <windows.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <vector>

#include "com_test.h"
#include "position.h"

namespace molvane::testing {
namespace {

// An upper bound, not a delay: a free lock is taken at once, and only a lock that stays held costs
// the full five seconds before the answer is false.
constexpr DWORD kThreadWaitMilliseconds = 5000;
constexpr double kNotANumber = std::numeric_limits<double>::quiet_NaN();
constexpr double kInfinity = std::numeric_limits<double>::infinity();

// True when a thread other than the caller can take the lock, waiting a bounded time.
// A thread that is still blocked is left to finish once the lock is released; its
// handle goes to pending so that the caller can wait for it.
DWORD WINAPI TakeLockOnce(void* lock) {
  // The guard lets go of the lock as the function returns, so a thread that got it late leaves it
  // free again.
  CAutoLock hold(static_cast<CCritSec*>(lock));
  return 0;
}

bool OtherThreadCanTakeLock(CCritSec* lock, std::vector<HANDLE>* pending) {
  const HANDLE thread = CreateThread(nullptr, 0, TakeLockOnce, lock, 0, nullptr);
  // Without a thread there is nothing to wait for: the answer is false and pending gains no
  // handle.
  if (!thread) return false;
  const bool finished = WaitForSingleObject(thread, kThreadWaitMilliseconds) == WAIT_OBJECT_0;
  // The handle is handed over even when the thread has finished, so pending owns every thread
  // created and is the one place that closes them.
  pending->push_back(thread);
  return finished;
}

enum class Change { Start, Stop, Rate };

// What a notification found when it was called.
struct Notification {
  Change change;
  // The times and the rate are copies of the cache taken during the call, so they still show that
  // moment after later puts have changed it.
  REFERENCE_TIME start;
  REFERENCE_TIME stop;
  double rate;
  bool lockFree;  // another thread could take the lock during the call
};

// A source position that records its notifications instead of carrying them on.
class RecordingPosition : public CSourcePosition {
 public:
  // The lock belongs to the caller and must outlive the position, since the probing threads use it
  // too. The owner may be null; the object then answers for itself.
  RecordingPosition(LPUNKNOWN owner, CCritSec* lock) : CSourcePosition(nullptr, owner, nullptr, lock) {}
  ~RecordingPosition() override {
    for (HANDLE thread : lockThreads_) {
      // A probe that timed out may still be about to take the lock, so each thread gets a bounded
      // time to finish before its handle is closed.
      WaitForSingleObject(thread, kThreadWaitMilliseconds);
      CloseHandle(thread);
    }
  }

  // Writes the base's fields directly, so no notification is recorded and values can be set that
  // no put offers, such as the duration.
  void SetCache(REFERENCE_TIME duration, REFERENCE_TIME start, REFERENCE_TIME stop) {
    CAutoLock lock(m_pLock);
    m_Duration = duration;
    m_Start = start;
    m_Stop = stop;
  }
  // The cached start has no working getter on the interface, as get_CurrentPosition answers
  // E_NOTIMPL; tests read it here.
  REFERENCE_TIME Start() {
    CAutoLock lock(m_pLock);
    return m_Start;
  }
  REFERENCE_TIME Stop() {
    CAutoLock lock(m_pLock);
    return m_Stop;
  }
  // The object's own count, apart from the owner's. It stays 0 while all references go through an
  // owner.
  LONG OwnCount() const { return m_cRef; }
  IMediaPosition* Interface() { return this; }

  std::vector<Notification> notifications;
  // What each notification answers, set by a test before the put. A rate change is refused unless
  // the test says otherwise.
  HRESULT startResult = S_OK;
  HRESULT stopResult = S_OK;
  HRESULT rateResult = E_NOTIMPL;

 protected:
  HRESULT ChangeStart() override { return Record(Change::Start, startResult); }
  HRESULT ChangeStop() override { return Record(Change::Stop, stopResult); }
  HRESULT ChangeRate() override { return Record(Change::Rate, rateResult); }

 private:
  HRESULT Record(Change change, HRESULT result) {
    // The probe must come before the lock is taken below: held here, the lock would block the
    // other thread and every call would look locked. A second thread is needed because a critical
    // section lets its owning thread enter again, so this thread could not notice that its caller
    // holds it.
    const bool lockFree = OtherThreadCanTakeLock(m_pLock, &lockThreads_);
    CAutoLock lock(m_pLock);
    notifications.push_back({change, m_Start, m_Stop, m_Rate, lockFree});
    return result;
  }

  std::vector<HANDLE> lockThreads_;
};

// An outer object of the test's own: counts what reaches it and owns the position
// outright, as a filter owns its position object.
class CountingOwner : public IUnknown {
 public:
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override {
    // Recorded before any check, so refused queries and those with a null pointer are counted as
    // well.
    queried.push_back(iid);
    if (!object) return E_POINTER;
    *object = nullptr;
    if (iid != IID_IUnknown) return E_NOINTERFACE;
    *object = this;
    AddRef();
    return S_OK;
  }
  // Both methods return running totals, not a live count, and neither deletes anything. The first
  // AddRef and the first Release therefore both answer 1.
  ULONG STDMETHODCALLTYPE AddRef() override { return static_cast<ULONG>(++addRefs); }
  ULONG STDMETHODCALLTYPE Release() override { return static_cast<ULONG>(++releases); }

  int addRefs = 0;
  int releases = 0;
  std::vector<IID> queried;
};

// Gives each test a position owned by a CountingOwner. The fixture, not a reference count, decides
// the position's life; the owner and the lock are members, so they are still there when TearDown
// deletes it.
class SourcePositionTest : public ComTest {
 protected:
  void SetUp() override {
    ComTest::SetUp();
    // Taken before the position exists, so that TearDown can tell whether deleting it brought the
    // count back.
    objectsAtStart_ = CBaseObject::ObjectsActive();
    position_ = new RecordingPosition(&owner_, &lock_);
  }
  void TearDown() override {
    // Deleted directly: references taken through the owner never reach the object's own count, so
    // no last Release would do it.
    delete position_;
    EXPECT_EQ(CBaseObject::ObjectsActive(), objectsAtStart_);
  }

  IMediaPosition* Position() { return position_->Interface(); }

  CountingOwner owner_;
  CCritSec lock_;
  RecordingPosition* position_ = nullptr;

 private:
  LONG objectsAtStart_ = 0;
};

TEST_F(SourcePositionTest, AnswersItsDefaults) {
  // A value no default has, so a getter that answers S_OK without writing is noticed.
  REFTIME seconds = -5;
  EXPECT_EQ(Position()->get_Duration(&seconds), S_OK);
  EXPECT_EQ(seconds, 0.0);
  seconds = -5;
  EXPECT_EQ(Position()->get_StopTime(&seconds), S_OK);
  EXPECT_EQ(seconds, 0.0);
  double rate = 0;
  EXPECT_EQ(Position()->get_Rate(&rate), S_OK);
  EXPECT_EQ(rate, 1.0);
  LONG canSeek = 0;
  EXPECT_EQ(Position()->CanSeekForward(&canSeek), S_OK);
  EXPECT_EQ(canSeek, OATRUE);
  canSeek = 0;
  EXPECT_EQ(Position()->CanSeekBackward(&canSeek), S_OK);
  EXPECT_EQ(canSeek, OATRUE);
  UINT count = 0;
  EXPECT_EQ(Position()->GetTypeInfoCount(&count), S_OK);
  EXPECT_EQ(count, 1u);
}

TEST_F(SourcePositionTest, UnsupportedMembersReportNotImplementedAndWriteNothing) {
  REFTIME seconds = 7;
  EXPECT_EQ(Position()->get_CurrentPosition(&seconds), E_NOTIMPL);
  EXPECT_EQ(Position()->get_CurrentPosition(nullptr), E_NOTIMPL);
  EXPECT_EQ(Position()->get_PrerollTime(&seconds), E_NOTIMPL);
  EXPECT_EQ(seconds, 7.0);
  // Unlike get_CurrentPosition, which answers E_NOTIMPL even for null, this one checks the pointer
  // before it reports that it is not implemented.
  EXPECT_EQ(Position()->get_PrerollTime(nullptr), E_POINTER);
  EXPECT_EQ(Position()->put_PrerollTime(1.0), E_NOTIMPL);
  EXPECT_TRUE(position_->notifications.empty());
}

TEST_F(SourcePositionTest, EveryGetterRefusesANullPointer) {
  // get_CurrentPosition is absent because it answers E_NOTIMPL for a null pointer too.
  const struct {
    const char* name;
    std::function<HRESULT(IMediaPosition*)> call;
  } getters[] = {
      {"get_Duration", [](IMediaPosition* p) { return p->get_Duration(nullptr); }},
      {"get_StopTime", [](IMediaPosition* p) { return p->get_StopTime(nullptr); }},
      {"get_PrerollTime", [](IMediaPosition* p) { return p->get_PrerollTime(nullptr); }},
      {"get_Rate", [](IMediaPosition* p) { return p->get_Rate(nullptr); }},
      {"CanSeekForward", [](IMediaPosition* p) { return p->CanSeekForward(nullptr); }},
      {"CanSeekBackward", [](IMediaPosition* p) { return p->CanSeekBackward(nullptr); }},
      {"GetTypeInfoCount", [](IMediaPosition* p) { return p->GetTypeInfoCount(nullptr); }},
      {"GetTypeInfo", [](IMediaPosition* p) { return p->GetTypeInfo(0, LOCALE_USER_DEFAULT, nullptr); }},
  };
  for (const auto& getter : getters) {
    SCOPED_TRACE(getter.name);
    EXPECT_EQ(getter.call(Position()), E_POINTER);
  }
}

TEST_F(SourcePositionTest, GettersReportTheCacheInSeconds) {
  position_->SetCache(100000, 0, 25000000);
  REFTIME seconds = 0;
  EXPECT_EQ(Position()->get_Duration(&seconds), S_OK);
  EXPECT_EQ(seconds, 0.01);  // multiplied by 1e-7: exactly the double nearest 0.01
  EXPECT_EQ(Position()->get_StopTime(&seconds), S_OK);
  EXPECT_EQ(seconds, 2.5);
}

// Seconds in, 100 ns units kept: multiplied by 10,000,000 and truncated toward zero.
const struct {
  // For example 1.23456789 s is 12345678.9 units and is kept as 12345678, while -0.00000015 s is
  // -1.5 units and becomes -1, not -2. The last row is the lowest REFERENCE_TIME, -2^63; its
  // positive counterpart is one unit too large and is among the refused times below.
  double seconds;
  REFERENCE_TIME units;
} kAcceptedTimes[] = {
    {2.5, 25000000},
    {1.23456789, 12345678},
    {0.00000005, 0},
    // The double product of these rounds up to a whole number: the truncation must see
    // that double, not a product held in wider precision.
    {0.3, 3000000},
    {0.0000001, 1},
    {-0.00000015, -1},
    {-1.0, -10000000},
    {922337203685.477, INT64_C(9223372036854770688)},
    {-922337203685.4775, std::numeric_limits<REFERENCE_TIME>::min()},
};

TEST_F(SourcePositionTest, PutsStoreTheTimeThenAnnounceItWithTheLockFree) {
  const struct {
    const char* name;
    HRESULT (STDMETHODCALLTYPE IMediaPosition::*put)(REFTIME);
    HRESULT (STDMETHODCALLTYPE IMediaPosition::*get)(REFTIME*);  // null: not readable
    Change change;
    // Picks the recorded field that must hold the new time: the start for one put, the stop for
    // the other.
    REFERENCE_TIME Notification::*seen;
  } puts[] = {
      {"put_CurrentPosition", &IMediaPosition::put_CurrentPosition, nullptr, Change::Start,
       &Notification::start},
      {"put_StopTime", &IMediaPosition::put_StopTime, &IMediaPosition::get_StopTime, Change::Stop,
       &Notification::stop},
  };
  for (const auto& put : puts) {
    for (const auto& time : kAcceptedTimes) {
      SCOPED_TRACE(::testing::Message() << put.name << " " << time.seconds);
      // One position serves all rows, so the list is emptied to make the count of one belong to
      // this put alone.
      position_->notifications.clear();
      EXPECT_EQ((Position()->*put.put)(time.seconds), S_OK);
      ASSERT_EQ(position_->notifications.size(), 1u);
      const Notification& seen = position_->notifications[0];
      EXPECT_EQ(seen.change, put.change);
      // The notification already finds the new time in the cache, which shows that the put stores
      // first and announces second.
      EXPECT_EQ(seen.*put.seen, time.units);
      EXPECT_TRUE(seen.lockFree);
      if (!put.get) continue;
      REFTIME seconds = 0;
      EXPECT_EQ((Position()->*put.get)(&seconds), S_OK);
      // The truncated time comes back, not the one put: 1.23456789 returns as 1.2345678. The
      // comparison allows a few last-place steps because the getter multiplies by 1e-7 while this
      // line divides by 1e7.
      EXPECT_DOUBLE_EQ(seconds, static_cast<double>(time.units) / 1e7);
    }
  }
}

TEST_F(SourcePositionTest, PutsAnswerWhatTheNotificationAnswers) {
  // Two different codes, so a put that answered with the other notification's result would fail.
  position_->startResult = E_UNEXPECTED;
  position_->stopResult = E_ABORT;
  EXPECT_EQ(Position()->put_CurrentPosition(1.0), E_UNEXPECTED);
  EXPECT_EQ(Position()->put_StopTime(2.0), E_ABORT);
  // The cache keeps the put values even so.
  EXPECT_EQ(position_->Start(), 10000000);
  EXPECT_EQ(position_->Stop(), 20000000);
}

TEST_F(SourcePositionTest, RateStaysOnlyWhenTheChangeSucceeds) {
  struct Case {
    HRESULT changeResult;
    double rateAfterwards;
  };
  // The order matters, as both cases use one position: the refused change must fall back to the
  // initial 1.0, and the accepted one then leaves 2.0 behind.
  const Case cases[] = {{E_NOTIMPL, 1.0}, {S_OK, 2.0}};
  for (const Case& testCase : cases) {
    SCOPED_TRACE(testCase.changeResult);
    position_->notifications.clear();
    position_->rateResult = testCase.changeResult;
    EXPECT_EQ(Position()->put_Rate(2.0), testCase.changeResult);
    ASSERT_EQ(position_->notifications.size(), 1u);
    EXPECT_EQ(position_->notifications[0].change, Change::Rate);
    EXPECT_EQ(position_->notifications[0].rate, 2.0) << "the notification sees the new rate";
    EXPECT_TRUE(position_->notifications[0].lockFree);
    double rate = 0;
    EXPECT_EQ(Position()->get_Rate(&rate), S_OK);
    EXPECT_EQ(rate, testCase.rateAfterwards);
  }
}

TEST_F(SourcePositionTest, TimesOutsideTheRangeAreRefusedAndChangeNothing) {
  // NaN compares false with everything, so it needs a range check that does not let it through.
  // 1e12 s would be 1e19 units, above the limit of about 9.22e18.
  const double refused[] = {kNotANumber, kInfinity, -kInfinity,
                            1e12,        -1e12,     922337203685.4775 /* 2^63 units */};
  // Start and stop differ from each other and from zero, so a refused put that cleared or
  // overwrote either would show.
  position_->SetCache(100000, 5000000, 20000000);
  for (double seconds : refused) {
    SCOPED_TRACE(seconds);
    EXPECT_EQ(Position()->put_CurrentPosition(seconds), E_INVALIDARG);
    EXPECT_EQ(Position()->put_StopTime(seconds), E_INVALIDARG);
  }
  EXPECT_TRUE(position_->notifications.empty());
  EXPECT_EQ(position_->Start(), 5000000);
  EXPECT_EQ(position_->Stop(), 20000000);
}

TEST_F(SourcePositionTest, IUnknownOfTheInterfaceReachesTheOwnerOnly) {
  EXPECT_EQ(Position()->AddRef(), 1u);
  EXPECT_EQ(Position()->Release(), 1u);
  ComPtr<IUnknown> unknown;
  EXPECT_EQ(Position()->QueryInterface(IID_IUnknown, &unknown), S_OK);
  EXPECT_EQ(unknown.Get(), static_cast<IUnknown*>(&owner_));
  unknown.Reset();
  // Starts as a valid address to prove that the refused query sets it to null.
  void* filter = &owner_;
  EXPECT_EQ(Position()->QueryInterface(IID_IBaseFilter, &filter), E_NOINTERFACE);
  EXPECT_EQ(filter, nullptr);

  ASSERT_EQ(owner_.queried.size(), 2u);
  EXPECT_EQ(owner_.queried[0], IID_IUnknown);
  EXPECT_EQ(owner_.queried[1], IID_IBaseFilter);
  // One from the direct AddRef and one from the successful query; the refused query adds none.
  // Each has its matching Release.
  EXPECT_EQ(owner_.addRefs, 2);
  EXPECT_EQ(owner_.releases, 2);
  EXPECT_EQ(position_->OwnCount(), 0);
}

TEST_F(SourcePositionTest, NonDelegatingQueryAnswersMediaPositionThroughTheOwner) {
  void* object = nullptr;
  EXPECT_EQ(position_->NonDelegatingQueryInterface(IID_IMediaPosition, &object), S_OK);
  EXPECT_EQ(object, static_cast<void*>(Position()));
  EXPECT_EQ(owner_.addRefs, 1);  // the reference is the owner's
  EXPECT_EQ(position_->OwnCount(), 0);
  // Goes through the interface, so it gives the reference back to the owner that counted it.
  static_cast<IMediaPosition*>(object)->Release();
  EXPECT_EQ(owner_.releases, 1);

  // The inner unknown counts on the object itself.
  EXPECT_EQ(position_->NonDelegatingQueryInterface(IID_IUnknown, &object), S_OK);
  // The inner unknown is the non-delegating base of the object, a different interface from the
  // IMediaPosition answered above.
  EXPECT_EQ(object, static_cast<void*>(static_cast<INonDelegatingUnknown*>(position_)));
  // This reference is kept on purpose of the fixture's ownership: releasing it would bring the
  // count to 0 and the object would delete itself before TearDown does.
  EXPECT_EQ(position_->OwnCount(), 1);
  EXPECT_EQ(owner_.addRefs, 1);

  // Only IMediaPosition is the position's own; its owner routes the rest.
  const IID others[] = {IID_IDispatch, IID_IMediaSeeking, IID_IBaseFilter};
  for (const IID& iid : others) {
    object = &owner_;
    EXPECT_EQ(position_->NonDelegatingQueryInterface(iid, &object), E_NOINTERFACE);
    EXPECT_EQ(object, nullptr);
  }
  EXPECT_EQ(position_->NonDelegatingQueryInterface(IID_IMediaPosition, nullptr), E_POINTER);
  // The non-delegating query answers or refuses by itself; passing an unknown identifier on to the
  // owner would send it round in a circle when the owner asks its parts.
  EXPECT_TRUE(owner_.queried.empty());
}

TEST(SourcePositionAlone, ControlsItselfWithoutAnOwnerAndDeletesItselfWithTheLastRelease) {
  const LONG objectsAtStart = CBaseObject::ObjectsActive();
  CCritSec lock;
  // The new object has a count of 0 until the first query, and from then on the references own it;
  // there is no delete in this test.
  auto* position = new RecordingPosition(nullptr, &lock);
  EXPECT_EQ(CBaseObject::ObjectsActive(), objectsAtStart + 1);
  ComPtr<IMediaPosition> mediaPosition;
  ASSERT_EQ(position->NonDelegatingQueryInterface(IID_IMediaPosition, &mediaPosition), S_OK);
  ComPtr<IUnknown> unknown;
  EXPECT_EQ(mediaPosition->QueryInterface(IID_IUnknown, &unknown), S_OK);
  // With no owner, the object's own non-delegating unknown serves as its IUnknown. The cast works
  // because both interfaces have the same three methods in the same order.
  EXPECT_EQ(unknown.Get(), reinterpret_cast<IUnknown*>(static_cast<INonDelegatingUnknown*>(position)));
  // The two pointers are different interfaces but share one count, since without an owner
  // IMediaPosition delegates to the object itself.
  EXPECT_EQ(position->OwnCount(), 2);
  unknown.Reset();
  // The last reference: the object deletes itself here, and position must not be used afterwards.
  mediaPosition.Reset();
  EXPECT_EQ(CBaseObject::ObjectsActive(), objectsAtStart);
}

// IDispatch answers from the platform's registered type library.
class PositionDispatchTest : public SourcePositionTest {
 protected:
  // Looks the name up at run time. A failed lookup is reported but does not end the test, which
  // then goes on with DISPID_UNKNOWN.
  DISPID IdOf(const wchar_t* name) {
    LPOLESTR names[] = {const_cast<LPOLESTR>(name)};
    DISPID id = DISPID_UNKNOWN;
    EXPECT_EQ(Position()->GetIDsOfNames(IID_NULL, names, 1, LOCALE_USER_DEFAULT, &id), S_OK) << name;
    return id;
  }
};

TEST_F(PositionDispatchTest, TypeInformationIsTheMediaPositionInterfaceAtIndexZeroOnly) {
  ComPtr<ITypeInfo> typeInfo;
  ASSERT_EQ(Position()->GetTypeInfo(0, LOCALE_USER_DEFAULT, &typeInfo), S_OK);
  TYPEATTR* attributes = nullptr;
  ASSERT_EQ(typeInfo->GetTypeAttr(&attributes), S_OK);
  EXPECT_EQ(attributes->guid, IID_IMediaPosition);
  // The attributes belong to the type information and must go back to it while typeInfo still
  // holds it.
  typeInfo->ReleaseTypeAttr(attributes);

  // Only a non-null marker that is never called through; the refused index must replace it with
  // null.
  ITypeInfo* beyond = reinterpret_cast<ITypeInfo*>(&owner_);
  EXPECT_EQ(Position()->GetTypeInfo(1, LOCALE_USER_DEFAULT, &beyond), TYPE_E_ELEMENTNOTFOUND);
  EXPECT_EQ(beyond, nullptr);
}

TEST_F(PositionDispatchTest, InvokeReadsTheDuration) {
  // 25,000,000 units are the 2.5 seconds expected in the result.
  position_->SetCache(25000000, 0, 0);
  const DISPID duration = IdOf(L"Duration");
  DISPPARAMS none = {nullptr, nullptr, 0, 0};
  VARIANT result;
  VariantInit(&result);
  EXPECT_EQ(Position()->Invoke(duration, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_PROPERTYGET, &none, &result,
                               nullptr, nullptr),
            S_OK);
  EXPECT_EQ(V_VT(&result), VT_R8);
  EXPECT_EQ(V_R8(&result), 2.5);
  VariantClear(&result);
}

TEST_F(PositionDispatchTest, InvokeReachesTheDerivedObject) {
  VARIANT value;
  VariantInit(&value);
  V_VT(&value) = VT_R8;
  V_R8(&value) = 2.5;
  // Automation passes the new value of a property as an argument named DISPID_PROPERTYPUT, so the
  // single argument below is also counted as a named one.
  DISPID named = DISPID_PROPERTYPUT;
  DISPPARAMS put = {&value, &named, 1, 1};
  EXPECT_EQ(Position()->Invoke(IdOf(L"CurrentPosition"), IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_PROPERTYPUT,
                               &put, nullptr, nullptr, nullptr),
            S_OK);
  ASSERT_EQ(position_->notifications.size(), 1u);
  EXPECT_EQ(position_->notifications[0].change, Change::Start);
  // The 2.5 seconds went through Invoke into the same put as a direct call, with the same
  // conversion and the same notification.
  EXPECT_EQ(position_->notifications[0].start, 25000000);
}

TEST_F(PositionDispatchTest, InvokeRefusesAnInterfaceOtherThanNull) {
  const DISPID duration = IdOf(L"Duration");
  DISPPARAMS none = {nullptr, nullptr, 0, 0};
  VARIANT result;
  VariantInit(&result);
  // The identifier parameter is reserved and must be IID_NULL, so even the interface's own
  // identifier is refused.
  EXPECT_EQ(Position()->Invoke(duration, IID_IMediaPosition, LOCALE_USER_DEFAULT, DISPATCH_PROPERTYGET, &none,
                               &result, nullptr, nullptr),
            DISP_E_UNKNOWNINTERFACE);
  // Still as VariantInit left it: the refusal comes before anything is read into the result.
  EXPECT_EQ(V_VT(&result), VT_EMPTY);
}

}  // namespace
}  // namespace molvane::testing
