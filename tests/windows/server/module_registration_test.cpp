// Self-registration of the module through Wine's regsvr32 and in process: the
// class keys read back through the registry, the filter mapper's entry, repeated
// registration and unregistration, the caller's COM apartment, loading through
// the registration, and unregistration that meets a key it cannot delete.
// Every test starts from a pristine registry of its own prefix.
#include <dshow.h>
#include <sddl.h>
#include <windows.h>

#include <initializer_list>
#include <optional>
#include <string>
#include <vector>

#include "com_test.h"
#include "module_under_test.h"

namespace molvane::testing {
namespace {

constexpr DWORD kThreadTimeout = 60 * 1000;

std::optional<std::wstring> ReadString(const std::wstring& keyName, const wchar_t* valueName) {
  wchar_t text[MAX_PATH * 2] = {};
  DWORD bytes = sizeof(text);
  if (RegGetValueW(HKEY_CLASSES_ROOT, keyName.c_str(), valueName, RRF_RT_REG_SZ, nullptr, text, &bytes) !=
      ERROR_SUCCESS) {
    return std::nullopt;
  }
  return std::wstring(text);
}

bool KeyExists(const std::wstring& keyName) {
  HKEY key = nullptr;
  // Asks for no more than a key that denies listing its subkeys still grants.
  if (RegOpenKeyExW(HKEY_CLASSES_ROOT, keyName.c_str(), 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS)
    return false;
  RegCloseKey(key);
  return true;
}

std::wstring ReadBagString(IPropertyBag* bag, const wchar_t* name) {
  VARIANT value;
  VariantInit(&value);
  std::wstring text;
  if (SUCCEEDED(bag->Read(name, &value, nullptr)) && value.vt == VT_BSTR) text = value.bstrVal;
  VariantClear(&value);
  return text;
}

// The filters the mapper lists with at least the given merit and an output pin
// of the given major type that are the module's class; their friendly name.
struct MapperMatch {
  int count = 0;
  std::wstring friendlyName;
};

MapperMatch FindInFilterMapper(DWORD merit, const GUID& outputMajorType) {
  MapperMatch match;
  ComPtr<IFilterMapper2> mapper;
  EXPECT_EQ(CreateInstance(CLSID_FilterMapper2, IID_IFilterMapper2, mapper), S_OK);
  if (!mapper) return match;
  const GUID outputTypes[2] = {outputMajorType, GUID_NULL};
  ComPtr<IEnumMoniker> monikers;
  EXPECT_EQ(mapper->EnumMatchingFilters(&monikers, 0, FALSE, merit, FALSE, 0, nullptr, nullptr, nullptr,
                                        FALSE, TRUE, 1, outputTypes, nullptr, nullptr),
            S_OK);
  if (!monikers) return match;
  for (;;) {
    ComPtr<IMoniker> moniker;
    if (monikers->Next(1, &moniker, nullptr) != S_OK) break;
    ComPtr<IPropertyBag> bag;
    if (FAILED(moniker->BindToStorage(nullptr, nullptr, IID_IPropertyBag, &bag))) continue;
    CLSID clsid = GUID_NULL;
    const std::wstring clsidText = ReadBagString(bag.Get(), L"CLSID");
    if (FAILED(CLSIDFromString(clsidText.c_str(), &clsid)) || clsid != TheModule().clsid) continue;
    ++match.count;
    match.friendlyName = ReadBagString(bag.Get(), L"FriendlyName");
  }
  return match;
}

// Runs a call on a thread of its own, in the given apartment, with a bound on
// its duration.
enum class Apartment { None, SingleThreaded, MultiThreaded };

struct ThreadCall {
  Apartment apartment;
  HRESULT (*call)(void* context);
  void* context;
  HRESULT result = E_UNEXPECTED;
  HRESULT comAfterwards = E_UNEXPECTED;  // a COM call on that thread after the call
};

DWORD WINAPI RunThreadCall(void* parameter) {
  ThreadCall& threadCall = *static_cast<ThreadCall*>(parameter);
  HRESULT initialized = S_FALSE;
  if (threadCall.apartment == Apartment::SingleThreaded) initialized = CoInitialize(nullptr);
  if (threadCall.apartment == Apartment::MultiThreaded)
    initialized = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
  threadCall.result = threadCall.call(threadCall.context);
  IUnknown* mapper = nullptr;
  threadCall.comAfterwards = CoCreateInstance(CLSID_FilterMapper2, nullptr, CLSCTX_INPROC_SERVER,
                                              IID_IUnknown, reinterpret_cast<void**>(&mapper));
  if (mapper) mapper->Release();
  if (threadCall.apartment != Apartment::None && SUCCEEDED(initialized)) CoUninitialize();
  return 0;
}

// False when the thread did not finish in time.
bool RunOnThread(ThreadCall& threadCall) {
  HANDLE thread = CreateThread(nullptr, 0, RunThreadCall, &threadCall, 0, nullptr);
  if (!thread) return false;
  const bool finished = WaitForSingleObject(thread, kThreadTimeout) == WAIT_OBJECT_0;
  CloseHandle(thread);
  return finished;
}

// A copy of the module in folders of its own below the temporary folder, all
// removed again when the copy goes.
class ModuleCopy {
 public:
  explicit ModuleCopy(std::initializer_list<std::wstring> folders) {
    wchar_t temporary[MAX_PATH];
    const DWORD length = GetTempPathW(MAX_PATH, temporary);
    if (length == 0 || length >= MAX_PATH) return;
    // The long form lifts MAX_PATH for the folders and the copy themselves.
    std::wstring path = std::wstring(L"\\\\?\\") + temporary;
    for (const std::wstring& folder : folders) {
      path += folder;
      if (!CreateDirectoryW(path.c_str(), nullptr)) return;
      created_.push_back(path);
      path += L'\\';
    }
    const std::wstring original = ModulePath();
    path += original.substr(original.rfind(L'\\') + 1);
    if (!CopyFileW(original.c_str(), path.c_str(), TRUE)) return;
    path_ = path;
  }
  ~ModuleCopy() {
    if (!path_.empty()) DeleteFileW(path_.c_str());
    for (auto folder = created_.rbegin(); folder != created_.rend(); ++folder)
      RemoveDirectoryW(folder->c_str());
  }
  ModuleCopy(const ModuleCopy&) = delete;
  ModuleCopy& operator=(const ModuleCopy&) = delete;

  bool Made() const { return !path_.empty(); }
  // The copy's path without the long-form prefix, as it is registered.
  std::wstring Path() const { return path_.substr(4); }
  std::wstring LongPath() const { return path_; }

 private:
  std::vector<std::wstring> created_;
  std::wstring path_;
};

// True when text cannot be written in the ANSI code page without loss.
bool LostInAnsi(const std::wstring& text) {
  BOOL defaultUsed = FALSE;
  const int bytes = WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, text.c_str(), -1, nullptr, 0, nullptr,
                                        GetACP() == CP_UTF8 ? nullptr : &defaultUsed);
  return bytes == 0 || defaultUsed;
}

class ServerRegistration : public ComTest {
 protected:
  const std::wstring classKey = ClassKeyName(TheModule().clsid);
  const std::wstring serverKey = classKey + L"\\InprocServer32";
};

TEST_F(ServerRegistration, Regsvr32WritesTheClassKeysAndTheMapperEntry) {
  ASSERT_FALSE(KeyExists(classKey)) << "the prefix starts pristine";
  ASSERT_EQ(RunRegsvr32(false), 0);

  EXPECT_EQ(ReadString(classKey, nullptr).value_or(L"(none)"), TheModule().className);
  const std::wstring path = ReadString(serverKey, nullptr).value_or(L"(none)");
  EXPECT_EQ(CompareStringOrdinal(path.c_str(), -1, ModulePath().c_str(), -1, TRUE), CSTR_EQUAL) << path;
  EXPECT_EQ(ReadString(serverKey, L"ThreadingModel").value_or(L"(none)"), L"Both");

  const MapperMatch match = FindInFilterMapper(TheModule().merit, TheModule().pinMajorType);
  EXPECT_EQ(match.count, 1);
  EXPECT_EQ(match.friendlyName, TheModule().className);
  EXPECT_EQ(FindInFilterMapper(TheModule().merit + 1, TheModule().pinMajorType).count, 0)
      << "registered with a higher merit than expected";
  EXPECT_EQ(FindInFilterMapper(TheModule().merit, MEDIATYPE_Stream).count, 0)
      << "the output pin matches a major type it was not registered with";
}

// The registered path is the module's own, whatever characters its folders are
// named in; a path too long to load by its plain name is refused, not cut short.
TEST_F(ServerRegistration, RegistersTheTruePathOfTheModuleOrNone) {
  // Cyrillic, Greek and Chinese: no one ANSI code page holds all three.
  const std::wstring foreign = L"\u0444\u043e\u0442\u043e \u03c6\u03c9\u03c4\u03bf \u5199\u771f";
  ASSERT_TRUE(LostInAnsi(foreign)) << "the folder name must not fit the ANSI code page";
  {
    ModuleCopy copy({foreign});
    ASSERT_TRUE(copy.Made());
    ASSERT_EQ(RunRegsvr32(false, copy.Path()), 0);
    const std::wstring path = ReadString(serverKey, nullptr).value_or(L"(none)");
    EXPECT_EQ(CompareStringOrdinal(path.c_str(), -1, copy.Path().c_str(), -1, TRUE), CSTR_EQUAL) << path;
    ASSERT_EQ(RunRegsvr32(true, copy.Path()), 0);
  }
  {
    const std::wstring longName(200, L'd');
    ModuleCopy copy({longName, longName});
    ASSERT_TRUE(copy.Made());
    ASSERT_GT(copy.Path().size(), static_cast<size_t>(MAX_PATH));
    const HMODULE module = LoadLibraryW(copy.LongPath().c_str());
    ASSERT_NE(module, nullptr);
    const auto registerServer = reinterpret_cast<LoadedModule::NoArgumentFunction>(
        reinterpret_cast<void*>(GetProcAddress(module, "DllRegisterServer")));
    ASSERT_NE(registerServer, nullptr);
    EXPECT_EQ(registerServer(), HRESULT_FROM_WIN32(ERROR_INSUFFICIENT_BUFFER));
    EXPECT_FALSE(KeyExists(classKey)) << "registered a truncated path";
    FreeLibrary(module);
  }
}

TEST_F(ServerRegistration, RegisteringAgainReplacesTheEarlierRegistration) {
  ASSERT_EQ(RunRegsvr32(false), 0);
  ASSERT_EQ(RunRegsvr32(false), 0);
  LoadedModule module;
  ASSERT_TRUE(module.Loaded());
  EXPECT_EQ(module.DllRegisterServer(), S_OK);
  EXPECT_EQ(FindInFilterMapper(TheModule().merit, TheModule().pinMajorType).count, 1);
  EXPECT_EQ(ReadString(serverKey, L"ThreadingModel").value_or(L"(none)"), L"Both");
}

TEST_F(ServerRegistration, UnregisteringRemovesEverythingAndSucceedsAgain) {
  ASSERT_EQ(RunRegsvr32(false), 0);
  ASSERT_EQ(RunRegsvr32(true), 0);
  EXPECT_FALSE(KeyExists(classKey));
  EXPECT_EQ(FindInFilterMapper(TheModule().merit, TheModule().pinMajorType).count, 0);

  LoadedModule module;
  ASSERT_TRUE(module.Loaded());
  EXPECT_EQ(module.DllUnregisterServer(), S_OK) << "nothing left to remove is no failure";
  EXPECT_EQ(RunRegsvr32(true), 0);
  EXPECT_FALSE(KeyExists(classKey));
}

// Registration initialises COM for itself and undoes only what it did: a caller
// in either apartment keeps a working COM, a caller without COM stays without.
// No other thread of the process may hold the multithreaded apartment here, or
// it would keep COM working on the caller's thread whatever registration did.
using ServerRegistrationApartments = ::testing::Test;

TEST_F(ServerRegistrationApartments, LeavesTheCallersApartmentAsItWas) {
  const std::wstring classKey = ClassKeyName(TheModule().clsid);
  LoadedModule module;
  ASSERT_TRUE(module.Loaded());
  struct Case {
    const char* label;
    Apartment apartment;
    HRESULT comAfterwards;
  };
  const Case cases[] = {
      {"no COM", Apartment::None, CO_E_NOTINITIALIZED},
      {"single-threaded apartment", Apartment::SingleThreaded, S_OK},
      {"multithreaded apartment", Apartment::MultiThreaded, S_OK},
  };
  for (const Case& testCase : cases) {
    SCOPED_TRACE(testCase.label);
    for (auto exported : {module.DllRegisterServer, module.DllUnregisterServer}) {
      ThreadCall threadCall = {
          testCase.apartment,
          [](void* context) { return reinterpret_cast<LoadedModule::NoArgumentFunction>(context)(); },
          reinterpret_cast<void*>(exported)};
      ASSERT_TRUE(RunOnThread(threadCall));
      EXPECT_EQ(threadCall.result, S_OK);
      EXPECT_EQ(threadCall.comAfterwards, testCase.comAfterwards);
    }
    EXPECT_FALSE(KeyExists(classKey));
  }
}

TEST_F(ServerRegistration, CreatesTheClassThroughTheRegistrationAndStaysLoadedWhileItLives) {
  ASSERT_EQ(RunRegsvr32(false), 0);
  const std::wstring path = ModulePath();
  ASSERT_EQ(GetModuleHandleW(path.c_str()), nullptr);

  ComPtr<IUnknown> object;
  ASSERT_EQ(CreateInstance(TheModule().clsid, IID_IUnknown, object), S_OK);
  EXPECT_NE(GetModuleHandleW(path.c_str()), nullptr) << "created in process";

  CoFreeUnusedLibrariesEx(0, 0);
  ASSERT_NE(GetModuleHandleW(path.c_str()), nullptr) << "unloaded under a live object";
  ComPtr<IUnknown> answered;
  EXPECT_EQ(object->QueryInterface(TheModule().answeredIid, &answered), S_OK);
  answered.Reset();

  object.Reset();
  CoFreeUnusedLibrariesEx(0, 0);
  EXPECT_EQ(GetModuleHandleW(path.c_str()), nullptr) << "the module still says it cannot be unloaded";
}

// A key that cannot even be opened is given up on: the rest goes, the error
// comes back, and the deletion does not loop on it. When that key is the class
// key itself, the whole registration stays and unregistration must not claim
// success. (Wine honours a key's denial of listing its subkeys, not yet a
// denial of deletion.)
TEST_F(ServerRegistration, UnregisteringReportsAKeyItCannotOpen) {
  struct Case {
    const char* label;
    std::wstring lockedKey;
    bool serverKeyRemains;
  };
  const Case cases[] = {
      {"a subkey of the class key", classKey + L"\\Locked", false},
      {"the class key itself", classKey, true},
  };
  LoadedModule module;
  ASSERT_TRUE(module.Loaded());
  for (const Case& testCase : cases) {
    SCOPED_TRACE(testCase.label);
    ASSERT_EQ(module.DllRegisterServer(), S_OK);
    HKEY created = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_CLASSES_ROOT, (testCase.lockedKey + L"\\Inner").c_str(), 0, nullptr, 0,
                              KEY_WRITE, nullptr, &created, nullptr),
              ERROR_SUCCESS);
    RegCloseKey(created);

