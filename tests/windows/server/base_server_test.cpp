// The base layer's server support linked straight into a test, with a template
// table of the test's own: what the class factory does with each outcome of a
// construction, the allocation-failure seam, the entry point's initialisation
// calls, and registration without a module path.
#include <windows.h>

#include <iterator>
#include <new>
#include <utility>
#include <vector>

#include "allocation_failure.h"
#include "class_factory.h"
#include "com_test.h"
#include "registration.h"

namespace {

// {A17C4E02-93B5-4D18-8F26-C0E5B9D4A713}
const CLSID CLSID_Outcome = {0xa17c4e02, 0x93b5, 0x4d18, {0x8f, 0x26, 0xc0, 0xe5, 0xb9, 0xd4, 0xa7, 0x13}};
// {A17C4E03-93B5-4D18-8F26-C0E5B9D4A713}
const CLSID CLSID_Second = {0xa17c4e03, 0x93b5, 0x4d18, {0x8f, 0x26, 0xc0, 0xe5, 0xb9, 0xd4, 0xa7, 0x13}};
// {A17C4E04-93B5-4D18-8F26-C0E5B9D4A713}
const IID IID_Unanswered = {0xa17c4e04, 0x93b5, 0x4d18, {0x8f, 0x26, 0xc0, 0xe5, 0xb9, 0xd4, 0xa7, 0x13}};

// A construction failure the factory must pass on unchanged.
constexpr HRESULT kConstructionFailure = E_ACCESSDENIED;

// The four ways a creation function can end: with or without an object, and with or without a
// failure code. CreateByOutcome plays one of them on request.
enum class Outcome { NoObjectWithFailure, NoObjectWithoutFailure, ObjectWithFailure, Object };
// Read on every CreateByOutcome call. SetUp puts it back to Object, so a choice made by one test
// does not carry over to the next.
Outcome nextOutcome = Outcome::Object;

class CountedObject : public CUnknown {
 public:
  explicit CountedObject(LPUNKNOWN outer) : CUnknown(TEXT("Counted object"), outer) {}
};

// Writes the result only for the two failure outcomes. Otherwise the value the caller passed in
// stays as it was, and the factory has to judge by that and by the returned pointer.
CUnknown* WINAPI CreateByOutcome(LPUNKNOWN outer, HRESULT* result) {
  switch (nextOutcome) {
    case Outcome::NoObjectWithFailure:
      *result = kConstructionFailure;
      return nullptr;
    case Outcome::NoObjectWithoutFailure:
      // A null pointer with no failure code: the factory must still not report success, and the
      // test expects E_OUTOFMEMORY.
      return nullptr;
    case Outcome::ObjectWithFailure:
      *result = kConstructionFailure;
      // The object exists although the failure is reported, so the factory has to destroy it; the
      // object count in the test shows whether it did.
      return new CountedObject(outer);
    case Outcome::Object:
      break;
  }
  return new CountedObject(outer);
}

// Calls in the order they arrived, each with its loading flag. The list outlives a single test, so
// a test that counts entries clears it first.
std::vector<std::pair<BOOL, CLSID>> initialisations;

void WINAPI RecordInitialisation(BOOL loading, const CLSID* clsid) {
  initialisations.emplace_back(loading, *clsid);
}

}  // namespace

// Only the first entry has an initialisation routine, so one record per process attach or detach
// also shows that an entry without one is passed over.
CFactoryTemplate g_Templates[] = {
    {L"Outcome", &CLSID_Outcome, CreateByOutcome, RecordInitialisation, nullptr},
    {L"Second", &CLSID_Second, CreateByOutcome, nullptr, nullptr},
};
int g_cTemplates = static_cast<int>(std::size(g_Templates));

namespace molvane::testing {
namespace {

class BaseServer : public ::testing::Test {
 protected:
  void SetUp() override {
    // An armed failure that an earlier test never used up would otherwise strike an allocation in
    // this one.
    ClearAllocationFailures();
    nextOutcome = Outcome::Object;
    ASSERT_EQ(DllCanUnloadNow(), S_OK);
  }
  // Runs after the test body has returned, when its local ComPtr variables have already released
  // what they held.
  void TearDown() override { EXPECT_EQ(DllCanUnloadNow(), S_OK) << "the test left something alive"; }

