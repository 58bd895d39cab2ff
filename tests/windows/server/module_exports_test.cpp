// The module's class factory and entry points, called in process the way COM
// calls them: which class objects it hands out, what its factory creates alone
// and aggregated, and when it may be unloaded.
#include <windows.h>

#include "com_test.h"
#include "module_under_test.h"

namespace molvane::testing {
namespace {

// {5D0F3B7E-2C91-4A84-8E6B-13C7A9F0D245}
const CLSID CLSID_Unknown = {0x5d0f3b7e, 0x2c91, 0x4a84, {0x8e, 0x6b, 0x13, 0xc7, 0xa9, 0xf0, 0xd2, 0x45}};

// Neither null nor a usable object. An out pointer preset to this shows whether the callee wrote
// to it: null afterwards means it was cleared, the same value means it was left alone.
void* const kSentinel = reinterpret_cast<void*>(static_cast<INT_PTR>(-1));

// An outer object for aggregation: answers IUnknown only and counts references.
class OuterUnknown : public IUnknown {
 public:
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override {
    if (!object) return E_POINTER;
    *object = nullptr;
    if (iid != IID_IUnknown) return E_NOINTERFACE;
    *object = this;
    AddRef();
    return S_OK;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return static_cast<ULONG>(++references); }
  // Never deletes, because the object lives on the test's stack. The count only serves to be
  // compared.
  ULONG STDMETHODCALLTYPE Release() override { return static_cast<ULONG>(--references); }

  // Starts at one for the test's own reference, so a return to 1 means that each reference taken
  // by the module was given back.
  LONG references = 1;
};

// Googletest builds a new fixture for each test, so each starts with its own module_ member, and
// SetUp stops the test unless the module is loaded and holds nothing.
class ServerModule : public ComTest {
 protected:
  void SetUp() override {
    ComTest::SetUp();
    ASSERT_TRUE(module_.Loaded()) << "cannot load " << TheModule().buildPath;
    ASSERT_EQ(module_.DllCanUnloadNow(), S_OK) << "a fresh module holds nothing";
  }

  // Yields an empty pointer after a recorded failure, so tests assert on it before they
  // dereference it.
  ComPtr<IClassFactory> Factory() {
    ComPtr<IClassFactory> factory;
    EXPECT_EQ(module_.DllGetClassObject(TheModule().clsid, IID_IClassFactory, &factory), S_OK);
    return factory;
  }