    auto setSecurity = [&](const wchar_t* sddl) {
      PSECURITY_DESCRIPTOR descriptor = nullptr;
      ASSERT_TRUE(
          ConvertStringSecurityDescriptorToSecurityDescriptorW(sddl, SDDL_REVISION_1, &descriptor, nullptr));
      HKEY key = nullptr;
      EXPECT_EQ(RegOpenKeyExW(HKEY_CLASSES_ROOT, testCase.lockedKey.c_str(), 0, WRITE_DAC, &key),
                ERROR_SUCCESS);
      if (key) {
        EXPECT_EQ(RegSetKeySecurity(key, DACL_SECURITY_INFORMATION, descriptor), ERROR_SUCCESS);
        RegCloseKey(key);
      }
      LocalFree(descriptor);
    };
    setSecurity(L"D:(D;;0x8;;;WD)(A;;KA;;;WD)");  // everyone denied KEY_ENUMERATE_SUB_KEYS

    ThreadCall threadCall = {
        Apartment::MultiThreaded,
        [](void* context) { return reinterpret_cast<LoadedModule::NoArgumentFunction>(context)(); },
        reinterpret_cast<void*>(module.DllUnregisterServer)};
    ASSERT_TRUE(RunOnThread(threadCall)) << "unregistration did not finish";
    EXPECT_EQ(threadCall.result, HRESULT_FROM_WIN32(ERROR_ACCESS_DENIED));
    EXPECT_EQ(KeyExists(serverKey), testCase.serverKeyRemains) << "what could be deleted was";
    EXPECT_TRUE(KeyExists(testCase.lockedKey));

    setSecurity(L"D:(A;;KA;;;WD)");
    EXPECT_EQ(module.DllUnregisterServer(), S_OK);
    EXPECT_FALSE(KeyExists(classKey));
  }
}

}  // namespace
}  // namespace molvane::testing