  // On failure this records the error and returns an empty pointer, since a fatal assertion cannot
  // be used in a function that returns a value. Callers check the pointer before using it.
  static ComPtr<IClassFactory> Factory(REFCLSID clsid) {
    ComPtr<IClassFactory> factory;
    EXPECT_EQ(DllGetClassObject(clsid, IID_IClassFactory, &factory), S_OK);
    return factory;
  }
};

TEST_F(BaseServer, CreateInstanceReportsEveryOutcomeOfConstruction) {
  struct Case {
    const char* label;
    Outcome outcome;
    IID iid;
    HRESULT expected;
  };
  const Case cases[] = {
      {"no object, failure reported", Outcome::NoObjectWithFailure, IID_IUnknown, kConstructionFailure},
      {"no object, no failure reported", Outcome::NoObjectWithoutFailure, IID_IUnknown, E_OUTOFMEMORY},
      {"object with a failure reported", Outcome::ObjectWithFailure, IID_IUnknown, kConstructionFailure},
      {"object, interface answered", Outcome::Object, IID_IUnknown, S_OK},
      {"object, interface not answered", Outcome::Object, IID_Unanswered, E_NOINTERFACE},
  };
  ComPtr<IClassFactory> factory = Factory(CLSID_Outcome);
  ASSERT_TRUE(factory);
  // Taken while the factory is alive, so whatever the factory adds to the count is part of the
  // baseline and each case measures only its own creation.
  const LONG objectsWithFactory = CBaseObject::ObjectsActive();
  for (const Case& testCase : cases) {
    SCOPED_TRACE(testCase.label);
    nextOutcome = testCase.outcome;
    ComPtr<IUnknown> object;
    EXPECT_EQ(factory->CreateInstance(nullptr, testCase.iid, &object), testCase.expected);
    EXPECT_EQ(bool(object), testCase.expected == S_OK);
    // In the successful case the object lives until here, so it must go before the count is
    // compared.
    object.Reset();
    EXPECT_EQ(CBaseObject::ObjectsActive(), objectsWithFactory) << "an object outlived its creation";
  }
}

TEST_F(BaseServer, FindsEveryTemplateByItsClass) {
  for (const CLSID* clsid : {&CLSID_Outcome, &CLSID_Second}) {
    ComPtr<IClassFactory> factory = Factory(*clsid);
    ASSERT_TRUE(factory);
    ComPtr<IUnknown> object;
    EXPECT_EQ(factory->CreateInstance(nullptr, IID_IUnknown, &object), S_OK);
  }
  EXPECT_EQ(DllGetClassObject(CLSID_Outcome, IID_IClassFactory, nullptr), E_POINTER);
}

TEST_F(BaseServer, AFactoryThatCannotBeAllocatedIsOutOfMemory) {
  FailNextAllocation(kClassFactorySite);
  // Starts out non-null, so the null expected below can only have been written by the call.
  void* object = reinterpret_cast<void*>(static_cast<INT_PTR>(-1));
  EXPECT_EQ(DllGetClassObject(CLSID_Outcome, IID_IClassFactory, &object), E_OUTOFMEMORY);
  EXPECT_EQ(object, nullptr);
  EXPECT_TRUE(Factory(CLSID_Outcome)) << "the next allocation succeeds again";
}

TEST_F(BaseServer, EntryPointRecordsTheModuleAndInitialisesEveryClassThatAsks) {
  const HINSTANCE module = GetModuleHandleW(nullptr);
  initialisations.clear();
  EXPECT_TRUE(DllEntryPoint(module, DLL_PROCESS_ATTACH, nullptr));
  EXPECT_EQ(g_hInst, module);
  // Fatal, because the next lines index the entry.
  ASSERT_EQ(initialisations.size(), 1u);
  EXPECT_EQ(initialisations[0].first, TRUE);
  EXPECT_EQ(initialisations[0].second, CLSID_Outcome);

  EXPECT_TRUE(DllEntryPoint(module, DLL_THREAD_ATTACH, nullptr));
  EXPECT_TRUE(DllEntryPoint(module, DLL_THREAD_DETACH, nullptr));
  EXPECT_EQ(initialisations.size(), 1u) << "threads initialise nothing";

  // Detaching calls the same routine with FALSE, which takes the list from one entry to two.
  EXPECT_TRUE(DllEntryPoint(module, DLL_PROCESS_DETACH, nullptr));
  ASSERT_EQ(initialisations.size(), 2u);
  EXPECT_EQ(initialisations[1].first, FALSE);
  EXPECT_EQ(initialisations[1].second, CLSID_Outcome);
}

// Without its own path the module can register nothing; both directions report
// the system's error and leave the registry as it was.
TEST_F(BaseServer, RegistrationWithoutAModulePathFailsAndChangesNothing) {
  const HINSTANCE recorded = g_hInst;
  g_hInst = reinterpret_cast<HINSTANCE>(static_cast<INT_PTR>(0x10));  // no module
  // Only non-fatal checks inside the loop, so the line that restores g_hInst is reached whatever
  // the result.
  for (BOOL bRegister : {TRUE, FALSE}) {
    SCOPED_TRACE(bRegister ? "register" : "unregister");
    const HRESULT result = AMovieDllRegisterServer2(bRegister);
    EXPECT_TRUE(FAILED(result));
    // Shows that a system error was wrapped, without tying the test to one particular error code.
    EXPECT_EQ(HRESULT_FACILITY(result), FACILITY_WIN32);
  }
  g_hInst = recorded;
  wchar_t classKey[64];
  // A GUID in braces takes 38 characters, plus the terminator. With the six of the CLSID prefix
  // the key needs 45, which fits the 64 above.
  wchar_t clsid[39];
  StringFromGUID2(CLSID_Outcome, clsid, 39);
  swprintf(classKey, 64, L"CLSID\\%ls", clsid);
  HKEY key = nullptr;
  EXPECT_EQ(RegOpenKeyExW(HKEY_CLASSES_ROOT, classKey, 0, KEY_QUERY_VALUE, &key), ERROR_FILE_NOT_FOUND);
}

}  // namespace
}  // namespace molvane::testing