  LoadedModule module_;
};

TEST_F(ServerModule, HandsOutAClassFactoryForItsOwnClassOnly) {
  struct Case {
    const char* label;
    bool ownClass;
    IID iid;
    HRESULT expected;
  };
  // The last row fixes the order of the checks: with both class and interface wrong the answer is
  // E_NOINTERFACE, so the interface is judged before the class.
  const Case cases[] = {
      {"own class, IClassFactory", true, IID_IClassFactory, S_OK},
      {"own class, IUnknown", true, IID_IUnknown, S_OK},
      {"own class, IPersist", true, IID_IPersist, E_NOINTERFACE},
      {"unknown class, IClassFactory", false, IID_IClassFactory, CLASS_E_CLASSNOTAVAILABLE},
      {"unknown class, IUnknown", false, IID_IUnknown, CLASS_E_CLASSNOTAVAILABLE},
      {"unknown class, IPersist", false, IID_IPersist, E_NOINTERFACE},
  };
  for (const Case& testCase : cases) {
    SCOPED_TRACE(testCase.label);
    void* object = kSentinel;
    const HRESULT result = module_.DllGetClassObject(testCase.ownClass ? TheModule().clsid : CLSID_Unknown,
                                                     testCase.iid, &object);
    EXPECT_EQ(result, testCase.expected);
    if (SUCCEEDED(result)) {
      ASSERT_NE(object, nullptr);
      ASSERT_NE(object, kSentinel);
      EXPECT_EQ(module_.DllCanUnloadNow(), S_FALSE) << "a factory is held";
      // Gives back the only reference, after which the check at the end of the loop expects the
      // module to be free again.
      static_cast<IUnknown*>(object)->Release();
    } else {
      EXPECT_EQ(object, nullptr) << "a failure clears the out pointer";
    }
    EXPECT_EQ(module_.DllCanUnloadNow(), S_OK);
  }
}

TEST_F(ServerModule, ClassFactoryAnswersIUnknownAndIClassFactoryOnly) {
  ComPtr<IClassFactory> factory = Factory();
  ASSERT_TRUE(factory);
  ComPtr<IUnknown> unknown;
  ASSERT_EQ(factory->QueryInterface(IID_IUnknown, &unknown), S_OK);
  ComPtr<IClassFactory> again;
  ASSERT_EQ(unknown->QueryInterface(IID_IClassFactory, &again), S_OK);
  // The way through IUnknown leads back to the same pointer, so the query did not make a second
  // factory.
  EXPECT_EQ(again.Get(), factory.Get());

  void* object = kSentinel;
  EXPECT_EQ(factory->QueryInterface(IID_IPersist, &object), E_NOINTERFACE);
  EXPECT_EQ(object, nullptr);
  EXPECT_EQ(factory->QueryInterface(IID_IClassFactory, nullptr), E_POINTER);
}

TEST_F(ServerModule, CreatesItsClassAloneButAggregatedOnlyForIUnknown) {
  ComPtr<IClassFactory> factory = Factory();
  ASSERT_TRUE(factory);
  EXPECT_EQ(factory->CreateInstance(nullptr, IID_IUnknown, nullptr), E_POINTER);

  ComPtr<IUnknown> alone;
  ASSERT_EQ(factory->CreateInstance(nullptr, TheModule().answeredIid, &alone), S_OK);
  ASSERT_TRUE(alone);
  // Released here so that the unload check at the end depends only on the aggregated object.
  alone.Reset();

  OuterUnknown outer;
  void* object = kSentinel;
  // An aggregated object may be requested only through IUnknown. The refusal must also leave the
  // outer count at 1.
  EXPECT_EQ(factory->CreateInstance(&outer, TheModule().answeredIid, &object), E_NOINTERFACE);
  EXPECT_EQ(object, nullptr);
  EXPECT_EQ(outer.references, 1);

  // With IID_IUnknown the outer object gets the inner, non-delegating unknown:
  // the inner's other interfaces answer for the outer object.
  ComPtr<IUnknown> inner;
  ASSERT_EQ(factory->CreateInstance(&outer, IID_IUnknown, &inner), S_OK);
  ASSERT_TRUE(inner);
  EXPECT_NE(static_cast<void*>(inner.Get()), static_cast<void*>(&outer));
  IUnknown* answered = nullptr;
  // Asking the inner unknown finds the interface, but the reference it adds is counted by the
  // outer object: 1 becomes 2.
  ASSERT_EQ(inner->QueryInterface(TheModule().answeredIid, reinterpret_cast<void**>(&answered)), S_OK);
  EXPECT_EQ(outer.references, 2) << "the reference went to the outer object";
  IUnknown* controlling = nullptr;
  // The interface passes the query on to the outer object, which answers with itself and counts 3.
  // The two releases below bring it back to 1.
  ASSERT_EQ(answered->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&controlling)), S_OK);
  EXPECT_EQ(controlling, static_cast<IUnknown*>(&outer));
  controlling->Release();
  answered->Release();
  EXPECT_EQ(outer.references, 1);
  // The inner unknown holds the object's own lifetime, so this release ends it. The factory goes
  // next, because it would keep the module loaded by itself.
  inner.Reset();
  factory.Reset();
  EXPECT_EQ(module_.DllCanUnloadNow(), S_OK) << "releasing the inner unknown destroyed the object";
}

