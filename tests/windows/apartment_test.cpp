// The filter handed from one apartment to another, both ways, through a stream and
// through the global interface table: it arrives as the very same object, and calls
// on it work while the apartment that handed it over is busy and pumps no messages.
#include <objbase.h>

#include <string>
#include <thread>

#include "com_support.h"
#include "stream_fixture.h"
#include "watchdog.h"

namespace molvane::testing {
namespace {

// Runs each handover on two threads, one per apartment, that share the locals of the test body.
// The giving thread creates the filter, marshals its control interface, signals `handedOver` and
// then blocks on `done`. The receiving thread unmarshals the interface, calls it, records what it
// found and signals `done`, which lets the first thread clean up. The results are judged after
// both joins, so no check races a thread. A separate test covers which object answers for
// marshaling when the filter is aggregated.
constexpr DWORD kCrossingLimitMs = 15000;

// The two ways differ in cleanup: unmarshaling consumes the stream, while a table entry stays
// until its cookie is revoked.
enum class Way { Stream, GlobalTable };

struct Crossing {
  const char* name;
  DWORD from, to;  // COINIT_APARTMENTTHREADED or COINIT_MULTITHREADED
  Way way;
};

void PrintTo(const Crossing& crossing, std::ostream* out) { *out << crossing.name; }

// A manual-reset event that closes itself.
struct Event {
  Event() : handle(CreateEventW(nullptr, TRUE, FALSE, nullptr)) {}
  ~Event() { CloseHandle(handle); }
  HANDLE handle;
};

// What the receiving apartment found.
struct Received {
  // Every result starts as a failure, so a step that was never reached cannot pass for S_OK.
  HRESULT unmarshalled = E_UNEXPECTED, called = E_UNEXPECTED, queried = E_UNEXPECTED, read = E_UNEXPECTED;
  REFTIME duration = 0;
  IUnknown* identity = nullptr;  // compared only, never called
};

class Apartments : public ::testing::TestWithParam<Crossing> {};

TEST_P(Apartments, HandTheFilterOverAsItIs) {
  const Crossing& crossing = GetParam();
  // Manual-reset events stay set, so a thread that starts waiting after the signal still gets
  // through.
  Event handedOver, done;
  IStream* stream = nullptr;
  IGlobalInterfaceTable* table = nullptr;
  DWORD cookie = 0;
  HRESULT marshalled = E_UNEXPECTED;
  IUnknown* original = nullptr;  // compared only
  Received received;

  std::thread giving([&] {
    const HRESULT com = CoInitializeEx(nullptr, crossing.from);
    HRESULT result = S_OK;
    CUnknown* object = CreateTransitionFilter(nullptr, &result);
    ComPtr<IUnknown> unknown;
    ComPtr<ITransitionControl> control;
    // This query takes the first reference on the new object; `unknown` keeps the filter alive
    // until the receiver is done.
    if (object && SUCCEEDED(result)) object->NonDelegatingQueryInterface(IID_IUnknown, &unknown);
    if (unknown) unknown->QueryInterface(IID_ITransitionControl, &control);
    original = unknown.Get();
    if (control && crossing.way == Way::Stream) {
      marshalled = CoMarshalInterThreadInterfaceInStream(IID_ITransitionControl, control.Get(), &stream);
    } else if (control) {
      marshalled = CoCreateInstance(CLSID_StdGlobalInterfaceTable, nullptr, CLSCTX_INPROC_SERVER,
                                    IID_IGlobalInterfaceTable, reinterpret_cast<void**>(&table));
      if (SUCCEEDED(marshalled))
        marshalled = table->RegisterInterfaceInGlobal(control.Get(), IID_ITransitionControl, &cookie);
    }
    // Signalled even when marshaling failed: the receiver would otherwise wait forever. It then
    // finds no usable interface and leaves its results at their failing defaults.
    SetEvent(handedOver.handle);
    // Busy, and pumping no messages, until the other apartment is done with the filter.
    WaitForSingleObject(done.handle, INFINITE);
    // The entry in the table is revoked by the thread that made it, while its apartment still
    // exists. A cookie of 0 means nothing was registered.
    if (table) {
      if (cookie) table->RevokeInterfaceFromGlobal(cookie);
      table->Release();
    }
    // Interfaces go before CoUninitialize, which closes the apartment they were obtained in.
    control.Reset();
    unknown.Reset();
    if (SUCCEEDED(com)) CoUninitialize();
  });

  std::thread receiving([&] {
    // The wait also orders memory: `stream`, `table` and `cookie` are plain variables, written
    // before the event is set.
    WaitForSingleObject(handedOver.handle, INFINITE);
    const HRESULT com = CoInitializeEx(nullptr, crossing.to);
    ComPtr<ITransitionControl> control;
    if (crossing.way == Way::Stream && stream) {
      // Releases the stream whether or not unmarshaling works, so the giving thread must not
      // release it again.
      received.unmarshalled = CoGetInterfaceAndReleaseStream(stream, IID_ITransitionControl, &control);
    } else if (table) {
      received.unmarshalled = table->GetInterfaceFromGlobal(cookie, IID_ITransitionControl, &control);
    }
    if (control) {
      // The duration is set through one interface and read back through another, which shows that
      // both reach the same state.
      received.called = control->SetDuration(0.5);
      ComPtr<IMediaPosition> position;
      received.queried = control->QueryInterface(IID_IMediaPosition, &position);
      if (position) received.read = position->get_Duration(&received.duration);
      ComPtr<IUnknown> identity;
      control->QueryInterface(IID_IUnknown, &identity);
      // COM identity: an object gives the same IUnknown pointer to every query, and a proxy would
      // give its own. Only the address outlives this block.
      received.identity = identity.Get();
    }
    control.Reset();
    if (SUCCEEDED(com)) CoUninitialize();
    // Comes last, so the giving apartment stays blocked through every call and release made here.
    SetEvent(done.handle);
  });

  {
    // The watchdog keeps only the pointer, so the string is declared first and destroyed after it.
    const std::string who =
        std::string("the receiving apartment, calling the filter handed over ") + crossing.name;
    Watchdog watchdog(kCrossingLimitMs, who.c_str());
    receiving.join();
    giving.join();
  }
  ASSERT_EQ(marshalled, S_OK);
  ASSERT_EQ(received.unmarshalled, S_OK);
  EXPECT_EQ(received.called, S_OK);
  EXPECT_EQ(received.queried, S_OK);
  EXPECT_EQ(received.read, S_OK);
  // 0.5 is exact in binary, so plain equality holds.
  EXPECT_EQ(received.duration, 0.5);
  EXPECT_EQ(received.identity, original) << "a proxy arrived instead of the filter";
}

INSTANTIATE_TEST_SUITE_P(BothWays, Apartments,
                         ::testing::Values(Crossing{"SingleToMultiThroughAStream", COINIT_APARTMENTTHREADED,
                                                    COINIT_MULTITHREADED, Way::Stream},
                                           Crossing{"MultiToSingleThroughAStream", COINIT_MULTITHREADED,
                                                    COINIT_APARTMENTTHREADED, Way::Stream},
                                           Crossing{"SingleToMultiThroughTheTable", COINIT_APARTMENTTHREADED,
                                                    COINIT_MULTITHREADED, Way::GlobalTable},
                                           Crossing{"MultiToSingleThroughTheTable", COINIT_MULTITHREADED,
                                                    COINIT_APARTMENTTHREADED, Way::GlobalTable}),
                         [](const ::testing::TestParamInfo<Crossing>& info) {
                           return std::string(info.param.name);
                         });

// An aggregated filter answers no IMarshal of its own: its outer object decides how
// it crosses apartments.
TEST(AggregatedFilter, LeavesMarshalingToItsOuterObject) {
  ComApartment apartment;
  // Lives on the stack with a constant count, and refuses every interface, so a query passed on to
  // it cannot succeed.
  struct Outer : IUnknown {
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void** object) override {
      *object = nullptr;
      return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
    ULONG STDMETHODCALLTYPE Release() override { return 1; }
  } outer;
  HRESULT result = S_OK;
  CUnknown* inner = CreateTransitionFilter(&outer, &result);
  ASSERT_EQ(result, S_OK);
  // The filter's ordinary AddRef would go to the outer object; its own lifetime needs the
  // non-delegating count.
  inner->NonDelegatingAddRef();
  // Starts non-null, so the check below proves that the refusal cleared it.
  void* marshal = reinterpret_cast<void*>(1);
  EXPECT_EQ(inner->NonDelegatingQueryInterface(IID_IMarshal, &marshal), E_NOINTERFACE);
  EXPECT_EQ(marshal, nullptr);
  inner->NonDelegatingRelease();

  // Not aggregated, it answers the free-threaded marshaler's.
  CUnknown* alone = CreateTransitionFilter(nullptr, &result);
  ASSERT_EQ(result, S_OK);
  ComPtr<IUnknown> unknown;
  ASSERT_EQ(alone->NonDelegatingQueryInterface(IID_IUnknown, &unknown), S_OK);
  ComPtr<IMarshal> marshaler;
  ASSERT_EQ(unknown->QueryInterface(IID_IMarshal, &marshaler), S_OK);
  CLSID unmarshaler = GUID_NULL;
  ASSERT_EQ(marshaler->GetUnmarshalClass(IID_ITransitionControl, unknown.Get(), MSHCTX_INPROC, nullptr,
                                         MSHLFLAGS_NORMAL, &unmarshaler),
            S_OK);
  ComPtr<IUnknown> back;
  ASSERT_EQ(marshaler->QueryInterface(IID_IUnknown, &back), S_OK);
  EXPECT_EQ(back.Get(), unknown.Get()) << "the marshaler belongs to the filter's identity";
}

}  // namespace
}  // namespace molvane::testing