TEST_F(ServerModule, AnUnansweredInterfaceLeavesNoObjectAlive) {
  ComPtr<IClassFactory> factory = Factory();
  ASSERT_TRUE(factory);
  void* object = kSentinel;
  EXPECT_EQ(factory->CreateInstance(nullptr, IID_Unanswered, &object), E_NOINTERFACE);
  EXPECT_EQ(object, nullptr);
  // A held factory alone gives S_FALSE, so it has to go before the answer can tell whether an
  // object was left behind.
  factory.Reset();
  EXPECT_EQ(module_.DllCanUnloadNow(), S_OK);
}

TEST_F(ServerModule, CanUnloadOnlyWhileNoFactoryObjectOrLockIsHeld) {
  ComPtr<IClassFactory> factory = Factory();
  ASSERT_TRUE(factory);
  EXPECT_EQ(module_.DllCanUnloadNow(), S_FALSE) << "factory held";

  ComPtr<IUnknown> object;
  ASSERT_EQ(factory->CreateInstance(nullptr, IID_IUnknown, &object), S_OK);
  // The lock belongs to the module and not to this factory: it still holds after the factory and
  // the object are gone.
  EXPECT_EQ(factory->LockServer(TRUE), S_OK);
  factory.Reset();
  EXPECT_EQ(module_.DllCanUnloadNow(), S_FALSE) << "object and lock held";
  object.Reset();
  EXPECT_EQ(module_.DllCanUnloadNow(), S_FALSE) << "lock held";

  // The first factory was released, so a new one is needed to undo the lock. Once unlocked, this
  // factory is the last thing that keeps the module loaded.
  factory = Factory();
  ASSERT_TRUE(factory);
  EXPECT_EQ(factory->LockServer(FALSE), S_OK);
  EXPECT_EQ(module_.DllCanUnloadNow(), S_FALSE) << "factory held";
  factory.Reset();
  EXPECT_EQ(module_.DllCanUnloadNow(), S_OK);
}

TEST_F(ServerModule, VersionResourceNamesTheProduct) {
  const std::wstring path = ModulePath();
  DWORD ignored = 0;
  const DWORD size = GetFileVersionInfoSizeW(path.c_str(), &ignored);
  ASSERT_GT(size, 0u);
  // The size is in bytes. The extra element makes up for the division rounding down: 101 bytes
  // give 50 + 1 elements, which is 102 bytes.
  std::wstring buffer(size / sizeof(wchar_t) + 1, L'\0');
  ASSERT_TRUE(GetFileVersionInfoW(path.c_str(), 0, size, &buffer[0]));

  // Points into buffer after the query, as text does below, so neither is freed and both are valid
  // only while buffer lives.
  VS_FIXEDFILEINFO* fixed = nullptr;
  UINT length = 0;
  ASSERT_TRUE(VerQueryValueW(&buffer[0], L"\\", reinterpret_cast<void**>(&fixed), &length));
  EXPECT_EQ(fixed->dwFileType, static_cast<DWORD>(VFT_DLL));
  // Fails only when both halves of the version are zero.
  EXPECT_NE(fixed->dwFileVersionMS | fixed->dwFileVersionLS, 0u);

  struct Expected {
    const wchar_t* name;
    const wchar_t* value;  // null: any non-empty text
  };
  const Expected strings[] = {
      {L"ProductName", TheModule().productName}, {L"FileDescription", nullptr}, {L"FileVersion", nullptr}};
  for (const Expected& expected : strings) {
    const std::wstring query = std::wstring(L"\\StringFileInfo\\040904b0\\") + expected.name;
    wchar_t* text = nullptr;
    ASSERT_TRUE(VerQueryValueW(&buffer[0], query.c_str(), reinterpret_cast<void**>(&text), &length)) << query;
    if (expected.value) {
      EXPECT_STREQ(text, expected.value);
    } else {
      // The length includes the terminator, so an empty string would give 1.
      EXPECT_GT(length, 1u);
    }
  }
}

}  // namespace
}  // namespace molvane::testing
